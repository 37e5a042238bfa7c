// The game's window kept at a size it did not ask for (a window manager that insists on a size of
// its own): the game lays its whole picture out for that size, as a change of mode does. The
// window manager's part is played on the window itself, as in the platform's window tests.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/game_folder.h"
#include "app/platform/platform_input.h"
#include "app/started_app.h"
#include "app/vx9_app.h"
#include "app/win_vx9_app.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "gameui/gameui_ids.h"
#include "gameui/vx9_config_dialog.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "platform/desktop/gl_window.h"
#include "platform/desktop/main_sdl_window.h"
#include "platform/input/input_events.h"
#include "platform/loop/events_waiting.h"
#include "platform/loop/frame_loop.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"

namespace {

std::pair<int32, int32> SizeOf(const cJNRect& r) {
    return {r.Width(), r.Height()};
}

class WindowSize : public ::testing::Test {
protected:
    void SetUp() override {
        started.emplace(folder, "-AllowMultipleInstances -w -intro:off", VELDRANE_DATA_FOLDER "/");
        ASSERT_TRUE(started->started);
        window = started->app->GetGameWindow();
        ASSERT_NE(window, nullptr);
        sdlWindow = MainSdlWindow();
        ASSERT_NE(sdlWindow, nullptr);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
        RunEventsWaiting();
    }
    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        started.reset();
    }
    // A window manager that gives the window its own size and keeps to it when asked back.
    void InsistOnSize(int32 width, int32 height) {
        for (int time = 0; time < 3; ++time) {
            SDL_SetWindowSize(sdlWindow, width, height);
            RunEventsWaiting();
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(sdlWindow, &w, &h);
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(width, height)) << "the window keeps the size insisted on";
    }
    static sGDRect Viewport() { return QP::spGS2->GetGDriver()->GetViewport(); }
    // A left click at a point of the window, as the game's input takes it.
    platform::InputEvent ClickAt(int32 x, int32 y) const {
        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.windowID = SDL_GetWindowID(sdlWindow);
        click.button.button = SDL_BUTTON_LEFT;
        click.button.x = x;
        click.button.y = y;
        return platform::TranslateEvent(click);
    }

    GameFolder folder;
    std::optional<StartedApp> started;
    cVX9PlatformInput input{[] { return false; }};
    cWinVX9App* window = nullptr;
    SDL_Window* sdlWindow = nullptr;
};

// 800 x 600 for a game laid out for 1024 x 768: the mode, the canvas, every window down to the
// splash screen and the picture drawn take the window's size, the splash stays centred, a click
// lands where it is made, and the picture is read back whole.
TEST_F(WindowSize, AWindowKeptSmallerThanAskedShowsTheWholePictureLaidOutForIt) {
    ASSERT_EQ(SizeOf(QP::spGS->CanvasRect()), std::make_pair(1024, 768));
    cIKWWin* splash = window->CurrentScreen();
    ASSERT_NE(splash, nullptr);
    cIKWWin* picture = splash->GetChildWindowFromID(nVX9GameUI::kScreenScriptWindowID);
    ASSERT_NE(picture, nullptr);
    const int32 pw = picture->GetW(), ph = picture->GetH();
    ASSERT_EQ(picture->GetL(), (1024 - pw) / 2);

    InsistOnSize(800, 600);

    EXPECT_EQ(SizeOf(QP::spGS->CanvasRect()), std::make_pair(800, 600));
    const sGDRect viewport = Viewport();
    EXPECT_EQ(std::make_pair(viewport.right - viewport.left, viewport.bottom - viewport.top),
              std::make_pair(800, 600));
    sGDMode mode;
    ASSERT_TRUE(QP::spGS2->GetGDriver()->GetVideoModeInfo(mode));
    EXPECT_EQ(std::make_pair(mode.width, mode.height), std::make_pair(800u, 600u));
    EXPECT_EQ(mode.fullScreen, 0);
    cIKWWin* main = JN::WM()->GetMainWindow();
    for (cIKWWin* w : {main, static_cast<cIKWWin*>(window), splash})
        EXPECT_EQ(std::make_pair(w->GetW(), w->GetH()), std::make_pair(800, 600));
    EXPECT_EQ(std::make_pair(picture->GetL(), picture->GetT()), std::make_pair((800 - pw) / 2, (600 - ph) / 2))
        << "the splash stays centred";

    // A click in the window is a click at that point of the picture.
    const platform::InputEvent in = ClickAt(10, 20);
    EXPECT_EQ(std::make_pair(in.x, in.y), std::make_pair(10, 20));
    EXPECT_TRUE(in.inDisplay);

    // The frame: the splash's picture in the middle, black around it, read back at the new size.
    ASSERT_TRUE(QP::spGS2->PaintFrameForCopy());
    cJNAutoRefCount<cIKWGSnapshotExtension> snapshot;
    ASSERT_TRUE(QP::spGS2->GetGDriver()->QueryInterface(kIKWGSnapshotExtensionIID, snapshot.AsPPVoidParam()));
    cJNAutoRefCount<cIKWBuffer> frame;
    *frame.AsPPTypeParam() = snapshot->CopyColorBuffer(0, 0, 800, 600, nullptr);
    ASSERT_NE(frame.get(), nullptr);
    ASSERT_EQ(std::make_pair(frame->Width(), frame->Height()), std::make_pair(800u, 600u));
    const auto lit = [&](int32 x, int32 y) { return (frame->GetPixel(uint32(x), uint32(y)) & 0xffffff) != 0; };
    const int32 left = (800 - pw) / 2, top = (600 - ph) / 2;
    int litInside = 0;
    for (int32 y = top + 4; y < top + ph - 4; y += 16)
        for (int32 x = left + 4; x < left + pw - 4; x += 16)
            litInside += lit(x, y);
    EXPECT_GT(litInside, 0) << "the splash's picture shows where it stands";
    for (const auto& [x, y] : {std::pair{2, 2}, {790, 5}, {400, top - 3}, {left - 3, 300}, {400, 597}})
        EXPECT_FALSE(lit(x, y)) << "nothing but black at " << x << "," << y;
}

