#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command_set_test_support.h"
#include "framework/commands/kw_window_command_set.h"
#include "os/clock.h"
#include "os/game_shell_calls.h"
#include "scoped_locale.h"

using namespace cmdtest;
using Win = cKWWinCommandSystemSupport;

namespace {

struct FakeWindow : cIKWCommandWindow {
    FakeWindow(uint32 id, int32 w, int32 h) : id(id), w(w), h(h) {}
    FakeWindow* Add(std::unique_ptr<FakeWindow> child) {
        child->parent = this;
        children.push_back(std::move(child));
        return children.back().get();
    }
    cIKWCommandWindow* GetChildWindowFromIDRecursive(uint32 wanted) override {
        for (auto& c : children) {
            if (c->id == wanted)
                return c.get();
            if (cIKWCommandWindow* found = c->GetChildWindowFromIDRecursive(wanted))
                return found;
        }
        return nullptr;
    }
    int32 GetW() const override { return w; }
    int32 GetH() const override { return h; }
    void WindowToScreenCoordinates(int32& x, int32& y) const override {
        x += screenX;
        y += screenY;
    }
    void KWWinMoveTo(int32 x, int32 y) override {
        journal.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void ShowWindow() override { journal.push_back("show"); }
    void HideWindow() override { journal.push_back("hide"); }
    void SetCaption(const cJNString& text) override { journal.push_back("caption " + text.str()); }
    bool IsButton() const override { return kind == 'b'; }
    bool IsListBox() const override { return kind == 'l'; }
    bool IsGrid() const override { return kind == 'g'; }
    void SetListBoxSelection(int32 index, bool) override {
        journal.push_back("list " + std::to_string(index));
    }
    bool SetGridSelection(int32 a, int32 b) override {
        journal.push_back("grid " + std::to_string(a) + "," + std::to_string(b));
        return true;
    }

    uint32 id;
    int32 w, h;
    int32 screenX = 0, screenY = 0;
    char kind = 'w';
    FakeWindow* parent = nullptr;
    std::vector<std::unique_ptr<FakeWindow>> children;
    std::vector<std::string> journal;
};

struct FakeWindowManager : cIKWCommandWindowManager {
    cIKWCommandWindow* GetMainWindow() override { return main.get(); }
    cIKWCommandWindow* CreateWindowFromScript(uint32 instance, cIKWCommandWindow* parent,
                                              uint32 id) override {
        journal.push_back("create " + std::to_string(instance) + " id " + std::to_string(id));
        if (instance == 0)
            return nullptr;
        return static_cast<FakeWindow*>(parent)->Add(std::make_unique<FakeWindow>(id, 10, 10));
    }
    void DestroyWindow(cIKWCommandWindow* w) override {
        journal.push_back("destroy " + std::to_string(static_cast<FakeWindow*>(w)->id));
    }
    int32 DoModalWin(cIKWCommandWindow*) override {
        journal.push_back("modal");
        return 42;
    }
    void PostMessageToTarget(cIKWCommandWindow*, const cKWMessage& m) override { posted.push_back(m); }
    int32 KWMsgBox(const cJNString& text, const cJNString& caption, uint32 style, bool, uint32) override {
        journal.push_back("box " + text.str() + "|" + caption.str() + "|" + std::to_string(style));
        return 1;
    }

    std::unique_ptr<FakeWindow> main = std::make_unique<FakeWindow>(1, 800, 600);
    std::vector<std::string> journal;
    std::vector<cKWMessage> posted;
};

struct Event {
    char kind; // 'm' mouse, 'k' key
    uint32 event;
    int32 a, b;
    uint32 flags;
    bool operator==(const Event&) const = default;
};

struct FakeInput : cIKWCommandInput {
    void GetLastCursorPosition(int32& px, int32& py) const override {
        px = x;
        py = y;
    }
    void SendMouseMessage(uint32 event, int32 px, int32 py, uint32 flags, int32 wheel) override {
        events.push_back({'m', event, px, py + (event == 14 ? wheel * 1000 : 0), flags});
        if (event == 13 && canMove) {
            x = px;
            y = py;
        }
    }
    void SendKeyMessage(uint32 event, uint32 key, uint32 flags, uint32) override {
        events.push_back({'k', event, static_cast<int32>(key), 0, flags});
    }
    void EnableCursorEmulation(bool on) override { emulation.push_back(on); }
    void ShowSystemCursor(bool show) override { cursorShown.push_back(show); }

