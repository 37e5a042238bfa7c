// Events at the edges of what SDL can hand the frame loop: wheel turns at the ends of their range,
// and the events whose payload SDL leaves to the program to give back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "at_scope_end.h"
#include "os/key_state.h"
#include "platform/desktop/display.h"
#include "platform/input/input_events.h"
#include "platform/input/text_editing.h"
#include "platform/loop/frame_loop.h"

namespace {

using platform::InputKind;

TEST(PlatformEventsEdge, WheelTurnsAtTheEndsOfTheirRangeKeepTheirDirection) {
    struct Case {
        Sint32 y;
        bool flipped;
        int32 notches;
    };
    const Case cases[] = {
        {INT_MAX, false, INT_MAX},
        {INT_MIN, false, INT_MIN},
        {INT_MAX, true, -INT_MAX},
        {INT_MIN, true, INT_MAX}, // cannot turn INT_MIN the other way exactly: the most it can be
        {-1, true, 1},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = c.y;
        e.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        const platform::InputEvent in = platform::TranslateEvent(e);
        EXPECT_EQ(in.kind, InputKind::kMouseWheel);
        EXPECT_EQ(in.wheelNotches, c.notches) << c.y << (c.flipped ? " flipped" : "");
    }
}

class QueuedInput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        platform::SetInputEventHandler(nullptr);
        SDL_SetModState(KMOD_NONE);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void PushKey(Uint32 type, SDL_Scancode scan, Uint16 mods) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scan;
        e.key.keysym.mod = mods;
        Push(e);
    }
    static void PushButton(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        Push(e);
    }
    // Runs the frame loop until the queue is empty; the modifiers of each mouse event it handed on.
    static std::vector<uint32> MouseModifiers() {
        std::vector<uint32> seen;
        platform::SetInputEventHandler([&](const platform::InputEvent& in) {
            if (in.kind == InputKind::kMouseDown || in.kind == InputKind::kMouseUp)
                seen.push_back(in.modifiers);
        });
        platform::SetFrameRate(0);
        int passes = 0;
        platform::RunFrameLoop([&] { return passes == 8; }, [&] { ++passes; });
        platform::SetFrameRate(platform::kDefaultFrameRate);
        return seen;
    }
};

// SDL counts a key as it takes the key's event from the system, ahead of the program: a Shift-click
// whose Shift release came in with it is still a Shift-click when the loop takes the click, and a
// Control released after the release of the button leaves that release with Control.
TEST_F(QueuedInput, AClickCarriesTheModifiersHeldWhenItHappenedNotWhenItIsTaken) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    PushButton(SDL_MOUSEBUTTONDOWN);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT, KMOD_NONE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    PushButton(SDL_MOUSEBUTTONUP);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LCTRL, KMOD_NONE);
    SDL_SetModState(KMOD_NONE); // as SDL has it once it has taken all of them
    EXPECT_EQ(MouseModifiers(), (std::vector<uint32>{platform::kModifierShift, platform::kModifierControl}));

    // Before any key came through the loop, the keys held now are all there is to go by.
    SDL_SetModState(KMOD_LALT);
    PushButton(SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(MouseModifiers(), (std::vector<uint32>{platform::kModifierOption}));

    // A key let go while another program had the keyboard sends the game nothing: once the focus
    // has gone and come back, the keys held are SDL's again.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    for (Uint8 change : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = change;
        Push(e);
    }
    PushButton(SDL_MOUSEBUTTONDOWN);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(MouseModifiers(), (std::vector<uint32>{0}));
}

