#include "app/platform/platform_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/platform/recording_canvas.h"
#include "os/system_lock.h"
#include "platform/desktop/display.h"
#include "platform/input/input_events.h"

namespace {

using Calls = std::vector<std::string>;

// Feeds synthetic SDL events through the platform's translation into the game's handler, as the
// frame loop does.
class PlatformInput : public ::testing::Test {
protected:
    void TearDown() override {
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
    }
    void Feed(const SDL_Event& e) { mInput.HandleEvent(platform::TranslateEvent(e)); }
    void Button(Uint32 type, Uint8 button, int x, int y, Uint16 mods) {
        SDL_SetModState(static_cast<SDL_Keymod>(mods));
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        Feed(e);
        SDL_SetModState(KMOD_NONE);
    }
    void Key(Uint32 type, SDL_Scancode scan, Uint16 mods, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = scan;
        e.key.keysym.mod = mods;
        e.key.repeat = repeat;
        Feed(e);
    }
    void Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        Feed(e);
    }
    void Window(Uint8 event) { Window(event, mInput); }
    static void Window(Uint8 event, cVX9PlatformInput& input) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        input.HandleEvent(platform::TranslateEvent(e));
    }

    RecordingCanvas mCanvas;
    cVX9PlatformInput mInput{[] { return true; }};
};

TEST_F(PlatformInput, ACommandClickIsARightClickUntilItsRelease) {
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, KMOD_LGUI);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21, KMOD_NONE); // Command let go before the button
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 12, 22, KMOD_NONE);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22, KMOD_NONE);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2, KMOD_NONE);
    EXPECT_EQ(mCanvas.calls, (Calls{"RDown 10,20 100", "RUp 11,21 0", "LDown 12,22 0", "LUp 12,22 0",
                                    "LDown 1,2 0"}));
    EXPECT_EQ(mCanvas.lastX, 1);
    EXPECT_EQ(mCanvas.lastY, 2);
}

// The middle and side buttons press the left button, and a Command-click the right: two mouse
// buttons that stand for one press it once, and it comes up when the last of them does. A middle
// button tapped during a left drag neither presses again nor ends the drag.
TEST_F(PlatformInput, TwoMouseButtonsThatStandForOnePressItOnce) {
    struct Step {
        Uint32 type;
        Uint8 button;
        Uint16 mods;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Calls calls;
    };
    const Uint32 D = SDL_MOUSEBUTTONDOWN, U = SDL_MOUSEBUTTONUP;
    const Case cases[] = {
        {"middle tapped in a left press",
         {{D, SDL_BUTTON_LEFT, 0}, {D, SDL_BUTTON_MIDDLE, 0}, {U, SDL_BUTTON_MIDDLE, 0}, {U, SDL_BUTTON_LEFT, 0}},
         {"LDown 5,6 0", "LUp 5,6 0"}},
        {"left let go before the middle",
         {{D, SDL_BUTTON_MIDDLE, 0}, {D, SDL_BUTTON_LEFT, 0}, {U, SDL_BUTTON_LEFT, 0}, {U, SDL_BUTTON_MIDDLE, 0}},
         {"LDown 5,6 0", "LUp 5,6 0"}},
        {"a side button and the left", {{D, SDL_BUTTON_X1, 0}, {D, SDL_BUTTON_LEFT, 0}, {U, SDL_BUTTON_X1, 0},
                                        {U, SDL_BUTTON_LEFT, 0}},
         {"LDown 5,6 0", "LUp 5,6 0"}},
        {"a Command-click in a right press",
         {{D, SDL_BUTTON_RIGHT, 0}, {D, SDL_BUTTON_LEFT, KMOD_LGUI}, {U, SDL_BUTTON_LEFT, 0}, {U, SDL_BUTTON_RIGHT, 0}},
         {"RDown 5,6 0", "RUp 5,6 0"}},
        {"left and right stay two presses",
         {{D, SDL_BUTTON_LEFT, 0}, {D, SDL_BUTTON_RIGHT, 0}, {U, SDL_BUTTON_LEFT, 0}, {U, SDL_BUTTON_RIGHT, 0}},
         {"LDown 5,6 0", "RDown 5,6 0", "LUp 5,6 0", "RUp 5,6 0"}},
        // SDL numbers buttons up to 255: each of them holds the press as the low ones do, released
        // in either order.
        {"two buttons numbered past 31", {{D, 40, 0}, {D, 41, 0}, {U, 41, 0}, {U, 40, 0}},
         {"LDown 5,6 0", "LUp 5,6 0"}},
        {"two past 31 let go in the order pressed", {{D, 31, 0}, {D, 255, 0}, {U, 31, 0}, {U, 255, 0}},
         {"LDown 5,6 0", "LUp 5,6 0"}},
        {"the left and one past 31", {{D, SDL_BUTTON_LEFT, 0}, {D, 200, 0}, {U, SDL_BUTTON_LEFT, 0}, {U, 200, 0}},
         {"LDown 5,6 0", "LUp 5,6 0"}},
    };
    for (const Case& c : cases) {
        mCanvas.calls.clear();
        for (const Step& s : c.steps)
            Button(s.type, s.button, 5, 6, s.mods);
        // Modifier changes show as their own calls; only the buttons are compared.
        Calls buttons;
        for (const std::string& call : mCanvas.calls)
            if (call.find("Down ") != std::string::npos || call.find("Up ") != std::string::npos)
                buttons.push_back(call.substr(0, call.rfind(' ')) + " 0");
        EXPECT_EQ(buttons, c.calls) << c.name;
    }
    mCanvas.calls.clear();
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 7, 8, KMOD_NONE);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 7, 8, KMOD_NONE);
    EXPECT_EQ(mCanvas.calls, (Calls{"LDown 7,8 0", "LUp 7,8 0"})) << "and a button alone clicks as before";

    // The window goes and comes back in the middle of a left drag, the left button held all along:
    // the middle button tapped then still neither presses again nor ends the drag.
    mCanvas.calls.clear();
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, KMOD_NONE);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 6, KMOD_NONE);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 5, 6, KMOD_NONE);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6, KMOD_NONE);
    Calls buttons;
    for (const std::string& call : mCanvas.calls)
        if (call.find("Down ") != std::string::npos || call.find("Up ") != std::string::npos)
            buttons.push_back(call);
    EXPECT_EQ(buttons, (Calls{"LDown 5,6 0", "LUp 5,6 0"})) << "across a change of focus";
}