// Larger than asked, then other sizes the window manager insists on: each is followed, a size
// followed before is not listed among the modes again, and a size below the smallest the screens are
// laid out for keeps the picture at that smallest size.
TEST_F(WindowSize, EachSizeInsistedOnIsFollowed) {
    InsistOnSize(1200, 900);
    EXPECT_EQ(SizeOf(QP::spGS->CanvasRect()), std::make_pair(1200, 900));
    EXPECT_EQ(std::make_pair(window->GetW(), window->GetH()), std::make_pair(1200, 900));

    InsistOnSize(900, 700);
    EXPECT_EQ(SizeOf(QP::spGS->CanvasRect()), std::make_pair(900, 700));
    EXPECT_EQ(std::make_pair(window->CurrentScreen()->GetW(), window->CurrentScreen()->GetH()),
              std::make_pair(900, 700));
    InsistOnSize(1000, 700);
    const uint32 modes = QP::spGS2->GetGDriver()->CountVideoModes();
    InsistOnSize(900, 700);
    EXPECT_EQ(SizeOf(QP::spGS->CanvasRect()), std::make_pair(900, 700));
    EXPECT_EQ(QP::spGS2->GetGDriver()->CountVideoModes(), modes) << "900 x 700 is listed once";

    InsistOnSize(640, 480);
    EXPECT_EQ(SizeOf(QP::spGS->CanvasRect()), std::make_pair(800, 600));
    EXPECT_EQ(std::make_pair(window->GetW(), window->GetH()), std::make_pair(800, 600));
    // The smaller window shows the picture's top left, titles and all: a click near its top lands
    // near the picture's top (it landed 120 rows lower, on the bottom rows GL showed).
    const platform::InputEvent in = ClickAt(10, 20);
    EXPECT_EQ(std::make_tuple(in.x, in.y, in.inDisplay), std::make_tuple(10, 20, true));
}

// The set-up dialog covers the main window with its own backdrop and centres its panel in it: at
// each size insisted on it covers the window again and its panel stays centred, whole inside the
// window. Left at the size it was built for, the backdrop went past a smaller window and the
// panel, centred in it, stood with its OK button outside the window, where no click could reach.
TEST_F(WindowSize, TheSetUpDialogStaysOverTheWholeWindowWithItsPanelCentred) {
    InsistOnSize(1200, 900);
    cIKWWin* main = JN::WM()->GetMainWindow();
    cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
    ASSERT_TRUE(dialog->Build(main));
    cIKWWin* panel = dialog->Control(nVX9GameUI::kConfigDialogWindowID);
    ASSERT_NE(panel, nullptr);
    const int32 pw = panel->GetW(), ph = panel->GetH();
    ASSERT_GT(pw, 0);
    for (const auto& [w, h] : {std::pair{800, 600}, {1100, 850}}) {
        InsistOnSize(w, h);
        EXPECT_EQ(*dialog->GetArea(), cJNRect(0, 0, w, h)) << w << " x " << h;
        EXPECT_EQ(*panel->GetArea(), cJNRect((w - pw) / 2, (h - ph) / 2, (w - pw) / 2 + pw, (h - ph) / 2 + ph))
            << w << " x " << h;
    }
    main->ChildDelete(dialog.get());
}

} // namespace