// The game drops the input queued while it was busy (a long save), so that clicks and keys made at
// a screen that has changed act on nothing. The releases stay: a key or a button let go meanwhile,
// whose press went through before, is let go in the game too, or the key would stay held for every
// click after it and the button's capture never end; the end of a composition stays too, or its
// window would stay up holding the mouse. A press dropped takes its release with it, and an
// auto-repeat is no press of its own.
TEST_F(QueuedInput, AFlushDropsWhatThePlayerBeganMeanwhileButNotTheReleases) {
    std::vector<std::string> seen;
    platform::SetInputEventHandler([&](const platform::InputEvent& in) {
        const char* kind = in.kind == InputKind::kMouseDown ? "down"
                           : in.kind == InputKind::kMouseUp ? "up"
                           : in.kind == InputKind::kKeyDown ? "key down"
                           : in.kind == InputKind::kKeyUp   ? "key up"
                           : in.kind == InputKind::kText    ? "text"
                           : in.kind == InputKind::kMouseMoved ? "move"
                                                               : nullptr;
        if (kind != nullptr)
            seen.push_back(std::string(kind) + " " + std::to_string(in.modifiers));
    });
    const auto drain = [] {
        platform::SetFrameRate(0);
        int passes = 0;
        platform::RunFrameLoop([&] { return passes == 8; }, [&] { ++passes; });
        platform::SetFrameRate(platform::kDefaultFrameRate);
    };
    // Alt and Shift held, a drag begun: they reach the game before it gets busy.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LSHIFT | KMOD_LALT);
    PushButton(SDL_MOUSEBUTTONDOWN);
    drain();
    seen.clear();
    // While it is busy: Shift repeats and goes up, Alt and the button are let go, then a new
    // click, a letter typed and a move come, all three whole within the busy time.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.state = SDL_PRESSED;
    repeat.key.repeat = 1;
    repeat.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    repeat.key.keysym.mod = KMOD_LSHIFT | KMOD_LALT;
    Push(repeat);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT, KMOD_LALT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LALT, KMOD_NONE);
    PushButton(SDL_MOUSEBUTTONUP);
    PushButton(SDL_MOUSEBUTTONDOWN);
    PushButton(SDL_MOUSEBUTTONUP);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = 'a';
    Push(text);
    PushKey(SDL_KEYUP, SDL_SCANCODE_A, KMOD_NONE);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    Push(move);
    SDL_Event composed{};
    composed.type = SDL_TEXTEDITING; // the composition ends: an empty text
    Push(composed);
    ASSERT_TRUE(platform::FlushInputEvents());
    // The click after it.
    PushButton(SDL_MOUSEBUTTONDOWN);
    int compositionEnds = 0;
    platform::SetTextEditingHandler(
        [](const platform::TextEditing& editing, void* ends) { *static_cast<int*>(ends) += editing.text.empty(); },
        &compositionEnds);
    const AtScopeEnd undoTextEditingHandler([] { platform::SetTextEditingHandler(nullptr, nullptr); });
    drain();
    platform::SetTextEditingHandler(nullptr, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"key up 2048", "key up 0", "up 0", "down 0"}));
    EXPECT_EQ(compositionEnds, 1);
}

// A modifier pressed while the game is busy and still held after it is held in the game too: the
// click after the flush is a Control-click, while the letter typed with it does nothing. A Shift
// pressed and let go meanwhile leaves nothing held.
TEST_F(QueuedInput, AModifierPressedWhileBusyAndStillHeldCountsAfterAFlush) {
    std::vector<std::string> seen;
    platform::SetInputEventHandler([&](const platform::InputEvent& in) {
        if (in.kind == InputKind::kKeyDown || in.kind == InputKind::kKeyUp)
            seen.push_back((in.kind == InputKind::kKeyDown ? "key down " : "key up ") +
                           std::to_string(in.scanCode));
        else if (in.kind == InputKind::kMouseDown)
            seen.push_back("down " + std::to_string(in.modifiers));
    });
    const auto drain = [] {
        platform::SetFrameRate(0);
        int passes = 0;
        platform::RunFrameLoop([&] { return passes == 8; }, [&] { ++passes; });
        platform::SetFrameRate(platform::kDefaultFrameRate);
    };
    // The key that started the save, with nothing held.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F5, KMOD_NONE);
    PushKey(SDL_KEYUP, SDL_SCANCODE_F5, KMOD_NONE);
    drain();
    seen.clear();
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT, KMOD_NONE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, KMOD_RCTRL);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_S, KMOD_RCTRL);
    PushKey(SDL_KEYUP, SDL_SCANCODE_S, KMOD_RCTRL);
    SDL_SetModState(KMOD_RCTRL);
    ASSERT_TRUE(platform::FlushInputEvents());
    PushButton(SDL_MOUSEBUTTONDOWN);
    drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"key down " + std::to_string(SDL_SCANCODE_LSHIFT),
                                              "key up " + std::to_string(SDL_SCANCODE_LSHIFT),
                                              "key down " + std::to_string(SDL_SCANCODE_RCTRL),
                                              "down " + std::to_string(platform::kModifierControl)}));
    EXPECT_EQ(platform::EventModifiers() & platform::kModifierControl, platform::kModifierControl);
}

