#include "platform/input/input_events.h"

#include <SDL.h>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "os/system_lock.h"
#include "platform/desktop/display.h"
#include "platform/input/posted_events.h"
#include "platform/input/text_editing.h"
#include "platform/loop/frame_loop.h"

namespace {

using platform::InputKind;

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scan, Uint16 mods, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scan;
    e.key.keysym.mod = mods;
    e.key.repeat = repeat;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

TEST(InputEvents, ModifierBitsMapToThePlatformMask) {
    const std::pair<Uint16, uint32> cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, 0x200},
        {KMOD_RSHIFT, 0x200},
        {KMOD_LCTRL, 0x1000},
        {KMOD_RALT, 0x800},
        {KMOD_LGUI, 0x100},
        {KMOD_CAPS, 0x400},
        {KMOD_NUM, 0x10000},
        {KMOD_LSHIFT | KMOD_RCTRL | KMOD_CAPS, 0x200 | 0x1000 | 0x400},
    };
    for (const auto& [sdl, mask] : cases)
        EXPECT_EQ(platform::ModifierMaskFromSdl(sdl), mask) << "SDL modifiers " << sdl;
}

TEST(InputEvents, KeysCarryScanCodeVirtualKeyAndModifiers) {
    auto e = platform::TranslateEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F1, KMOD_LCTRL));
    EXPECT_EQ(e.kind, InputKind::kKeyDown);
    EXPECT_EQ(e.virtualKey, 0x70u);
    EXPECT_EQ(e.modifiers, 0x1000u);
    EXPECT_FALSE(e.modifierKey);
    EXPECT_EQ(platform::TranslateEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F1, 0, 1)).kind, InputKind::kKeyRepeat);
    EXPECT_EQ(platform::TranslateEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F1, 0)).kind, InputKind::kKeyUp);
    EXPECT_TRUE(platform::TranslateEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT)).modifierKey);
    EXPECT_TRUE(platform::TranslateEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, KMOD_CAPS)).modifierKey);
}

TEST(InputEvents, WheelTurnsCountNotchesAwayFromThePlayer) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    e.wheel.mouseX = 5;
    e.wheel.mouseY = 6;
    auto in = platform::TranslateEvent(e);
    EXPECT_EQ(in.kind, InputKind::kMouseWheel);
    EXPECT_EQ(in.wheelNotches, 2);
    EXPECT_EQ(in.x, 5);
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_EQ(platform::TranslateEvent(e).wheelNotches, -2) << "a flipped wheel reports its turn the other way";
    e.wheel.y = 0;
    e.wheel.x = 3;
    EXPECT_EQ(platform::TranslateEvent(e).kind, InputKind::kNone) << "no horizontal wheel";
}

// A composition reaches the one receiver with its cursor and selection; a text that fills the
// event's buffer without an end is taken up to the buffer's end. Other events are not its.
TEST(InputEvents, TextEditingReachesItsReceiverBoundedByTheEventsBuffer) {
    std::vector<platform::TextEditing> heard;
    const auto receive = [](const platform::TextEditing& editing, void* list) {
        static_cast<std::vector<platform::TextEditing>*>(list)->push_back(editing);
    };
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    EXPECT_TRUE(platform::DeliverTextEditing(e)) << "without a receiver the event is still taken";

    platform::SetTextEditingHandler(receive, &heard);
    const AtScopeEnd undoTextEditingHandler([] { platform::SetTextEditingHandler(nullptr, nullptr); });
    std::memcpy(e.edit.text, "ka", 3);
    e.edit.start = 1;
    e.edit.length = 1;
    EXPECT_TRUE(platform::DeliverTextEditing(e));
    std::memset(e.edit.text, 'x', sizeof e.edit.text);
    EXPECT_TRUE(platform::DeliverTextEditing(e));
    SDL_Event key = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, 0);
    EXPECT_FALSE(platform::DeliverTextEditing(key));
    platform::SetTextEditingHandler(nullptr, nullptr);
    EXPECT_TRUE(platform::DeliverTextEditing(e));

    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].text, "ka");
    EXPECT_EQ(heard[0].cursor, 1);
    EXPECT_EQ(heard[0].selectionLength, 1);
    EXPECT_EQ(heard[1].text, std::string(sizeof e.edit.text, 'x'));
}

TEST(InputEvents, MouseButtonsTextFocusAndQuit) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 10;
    e.button.y = 20;
    auto in = platform::TranslateEvent(e);
    EXPECT_EQ(in.kind, InputKind::kMouseDown);
    EXPECT_EQ(in.button, 2);
    EXPECT_TRUE(in.inDisplay) << "no window to test against";
    e.button.button = SDL_BUTTON_MIDDLE;
    EXPECT_EQ(platform::TranslateEvent(e).button, 3);

    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, "h\xc3\xa9", sizeof t.text.text);
    EXPECT_EQ(platform::TranslateEvent(t).text, "h\xc3\xa9");

    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_EQ(platform::TranslateEvent(w).kind, InputKind::kDeactivated);
    w.window.event = SDL_WINDOWEVENT_EXPOSED;
    EXPECT_EQ(platform::TranslateEvent(w).kind, InputKind::kExposed);

    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_EQ(platform::TranslateEvent(q).kind, InputKind::kQuit);
}

