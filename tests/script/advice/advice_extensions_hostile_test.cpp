// The advice script functions against what scripts and the game can do to them: values of every
// type and size as arguments, a state that runs out of memory at each allocation of a call, and a
// game that, called back from a script function, tears down the state that called it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../failing_allocator.h"
#include "script/advice/advice_script_host.h"
#include "script/advice/lua_extension_list.h"
#include "script/vx_lua.h"

namespace advicehostile {

class Subject : public cIVX9AdviceSubject, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool HasLocation() override { return true; }
    float GetLocationX() override { return 3; }
    float GetLocationZ() override { return 4; }
    cIKWUnknown* GetObjectA() override { return &object; }
    uint32 GetData1() override { return 42; }
    uint32 GetData2() override { return 7; }
    bool Clone(cIVX9AdviceSubject** out) override {
        auto* copy = new Subject;
        copy->AddRef();
        *out = copy;
        return true;
    }
    cJNUnknown object;
};

// A game that has every service and answers yes to everything.
struct FullHost : cIVX9AdviceScriptHost {
    struct Citizen : cIVX9AdviceOwnCitizen {
        uint32 DistanceToClosest(uint32) override { return 5; }
        uint32 DistanceToClosestSpecial(uint32) override { return 6; }
        float LocalSchoolGrade(uint32) override { return 0.5f; }
        float LocalHospitalGrade(uint32) override { return 0.5f; }
        void CreateDispatchTool() override {}
    };
    bool GetContextAdviceInfo(cJNString& advisor, cJNString& title) override {
        advisor.FromChar("Mayor");
        title.FromChar("Fire");
        return true;
    }
    bool GetContextEventID(uint32& id) override {
        id = 0xCA4E8986;
        return true;
    }
    cIVX9AdviceSubject* GetContextEventSubject() override { return &subject; }
    bool ExpireContextAdvice() override { return true; }
    bool RetireContextAdvice() override { return true; }
    bool PushEvent(int32 id) override {
        events.push_back(id);
        return true;
    }
    bool DrawPercentage(double& out) override {
        out = 50;
        return true;
    }
    int32 GetDataTag(int32 which) override { return which == 0 ? subjectTag : textTag; }
    cIVX9AdviceOwnCitizen* GetContextOwnCitizen() override { return &citizen; }
    bool GetLandmarkCount(uint32, int32& count) override {
        count = 2;
        return true;
    }
    void MessageBox(const char*, const char*) override { ++boxes; }
    bool GetToday(uint32& day) override {
        day = today;
        return true;
    }
    bool GetHistoryPoint(uint32, uint32 day, double& value) override {
        days.push_back(day);
        value = 1;
        return true;
    }
    bool GetHistoryTrend(uint32, uint32 start, uint32 end, double& slope) override {
        days.push_back(start);
        days.push_back(end);
        slope = 1;
        return true;
    }
    bool GetHistoryCount(uint32, uint32 start, uint32 end, uint32& count) override {
        days.push_back(start);
        days.push_back(end);
        count = start <= end ? end - start + 1 : 0;
        return true;
    }
    bool GetCellWidth(float& width) override {
        width = 16;
        return true;
    }
    bool GetAltitude(float, float, float& altitude) override {
        altitude = 1;
        return true;
    }
    bool SetViewTargetPosition(float, float, float) override { return true; }
    bool SetZoom(int32 level) override {
        zooms.push_back(level);
        return true;
    }
    bool GetOccupantPosition(cIKWUnknown*, float& x, float& y, float& z) override {
        x = y = z = 0;
        return true;
    }
    bool IsOccupantGroup(cIKWUnknown*, uint32, bool& inGroup) override {
        inGroup = true;
        return true;
    }
    bool CancelNeighborDeal(cIKWUnknown*) override { return true; }
    bool IsOrdinanceOn(uint32, bool& on) override {
        on = true;
        return true;
    }
    bool SetOrdinanceOn(uint32, bool) override { return true; }
    bool IsOrdinanceAvailable(uint32, bool& available) override {
        available = true;
        return true;
    }
    bool GetOrdinanceText(uint32, bool, cJNString& out) override {
        out.FromChar("Pollution control");
        return true;
    }
    bool GetOrdinanceAmount(uint32, int32, int64& amount) override {
        amount = 100;
        return true;
    }
    bool GetDifficultyLevel(int32& level) override {
        level = 1;
        return true;
    }
    bool GetTutorialGUID(uint32& guid) override {
        guid = 7;
        return true;
    }
    bool HasCivicBuildingSimulator() override { return true; }
    bool GetConditionalBuildingStatus(uint32, uint8& flags, uint16& count, cJNString& text) override {
        flags = 2;
        count = 1;
        text.FromChar("status");
        return true;
    }
    bool UpdateConditionalBuildingStatus(uint32, uint8, uint16, const cJNString&) override { return true; }
    bool SendViewMessage(uint32, uint32, uint32, uint32) override { return true; }
    bool SendViewFilterMessage(uint32, uint32, uint32, uint32) override { return true; }
    bool OpenQueryDialog(cIKWUnknown*) override { return true; }