// A button let go while the game's window was away (minimised, a workspace switched in the middle
// of a drag) sends no release: SDL counts it held, puts it in every move, and swallows its next
// press as no change. When the window comes back the game gets the release it missed and moves
// without the button; the next press, which SDL does not report, reaches the game with the first
// move after it or with its release. A button the player really holds stays held.
TEST_F(QueuedInput, AButtonLetGoWhileTheWindowWasAwayIsLetGoInTheGame) {
    platform::detail::MouseButtonsSeen seen{SDL_BUTTON_LMASK, SDL_BUTTON_LMASK};
    platform::detail::SetMouseButtonsSource([&] { return seen; });
    const AtScopeEnd undoMouseButtonsSource([] { platform::detail::SetMouseButtonsSource(nullptr); });
    std::vector<std::string> got;
    platform::SetInputEventHandler([&](const platform::InputEvent& in) {
        const bool held = (GetKeyState(1) & 0x8000) != 0;
        if (in.kind == InputKind::kMouseDown || in.kind == InputKind::kMouseUp)
            got.push_back(std::string(in.kind == InputKind::kMouseDown ? "down " : "up ") + std::to_string(in.button) +
                          " at " + std::to_string(in.x));
        else if (in.kind == InputKind::kMouseMoved)
            got.push_back(held ? "drag" : "move");
    });
    const auto drain = [] {
        platform::SetFrameRate(0);
        int passes = 0;
        platform::RunFrameLoop([&] { return passes == 8; }, [&] { ++passes; });
        platform::SetFrameRate(platform::kDefaultFrameRate);
    };
    const auto pushMove = [](int32 x) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.state = SDL_BUTTON_LMASK; // SDL's count, held all along
        move.motion.x = x;
        Push(move);
    };
    const auto pushWindow = [](Uint8 change) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = change;
        Push(e);
    };
    PushButton(SDL_MOUSEBUTTONDOWN);
    pushMove(10);
    pushWindow(SDL_WINDOWEVENT_HIDDEN);
    drain();
    // Shown again with the button held all the while: the drag goes on.
    pushWindow(SDL_WINDOWEVENT_SHOWN);
    pushMove(20);
    drain();
    EXPECT_EQ(got, (std::vector<std::string>{"down 1 at 0", "drag", "drag"}));
    EXPECT_EQ(platform::MouseButtonsReleasedUnseen(), 0u);

    // Let go while away; each way back tells the game once.
    for (Uint8 back : {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_ENTER,
                       SDL_WINDOWEVENT_FOCUS_GAINED}) {
        got.clear();
        seen = {SDL_BUTTON_LMASK, 0};
        pushWindow(back);
        pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
        pushMove(30);
        drain();
        EXPECT_EQ(got, (std::vector<std::string>{"up 1 at 0", "move"})) << int(back);
        EXPECT_EQ(platform::MouseButtonsReleasedUnseen(), SDL_BUTTON_LMASK);
        EXPECT_EQ(GetKeyState(1), 0);

        // The next press SDL swallows; the game sees it with the move after it, or with its release.
        got.clear();
        seen = {SDL_BUTTON_LMASK, SDL_BUTTON_LMASK};
        if (back == SDL_WINDOWEVENT_SHOWN || back == SDL_WINDOWEVENT_ENTER) {
            pushMove(40);
            PushButton(SDL_MOUSEBUTTONUP);
            drain();
            EXPECT_EQ(got, (std::vector<std::string>{"down 1 at 40", "drag", "up 1 at 0"})) << int(back);
        } else {
            PushButton(SDL_MOUSEBUTTONUP);
            drain();
            EXPECT_EQ(got, (std::vector<std::string>{"down 1 at 0", "up 1 at 0"})) << int(back);
        }
        EXPECT_EQ(platform::MouseButtonsReleasedUnseen(), 0u);
        got.clear();
        seen = {SDL_BUTTON_LMASK, SDL_BUTTON_LMASK};
        PushButton(SDL_MOUSEBUTTONDOWN);
        drain();
    }
    // A button SDL never counted held sends nothing, whatever the server says.
    got.clear();
    PushButton(SDL_MOUSEBUTTONUP);
    seen = {0, 0};
    pushWindow(SDL_WINDOWEVENT_SHOWN);
    drain();
    EXPECT_EQ(got, (std::vector<std::string>{"up 1 at 0"}));
}