    int32 x = 0, y = 0;
    bool canMove = true;
    std::vector<Event> events;
    std::vector<bool> emulation, cursorShown;
};

// A clock that moves only when the set pauses.
uint64 gFakeNanos = 0;
uint64 FakeClock() {
    return gFakeNanos;
}

class WindowCommandSetTest : public CommandSetTest {
protected:
    WindowCommandSetTest() {
        gFakeNanos = 1'000'000'000;
        platform::SetMonotonicClock(&FakeClock);
        services.windowManager = &wm;
        services.input = &input;
        services.sleep = [this](uint32 ms) {
            sleeps.push_back(ms);
            gFakeNanos += uint64(ms) * 1'000'000;
        };
        KWSetCommandSetServices(services);
        set = new Win;
    }
    ~WindowCommandSetTest() override {
        platform::SetMonotonicClock(nullptr);
        platform::SetGameShellCalls({});
    }
    void DisableInput() { Exec(*set, kKWWinCommandEnableUserInput, {"0", "cursor"}); }

    FakeWindowManager wm;
    FakeInput input;
    cKWCommandSetServices services;
    std::vector<uint32> sleeps;
    cJNAutoRefCount<Win> set;
};

} // namespace

TEST_F(WindowCommandSetTest, WindowCommandsFindTheirWindowOrFail) {
    FakeWindow* panel = wm.main->Add(std::make_unique<FakeWindow>(5, 200, 100));
    FakeWindow* button = panel->Add(std::make_unique<FakeWindow>(7, 40, 20));
    button->kind = 'b';
    FakeWindow* list = panel->Add(std::make_unique<FakeWindow>(8, 40, 20));
    list->kind = 'l';
    FakeWindow* grid = panel->Add(std::make_unique<FakeWindow>(9, 40, 20));
    grid->kind = 'g';

    struct Case {
        uint32 id;
        std::vector<const char*> args;
        int32 status;
        FakeWindow* window;
        std::vector<std::string> journal;
    } cases[] = {
        {kKWWinCommandIsWindowPresent, {"7", "5"}, 0, nullptr, {}},
        {kKWWinCommandIsWindowPresent, {"7", "8"}, 2, nullptr, {}},
        {kKWWinCommandMoveWindow, {"7", "0", "-3", "4"}, 0, button, {"move -3,4"}},
        {kKWWinCommandShowWindow, {"7", "5", "true"}, 0, button, {"show"}},
        {kKWWinCommandShowWindow, {"7", "5", "0"}, 0, button, {"hide"}},
        {kKWWinCommandSetWindowText, {"7", "5", "Hello there"}, 0, button, {"caption Hello there"}},
        {kKWWinCommandSetWindowText, {"70", "5", "x"}, 2, nullptr, {}},
        {kKWWinCommandSelectListboxItem, {"8", "0", "3", "7"}, 0, list, {"list 3"}},
        {kKWWinCommandSelectListboxItem, {"9", "0", "3", "7"}, 0, grid, {"grid 7,3"}},
        {kKWWinCommandSelectListboxItem, {"7", "0", "3"}, 2, button, {}},
    };
    for (Case& c : cases) {
        if (c.window)
            c.window->journal.clear();
        cJNAutoRefCount<ParameterSet> in(new ParameterSet);
        for (uint32 i = 0; i < c.args.size(); ++i)
            in->values[i] = cJNVariant(static_cast<const cIKWString&>(cJNString(c.args[i])));
        Result r;
        r.out = cJNAutoRefCount<ParameterSet>(new ParameterSet);
        cJNAutoRefCount<CommandMessage> m(new CommandMessage);
        m->SetType(c.id);
        m->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
        m->SetVoid2(static_cast<cIKWCommandParameterSet*>(r.out.get()));
        set->DoMessage(m);
        EXPECT_EQ(r.out->Status(), c.status) << std::hex << c.id;
        if (c.window) {
            EXPECT_EQ(c.window->journal, c.journal) << std::hex << c.id;
        }
    }
    EXPECT_EQ(Exec(*set, kKWWinCommandDestroyWindow, {"8", "5"}).status, 0);
    EXPECT_EQ(wm.journal.back(), "destroy 8");
}

TEST_F(WindowCommandSetTest, ClickButtonPostsDownAndUpAtTheCentreOnlyForButtons) {
    FakeWindow* button = wm.main->Add(std::make_unique<FakeWindow>(7, 41, 21));
    wm.main->Add(std::make_unique<FakeWindow>(8, 40, 20));
    EXPECT_EQ(Exec(*set, kKWWinCommandClickButton, {"8"}).status, 2);
    EXPECT_TRUE(wm.posted.empty());
    button->kind = 'b';
    EXPECT_EQ(Exec(*set, kKWWinCommandClickButton, {"7"}).status, 0);
    ASSERT_EQ(wm.posted.size(), 2u);
    EXPECT_EQ(wm.posted[0], (cKWMessage{7, 20, 10, 0}));
    EXPECT_EQ(wm.posted[1], (cKWMessage{10, 20, 10, 0}));
}

TEST_F(WindowCommandSetTest, CreateWindowRunsModallyAndDestroysUnlessAskedNotTo) {
    wm.main->Add(std::make_unique<FakeWindow>(5, 200, 100));
    Result r = Exec(*set, kKWWinCommandCreateWindow, {"77", "5", "3", "Modal"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out->At(0).GetValSint32(), 42);
    EXPECT_EQ(wm.journal, (std::vector<std::string>{"create 3 id 77", "modal", "destroy 77"}));
    wm.journal.clear();
    r = Exec(*set, kKWWinCommandCreateWindow, {"78", "0", "4", "nodestroy", "modal"});
    EXPECT_EQ(r.out->At(0).GetValSint32(), 42);
    EXPECT_EQ(wm.journal, (std::vector<std::string>{"create 4 id 78", "modal"}));
    wm.journal.clear();
    r = Exec(*set, kKWWinCommandCreateWindow, {"79", "0", "5"});
    EXPECT_EQ(r.out->At(0).GetValSint32(), 0);
    EXPECT_EQ(wm.journal, (std::vector<std::string>{"create 5 id 79"}));
    // A missing parent or a window that cannot be made: status 2 and no output.
    r = Exec(*set, kKWWinCommandCreateWindow, {"80", "99", "5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out->OutputCount(), 0u);
    EXPECT_EQ(Exec(*set, kKWWinCommandCreateWindow, {"80", "0", "0"}).status, 2);
}

TEST_F(WindowCommandSetTest, MessageBoxPassesItsArguments) {
    EXPECT_EQ(Exec(*set, kKWWinCommandMessageBox, {"Text", "Caption", "3", "1"}).status, 0);
    EXPECT_EQ(wm.journal, (std::vector<std::string>{"box Text|Caption|3"}));
}

TEST_F(WindowCommandSetTest, WithoutTheWindowManagerOrInputTheCommandsFail) {
    KWClearCommandSetServices();
    for (uint32 id : {kKWWinCommandIsWindowPresent, kKWWinCommandWaitForWindow, kKWWinCommandCreateWindow,
                      kKWWinCommandMoveWindow, kKWWinCommandShowWindow, kKWWinCommandDestroyWindow,
                      kKWWinCommandClickButton, kKWWinCommandSetWindowText, kKWWinCommandSelectListboxItem,
                      kKWWinCommandMessageBox, kKWWinCommandMoveCursorToWindow})
        EXPECT_EQ(Exec(*set, id, {"1", "0", "1"}).status, 2) << std::hex << id;
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"10", "10", "100", "true"}).status, 2);
    EXPECT_EQ(Exec(*set, kKWWinCommandGenerateInputEvent, {"key", "stroke", "a"}).status, 2);
}

TEST_F(WindowCommandSetTest, WaitForWindowLooksOnceOrWaitsABoundedTime) {
    EXPECT_EQ(Exec(*set, kKWWinCommandWaitForWindow, {"7", "0", "false"}).status, 1);
    // The game delay makes the window appear on the third pause.
    int delays = 0;
    platform::GameShellCalls calls;
    calls.gameDelay = [&](uint32 n, bool inTime) {
        EXPECT_EQ(n, 100u);
        EXPECT_TRUE(inTime);
        gFakeNanos += uint64(n) * 1'000'000;
        if (++delays == 3)
            wm.main->Add(std::make_unique<FakeWindow>(7, 1, 1));
    };
    platform::SetGameShellCalls(calls);
    EXPECT_EQ(Exec(*set, kKWWinCommandWaitForWindow, {"7", "0", "true"}).status, 0);
    EXPECT_EQ(delays, 3);
    // A window that never comes: the wait ends with status 2, also when the game delay does not
    // advance the clock.
    delays = 0;
    calls.gameDelay = [&](uint32, bool) { ++delays; };
    platform::SetGameShellCalls(calls);
    EXPECT_EQ(Exec(*set, kKWWinCommandWaitForWindow, {"8", "0", "true"}).status, 2);
    EXPECT_EQ(delays, int(Win::kMaxWindowWaitMs / Win::kWindowWaitStepMs));
}

TEST_F(WindowCommandSetTest, UserInputIsCountedAndSwitchesCursorEmulation) {
    Exec(*set, kKWWinCommandEnableUserInput, {"0", "keyboard"});
    Exec(*set, kKWWinCommandEnableUserInput, {"false", "x", "MOUSE"});
    EXPECT_EQ(set->GetInputDisableCount(), 2);
    EXPECT_EQ(input.emulation, (std::vector<bool>{true}));
    EXPECT_EQ(input.cursorShown, (std::vector<bool>{false}));
    Exec(*set, kKWWinCommandEnableUserInput, {"1", "cursor"});
    EXPECT_EQ(set->GetInputDisableCount(), 1);
    Exec(*set, kKWWinCommandEnableUserInput, {"1", "keyboard"});
    EXPECT_EQ(set->GetInputDisableCount(), 0);
    EXPECT_EQ(input.emulation, (std::vector<bool>{true, false}));
    EXPECT_EQ(input.cursorShown, (std::vector<bool>{false, true}));
    Exec(*set, kKWWinCommandEnableUserInput, {"1", "keyboard"});
    Exec(*set, kKWWinCommandEnableUserInput, {"0"}); // no device word
    EXPECT_EQ(set->GetInputDisableCount(), 0);
}

TEST_F(WindowCommandSetTest, GenerateInputEventSynthesisesKeysCharactersAndMouse) {
    input.x = 30;
    input.y = 40;
    struct Case {
        std::vector<const char*> args;
        std::vector<Event> events;
    } cases[] = {
        {{"key", "stroke", "a"}, {{'k', 5, 65, 0, 0}, {'k', 4, 97, 0, 0}, {'k', 6, 65, 0, 0}}},
        {{"KEY", "stroke", "a", "", "Shift"}, {{'k', 5, 65, 0, 1}, {'k', 4, 65, 0, 1}, {'k', 6, 65, 0, 1}}},
        {{"key", "stroke", "a", "x"}, {{'k', 5, 65, 0, 0}, {'k', 4, 88, 0, 0}, {'k', 6, 65, 0, 0}}},
        {{"key", "stroke", "space"}, {{'k', 5, 32, 0, 0}, {'k', 4, 32, 0, 0}, {'k', 6, 32, 0, 0}}},
        {{"key", "stroke", "return"}, {{'k', 5, 13, 0, 0}, {'k', 4, 13, 0, 0}, {'k', 6, 13, 0, 0}}},
        // A key that types nothing strokes without a character: the arrows, Home, Delete and the
        // function keys have codes that read as '%', '$', '.' and 't', which a field would take.
        {{"key", "stroke", "left"}, {{'k', 5, 37, 0, 0}, {'k', 6, 37, 0, 0}}},
        {{"key", "stroke", "left", "", "shift"}, {{'k', 5, 37, 0, 1}, {'k', 6, 37, 0, 1}}},
        {{"key", "stroke", "home"}, {{'k', 5, 36, 0, 0}, {'k', 6, 36, 0, 0}}},
        {{"key", "stroke", "delete"}, {{'k', 5, 46, 0, 0}, {'k', 6, 46, 0, 0}}},
        {{"key", "stroke", "f5"}, {{'k', 5, 116, 0, 0}, {'k', 6, 116, 0, 0}}},
        // Nor does a Control chord: Control-C copies, and a 'c' after it would replace the selection.
        {{"key", "stroke", "c", "", "control"}, {{'k', 5, 67, 0, 2}, {'k', 6, 67, 0, 2}}},
        // The punctuation and numeric-pad keys type their characters, as the keys typed by name do.
        {{"key", "stroke", "["}, {{'k', 5, 219, 0, 0}, {'k', 4, '[', 0, 0}, {'k', 6, 219, 0, 0}}},
        {{"key", "stroke", "[", "", "shift"}, {{'k', 5, 219, 0, 1}, {'k', 4, '{', 0, 1}, {'k', 6, 219, 0, 1}}},
        {{"key", "stroke", "/"}, {{'k', 5, 191, 0, 0}, {'k', 4, '/', 0, 0}, {'k', 6, 191, 0, 0}}},
        {{"key", "stroke", "numpad5"}, {{'k', 5, 101, 0, 0}, {'k', 4, '5', 0, 0}, {'k', 6, 101, 0, 0}}},
        {{"key", "stroke", "numpad *"}, {{'k', 5, 106, 0, 0}, {'k', 4, '*', 0, 0}, {'k', 6, 106, 0, 0}}},
        {{"key", "stroke", "[", "", "control"}, {{'k', 5, 219, 0, 2}, {'k', 6, 219, 0, 2}}},
        // A character named with the key is typed as it is.
        {{"key", "stroke", "left", "x"}, {{'k', 5, 37, 0, 0}, {'k', 4, 88, 0, 0}, {'k', 6, 37, 0, 0}}},
        {{"key", "down", "F5", "", "Control", "alternate", "ctrl"}, {{'k', 5, 116, 0, 6}}},
        {{"key", "up", "0x41"}, {{'k', 6, 65, 0, 0}}},
        {{"key", "move", "a"}, {}},
        {{"keys", "stroke", "a"}, {}},
        {{"cursorKey", "stroke", "left"}, {{'m', 7, 30, 40, 0}, {'m', 10, 30, 40, 0}}},
        {{"cursorKey", "down"}, {{'m', 7, 30, 40, 0}}},
        {{"cursorWheel", "move", "-2"}, {{'m', 14, 30, 40 - 2000, 0}}},
        // Characters go out as one message each, carrying the code point.
        {{"char", "stroke", "0x00e9"}, {{'k', 4, 0xE9, 0, 0}}},
        {{"char", "stroke", "\xc3\xa9"}, {{'k', 4, 0xE9, 0, 0}}},
        {{"char", "stroke", "\xe2\x82\xac"}, {{'k', 4, 0x20AC, 0, 0}}},
        {{"char", "stroke", "\xf0\x9f\x8f\x99"}, {{'k', 4, 0x1F3D9, 0, 0}}},
        {{"char", "stroke", "a"}, {{'k', 4, 'a', 0, 0}}},
        {{"char", "stroke", "space"}, {{'k', 4, 32, 0, 0}}},
    };
    for (const Case& c : cases) {
        input.events.clear();
        cJNAutoRefCount<ParameterSet> in(new ParameterSet);
        for (uint32 i = 0; i < c.args.size(); ++i)
            in->values[i] = cJNVariant(static_cast<const cIKWString&>(cJNString(c.args[i])));
        cJNAutoRefCount<ParameterSet> out(new ParameterSet);
        cJNAutoRefCount<CommandMessage> m(new CommandMessage);
        m->SetType(kKWWinCommandGenerateInputEvent);
        m->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
        m->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
        set->DoMessage(m);
        EXPECT_EQ(out->Status(), 0) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(input.events, c.events) << c.args[0] << " " << c.args[1] << " " << c.args[2];
    }
}

TEST_F(WindowCommandSetTest, GenerateInputEventRefusesBadKeysAndCharacters) {
    // A character named with a key stroke is held to what the char kind takes: a surrogate half
    // is no character, and typed it reached the field as the bytes of no UTF-8 text.
    for (auto args : {std::vector<const char*>{"key", "down", "300"},
                      {"char", "stroke", "0xd800"},
                      {"key", "stroke", "-5"},
                      {"key", "stroke", "a", "0xd800"},
                      {"key", "stroke", "a", "57343"},
                      {"key", "stroke", "a", "0x110000"}}) {
        input.events.clear();
        cJNAutoRefCount<ParameterSet> in(new ParameterSet);
        for (uint32 i = 0; i < args.size(); ++i)
            in->values[i] = cJNVariant(static_cast<const cIKWString&>(cJNString(args[i])));
        cJNAutoRefCount<ParameterSet> out(new ParameterSet);
        cJNAutoRefCount<CommandMessage> m(new CommandMessage);
        m->SetType(kKWWinCommandGenerateInputEvent);
        m->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
        m->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
        set->DoMessage(m);
        EXPECT_EQ(out->Status(), 2) << args[2] << " " << (args.size() > 3 ? args[3] : "");
        EXPECT_TRUE(input.events.empty()) << args[2] << " " << (args.size() > 3 ? args[3] : "");
    }
}

TEST(WindowCommandKeyNames, ConvertKeyStringToValue) {
    struct Case {
        const char* name;
        int32 code;
    } cases[] = {
        {"  home ", 36},   {"f10", 121},       {"F1", 112},
        {"0x41", 65},      {"65", 65},         {"", 0},
        {"numpad +", 107}, {"numpad", 0},      {"numpad 3", 99},
        {"[", 219},        {"?", 191},         {"pageup", 33},
        {"escape", 27},    {"spacebar", 32},   {"a", 65},
        {"Z", 90},         {"7", 55},          {"99999999999999", 0},
        {"f99", 0},        {"xyz", 0},         {"numpad *", 106},
        {"numpad -", 109}, {"numpad .", 110},  {"numpad /", 111},
        {"numpad x", 0},   {"numpad */", 106},
    };
    for (const Case& c : cases) {
        cJNString text(c.name);
        EXPECT_EQ(Win::ConvertKeyStringToValue(text), c.code) << "'" << c.name << "'";
    }
}

// A stroke's character is its key's code with A-Z lowered, whatever the C library's locale: under a
// Latin-1 one the key "[" (219) typed the character 251 and the single letter "\xE9" named the key
// 201; under a Turkish one the key I typed a capital I.
TEST_F(WindowCommandSetTest, KeyStrokesLowerEnglishLettersOnlyUnderAnyLocale) {
    const auto typed = [&](const char* key) {
        input.events.clear();
        cJNAutoRefCount<ParameterSet> in(new ParameterSet);
        const char* args[] = {"key", "stroke", key};
        for (uint32 i = 0; i < 3; ++i)
            in->values[i] = cJNVariant(static_cast<const cIKWString&>(cJNString(args[i])));
        cJNAutoRefCount<ParameterSet> out(new ParameterSet);
        cJNAutoRefCount<CommandMessage> m(new CommandMessage);
        m->SetType(kKWWinCommandGenerateInputEvent);
        m->SetVoid1(static_cast<cIKWCommandParameterSet*>(in.get()));
        m->SetVoid2(static_cast<cIKWCommandParameterSet*>(out.get()));
        set->DoMessage(m);
        return input.events.size() == 3 ? input.events[1].a : -1; // -1: no character typed
    };
    bool ran = false;
    for (const char* name : {"de_DE.ISO-8859-1", "tr_TR.UTF-8"}) {
        ScopedLocale locale(name);
        if (!locale.Active())
            continue;
        ran = true;
        // Codes that are no letter type their key's character, whatever the locale would make of
        // them as bytes: 0xC0 is the key of '`'.
        EXPECT_EQ(typed("["), '[') << name;
        EXPECT_EQ(typed("0xc0"), '`') << name;
        EXPECT_EQ(typed("0xb9"), -1) << name;
        EXPECT_EQ(typed("i"), 'i') << name;
        EXPECT_EQ(typed("a"), 'a') << name;
        cJNString letter("\xE9");
        EXPECT_EQ(Win::ConvertKeyStringToValue(letter), 0) << name;
    }
    if (!ran)
        GTEST_SKIP() << "neither a Latin-1 nor a Turkish locale is installed (localedef makes them)";
}

TEST_F(WindowCommandSetTest, CursorMoveThatWaitsArrivesOnTheTargetInTimedSteps) {
    DisableInput();
    input.x = 0;
    input.y = 0;
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"300", "400", "1000", "true"}).status, 0);
    EXPECT_EQ(input.x, 300);
    EXPECT_EQ(input.y, 400);
    EXPECT_FALSE(set->IsCursorTimerRunning());
    // 500 pixels at 1000 pixels per second, 50 ms apart: about ten pauses, every one 50 ms.
    EXPECT_GE(sleeps.size(), 9u);
    EXPECT_LE(sleeps.size(), 12u);
    for (uint32 ms : sleeps)
        EXPECT_EQ(ms, 50u);
    // Intermediate points lie on the line towards the target.
    for (const Event& e : input.events)
        if (e.kind == 'm' && e.event == 13) {
            EXPECT_NEAR(e.a * 4.0 / 3.0, e.b, 2.0);
        }
}