    Subject subject;
    Citizen citizen;
    int32 subjectTag = -1;
    int32 textTag = -1;
    uint32 today = 1000;
    int boxes = 0;
    std::vector<int32> events;
    std::vector<int32> zooms;
    std::vector<uint32> days;
};

// Argument lists a script can pass: every Lua type, numbers at and beyond every limit, long and
// odd strings, subjects, text objects and userdata of the subject tag that hold nothing.
const char* const kArgumentLists[] = {
    "",
    "nil",
    "true",
    "{}",
    "print",
    "coroutine.create(function() end)",
    "tiny",
    "tiny, tiny",
    "0/0",
    "1/0",
    "-1/0",
    "1e300",
    "-1e300",
    "-1",
    "-2147483649",
    "4294967296",
    "2.5",
    "'12'",
    "'0x'",
    "'-0x10'",
    "'zz'",
    "'\\0'",
    "string.rep('9', 100000)",
    "'0x' .. string.rep('f', 5000)",
    "s",
    "text",
    "hollow",
    "s, s",
    "s, 0/0",
    "s, 1e300",
    "s, -1",
    "1e300, s",
    "0/0, 0/0",
    "1e300, 1e300",
    "-1e300, -1e300",
    "1, 4294967295",
    "{}, {}",
    "nil, nil, nil",
    "1, 2, 3, 4, 5, 6, 7, 8, 9, 10",
};

class AdviceExtensionsHostileTest : public ::testing::Test {
protected:
    void Open(cVXLua* state) {
        ASSERT_TRUE(state->Open(kLua5LibAll));
        nsAdviceAPI::InstallLUAExtensions(state, true);
        ASSERT_EQ(state->DoString("game = {}"), kLua5StatusOK);
        nsAdviceAPI::InstallLUAExtensions(state, false);
        host.subjectTag = state->NewTag();
        host.textTag = state->NewTag();
        state->PushUserTag(host.subject.Clone(&held) ? held : nullptr, host.subjectTag);
        state->SetGlobal("s");
        state->PushUserTag(&words, host.textTag);
        state->SetGlobal("text");
        state->PushUserTag(nullptr, host.subjectTag);
        state->SetGlobal("hollow");
        // A one-byte block of userdata, too small to hold a pointer, made by other C code.
        *static_cast<char*>(state->NewUserData(1)) = 'x';
        state->SetGlobal("tiny");
    }
    ~AdviceExtensionsHostileTest() override {
        VX9SetAdviceScriptHost(nullptr);
        if (held)
            held->Release();
    }

