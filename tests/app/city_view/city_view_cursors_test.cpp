// The game's cursors in the running game: start-up registers the packed pointer and the nine
// right-drag cursors, the city view shows its pointer, and a right-button drag pushed through SDL's
// queue shows the cursor of the drag's direction.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/city_life/city_app_fixture.h"
#include "app/platform/platform_input.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "gfx2d/cursors/cursor_manager.h"
#include "os/system_lock.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "render/context/vx9_draw_context.h"
#include "render/renderer/vx9_3d_render.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "view/vx9_view3d_win.h"
#include "view/vx9_view_input_control.h"
#include "view/vx9_view_input_control_city_scroll.h"

namespace cityviewcursors {

class CityViewCursors : public citylife::CityAppTest {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:2"; }

    void SetUp() override {
        folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/Cursors.dat", folder.DataDirectory() + "Cursors.dat");
        CityAppTest::SetUp();
    }
    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
        citylife::CityAppTest::TearDown();
    }
    void Feed(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        for (int i = 0; i < 8; ++i)
            if (platform::RunNestedLoopPass(0, message, word1, word2) == platform::NestedLoopPass::kNothing)
                break;
    }
    void Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_RIGHT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Feed(e);
    }
    void Move(int x, int y, Uint32 buttons) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = buttons;
        Feed(e);
    }
    uint32 DragCursor(cVX9View3DWin* view) {
        auto* top = static_cast<cVX9ViewInputControl*>(view->GetCurrentViewInputControl());
        return top != nullptr ? top->GetCursorID() : 0;
    }

    cVX9PlatformInput input{[] { return false; }};
};

TEST_F(CityViewCursors, ThePackedCursorsAreRegisteredAndTheDragShowsItsDirection) {
    cIKWWinMgr* windows = JN::WM();
    ASSERT_NE(windows, nullptr);
    cIKWCursorManager* cursors = windows->GetCursorManager();
    ASSERT_NE(cursors, nullptr);
    using namespace nVX9CityScrollCursor;
    for (uint32 id : {kVX9ViewDefaultCursor, kNeutral, kUp, kDown, kLeft, kRight, kUpLeft, kUpRight, kDownLeft,
                      kDownRight})
        EXPECT_NE(cursors->GetCursor(id), nullptr) << std::hex << id;

    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    ASSERT_NE(renderer, nullptr);
    for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
        Run(1);
    auto* view = static_cast<cVX9View3DWin*>(QP::spView3D);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(cursors->GetCursor(), cursors->GetCursor(kVX9ViewDefaultCursor)) << "the view's pointer";
    platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });

    const int32 x = view->GetW() / 2, y = view->GetH() / 2;
    Move(x, y, 0);
    Button(SDL_MOUSEBUTTONDOWN, x, y);
    ASSERT_NE(view->GetCurrentViewInputControl(), nullptr);
    EXPECT_EQ(DragCursor(view), kNeutral);
    const struct {
        int dx, dy;
        uint32 cursor;
    } steps[] = {{10, 0, kNeutral}, {120, 0, kRight}, {120, 120, kDownRight}, {0, -90, kUp}, {-90, -90, kUpLeft}};
    for (const auto& s : steps) {
        Move(x + s.dx, y + s.dy, SDL_BUTTON_RMASK);
        EXPECT_EQ(DragCursor(view), s.cursor) << s.dx << "," << s.dy;
        EXPECT_EQ(cursors->GetCursor(), cursors->GetCursor(s.cursor)) << "shown on the screen";
    }
    Button(SDL_MOUSEBUTTONUP, x - 90, y - 90);
    EXPECT_EQ(view->GetCurrentViewInputControl(), nullptr);
}

} // namespace cityviewcursors