TEST_F(WindowCommandSetTest, CursorMoveWithoutWaitingStepsOncePerExecution) {
    DisableInput();
    input.x = 0;
    input.y = 0;
    // The timer has only just started: no step, status 1.
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"100", "0", "0"}).status, 1);
    EXPECT_EQ(input.x, 0);
    EXPECT_TRUE(set->IsCursorTimerRunning());
    gFakeNanos += 1'000'000'000; // at the minimum speed of 4 pixels per second: 4 pixels
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"100", "0", "0"}).status, 1);
    EXPECT_EQ(input.x, 4);
    gFakeNanos += 100'000'000'000; // far enough for the rest
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"100", "0", "0"}).status, 0);
    EXPECT_EQ(input.x, 100);
    EXPECT_FALSE(set->IsCursorTimerRunning());
}

TEST_F(WindowCommandSetTest, CursorMoveEndsWhenTheCursorCannotMove) {
    // User input is on, so synthesised moves are dropped: the move that waits must not hang.
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"300", "400", "100", "true"}).status, 2);
    EXPECT_LE(sleeps.size(), 3u);
    // A platform that takes the messages but never moves the cursor: the same.
    DisableInput();
    input.canMove = false;
    sleeps.clear();
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"300", "400", "100", "true"}).status, 2);
    EXPECT_LE(sleeps.size(), 3u);
}