    // Calls every function but "print" and "_dofile_from_resource" with every argument list,
    // through a protected call from C as the advisor system makes its calls: each must succeed,
    // give at most one result and leave the stack as it found it.
    void CallEverything(cVXLua* state) {
        for (const auto& entry : nsAdviceAPI::gLUAExtensions()) {
            const std::string name = entry.name;
            if (name == "print" || name == "_dofile_from_resource")
                continue;
            for (const char* arguments : kArgumentLists) {
                const std::string where = name + "(" + arguments + ")";
                // The arguments are built by a chunk that returns them; the function is called
                // from C with them.
                const std::string chunk = std::string("return ") + (*arguments ? arguments : "nil");
                const int32 base = state->GetTop();
                state->PushCClosure(entry.function, 0);
                ASSERT_EQ(state->DoBuffer(chunk.c_str(), chunk.size(), "=args"), kLua5StatusOK) << where;
                int32 nargs = state->GetTop() - base - 1;
                if (*arguments == '\0') {
                    state->Pop(nargs);
                    nargs = 0;
                }
                const int32 status = state->CallProtected(nargs, -1);
                EXPECT_EQ(status, kLua5StatusOK) << where;
                EXPECT_LE(state->GetTop() - base, 1) << where << ": more than one result";
                EXPECT_GE(state->GetTop(), base) << where << ": the caller's values are gone";
                // A text object a function made is the advisor system's to release when it is
                // collected; here the test does it.
                if (state->GetTop() > base && state->Tag(-1) == host.textTag && state->ToUserTag(-1))
                    static_cast<cJNString*>(state->ToUserTag(-1))->Release();
                if (state->GetTop() > base && state->Tag(-1) == host.subjectTag && state->ToUserTag(-1))
                    static_cast<cIVX9AdviceSubject*>(state->ToUserTag(-1))->Release();
                state->SetTop(base);
            }
        }
    }

    FullHost host;
    cJNString words{"words"};
    cIVX9AdviceSubject* held = nullptr;
};

TEST_F(AdviceExtensionsHostileTest, EveryFunctionTakesEveryKindOfArgumentWithAndWithoutTheGame) {
    cVXLua* state = new cVXLua;
    state->AddRef();
    Open(state);
    // No game: every service absent.
    CallEverything(state);
    // The whole game present.
    VX9SetAdviceScriptHost(&host);
    CallEverything(state);
    state->Close();
    state->Release();
}

using luatest::FailingAllocator;

// Each function, with the game present, while the state runs out of memory at each allocation of
// the call in turn: the call fails with the memory status or succeeds, leaks nothing (the leak
// check at exit holds every object a function made for the script to it) and leaves the stack as
// the caller expects.
TEST_F(AdviceExtensionsHostileTest, EveryFunctionRunsOutOfMemoryAtEachStepOfItsCall) {
    FailingAllocator allocator;
    cVXLua* state = new cVXLua;
    state->AddRef();
    state->SetAllocator(&FailingAllocator::Allocate, &allocator);
    state->SetErrorReporter(nullptr, false);
    Open(state);
    int refusals = 0;
    VX9SetAdviceScriptHost(&host);
    const char* const lists[] = {"", "s", "7", "'10'", "s, 5", "1, 2", "'a', {}, 3"};
    for (const auto& entry : nsAdviceAPI::gLUAExtensions()) {
        const std::string name = entry.name;
        if (name == "_dofile_from_resource")
            continue;
        for (const char* arguments : lists) {
            for (int64 step = 0; step < 200; ++step) {
                const std::string where = name + "(" + arguments + ") failing allocation " + std::to_string(step);
                const std::string chunk = std::string("return ") + (*arguments ? arguments : "nil");
                const int32 base = state->GetTop();
                state->PushCClosure(entry.function, 0);
                ASSERT_EQ(state->DoBuffer(chunk.c_str(), chunk.size(), "=args"), kLua5StatusOK) << where;
                int32 nargs = state->GetTop() - base - 1;
                if (*arguments == '\0') {
                    state->Pop(nargs);
                    nargs = 0;
                }
                allocator.refused = false;
                allocator.countdown = step;
                const int32 status = state->CallProtected(nargs, -1);
                allocator.countdown = -1;
                if (allocator.refused) {
                    ++refusals;
                    EXPECT_TRUE(status == kLua5StatusMemory || status == kLua5StatusOK) << where << ": " << status;
                } else {
                    EXPECT_EQ(status, kLua5StatusOK) << where;
                }
                EXPECT_GE(state->GetTop(), base) << where;
                EXPECT_LE(state->GetTop() - base, 1) << where;
                if (status == kLua5StatusOK && state->GetTop() > base && state->ToUserTag(-1)) {
                    if (state->Tag(-1) == host.textTag)
                        static_cast<cJNString*>(state->ToUserTag(-1))->Release();
                    else if (state->Tag(-1) == host.subjectTag)
                        static_cast<cIVX9AdviceSubject*>(state->ToUserTag(-1))->Release();
                }
                state->SetTop(base);
                if (!allocator.refused)
                    break; // the call needed fewer allocations than this
            }
        }
    }
    EXPECT_GT(refusals, 20) << "the calls allocate, and the allocations were refused";
    state->Close();
    state->Release();
}