// SDL's allocator, wrapped to see what the program gives back.
std::set<void*> gFreed;
SDL_free_func gRealFree = nullptr;
void CountingFree(void* p) {
    gFreed.insert(p);
    gRealFree(p);
}

class DroppedOnTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_GetMemoryFunctions(&mMalloc, &mCalloc, &mRealloc, &gRealFree);
        SDL_SetMemoryFunctions(mMalloc, mCalloc, mRealloc, &CountingFree);
        gFreed.clear();
    }
    void TearDown() override {
        SDL_SetMemoryFunctions(mMalloc, mCalloc, mRealloc, gRealFree);
        platform::SetInputEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    SDL_malloc_func mMalloc = nullptr;
    SDL_calloc_func mCalloc = nullptr;
    SDL_realloc_func mRealloc = nullptr;
};

// A file or a text dragged onto the window comes with a name SDL made for the program to free. The
// game takes no drops: each name must still be given back, or every drag leaks it.
TEST_F(DroppedOnTheWindow, TheNameOfWhatWasDroppedIsGivenBack) {
    char* names[3] = {};
    const Uint32 types[3] = {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN};
    for (int i = 0; i < 3; ++i) {
        SDL_Event e{};
        e.type = types[i];
        e.drop.file = i < 2 ? SDL_strdup("/home/player/Some City.vx9") : nullptr;
        names[i] = e.drop.file;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    int seen = 0;
    platform::SetInputEventHandler([&](const platform::InputEvent& in) {
        EXPECT_EQ(in.kind, InputKind::kNone);
        ++seen;
    });
    int passes = 0;
    platform::SetFrameRate(0);
    platform::RunFrameLoop([&] { return passes == 5; }, [&] { ++passes; });
    platform::SetFrameRate(platform::kDefaultFrameRate);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(gFreed.count(names[0]), 1u) << "the dropped file's name";
    EXPECT_EQ(gFreed.count(names[1]), 1u) << "the dropped text";
}

// Flushed unseen (the events of start-up are thrown away), a drop still gives its name back.
TEST_F(DroppedOnTheWindow, AFlushedDropGivesItsNameBack) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup("/tmp/dropped before the game was up");
    char* name = e.drop.file;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    EXPECT_FALSE(platform::FlushPendingEvents());
    EXPECT_EQ(SDL_HasEvent(SDL_DROPFILE), SDL_FALSE);
    EXPECT_EQ(gFreed.count(name), 1u);
}

} // namespace

// A composition longer than the short editing event holds comes in the extended event, whose text
// SDL made for the program: the receiver hears it whole, and the text is given back once the event
// has been dispatched, or flushed unseen.
TEST_F(DroppedOnTheWindow, ALongCompositionIsHeardWholeAndItsTextGivenBack) {
    const std::string composing =
        "\xe6\x9d\xb1\xe4\xba\xac\xe9\x83\xbd\xe3\x81\xae\xe6\x96\xb0\xe3\x81\x97"
        "\xe3\x81\x84\xe8\xa1\x97\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\xf0\x9f\x8f\x99";
    ASSERT_GT(composing.size(), sizeof(SDL_TextEditingEvent::text));
    SDL_Event e{};
    e.type = SDL_TEXTEDITING_EXT;
    e.editExt.text = SDL_strdup(composing.c_str());
    e.editExt.start = 12;
    e.editExt.length = 0;
    char* dispatched = e.editExt.text;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    std::vector<platform::TextEditing> heard;
    platform::SetTextEditingHandler(
        [](const platform::TextEditing& editing, void* list) {
            static_cast<std::vector<platform::TextEditing>*>(list)->push_back(editing);
        },
        &heard);
    const AtScopeEnd undoTextEditingHandler([] { platform::SetTextEditingHandler(nullptr, nullptr); });
    int passes = 0;
    platform::SetFrameRate(0);
    platform::RunFrameLoop([&] { return passes == 3; }, [&] { ++passes; });
    platform::SetFrameRate(platform::kDefaultFrameRate);
    platform::SetTextEditingHandler(nullptr, nullptr);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].text, composing);
    EXPECT_EQ(heard[0].cursor, 12);
    EXPECT_EQ(gFreed.count(dispatched), 1u);

    e.editExt.text = SDL_strdup(composing.c_str());
    char* flushed = e.editExt.text;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    EXPECT_FALSE(platform::FlushPendingEvents());
    EXPECT_EQ(gFreed.count(flushed), 1u);
}