TEST_F(PlatformInput, TheLockedSystemRefusesInputButAlwaysDeliversButtonReleases) {
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, KMOD_NONE);
    MacGlobals::LockSystem(); // an alert comes up in the middle of a drag
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 6, 6, KMOD_NONE);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 7;
    Feed(move);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    Feed(wheel);
    Window(SDL_WINDOWEVENT_EXPOSED);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 8, 8, KMOD_NONE);
    EXPECT_EQ(mCanvas.calls, (Calls{"LDown 5,5 0", "LUp 8,8 0"}));
}

TEST_F(PlatformInput, WheelWordsHoldTheDeltaAndTheModifiers) {
    struct Case {
        int notches;
        Uint16 mods;
        bool flipped;
        const char* call;
    };
    const Case cases[] = {
        {1, KMOD_NONE, false, "Wheel 3,4 780000"},     // one notch up: 120 in the high half
        {-1, KMOD_NONE, false, "Wheel 3,4 ff880000"},  // one notch down: -120
        {3, KMOD_LSHIFT, false, "Wheel 3,4 1680200"},  // 360, Shift in the low half
        {1, KMOD_NONE, true, "Wheel 3,4 ff880000"},    // a flipped wheel turns the other way
        {400, KMOD_NONE, false, "Wheel 3,4 7fff0000"}, // clamped to 16 bits
    };
    for (const Case& c : cases) {
        mCanvas.calls.clear();
        SDL_SetModState(static_cast<SDL_Keymod>(c.mods));
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = c.notches;
        e.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = 3;
        e.wheel.mouseY = 4;
        Feed(e);
        SDL_SetModState(KMOD_NONE);
        EXPECT_EQ(mCanvas.calls, Calls{c.call}) << c.notches << " notches";
    }
}