// The game is told whether a point lies in its window: a drag that leaves the window keeps sending
// motion outside it. Mouse events SDL makes from touches, side buttons and sideways wheel turns.
TEST(InputEvents, PointsAreTestedAgainstTheirWindowAndTouchEventsAreNotTheMouse) {
    std::string reason;
    const bool wasRunning = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    ASSERT_TRUE(platform::StartDisplay(reason)) << reason;
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const struct {
        int x, y;
        bool inside;
    } points[] = {{0, 0, true}, {199, 99, true}, {-1, 10, false}, {10, -1, false}, {200, 10, false}, {10, 100, false}};
    for (const auto& p : points) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.x = p.x;
        e.motion.y = p.y;
        const auto in = platform::TranslateEvent(e);
        EXPECT_EQ(in.kind, InputKind::kMouseMoved);
        EXPECT_EQ(in.inDisplay, p.inside) << p.x << ", " << p.y;
        EXPECT_FALSE(in.fullScreen);
        EXPECT_FALSE(in.windowFocused) << "a hidden window has no focus";
    }
    SDL_DestroyWindow(window);
    if (!wasRunning)
        platform::StopDisplay();

    SDL_Event touch{};
    touch.type = SDL_MOUSEBUTTONDOWN;
    touch.button.which = SDL_TOUCH_MOUSEID;
    touch.button.button = SDL_BUTTON_LEFT;
    EXPECT_EQ(platform::TranslateEvent(touch).kind, InputKind::kNone);
    touch.type = SDL_MOUSEMOTION;
    touch.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_EQ(platform::TranslateEvent(touch).kind, InputKind::kNone);

    SDL_Event side{};
    side.type = SDL_MOUSEBUTTONUP;
    side.button.button = SDL_BUTTON_X2;
    EXPECT_EQ(platform::TranslateEvent(side).button, 5);

    SDL_Event sideways{};
    sideways.type = SDL_MOUSEWHEEL;
    sideways.wheel.x = 1;
    EXPECT_EQ(platform::TranslateEvent(sideways).kind, InputKind::kNone);
}

class PostedMessages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

TEST_F(PostedMessages, PostedMessagesComeBackThroughTheFrameLoopAndInputMessagesAreRefused) {
    EXPECT_TRUE(MacTools::PostWindowsEvent(0x203, 7, 0xFFFFFFFF));
    for (uint32 refused : {0x1cu, 0x100u, 0x101u, 0x200u, 0x201u, 0x202u, 0x204u, 0x205u, 0x20au})
        EXPECT_FALSE(MacTools::PostWindowsEvent(refused, 0, 0)) << std::hex << refused;
    std::vector<platform::InputEvent> seen;
    platform::SetInputEventHandler([&](const platform::InputEvent& e) { seen.push_back(e); });
    int passes = 0;
    platform::RunFrameLoop([&] { return passes == 5; }, [&] { ++passes; });
    ASSERT_EQ(seen.size(), 1u) << "only the double-click message was posted";
    EXPECT_EQ(seen[0].kind, InputKind::kWindowsMessage);
    EXPECT_EQ(seen[0].message, 0x203u);
    EXPECT_EQ(seen[0].wParam, 7u);
    EXPECT_EQ(seen[0].lParam, 0xFFFFFFFFu);
}

TEST_F(PostedMessages, TheLockedSystemTakesEventsButRunsNoIdleWork) {
    MacGlobals::LockSystem();
    MacGlobals::LockSystem();
    EXPECT_TRUE(MacGlobals::IsSystemLocked());
    MacGlobals::UnlockSystem();
    EXPECT_TRUE(MacGlobals::IsSystemLocked()) << "two locks need two unlocks";

    MacTools::PostWindowsEvent(0x400, 1, 2);
    int events = 0, idles = 0, passes = 0;
    platform::SetInputEventHandler([&](const platform::InputEvent&) { ++events; });
    platform::RunFrameLoop([&] { return ++passes > 4; }, [&] { ++idles; });
    EXPECT_EQ(events, 1);
    EXPECT_EQ(idles, 0);

    MacGlobals::UnlockSystem();
    MacGlobals::UnlockSystem(); // one too many: harmless
    EXPECT_FALSE(MacGlobals::IsSystemLocked());
    MacGlobals::LockSystem();
    MacGlobals::UnlockSystem();
    EXPECT_FALSE(MacGlobals::IsSystemLocked()) << "the extra unlock did not go below zero";
    passes = 0;
    platform::RunFrameLoop([&] { return ++passes > 4; }, [&] { ++idles; });
    EXPECT_EQ(idles, 4);
}

} // namespace