// A window reaching back past the first day starts on day 0, however many months: never on a
// day that wrapped round to a recent or a future one.
TEST_F(AdviceExtensionsHostileTest, TrendWindowsLongerThanTheCitysLifeStartOnTheFirstDay) {
    cVXLua* state = new cVXLua;
    state->AddRef();
    Open(state);
    VX9SetAdviceScriptHost(&host);
    const struct {
        const char* call;
        std::vector<uint32> days; // asked of the history, in order
    } cases[] = {
        {"game.trend_value(1, 33)", {10}},
        {"game.trend_value(1, 34)", {0}},
        {"game.trend_value(1, 143165577)", {0}}, // 30 times this is 14 past 2^32
        {"game.trend_value(1, 1e300)", {0}},
        {"game.trend_slope(1, 34)", {0, 1000}},
        {"game.trend_slope(1, 1e300)", {0, 1000}},
        {"game.trend_count(1, 1e300)", {0, 1000}},
    };
    for (const auto& c : cases) {
        host.days.clear();
        ASSERT_EQ(state->DoString(c.call), kLua5StatusOK) << c.call;
        EXPECT_EQ(host.days, c.days) << c.call;
    }
    state->Close();
    state->Release();
}

// The window of a count is reckoned in whole days, whatever the date a saved city holds: past 2^24
// a float loses days (16777217 became 16777216), and at the last day a window that starts tomorrow
// began past the 32 bits of a day number.
TEST_F(AdviceExtensionsHostileTest, CountWindowsAreWholeDaysAtAnyDate) {
    cVXLua* state = new cVXLua;
    state->AddRef();
    Open(state);
    VX9SetAdviceScriptHost(&host);
    const struct {
        uint32 today;
        const char* call;
        std::vector<uint32> days; // asked of the history
    } cases[] = {
        {0xFFFFFFFFu, "game.trend_count(1, 0)", {}}, // the window starts tomorrow
        {0xFFFFFFFFu, "game.trend_count(1, 1)", {0xFFFFFFFFu - 29, 0xFFFFFFFFu}},
        {16777217u, "game.trend_count(1, 1)", {16777188u, 16777217u}},
        {16777217u, "game.trend_count(1, 559241)", {0, 16777217u}}, // 30 times this is 16777230
        {1000u, "game.trend_count(1, 2)", {941u, 1000u}},
    };
    for (const auto& c : cases) {
        host.today = c.today;
        host.days.clear();
        ASSERT_EQ(state->DoString(c.call), kLua5StatusOK) << c.call;
        EXPECT_EQ(host.days, c.days) << c.today << " " << c.call;
    }
    state->Close();
    state->Release();
}

} // namespace advicehostile