TEST_F(WindowCommandSetTest, CursorMoveThatWaitsIsBoundedInTime) {
    DisableInput();
    // A cursor that always jumps back (say the player keeps moving the mouse): the move gives up
    // after its time limit and puts the cursor on the target.
    struct JumpingInput : FakeInput {
        void GetLastCursorPosition(int32& px, int32& py) const override {
            px = toggle ? 1 : 0;
            py = 0;
            toggle = !toggle;
        }
        mutable bool toggle = false;
    } jumping;
    services.input = &jumping;
    KWSetCommandSetServices(services);
    Exec(*set, kKWWinCommandEnableUserInput, {"0", "cursor"});
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"100000", "0", "4", "true"}).status, 0);
    EXPECT_EQ(sleeps.size(), size_t(Win::kMaxCursorMoveMs / Win::kCursorStepMs));
    ASSERT_FALSE(jumping.events.empty());
    EXPECT_EQ(jumping.events.back(), (Event{'m', 13, 100000, 0, 0}));
}

TEST_F(WindowCommandSetTest, MoveCursorToWindowAimsAtTheWindowCentreOnScreen) {
    DisableInput();
    FakeWindow* w = wm.main->Add(std::make_unique<FakeWindow>(5, 101, 51));
    w->screenX = 200;
    w->screenY = 100;
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToWindow, {"5", "0", "100000", "true"}).status, 0);
    EXPECT_EQ(input.x, 250);
    EXPECT_EQ(input.y, 125);
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToWindow, {"6", "0", "100000", "true"}).status, 2);
}

