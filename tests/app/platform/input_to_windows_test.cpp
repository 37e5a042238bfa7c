// The whole way of a player's input in the started game: SDL events through the platform's
// translation, the shell's handler and the game's canvas into the window manager, which hands them
// to the window under the pointer or with the keyboard, each once, in order, at the window's own
// coordinates.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_folder.h"
#include "app/platform/platform_input.h"
#include "app/started_app.h"
#include "framework/core/jn_service_accessors.h"
#include "ground/auto_ref_count.h"
#include "os/system_lock.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/fakes/probe_win.h"

namespace {

using uitest::ProbeWin;
using uitest::WinJournal;

// A probe that holds the mouse from a left press to its release, as the toolkit's controls do, and
// notes its right releases and the buttons each mouse message says are held.
class CapturingProbe : public ProbeWin {
public:
    using ProbeWin::ProbeWin;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override {
        KWSetCapture();
        return Note(At("downL", x, y) + Buttons(flags));
    }
    bool KWOnMouseDownR(int32 x, int32 y, uint32 flags) override {
        return Note(At("downR", x, y) + Buttons(flags));
    }
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override {
        KWReleaseCapture();
        return Note(At("upL", x, y) + Buttons(flags));
    }
    bool KWOnMouseUpR(int32 x, int32 y, uint32 flags) override {
        return Note(At("upR", x, y) + Buttons(flags));
    }

private:
    static std::string Buttons(uint32 flags) {
        std::string held;
        if (flags & nKWWinMsg::kFlagLeftButton)
            held += " L";
        if (flags & nKWWinMsg::kFlagRightButton)
            held += " R";
        return held;
    }
};

class InputToWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.started);
        manager = JN::WM();
        ASSERT_NE(manager, nullptr);
        probe = new CapturingProbe(journal, "probe");
        probe->SetArea(cJNRect(100, 50, 200, 150));
        ASSERT_TRUE(manager->GetMainWindow()->ChildAdd(probe));
        probe->PullToFront();
        manager->KWSetFocus(probe);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
        journal.clear();
    }
    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
    }

    // Through SDL's queue and the frame loop's dispatch, which notes the buttons and modifiers of
    // each event for the key-state calls before the handler sees it.
    void Feed(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        for (int i = 0; i < 8; ++i)
            if (platform::RunNestedLoopPass(0, message, word1, word2) == platform::NestedLoopPass::kNothing)
                break;
    }
    void Button(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Feed(e);
    }
    void Move(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        Feed(e);
    }
    void Key(Uint32 type, SDL_Scancode scan, Uint16 mods) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scan;
        e.key.keysym.mod = mods;
        Feed(e);
    }
    void Focus(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        Feed(e);
        manager->ProcessPostedMessages();
    }
    // The probe's lines of the journal, without the entering and leaving of the pointer and the
    // changes of the capture.
    std::vector<std::string> Heard() {
        std::vector<std::string> lines;
        for (const std::string& line : journal)
            if (line.find(" enter ") == std::string::npos && line.find(" exit ") == std::string::npos &&
                line.find(" capture ") == std::string::npos)
                lines.push_back(line);
        journal.clear();
        return lines;
    }

    WinJournal journal; // outlives the game, whose shutdown the probe still tells of
    GameFolder folder;
    StartedApp game{folder, "-AllowMultipleInstances -intro:off", VELDRANE_DATA_FOLDER "/"};
    cVX9PlatformInput input{[] { return false; }};
    cIKWWinMgr* manager = nullptr;
    CapturingProbe* probe = nullptr;
};

using Lines = std::vector<std::string>;