TEST_F(PlatformInput, ModifierChangesBecomeKeyPressesOncePerChange) {
    struct Step {
        Uint32 type;
        SDL_Scancode scan;
        Uint16 mods; // the modifiers after the event, as SDL reports them
        Calls expected;
    };
    const Step steps[] = {
        {SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {"KeyDown 10 200"}},
        {SDL_KEYUP, SDL_SCANCODE_LSHIFT, KMOD_NONE, {"KeyUp 10 0"}},
        {SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, {"KeyDown 14 400"}},
        {SDL_KEYUP, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, {}}, // Caps Lock counts its change of state only
        {SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, {"KeyUp 14 0"}},
        {SDL_KEYDOWN, SDL_SCANCODE_RCTRL, KMOD_RCTRL, {"KeyDown 11 1000"}},
        {SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_RCTRL | KMOD_LALT, {"KeyDown 12 1800"}},
        {SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_RCTRL | KMOD_LALT, {"KeyDown 41 1800"}},
        {SDL_KEYUP, SDL_SCANCODE_A, KMOD_RCTRL | KMOD_LALT, {"KeyUp 41 1800"}},
        // Both modifiers let go while the window was in the background: the next key brings them up.
        {SDL_KEYDOWN, SDL_SCANCODE_B, KMOD_NONE, {"KeyUp 11 0", "KeyUp 12 0", "KeyDown 42 0"}},
        {SDL_KEYDOWN, SDL_SCANCODE_B, KMOD_NONE, {}}, // auto-repeat: no key messages
        {SDL_KEYUP, SDL_SCANCODE_B, KMOD_NONE, {"KeyUp 42 0"}},
        {SDL_KEYDOWN, SDL_SCANCODE_LGUI, KMOD_LGUI, {}}, // Command has no key of its own
    };
    int index = 0;
    for (const Step& s : steps) {
        mCanvas.calls.clear();
        Key(s.type, s.scan, s.mods, index == 10 ? 1 : 0);
        EXPECT_EQ(mCanvas.calls, s.expected) << "step " << index;
        ++index;
    }
    EXPECT_EQ(mInput.LastModifiers(), 0x100u);
}

TEST_F(PlatformInput, TextArrivesAsUtf16UnitsWithSurrogatePairs) {
    struct Case {
        const char* utf8;
        Calls expected;
    };
    const Case cases[] = {
        {"a", {"Char 61 0"}},
        {"\xc3\xa9", {"Char e9 0"}},                                     // é
        {"\xe6\x9d\xb1", {"Char 6771 0"}},                               // 東
        {"\xf0\x9f\x8f\x99", {"Char d83c 0", "Char dfd9 0"}},            // U+1F3D9 as its surrogate pair
        {"\xf0\x90\x80\x80" "b", {"Char d800 0", "Char dc00 0", "Char 62 0"}}, // U+10000, then b
        {"\xff" "c", {"Char 63 0"}},                                     // a malformed byte types nothing
        {"\x03", {"Char d 0"}},                                          // the keypad Enter character
    };
    for (const Case& c : cases) {
        mCanvas.calls.clear();
        Text(c.utf8);
        EXPECT_EQ(mCanvas.calls, c.expected) << c.utf8;
    }
}

TEST_F(PlatformInput, KeysThatTypeControlCharactersAndCommandShortcuts) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_NONE);
    Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, KMOD_NONE, 1);
    EXPECT_EQ(mCanvas.calls, (Calls{"KeyDown d 0", "Char d 0", "Char 8 0"})) << "a repeat types again";
    mCanvas.calls.clear();
    // Tab and Escape type their characters too (a dialog takes Escape as its cancel), on the press
    // only.
    Key(SDL_KEYDOWN, SDL_SCANCODE_TAB, KMOD_NONE);
    Key(SDL_KEYUP, SDL_SCANCODE_TAB, KMOD_NONE);
    Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE);
    EXPECT_EQ(mCanvas.calls, (Calls{"KeyDown 9 0", "Char 9 0", "KeyUp 9 0", "KeyDown 1b 0", "Char 1b 0"}));
    mCanvas.calls.clear();
    Key(SDL_KEYDOWN, SDL_SCANCODE_LGUI, KMOD_LGUI);
    Text("q");
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LGUI);
    EXPECT_EQ(mCanvas.calls, (Calls{"KeyDown d 100"})) << "with Command held no characters are typed";
}

TEST_F(PlatformInput, FocusLocksTheSystemOncePerChangeAndPaintsAreConsumed) {
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_FOCUS_LOST); // a repeated report locks once
    EXPECT_TRUE(MacGlobals::IsSystemLocked());
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(MacGlobals::IsSystemLocked());
    SDL_Event expose{};
    expose.type = SDL_WINDOWEVENT;
    expose.window.event = SDL_WINDOWEVENT_EXPOSED;
    EXPECT_TRUE(mInput.HandleEvent(platform::TranslateEvent(expose)));
    EXPECT_EQ(mCanvas.calls, (Calls{"Activate 0", "Activate 0", "Activate 1", "Paint"}));
}

// In the background the idle work holds still but an uncovered window is drawn again; clicks,
// moves and the wheel stay refused there.
TEST_F(PlatformInput, TheProgramInTheBackgroundRepaintsWhatIsUncoveredButTakesNoInput) {
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(MacGlobals::IsSystemLocked());
    Window(SDL_WINDOWEVENT_EXPOSED);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4, KMOD_NONE);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 9;
    Feed(move);
    Window(SDL_WINDOWEVENT_EXPOSED);
    EXPECT_TRUE(MacGlobals::IsSystemLocked());
    EXPECT_EQ(mCanvas.calls, (Calls{"Activate 0", "Paint", "Paint"}));
}