TEST_F(WindowCommandSetTest, CursorMoveReachesTargetsAtTheEndsOfTheCoordinateRange) {
    DisableInput();
    struct Case {
        int32 fromX, fromY;
        const char* args[4];
        int32 toX, toY;
    } cases[] = {
        // The distance squared is past the 64-bit range.
        {0, 0, {"-2147483648", "-2147483648", "1e12", "true"}, INT32_MIN, INT32_MIN},
        // The one step lands just beyond the largest coordinate before it is rounded.
        {1610612736, 0, {"2147483647", "0", "10737417216", "true"}, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        input.x = c.fromX;
        input.y = c.fromY;
        input.events.clear();
        const Result r =
            Exec(*set, kKWWinCommandMoveCursorToPosition, {c.args[0], c.args[1], c.args[2], c.args[3]});
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(input.x, c.toX) << c.args[0];
        EXPECT_EQ(input.y, c.toY) << c.args[0];
        for (const Event& e : input.events)
            if (e.kind == 'm' && e.event == 13) {
                EXPECT_GE(int64(e.a), std::min<int64>(c.fromX, c.toX)) << c.args[0];
                EXPECT_LE(int64(e.a), std::max<int64>(c.fromX, c.toX)) << c.args[0];
            }
    }
}

TEST_F(WindowCommandSetTest, AMissingOrNonNumericWindowIdNamesNoWindow) {
    // Windows that were given no id carry 0, so an id read as 0 from a missing or mistyped argument
    // would pick one of them.
    FakeWindow* anonymous = wm.main->Add(std::make_unique<FakeWindow>(0, 40, 20));
    anonymous->kind = 'b';
    FakeWindow* seven = wm.main->Add(std::make_unique<FakeWindow>(7, 40, 20));
    DisableInput();
    // Numbers past 32 bits would wrap onto 0, or onto another window's id.
    for (std::vector<const char*> args : {std::vector<const char*>{}, {"abc"}, {"", "0"}, {"0", "abc"},
                                          {"4294967296"}, {"0x100000007"}, {"7", "0x100000000"}}) {
        for (uint32 id :
             {kKWWinCommandIsWindowPresent, kKWWinCommandWaitForWindow, kKWWinCommandMoveWindow,
              kKWWinCommandShowWindow, kKWWinCommandDestroyWindow, kKWWinCommandClickButton,
              kKWWinCommandSetWindowText, kKWWinCommandSelectListboxItem, kKWWinCommandMoveCursorToWindow}) {
            const Result r = Exec(*set, id, args);
            EXPECT_EQ(r.status, 2) << std::hex << id << " with " << args.size() << " arguments";
        }
    }
    EXPECT_TRUE(anonymous->journal.empty());
    EXPECT_TRUE(wm.journal.empty());
    EXPECT_TRUE(wm.posted.empty());
    // Ids given as numbers, decimal or hexadecimal, are found as before; parent 0 is the main window.
    EXPECT_EQ(Exec(*set, kKWWinCommandIsWindowPresent, {"7", "0"}).status, 0);
    EXPECT_EQ(Exec(*set, kKWWinCommandIsWindowPresent, {"0x7"}).status, 0);
    // Hexadecimal with a capital X or blanks before it is the same number, not 0.
    for (const char* text : {"0X7", " 0x7", "\t0X07"}) {
        EXPECT_EQ(Exec(*set, kKWWinCommandShowWindow, {text, "0", "true"}).status, 0) << text;
        EXPECT_EQ(seven->journal, std::vector<std::string>{"show"}) << text;
        seven->journal.clear();
    }
    EXPECT_TRUE(anonymous->journal.empty());
}

TEST_F(WindowCommandSetTest, MoveCursorToWindowWithoutWaitingReportsDoneBeforeArriving) {
    DisableInput();
    wm.main->Add(std::make_unique<FakeWindow>(5, 100, 100));
    input.x = 1000;
    input.y = 1000;
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToWindow, {"5", "0", "4", "false"}).status, 0);
    EXPECT_TRUE(set->IsCursorTimerRunning()); // the move goes on with the next execution
    // A move that cannot be made at all still fails.
    input.canMove = false;
    gFakeNanos += 1'000'000'000;
    EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToWindow, {"5", "0", "4", "false"}).status, 2);
}