// Two buttons held together and let go in the other order, a drag that leaves the window and is
// let go after the focus went, the wheel: every press and release reaches the window it began in,
// once, at its own coordinates, with the buttons held then, and nothing stays held.
TEST_F(InputToWindows, ButtonsPressedTogetherAndDragsOutOfTheWindowReachTheirWindowOnce) {
    Move(110, 60);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 110, 60);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 111, 61);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 112, 62);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 113, 63);
    EXPECT_EQ(Heard(), (Lines{"probe move 10,10", "probe downL 10,10 L", "probe downR 11,11 L R",
                              "probe upL 12,12 R", "probe upR 13,13"}));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);

    // Out of the window with the button held: the window that holds the mouse hears the pointer at
    // the edge of the canvas; the focus goes, and the release that follows finds nothing held.
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 150, 100);
    EXPECT_EQ(manager->KWGetCapture(), probe);
    Move(-50, 100);
    Focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(manager->KWGetCapture(), nullptr) << "leaving the game lets go of the mouse";
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -50, 100);
    Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    const Lines dragHeard = Heard();
    ASSERT_GE(dragHeard.size(), 2u);
    EXPECT_EQ(dragHeard[0], "probe downL 50,50 L");
    EXPECT_EQ(dragHeard[1], "probe move -100,50")
        << "clamped to the canvas's left edge, in the probe's own terms";
    EXPECT_EQ(std::count_if(dragHeard.begin(), dragHeard.end(),
                            [](const std::string& line) { return line.rfind("probe upL", 0) == 0; }),
              0)
        << "the release outside, after the focus went, belongs to no window";
    EXPECT_EQ(manager->KWGetCapture(), nullptr);

    // Back in the game, the next click is a click of its own.
    Move(120, 70);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 120, 70);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 120, 70);
    EXPECT_EQ(Heard(), (Lines{"probe move 20,20", "probe downL 20,20 L", "probe upL 20,20"}));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    wheel.wheel.mouseX = 150;
    wheel.wheel.mouseY = 100;
    Feed(wheel);
    const Lines wheelHeard = Heard();
    ASSERT_FALSE(wheelHeard.empty());
    EXPECT_EQ(wheelHeard.back().rfind("probe wheel 50,50 ", 0), 0u) << wheelHeard.back();
    EXPECT_NE(wheelHeard.back().find(" -200"), std::string::npos) << "two notches toward the player";
}

// A key pressed in the game and let go after the focus went elsewhere is let go in the game too;
// a key whose press came before the game had the keyboard is let go once, and no key stays held.
TEST_F(InputToWindows, KeysLetGoAfterTheFocusWentAreLetGoOnceAndModifiersComeFirst) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LSHIFT);
    Focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(MacGlobals::IsSystemLocked());
    Key(SDL_KEYUP, SDL_SCANCODE_A, KMOD_LSHIFT);
    Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, KMOD_NONE);
    Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(MacGlobals::IsSystemLocked());
    Key(SDL_KEYUP, SDL_SCANCODE_B, KMOD_NONE); // pressed before the game had the keyboard
    const Lines heard = Heard();
    const Lines keys = [&] {
        Lines only;
        std::copy_if(heard.begin(), heard.end(), std::back_inserter(only),
                     [](const std::string& line) { return line.rfind("probe key", 0) == 0; });
        return only;
    }();
    EXPECT_EQ(keys,
              (Lines{"probe key 16", "probe key 65", "probe keyup 65", "probe keyup 16", "probe keyup 66"}));
}

// A dialog that closes itself on a click (its handler takes it out of the tree) ends its modal
// loop there, though the click came with more input behind it in one frame: the click and release
// that follow on the game's window reach it once the loop is over, as they would have come one by
// one, and are not swallowed by the modal loop of a dialog that went.
TEST_F(InputToWindows, InputBehindTheClickThatClosesADialogReachesTheGameAfterIt) {
    struct ClosingDialog : ProbeWin {
        using ProbeWin::ProbeWin;
        bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override {
            ProbeWin::KWOnMouseDownL(x, y, flags);
            return GetParentWin()->ChildRemove(this);
        }
    };
    cJNAutoRefCount<ClosingDialog> dialog(new ClosingDialog(journal, "dialog"));
    dialog->SetArea(cJNRect(300, 50, 400, 150));
    const auto push = [](Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    push(SDL_MOUSEMOTION, 310, 60);
    push(SDL_MOUSEBUTTONDOWN, 310, 60);
    push(SDL_MOUSEMOTION, 110, 60);
    // The right button: a second left press this soon would make a double click.
    push(SDL_MOUSEBUTTONDOWN, 110, 60, SDL_BUTTON_RIGHT);
    push(SDL_MOUSEBUTTONUP, 110, 60, SDL_BUTTON_RIGHT);
    EXPECT_EQ(manager->DoModalWin(dialog.get()), kKWModalFailed) << "the dialog went without an end";
    uint32 message = 0;
    uintptr_t word1 = 0, word2 = 0;
    for (int i = 0; i < 8; ++i)
        if (platform::RunNestedLoopPass(0, message, word1, word2) == platform::NestedLoopPass::kNothing)
            break;
    const Lines heard = Heard();
    const auto said = [&](const std::string& line) { return std::count(heard.begin(), heard.end(), line); };
    EXPECT_EQ(said("dialog downL 10,10"), 1);
    EXPECT_EQ(said("probe downR 10,10 R"), 1);
    EXPECT_EQ(said("probe upR 10,10"), 1);
}

} // namespace