// A quit that comes while the program is in the background brings it to the fore as a focus gain
// does, so that the frame loop's idle work, which finishes the quit, runs and the canvas is drawn
// active; a quit the player then cancels, the focus still elsewhere, sends it back.
TEST_F(PlatformInput, AQuitInTheBackgroundBringsTheProgramForwardUntilItIsCancelled) {
    const struct {
        const char* what;
        bool inBackground;
        bool goesAhead;
        Uint8 focusDuringQuestion; // 0: none
        bool locked;
        Calls calls;
    } cases[] = {
        {"a quit that goes ahead", true, true, 0, false, {"Activate 0", "Activate 1"}},
        {"a cancelled quit", true, false, 0, true, {"Activate 0", "Activate 1", "Activate 0"}},
        {"a quit cancelled after the focus came back", true, false, SDL_WINDOWEVENT_FOCUS_GAINED, false,
         {"Activate 0", "Activate 1", "Activate 1"}},
        {"a quit cancelled after the focus went again", true, false, SDL_WINDOWEVENT_FOCUS_LOST, true,
         {"Activate 0", "Activate 1", "Activate 0"}},
        {"a cancelled quit in the fore", false, false, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mCanvas.calls.clear();
        int quits = 0;
        cVX9PlatformInput input([&] {
            ++quits;
            EXPECT_FALSE(MacGlobals::IsSystemLocked()) << "the question is asked in the fore";
            if (c.focusDuringQuestion != 0)
                Window(c.focusDuringQuestion, input);
            return c.goesAhead;
        });
        if (c.inBackground)
            Window(SDL_WINDOWEVENT_FOCUS_LOST, input);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        EXPECT_TRUE(input.HandleEvent(platform::TranslateEvent(quit)));
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(MacGlobals::IsSystemLocked(), c.locked);
        EXPECT_EQ(mCanvas.calls, c.calls);
        // The lock is held once at most: the focus coming back unlocks, losing it again locks.
        Window(SDL_WINDOWEVENT_FOCUS_GAINED, input);
        EXPECT_FALSE(MacGlobals::IsSystemLocked());
        Window(SDL_WINDOWEVENT_FOCUS_LOST, input);
        EXPECT_TRUE(MacGlobals::IsSystemLocked());
        Window(SDL_WINDOWEVENT_FOCUS_GAINED, input);
        ASSERT_FALSE(MacGlobals::IsSystemLocked());
    }
}

// In a window the platform's pointer shows over the game exactly while the game's cursor is one of
// the platform's (start-up hides it; the game draws any other cursor itself), and it follows a
// change of cursor at the next move: no pointer at all, or two, would show otherwise. Events only
// reach the game while the pointer is over its window, so the change cannot wait for the pointer to
// leave it.
TEST_F(PlatformInput, InAWindowThePlatformPointerShowsWhileTheGameCursorIsThePlatforms) {
    std::string reason;
    const bool wasRunning = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    ASSERT_TRUE(platform::StartDisplay(reason)) << reason;
    platform::SetSystemCursorVisible(false); // as start-up leaves it
    const auto move = [&](int x) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = 7;
        Feed(e);
        return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
    };
    const struct {
        bool platformCursor;
        bool pointerShown;
    } steps[] = {{true, true}, {true, true}, {false, false}, {false, false}, {true, true}};
    int x = 0;
    for (const auto& step : steps) {
        mCanvas.hardwareCursor = step.platformCursor;
        EXPECT_EQ(move(++x), step.pointerShown) << "move " << x;
    }
    EXPECT_EQ(mCanvas.calls.size(), 5u) << "every move reaches the canvas";
    if (!wasRunning)
        platform::StopDisplay();
}

TEST(PlatformInputWithoutCanvas, EventsAreDroppedButQuitStillQuits) {
    ASSERT_EQ(gfx2d::GetCanvasPlatformInput(), nullptr);
    int quits = 0;
    cVX9PlatformInput input([&] {
        ++quits;
        return true;
    });
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(input.HandleEvent(platform::TranslateEvent(e)));
    e.type = SDL_QUIT;
    EXPECT_TRUE(input.HandleEvent(platform::TranslateEvent(e)));
    EXPECT_EQ(quits, 1);
}

} // namespace