TEST_F(WindowCommandSetTest, CursorMoveToTheCurrentPositionEndsAtOnce) {
    DisableInput();
    input.x = 30;
    input.y = 40;
    for (const char* wait : {"false", "true"}) {
        sleeps.clear();
        EXPECT_EQ(Exec(*set, kKWWinCommandMoveCursorToPosition, {"30", "40", "4", wait}).status, 0) << wait;
        EXPECT_TRUE(sleeps.empty()) << wait;
        EXPECT_FALSE(set->IsCursorTimerRunning()) << wait;
        EXPECT_EQ(input.x, 30);
        EXPECT_EQ(input.y, 40);
    }
}

// A script's numbers are doubles; cut to their low 32 bits, not-a-number picked item 0, the main
// window as a parent and UI script 0, and 2^32 + 65 the key A.
TEST_F(WindowCommandSetTest, AScriptNumberNoInt32HoldsFailsTheCommandAndDoesNothing) {
    FakeWindow* list = wm.main->Add(std::make_unique<FakeWindow>(5, 100, 100));
    list->kind = 'l';
    FakeWindow* grid = wm.main->Add(std::make_unique<FakeWindow>(6, 100, 100));
    grid->kind = 'g';
    DisableInput();
    input.events.clear();
    for (const double n : NumbersNoInt32Holds()) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandSelectListboxItem, {5, 0, n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandSelectListboxItem, {6, 0, 1, n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandMoveWindow, {5, 0, n, 10}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandMoveWindow, {5, 0, 10, n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandIsWindowPresent, {n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandCreateWindow, {9, n, 3}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandCreateWindow, {9, 0, n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandCreateWindow, {n, 0, 3}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandMoveCursorToPosition, {n, 10, 1000, 1}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandGenerateInputEvent, {"cursorMove", "move", n, 3}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandGenerateInputEvent, {"cursorWheel", "move", n}).status, 2);
        EXPECT_EQ(ExecScript(*set, kKWWinCommandMessageBox, {"text", "caption", n}).status, 2);
    }
    EXPECT_EQ(ExecScript(*set, kKWWinCommandGenerateInputEvent, {"key", "stroke", 4294967296.0 + 65}).status, 2);
    EXPECT_EQ(ExecScript(*set, kKWWinCommandGenerateInputEvent, {"char", "stroke", 4294967296.0 + 65}).status, 2);
    EXPECT_EQ(ExecScript(*set, kKWWinCommandMessageBox, {"text", "caption", -1}).status, 2);
    EXPECT_TRUE(list->journal.empty());
    EXPECT_TRUE(grid->journal.empty());
    EXPECT_TRUE(wm.journal.empty());
    EXPECT_TRUE(input.events.empty());
    // Numbers that fit are taken as before, fractions cut toward zero; a key given as a word still
    // reads as its key.
    // A list box reads no column.
    EXPECT_EQ(ExecScript(*set, kKWWinCommandSelectListboxItem, {5, 0, -1, std::nan("")}).status, 0);
    EXPECT_EQ(ExecScript(*set, kKWWinCommandSelectListboxItem, {6, 0, 2147483647.0, 7.9}).status, 0);
    EXPECT_EQ(ExecScript(*set, kKWWinCommandMoveWindow, {5, 0, -2147483648.0, -0.5}).status, 0);
    EXPECT_EQ(list->journal, (std::vector<std::string>{"list -1", "move -2147483648,0"}));
    EXPECT_EQ(grid->journal, (std::vector<std::string>{"grid 7,2147483647"}));
    EXPECT_EQ(ExecScript(*set, kKWWinCommandCreateWindow, {4294967295.0, 5, 3}).status, 0);
    EXPECT_EQ(wm.journal, (std::vector<std::string>{"create 3 id 4294967295"}));
    EXPECT_EQ(ExecScript(*set, kKWWinCommandGenerateInputEvent, {"key", "down", "a"}).status, 0);
    EXPECT_EQ(ExecScript(*set, kKWWinCommandGenerateInputEvent, {"key", "up", 65}).status, 0);
    EXPECT_EQ(input.events, (std::vector<Event>{{'k', 5, 65, 0, 0}, {'k', 6, 65, 0, 0}}));
}
