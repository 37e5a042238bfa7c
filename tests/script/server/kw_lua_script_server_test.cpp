// The script server: scripts as threads resumed once per tick, pausing, killing, auto-yield,
// arguments, breakpoints and the debugging queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../lua_test_support.h"
#include "../script_server_support.h"
#include "at_scope_end.h"
#include "framework/commands/command_set_services.h"
#include "os/clock.h"
#include "os/game_shell_calls.h"
#include "script/lua/lua5_sandbox.h"
#include "script/lua/lua5_support.h"
#include "util/data/jn_variant.h"

namespace {

using luatest::MessageRecorder;
using luatest::ScriptServerTest;
using Seen = MessageRecorder::Seen;

class LuaScriptServerTest : public ScriptServerTest {};

TEST_F(LuaScriptServerTest, ScriptsRunInIdOrderToTheirNextYieldOncePerTick) {
    const int32 a = Start("order = (order or '') .. 'a1' coroutine.yield() order = order .. 'a2'");
    const int32 b = Start("order = order .. 'b1' coroutine.yield() order = order .. 'b2'");
    ASSERT_GT(a, 0);
    ASSERT_EQ(b, a + 1);
    EXPECT_EQ(scripts->GetLastCreatedScriptID(), b);
    Tick();
    EXPECT_EQ(Global("order"), "a1b1");
    Tick();
    EXPECT_EQ(Global("order"), "a1b1a2b2");
    EXPECT_EQ(recorder.seen, (std::vector<Seen>{{kMsgLuaScriptStarted, uint32(a), 0},
                                                {kMsgLuaScriptStarted, uint32(b), 0},
                                                {kMsgLuaScriptEnded, uint32(a), 0},
                                                {kMsgLuaScriptEnded, uint32(b), 0}}));
    std::vector<int32> ids;
    scripts->EnumerateScriptIDs(ids);
    EXPECT_TRUE(ids.empty());
}

// A script that has the server ticked again while it runs (a command that pumps the game's
// messages, say): that tick resumes nothing, and every script still goes on once in the outer one.
cKWLuaScriptServer* gTickedAgain = nullptr;
int TickAgain(lua_State*) {
    gTickedAgain->OnTick(0);
    return 0;
}

TEST_F(LuaScriptServerTest, ATickAskedForWhileAScriptRunsResumesNothing) {
    lua_State* L = scripts->GetLua()->AsIKWLua5Thread()->GetContext();
    gTickedAgain = scripts;
    lua_pushcfunction(L, &TickAgain);
    lua_setglobal(L, "tick_again");
    Start("order = 'a' tick_again() order = order .. 'A'");
    Start("order = order .. 'b1' coroutine.yield() order = order .. 'b2'");
    Tick();
    EXPECT_EQ(Global("order"), "aAb1");
    Tick();
    EXPECT_EQ(Global("order"), "aAb1b2");
    gTickedAgain = nullptr;
}

TEST_F(LuaScriptServerTest, AScriptWithoutYieldsEndsInItsFirstTick) {
    const int32 id = Start("done = 'yes'");
    Tick();
    EXPECT_EQ(Global("done"), "yes");
    EXPECT_FALSE(scripts->GetScriptInfo(id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(recorder.seen.back(), (Seen{kMsgLuaScriptEnded, uint32(id), 0}));
}

TEST_F(LuaScriptServerTest, FailuresStartNothingOrEndTheScript) {
    EXPECT_EQ(Start("x = = 1"), -1);
    const int32 id = Start("coroutine.yield() error('late trouble')");
    Tick();
    Tick();
    EXPECT_FALSE(scripts->KillScript(id)) << "a failed script is gone";
    EXPECT_EQ(recorder.seen.back(), (Seen{kMsgLuaScriptEnded, uint32(id), 0}));
}

// A script file that cannot be read answers 0, where a script that does not start answers -1;
// script ids start at 1, so 0 names no script.
TEST_F(LuaScriptServerTest, AScriptFileThatCannotBeReadAnswersZeroAndStartsNothing) {
    const std::string folder = luatest::TempFolder();
    const std::string broken = folder + "/veldrane_broken_script.lua";
    std::ofstream(broken) << "x = = 1";
    EXPECT_EQ(scripts->RunScriptFile(broken.c_str(), ""), -1) << "read, but it does not load";
    const int32 before = scripts->GetLastCreatedScriptID();
    for (const std::string& path : {std::string("/nonexistent/veldrane.lua"), folder, std::string()}) {
        EXPECT_EQ(scripts->RunScriptFile(path.c_str(), ""), 0) << path;
        EXPECT_EQ(scripts->GetLastCreatedScriptID(), before) << path;
    }
}

TEST_F(LuaScriptServerTest, ScriptFilesRunUpToTheSizeLimit) {
    const std::string folder = luatest::TempFolder();
    const std::string small = folder + "/veldrane_small_script.lua";
    std::ofstream(small) << "from_file = 'ran'";
    const int32 id = scripts->RunScriptFile(small.c_str(), "");
    ASSERT_GT(id, 0);
    // The loaded chunk is kept under a title made of the file name and the script's number while
    // the script lives.
    EXPECT_TRUE(Global("Main - \"veldrane_small_script\" - 1").starts_with("function: "))
        << Global("Main - \"veldrane_small_script\" - 1");
    Tick();
    EXPECT_EQ(Global("from_file"), "ran");

    const std::string big = folder + "/veldrane_big_script.lua";
    {
        std::ofstream out(big);
        out << "too_big = 'ran'\n";
        out << std::string(kKWLuaScriptFileMaxBytes, '-') << "\n";
    }
    EXPECT_EQ(scripts->RunScriptFile(big.c_str(), ""), 0) << "refused, never run cut short";
    Tick();
    EXPECT_EQ(Global("too_big"), "nil");
}

// A script holding a NUL byte is taken whole, from a file, a text of known length or a command's
// text (a resource run by "ExecuteScript"): in a string literal the NUL is part of the string, and
// elsewhere the script does not load and is not started. Cut at the NUL, its first part ran and the
// script counted as started.
TEST_F(LuaScriptServerTest, AScriptWithANulByteIsTakenWhole) {
    static constexpr char kInString[] = "nul_length = string.len('a\0b')";
    static constexpr char kBetween[] = "nul_first = 'ran'\0nul_second = 'ran'";
    const std::string inString(kInString, sizeof kInString - 1);
    const std::string between(kBetween, sizeof kBetween - 1);
    const std::string file = luatest::TempFolder() + "/veldrane_nul_script.lua";
    cIKWCommandScriptServer* commands = KWGetCommandSetServices().scriptServer;
    ASSERT_NE(commands, nullptr);
    const std::vector<std::pair<const char*, std::function<int32(const std::string&)>>> ways = {
        {"file",
         [&](const std::string& text) {
             std::ofstream(file, std::ios::binary) << text;
             return scripts->RunScriptFile(file.c_str(), "");
         }},
        {"text", [&](const std::string& text) { return scripts->RunScriptText(text.data(), text.size(), "nul", ""); }},
        {"command",
         [&](const std::string& text) { return commands->RunScriptString(cJNString(text), "nul", ""); }},
    };
    for (const auto& [way, run] : ways) {
        SCOPED_TRACE(way);
        EXPECT_GT(run(inString), 0);
        Tick();
        EXPECT_EQ(Global("nul_length"), "3");
        EXPECT_EQ(run(between), -1) << "a NUL outside a string is no Lua";
        Tick();
        EXPECT_EQ(Global("nul_first"), "nil") << "no part of it ran";
        ASSERT_GT(Start("nul_length = nil"), 0);
        Tick();
    }
}

// The names of the chunk titles in the shared globals and in the player's environment.
std::vector<std::string> ChunkTitles(lua_State* L) {
    std::vector<std::string> titles;
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (KWLua5PushPlayerEnvironment(L))
        lua_insert(L, -2);
    while (lua_gettop(L) > top) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING && std::string(lua_tostring(L, -1)).starts_with("Main - "))
                titles.push_back(lua_tostring(L, -1));
        }
        lua_pop(L, 1);
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

// The count of starts goes on past the largest signed number, and wraps to 0 after the largest
// unsigned one: the titles repeat only after that many starts.
TEST_F(LuaScriptServerTest, ChunkTitlesAreNumberedPastTwoToTheThirtyOneStarts) {
    lua_State* L = scripts->GetLua()->AsIKWLua5Thread()->GetContext();
    scripts->SetScriptCounterForTest(0x7FFFFFFF);
    ASSERT_GT(Start("coroutine.yield()", "high"), 0);
    scripts->SetScriptCounterForTest(0xFFFFFFFF);
    ASSERT_GT(Start("coroutine.yield()", "wrapped"), 0);
    EXPECT_EQ(ChunkTitles(L),
              (std::vector<std::string>{"Main - \"high\" - 2147483648", "Main - \"wrapped\" - 0"}));
}

TEST_F(LuaScriptServerTest, AChunkIsKeptUnderItsTitleOnlyWhileItsScriptLives) {
    lua_State* L = scripts->GetLua()->AsIKWLua5Thread()->GetContext();
    const std::string player = luatest::TempFolder() + "/veldrane_player_titled.lua";
    std::ofstream(player) << "coroutine.yield()";
    const int32 waits = Start("coroutine.yield()", "waits");
    ASSERT_GT(waits, 0);
    ASSERT_GT(Start("done = 1", "ends"), 0);
    ASSERT_GT(scripts->RunPlayerScriptFile(player.c_str(), ""), 0);
    EXPECT_EQ(Start("x = = 1", "broken"), -1);
    EXPECT_EQ(ChunkTitles(L), (std::vector<std::string>{"Main - \"ends\" - 2", "Main - \"veldrane_player_titled\" - 3",
                                                         "Main - \"waits\" - 1"}));
    Tick();
    EXPECT_EQ(ChunkTitles(L),
              (std::vector<std::string>{"Main - \"veldrane_player_titled\" - 3", "Main - \"waits\" - 1"}));
    ASSERT_TRUE(scripts->KillScript(waits));
    Tick();
    EXPECT_TRUE(ChunkTitles(L).empty()) << ChunkTitles(L).front();
}

TEST_F(LuaScriptServerTest, PauseAndResumeAreCountedAndNeverGoBelowZero) {
    const int32 id = Start("while true do ticks = (ticks or 0) + 1 coroutine.yield() end");
    EXPECT_EQ(scripts->PauseScript(id), 1);
    EXPECT_EQ(scripts->PauseScript(id), 2);
    EXPECT_EQ(scripts->ResumeScript(id), 1);
    Tick();
    EXPECT_EQ(Global("ticks"), "nil") << "still paused";
    EXPECT_EQ(scripts->ResumeScript(id), 0);
    Tick();
    EXPECT_EQ(Global("ticks"), "1");

    EXPECT_EQ(scripts->ResumeScript(id), 0) << "a running script stays at 0";
    EXPECT_EQ(scripts->PauseScript(id), 1) << "so the next pause takes effect";
    Tick();
    EXPECT_EQ(Global("ticks"), "1");
    int32 pauses = -1, resumes = -1;
    ASSERT_TRUE(scripts->GetScriptInfo(id, nullptr, nullptr, nullptr, &pauses, &resumes, nullptr));
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);
    const std::vector<Seen> pauseMessages = {{kMsgLuaScriptPauseChanged, uint32(id), 1},
                                             {kMsgLuaScriptPauseChanged, uint32(id), 0},
                                             {kMsgLuaScriptPauseChanged, uint32(id), 1}};
    std::vector<Seen> seen;
    for (const Seen& s : recorder.seen)
        if (s.type == kMsgLuaScriptPauseChanged)
            seen.push_back(s);
    EXPECT_EQ(seen, pauseMessages);
    EXPECT_EQ(scripts->PauseScript(9999), 0);
    EXPECT_EQ(scripts->ResumeScript(-1), 1);
    Tick();
    EXPECT_EQ(Global("ticks"), "2");
}

TEST_F(LuaScriptServerTest, AllScriptsArePausedAndResumedTogether) {
    const int32 a = Start("while true do ta = (ta or 0) + 1 coroutine.yield() end");
    const int32 b = Start("while true do tb = (tb or 0) + 1 coroutine.yield() end");
    EXPECT_EQ(scripts->PauseScript(-1), 1);
    Tick();
    EXPECT_EQ(Global("ta"), "nil");
    EXPECT_EQ(Global("tb"), "nil");
    for (int32 id : {a, b}) {
        int32 pauses = -1;
        ASSERT_TRUE(scripts->GetScriptInfo(id, nullptr, nullptr, nullptr, &pauses, nullptr, nullptr));
        EXPECT_EQ(pauses, 1) << id;
    }
    EXPECT_EQ(scripts->PauseScript(-1), 1);
    EXPECT_EQ(scripts->ResumeScript(-1), 1);
    Tick();
    EXPECT_EQ(Global("ta"), "nil") << "each was paused twice";
    EXPECT_EQ(scripts->ResumeScript(-1), 1);
    Tick();
    EXPECT_EQ(Global("ta"), "1");
    EXPECT_EQ(Global("tb"), "1");
}

TEST_F(LuaScriptServerTest, RemovingAnExistingBreakpointIsTold) {
    const int32 id = Start("coroutine.yield()\n", "bp");
    Tick();
    ASSERT_TRUE(scripts->SetBreakpointExists(id, "bp", 3, false));
    ASSERT_TRUE(scripts->SetBreakpointExists(id, "bp", 4, false));
    ms2->OnTick(0);
    recorder.seen.clear();
    EXPECT_TRUE(scripts->SetBreakpointExists(id, "BP", 3, true));
    ms2->OnTick(0);
    EXPECT_EQ(recorder.seen, (std::vector<Seen>{{kMsgLuaScriptBreakpointsChanged, uint32(id), 0}}));
    EXPECT_FALSE(scripts->GetBreakpointExists(id, "bp", 3));
    EXPECT_TRUE(scripts->GetBreakpointExists(id, "bp", 4)) << "the other one stays";
    EXPECT_FALSE(scripts->SetBreakpointExists(9999, "bp", 4, true));
}

TEST_F(LuaScriptServerTest, KilledScriptsAreGone) {
    const int32 id = Start("while true do coroutine.yield() end");
    Tick();
    cIKWLua5Thread* thread = nullptr;
    ASSERT_TRUE(scripts->GetScriptInfo(id, &thread, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(scripts->KillScript(id));
    EXPECT_FALSE(thread->IsValid());
    thread->Release();
    EXPECT_FALSE(scripts->KillScript(id));
    ms2->OnTick(0);
    EXPECT_EQ(recorder.seen.back(), (Seen{kMsgLuaScriptEnded, uint32(id), 0}));
}

// A script resumed by another script from inside its own run that has itself killed ends at its
// next yield, and the script that resumed it goes on to its end; a script whose child thread waits
// is killed with the child, and the server shuts down under a waiting child.
TEST_F(LuaScriptServerTest, ScriptsAndTheirThreadsEndTogether) {
    constexpr uint32 kKill = 0x7A000011;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        if (id == kKill)
            EXPECT_TRUE(scripts->KillScript(int32((*in)[0].GetValFloat64())));
        out->SetStatusParameterValue(0);
    };
    AddCommand(kKill, "Kill");
    const int32 outer = Start("coroutine.yield() ok = coroutine.resume(innerid) outerafter = 1 coroutine.yield() "
                              "outerafter = 2");
    const int32 inner = Start("coroutine.yield() vx9app.Kill(coroutine.id()) innerafter = 1 coroutine.yield() "
                              "innerafter = 2");
    lua_State* L = scripts->GetLua()->AsIKWLua5Thread()->GetContext();
    ASSERT_EQ(luaL_dostring(L, ("innerid = " + std::to_string(inner)).c_str()), 0);
    const int32 parent = Start("child = coroutine.create(function() coroutine.yield() childafter = 1 end, 'PL') "
                               "coroutine.resume(child) while true do coroutine.yield() end");
    for (int tick = 0; tick < 4; ++tick)
        Tick();
    EXPECT_EQ(Global("innerafter"), "1");
    EXPECT_EQ(Global("ok"), "true");
    EXPECT_EQ(Global("outerafter"), "2");
    for (int32 id : {inner, outer})
        EXPECT_NE(std::find(recorder.seen.begin(), recorder.seen.end(), Seen{kMsgLuaScriptEnded, uint32(id), 0}),
                  recorder.seen.end())
            << id;
    std::vector<int32> ids;
    scripts->EnumerateScriptIDs(ids);
    EXPECT_EQ(ids, std::vector<int32>{parent});
    const std::string child = Global("child");
    ASSERT_EQ(luaL_dostring(L, "childvalid = coroutine.valid(child)"), 0);
    EXPECT_EQ(Global("childvalid"), "true");
    EXPECT_TRUE(scripts->KillScript(parent));
    ASSERT_EQ(luaL_dostring(L, "childvalid = coroutine.valid(child)"), 0);
    EXPECT_EQ(Global("childvalid"), "false") << "the parent's thread took its child " << child << " along";
    EXPECT_EQ(Global("childafter"), "nil");

    Start("waiting = coroutine.create(function() coroutine.yield() end, 'PL') coroutine.resume(waiting) "
          "coroutine.yield()");
    Tick();
    EXPECT_TRUE(scripts->Shutdown());
    EXPECT_EQ(scripts->GetLua(), nullptr);
}

TEST_F(LuaScriptServerTest, AutoYieldStopsAtEveryNewLineButNotInsideNativeCalls) {
    const int32 id = Start("a = 1\nb = 2\npcall(function()\n c = 3\n d = 4\nend)\ne = 5\n");
    ASSERT_TRUE(scripts->SetScriptAutoYieldEnabled(id, true));
    EXPECT_TRUE(scripts->GetScriptAutoYieldEnabled(id));
    // One new line per tick: the top-level assignments come one tick apart, while both lines
    // inside the protected call run in the same tick.
    std::vector<std::string> states;
    for (int tick = 0; tick < 20 && scripts->GetScriptAutoYieldEnabled(id); ++tick) {
        Tick();
        states.push_back(Global("a") + Global("b") + Global("c") + Global("d") + Global("e"));
    }
    ASSERT_GE(states.size(), 5u);
    EXPECT_EQ(states[0], "nilnilnilnilnil") << "the first stop is before line 1";
    EXPECT_EQ(states[1], "1nilnilnilnil");
    EXPECT_EQ(states[2], "12nilnilnil");
    for (const std::string& state : states)
        EXPECT_NE(state, "123nilnil") << "no stop between the lines inside pcall";
    EXPECT_EQ(states.back(), "12345");
    EXPECT_LE(states.size(), 7u);
    EXPECT_FALSE(scripts->GetScriptAutoYieldEnabled(9999));
}

// Lines of a metamethod, a sort comparator or a for iterator cannot yield: stepping runs them
// through, and the script goes on to its end instead of failing at the first such line.
TEST_F(LuaScriptServerTest, AutoYieldRunsThroughMetamethodsAndIterators) {
    const int32 id = Start("local t = setmetatable({}, {__index = function(_, k)\n"
                           "  return k .. '!'\n"
                           "end, __add = function(a, b)\n"
                           "  return 40 + b\n"
                           "end})\n"
                           "got = t.x .. (t + 2)\n"
                           "local s = {3, 1, 2}\n"
                           "table.sort(s, function(a, b)\n"
                           "  return a < b\n"
                           "end)\n"
                           "local function step(_, c)\n"
                           "  if not c then return 1 end\n"
                           "end\n"
                           "for k in step do\n"
                           "  got = got .. k\n"
                           "end\n"
                           "for k in function(_, c)\n"
                           "  if not c then return 2 end\n"
                           "end do\n"
                           "  got = got .. k\n"
                           "end\n"
                           "done = table.concat(s)\n");
    ASSERT_TRUE(scripts->SetScriptAutoYieldEnabled(id, true));
    int ticks = 0;
    while (ticks < 60 && scripts->GetScriptInfo(id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(Global("got"), "x!4212");
    EXPECT_EQ(Global("done"), "123");
    EXPECT_GT(ticks, 5) << "the script's own lines still stop one at a time";

    // A metamethod may hand over to another function by a tail call; that function's lines cannot
    // yield either. A function called through a table field is no boundary: its lines stop one at
    // a time.
    const int32 more = Start("local function helper(k)\n"
                             "  local u = string.upper(k)\n"
                             "  return u\n"
                             "end\n"
                             "local t = setmetatable({}, {__index = function(_, k)\n"
                             "  return helper(k)\n"
                             "end})\n"
                             "local function steps()\n"
                             "  s1 = 1\n"
                             "  s2 = 2\n"
                             "end\n"
                             "local f = {steps}\n"
                             "tail = t.y .. t.z\n"
                             "f[1]()\n");
    ASSERT_TRUE(scripts->SetScriptAutoYieldEnabled(more, true));
    int between = 0;
    for (int tick = 0; tick < 60 && scripts->GetScriptInfo(more, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
         ++tick) {
        Tick();
        if (Global("s1") == "1" && Global("s2") == "nil")
            ++between;
    }
    EXPECT_EQ(Global("tail"), "YZ");
    EXPECT_EQ(between, 1) << "a stop between the two lines of the function called through the table";
}

TEST_F(LuaScriptServerTest, ArgumentsAreParsedLikeACommandLine) {
    Start("n0 = arg[0] n1 = arg[1] n2 = arg[2] n3 = arg[3] city = arg.city fast = arg.fast bar = arg.bar "
          "count = arg.count",
          "argscript", "-city:Foo -fast bar");
    Start("other = arg[1]", "plain", "");
    Tick();
    const std::pair<const char*, const char*> expected[] = {
        {"n0", "argscript"}, {"n1", "-city:Foo"}, {"n2", "-fast"}, {"n3", "bar"},   {"city", "Foo"},
        {"fast", "true"},    {"bar", "true"},     {"count", "4"},  {"other", "nil"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Global(name), value) << name;
}

TEST_F(LuaScriptServerTest, BreakpointsHoldAScriptOnlyWhileEnabled) {
    const int32 id = Start("step = 1\ncoroutine.yield()\nstep = 2\n", "bp");
    Tick();
    ASSERT_EQ(Global("step"), "1");
    recorder.seen.clear();
    EXPECT_TRUE(scripts->SetBreakpointExists(id, "BP", 2, true));
    ms2->OnTick(0);
    EXPECT_TRUE(recorder.seen.empty()) << "removing an absent entry changes nothing";

    EXPECT_TRUE(scripts->ToggleBreakpointExists(id, "BP", 2));
    EXPECT_TRUE(scripts->GetBreakpointExists(id, "bp", 2)) << "names match without regard to case";
    Tick();
    EXPECT_EQ(Global("step"), "1") << "held at the breakpoint";

    EXPECT_TRUE(scripts->SetBreakpointEnabled(id, "bp", 2, false));
    EXPECT_FALSE(scripts->GetBreakpointEnabled(id, "bp", 2));
    EXPECT_TRUE(scripts->SetBreakpointCondition(id, "bp", 2, "x > 1"));
    cJNString condition;
    EXPECT_TRUE(scripts->GetBreakpointCondition(id, "bp", 2, condition));
    EXPECT_STREQ(condition.ToChar(), "x > 1");
    std::vector<cIKWLuaScriptServer::BreakpointEntry> entries;
    EXPECT_TRUE(scripts->GetBreakpointEntryList(id, "bp", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_FALSE(entries[0].enabled);
    Tick();
    EXPECT_EQ(Global("step"), "2") << "a disabled breakpoint does not stop the script";
    EXPECT_FALSE(scripts->ToggleBreakpointExists(id, "bp", 2)) << "the script has ended";
    EXPECT_FALSE(scripts->GetBreakpointCondition(9999, "bp", 2, condition));
    EXPECT_STREQ(condition.ToChar(), "");
}

TEST_F(LuaScriptServerTest, SteppingStopsAtABreakpointBeforeItsLineRuns) {
    // Stepping a line at a time, the script is held where it stopped: the line with the
    // breakpoint has not run yet, and goes on once the breakpoint is gone. A loop's line is
    // reached again from below.
    const int32 id = Start("step = 1\nstep = 2\nstep = 3\nfor i = 1, 2 do\n  step = step + 10\nend\n", "walk");
    ASSERT_TRUE(scripts->SetScriptAutoYieldEnabled(id, true));
    ASSERT_TRUE(scripts->SetBreakpointExists(id, "walk", 2, false));
    for (int tick = 0; tick < 10; ++tick)
        Tick();
    EXPECT_EQ(Global("step"), "1") << "held before line 2";
    ASSERT_TRUE(scripts->SetBreakpointExists(id, "walk", 2, true));
    ASSERT_TRUE(scripts->SetBreakpointExists(id, "walk", 5, false));
    for (int tick = 0; tick < 10; ++tick)
        Tick();
    EXPECT_EQ(Global("step"), "3") << "held before the loop's body runs";
    ASSERT_TRUE(scripts->SetBreakpointExists(id, "walk", 5, true));
    for (int tick = 0; tick < 20; ++tick)
        Tick();
    EXPECT_EQ(Global("step"), "23");
    EXPECT_FALSE(scripts->GetScriptAutoYieldEnabled(id)) << "the script has ended";
}

TEST_F(LuaScriptServerTest, SteppingStopsInAFunctionWhoseFirstLineHasTheCallersLineNumber) {
    // f's first line and the line that calls it are both line 2, of two scripts: stepping into f
    // stops there, and so a breakpoint on it holds the script.
    Start("function f()\n  a = 1\n  a = 2\nend\n", "lib");
    const int32 id = Start("b = 1\nf()\nb = 2\n", "walk");
    ASSERT_TRUE(scripts->SetScriptAutoYieldEnabled(id, true));
    ASSERT_TRUE(scripts->SetBreakpointExists(id, "lib", 2, false));
    for (int tick = 0; tick < 10; ++tick)
        Tick();
    EXPECT_EQ(Global("a"), "nil") << "held before f's first line";
    EXPECT_EQ(Global("b"), "1");
    ASSERT_TRUE(scripts->SetBreakpointExists(id, "lib", 2, true));
    for (int tick = 0; tick < 10; ++tick)
        Tick();
    EXPECT_EQ(Global("b"), "2");
}

TEST_F(LuaScriptServerTest, SettingAStateOfAnAbsentBreakpointAddsItAndOnlyChangesAreTold) {
    const int32 id = Start("coroutine.yield()\n", "bp");
    Tick();
    const Seen changed{kMsgLuaScriptBreakpointsChanged, uint32(id), 0};
    struct Step {
        const char* what;
        bool (*set)(cIKWLuaScriptServer&, int32 id);
        size_t messages;
    };
    const Step steps[] = {
        {"a condition at an absent line adds the breakpoint",
         [](cIKWLuaScriptServer& s, int32 id) { return s.SetBreakpointCondition(id, "bp", 4, "x > 1"); }, 1},
        {"the same condition again",
         [](cIKWLuaScriptServer& s, int32 id) { return s.SetBreakpointCondition(id, "bp", 4, "x > 1"); }, 0},
        {"disabling at another absent line adds a disabled breakpoint",
         [](cIKWLuaScriptServer& s, int32 id) { return s.SetBreakpointEnabled(id, "bp", 5, false); }, 1},
        {"disabling it again",
         [](cIKWLuaScriptServer& s, int32 id) { return s.SetBreakpointEnabled(id, "bp", 5, false); }, 0},
        {"making the disabled one exist enables it",
         [](cIKWLuaScriptServer& s, int32 id) { return s.SetBreakpointExists(id, "bp", 5, false); }, 1},
        {"and again changes nothing",
         [](cIKWLuaScriptServer& s, int32 id) { return s.SetBreakpointExists(id, "bp", 5, false); }, 0},
    };
    for (const Step& step : steps) {
        recorder.seen.clear();
        EXPECT_TRUE(step.set(*scripts, id)) << step.what;
        ms2->OnTick(0);
        EXPECT_EQ(recorder.seen, std::vector<Seen>(step.messages, changed)) << step.what;
    }
    std::vector<cIKWLuaScriptServer::BreakpointEntry> entries;
    ASSERT_TRUE(scripts->GetBreakpointEntryList(id, "bp", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].scriptID, id);
    EXPECT_EQ(entries[0].line, 4);
    EXPECT_TRUE(entries[0].enabled) << "an added breakpoint is enabled";
    EXPECT_STREQ(entries[0].condition.ToChar(), "x > 1");
    EXPECT_EQ(entries[1].line, 5);
    EXPECT_TRUE(entries[1].enabled);
    EXPECT_STREQ(entries[1].condition.ToChar(), "");
}

TEST_F(LuaScriptServerTest, DebugQueriesOnASuspendedScript) {
    const int32 id = Start("local up = 'u'\nfunction f(a)\n  local b = a .. up\n  coroutine.yield()\nend\nf('x')\n",
                           "=dbg");
    Tick();
    cIKWLua5Thread* thread = nullptr;
    ASSERT_TRUE(scripts->GetScriptInfo(id, &thread, nullptr, nullptr, nullptr, nullptr, nullptr));
    cKWLua5DebugInfo& info = cKWLuaScriptServer::mLua5DebugInfo;
    EXPECT_EQ(info.GetCallStackDepth(thread), 3) << "yield, f and the chunk";
    cJNString name;
    int32 line = 0;
    ASSERT_TRUE(info.GetCurrentScriptNameAndLine(thread, 1, name, line));
    EXPECT_STREQ(name.ToChar(), "=dbg");
    EXPECT_EQ(line, 4);
    EXPECT_FALSE(info.GetCurrentScriptNameAndLine(thread, 5, name, line));
    EXPECT_FALSE(info.GetCurrentScriptNameAndLine(thread, -1, name, line)) << "no level below 0";

    std::vector<cKWLua5DebugInfo::CallStackEntry> stack;
    ASSERT_TRUE(info.GetCallStackEntryList(thread, stack));
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_FALSE(cKWLua5DebugInfo::IsScriptNameLocal(stack[0].source));
    EXPECT_STREQ(stack[1].functionName.ToChar(), "f");
    EXPECT_EQ(stack[1].lineDefined, 2);
    EXPECT_EQ(stack[2].currentLine, 6);

    std::vector<cKWLua5DebugInfo::VariableData> vars;
    const int32 top = thread->GetTop();
    info.GetVariableDataList(thread, cKWLua5DebugInfo::kLocal | cKWLua5DebugInfo::kUpvalue, 1, vars, true);
    EXPECT_EQ(thread->GetTop(), top);
    ASSERT_EQ(vars.size(), 3u);
    EXPECT_STREQ(vars[0].name.ToChar(), "a");
    EXPECT_STREQ(vars[1].name.ToChar(), "b");
    cJNString text;
    vars[1].value.GetValString(text);
    EXPECT_STREQ(text.ToChar(), "xu");
    EXPECT_EQ(vars[2].varClass, cKWLua5DebugInfo::kUpvalue);
    EXPECT_STREQ(vars[2].name.ToChar(), "up");
    EXPECT_EQ(vars[2].type, kLua5TypeString);
    info.GetVariableDataList(thread, cKWLua5DebugInfo::kLocal | cKWLua5DebugInfo::kUpvalue, -1, vars, true);
    EXPECT_TRUE(vars.empty());
    thread->Release();

    cJNString shown;
    cKWLua5DebugInfo::ConvertClassToString(4, shown);
    EXPECT_STREQ(shown.ToChar(), "Upvalue");
    cKWLua5DebugInfo::ConvertTypeToString(2, shown);
    EXPECT_STREQ(shown.ToChar(), "light user data");
    cKWLua5DebugInfo::ConvertTypeToString(42, shown);
    EXPECT_STREQ(shown.ToChar(), "<unknown>");
}

// What a debugger window shows for a script stepped a line at a time: the line it is held at, whose
// code has not run yet, both as the current line and at the top of the call stack, with the
// caller's line below it; and the same at a breakpoint. A script that yielded itself is unchanged.
TEST_F(LuaScriptServerTest, DebugQueriesTellTheLineASteppedScriptIsHeldAt) {
    Start("\n\n\n\nfunction f()\n  a = 1\n  a = 2\nend\n", "lib"); // f's lines are 6 to 8
    const int32 id = Start("b = 1\nf()\nb = 2\n", "walk");
    ASSERT_TRUE(scripts->SetScriptAutoYieldEnabled(id, true));
    cJNAutoRefCount<cIKWLua5Thread> thread;
    ASSERT_TRUE(scripts->GetScriptInfo(id, thread.AsPPTypeParam(), nullptr, nullptr, nullptr, nullptr, nullptr));
    cKWLua5DebugInfo& info = cKWLuaScriptServer::mLua5DebugInfo;
    // After each step: the script and line shown, the values of a and b, the caller's line.
    struct Step {
        const char* script;
        int32 line;
        const char* a;
        const char* b;
        int32 callerLine; // 0: no caller
    };
    const Step steps[] = {{"walk", 1, "nil", "nil", 0}, {"walk", 2, "nil", "1", 0}, {"lib", 6, "nil", "1", 2},
                          {"lib", 7, "1", "1", 2},      {"lib", 8, "2", "1", 2},    {"walk", 3, "2", "1", 0}};
    for (const Step& step : steps) {
        Tick();
        SCOPED_TRACE(std::string(step.script) + " " + std::to_string(step.line));
        EXPECT_EQ(Global("a"), step.a);
        EXPECT_EQ(Global("b"), step.b);
        cJNString name;
        int32 line = 0;
        ASSERT_TRUE(info.GetCurrentScriptNameAndLine(thread, 0, name, line));
        EXPECT_STREQ(name.ToChar(), step.script);
        EXPECT_EQ(line, step.line);
        std::vector<cKWLua5DebugInfo::CallStackEntry> stack;
        ASSERT_TRUE(info.GetCallStackEntryList(thread, stack));
        ASSERT_EQ(stack.size(), step.callerLine != 0 ? 2u : 1u);
        EXPECT_EQ(stack[0].currentLine, step.line);
        if (step.callerLine != 0)
            EXPECT_EQ(stack[1].currentLine, step.callerLine);
    }
    ASSERT_TRUE(scripts->KillScript(id));

    const int32 held = Start("b = 1\nb = 2\nb = 3\n", "held");
    ASSERT_TRUE(scripts->SetScriptAutoYieldEnabled(held, true));
    ASSERT_TRUE(scripts->SetBreakpointExists(held, "held", 2, false));
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    ASSERT_TRUE(scripts->GetScriptInfo(held, thread.AsPPTypeParam(), nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Global("b"), "1");
    cJNString name;
    int32 line = 0;
    ASSERT_TRUE(info.GetCurrentScriptNameAndLine(thread, 0, name, line));
    EXPECT_EQ(line, 2) << "the breakpoint's line";
    ASSERT_TRUE(scripts->KillScript(held));

    const int32 own = Start("b = 5\ncoroutine.yield()\nb = 6\n", "own");
    Tick();
    ASSERT_TRUE(scripts->GetScriptInfo(own, thread.AsPPTypeParam(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(info.GetCurrentScriptNameAndLine(thread, 1, name, line));
    EXPECT_EQ(line, 2) << "the line of its yield";
}

TEST_F(LuaScriptServerTest, CommandsSeeTheRunningScript) {
    constexpr uint32 kWho = 0x7A000001;
    constexpr uint32 kKill = 0x7A000002;
    std::vector<int32> who;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        const int32 current = scripts->GetCurrentRunningScriptID();
        if (id == kWho)
            who.push_back(current);
        if (id == kKill)
            scripts->KillScript(current);
        out->SetStatusParameterValue(0);
    };
    AddCommand(kWho, "WhoRuns");
    AddCommand(kKill, "KillMe");
    const int32 id = Start("vx9app.WhoRuns() vx9app.KillMe() coroutine.yield() after = 1");
    Tick();
    EXPECT_EQ(who, std::vector<int32>{id});
    EXPECT_EQ(scripts->GetCurrentRunningScriptID(), -1);
    Tick();
    EXPECT_EQ(Global("after"), "nil") << "the kill took effect when the script yielded";
    EXPECT_FALSE(scripts->KillScript(id));
}

// A script whose command shuts the server down (the game going away under it): the state closes
// once the script has stopped, not beneath it, and no script after it runs again.
TEST_F(LuaScriptServerTest, ShuttingDownFromARunningScriptWaitsUntilItStops) {
    constexpr uint32 kStop = 0x7A000003;
    constexpr uint32 kMark = 0x7A000004;
    std::vector<int32> marks;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        if (id == kStop)
            EXPECT_TRUE(scripts->Shutdown());
        if (id == kMark)
            marks.push_back(scripts->GetCurrentRunningScriptID());
        out->SetStatusParameterValue(0);
    };
    AddCommand(kStop, "StopScripts");
    AddCommand(kMark, "Mark");
    const int32 before = Start("vx9app.Mark() coroutine.yield() vx9app.Mark()");
    const int32 stopping = Start("vx9app.StopScripts() vx9app.Mark() coroutine.yield() vx9app.Mark()");
    const int32 after = Start("vx9app.Mark() coroutine.yield()");
    Tick();
    EXPECT_EQ(marks, (std::vector<int32>{before, stopping})) << "the stopping script runs on to its yield";
    EXPECT_EQ(scripts->GetLua(), nullptr);
    std::vector<int32> ids;
    scripts->EnumerateScriptIDs(ids);
    EXPECT_TRUE(ids.empty());
    for (int32 id : {before, stopping, after})
        EXPECT_NE(std::find(recorder.seen.begin(), recorder.seen.end(), Seen{kMsgLuaScriptEnded, uint32(id), 0}),
                  recorder.seen.end())
            << id;
    Tick();
    EXPECT_EQ(marks.size(), 2u);
}

// A script whose command restarts the server (shuts it down and starts it again): the restart
// waits, like the shutdown, until the script has stopped, and then the server runs again with a
// fresh state instead of staying shut down after Init said yes. A shutdown asked after the start
// has the last word.
TEST_F(LuaScriptServerTest, ARestartAskedByARunningScriptStartsTheServerAgainOnceItStops) {
    constexpr uint32 kRestart = 0x7A000005;
    constexpr uint32 kStop = 0x7A000006;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        EXPECT_TRUE(scripts->Shutdown());
        if (id == kRestart)
            EXPECT_TRUE(scripts->Init());
        out->SetStatusParameterValue(0);
    };
    AddCommand(kRestart, "Restart");
    AddCommand(kStop, "Stop");
    const int32 restarting = Start("vx9app.Restart() coroutine.yield() after = 1");
    // Through the framework's tick, as in the game: the server is ticked there again afterwards.
    fw->OnTick(0);
    ms2->OnTick(0);
    ASSERT_NE(scripts->GetLua(), nullptr) << "running again";
    EXPECT_NE(std::find(recorder.seen.begin(), recorder.seen.end(), Seen{kMsgLuaScriptEnded, uint32(restarting), 0}),
              recorder.seen.end());
    std::vector<int32> ids;
    scripts->EnumerateScriptIDs(ids);
    EXPECT_TRUE(ids.empty()) << "the scripts of before went with the shutdown";
    ASSERT_GT(Start("afterRestart = 1"), 0);
    fw->OnTick(0);
    EXPECT_EQ(Global("afterRestart"), "1");
    EXPECT_EQ(Global("after"), "nil") << "a fresh state";

    Start("vx9app.Restart() vx9app.Stop() coroutine.yield()");
    Tick();
    EXPECT_EQ(scripts->GetLua(), nullptr) << "the later shutdown stands";
    EXPECT_EQ(scripts->RunScriptString("x = 1", "late", ""), -1);
}

// A script started after a running script has asked for a shutdown or a restart, but before that
// has been made: the shutdown would end it before it ever ran, so the start fails at once, as a
// start on a shut-down server does, instead of answering an id for a script that never runs.
TEST_F(LuaScriptServerTest, AScriptStartedWhileAShutdownOrRestartIsPendingIsRefused) {
    constexpr uint32 kStop = 0x7A000007;
    constexpr uint32 kRestart = 0x7A000008;
    constexpr uint32 kStart = 0x7A000009;
    int32 started = 0;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        if (id == kStop || id == kRestart)
            EXPECT_TRUE(scripts->Shutdown());
        if (id == kRestart)
            EXPECT_TRUE(scripts->Init());
        if (id == kStart)
            started = scripts->RunScriptString("ran = 1", "late", "");
        out->SetStatusParameterValue(0);
    };
    AddCommand(kStop, "Stop");
    AddCommand(kRestart, "Restart");
    AddCommand(kStart, "StartAnother");
    for (const char* request : {"Restart", "Stop"}) {
        SCOPED_TRACE(request);
        if (scripts->GetLua() == nullptr)
            ASSERT_TRUE(scripts->Init());
        recorder.seen.clear();
        started = 0;
        Start((std::string("vx9app.") + request + "() vx9app.StartAnother() coroutine.yield()").c_str());
        fw->OnTick(0);
        ms2->OnTick(0);
        EXPECT_EQ(started, -1);
        EXPECT_EQ(std::count_if(recorder.seen.begin(), recorder.seen.end(),
                                [](const Seen& s) { return s.type == kMsgLuaScriptStarted; }),
                  1)
            << "only the script that asked";
        if (scripts->GetLua() != nullptr) {
            fw->OnTick(0);
            EXPECT_EQ(Global("ran"), "nil");
        }
    }
}

TEST_F(LuaScriptServerTest, ServerIdentityAndInfo) {
    EXPECT_EQ(scripts->GetServiceID(), kKWLuaScriptServerServiceID);
    EXPECT_EQ(scripts->GetServicePriority(), kKWLuaScriptServerPriority);
    const int32 id = Start("coroutine.yield()", "info", "-x");
    cJNString text, name;
    bool active = false;
    ASSERT_TRUE(scripts->GetScriptInfo(id, nullptr, &text, &name, nullptr, nullptr, &active));
    EXPECT_STREQ(text.ToChar(), "coroutine.yield()");
    EXPECT_STREQ(name.ToChar(), "info");
    EXPECT_TRUE(active);
    EXPECT_TRUE(scripts->Init()) << "initialising again only renews arg";
    EXPECT_EQ(scripts->GetLua()->AsIKWLua5Thread()->GetTop(), 0);
}

// A script whose command starts another script while the state is at its memory cap: each start
// runs out at a later allocation than the one before. A start that runs out fails with -1 (or
// succeeds), the game goes on, nothing is left behind (the leak check at exit), and the scripts
// that did start run to their end.
TEST_F(LuaScriptServerTest, AScriptStartedAtTheMemoryCapFailsAndTheGameGoesOn) {
    constexpr uint32 kStart = 0x7C000001;
    auto* state = dynamic_cast<cKWLua5*>(scripts->GetLua());
    ASSERT_NE(state, nullptr);
    const tKWLua5Limits roomy = state->GetLimits();
    uint64 headroom = 0;
    int started = 0, failed = 0;
    handler.onCommand = [&](uint32, cIKWCommandParameterSet*, cIKWCommandParameterSet* out) {
        tKWLua5Limits tight = roomy;
        tight.memoryBytes = state->GetMemoryInUse() + headroom;
        headroom += 24;
        state->SetLimits(tight);
        const int32 id = scripts->RunScriptString("ran = (ran or 0) + 1", "a script with a name of some length",
                                                  "-first -second:two third");
        state->SetLimits(roomy);
        (id > 0 ? started : failed) += 1;
        out->SetStatusParameterValue(0);
    };
    AddCommand(kStart, "StartAnother");
    ASSERT_GT(Start("for i = 1, 400 do pcall(vx9app.StartAnother) end"), 0);
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_GT(failed, 10);
    EXPECT_GT(started, 10);
    EXPECT_EQ(Global("ran"), std::to_string(started));
    std::vector<int32> ids;
    scripts->EnumerateScriptIDs(ids);
    EXPECT_TRUE(ids.empty());
}

// The time limit is for a script's own work and its commands' work, not for the time a command it
// called waits in game delays (a game delay, a wait for a window, which may wait 30 s): a script
// that had waited was stopped at its next instructions. The clock runs on by each wait and each
// command's work, and by a second at every look of the limit's, so that a script's own loop still
// goes past its limit.
constexpr uint64 kNanosecondsPerSecond = 1000000000;
uint64 gScriptClock = 0;

uint64 ScriptClock() {
    return gScriptClock += kNanosecondsPerSecond;
}

TEST_F(LuaScriptServerTest, TheTimeLimitCountsNoTimeWaitedInAGameDelay) {
    constexpr uint32 kWait = 0x7D000001;
    constexpr uint32 kBusy = 0x7D000002;
    handler.onCommand = [&](uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out) {
        const auto seconds = uint32((*in)[0].GetValFloat64());
        if (id == kWait)
            VX9GameDelay(seconds * 1000, true);
        else
            gScriptClock += seconds * kNanosecondsPerSecond;
        out->SetStatusParameterValue(0);
    };
    AddCommand(kWait, "Wait");
    AddCommand(kBusy, "Busy");
    platform::GameShellCalls shell;
    shell.gameDelay = [](uint32 ms, bool) { gScriptClock += uint64(ms) * 1000000; };
    platform::SetGameShellCalls(shell);
    const AtScopeEnd undoGameShellCalls([] { platform::SetGameShellCalls({}); });
    gScriptClock = platform::MonotonicNanoseconds();
    platform::SetMonotonicClock(&ScriptClock);
    const AtScopeEnd undoMonotonicClock([] { platform::SetMonotonicClock(nullptr); });
    const std::string kWork = " local n = 0 for i = 1, 1000 do n = n + i end ";
    const struct {
        std::string text;
        const char* done; // nil: stopped at its time limit
    } cases[] = {
        {"vx9app.Wait(30)" + kWork + "vx9app.Wait(60)" + kWork + "done = 1", "1"},
        {kWork + "vx9app.Wait(9)" + kWork + "vx9app.Wait(9)" + kWork + "done = 2", "2"},
        {"local n = 0 for i = 1, 100000 do n = n + i end done = 3", "nil"},
        {"vx9app.Wait(30) local n = 0 for i = 1, 100000 do n = n + i end done = 4", "nil"},
        // A command's own work is the script's time: a loop of busy commands is ended.
        {"vx9app.Busy(4)" + kWork + "vx9app.Busy(4)" + kWork + "vx9app.Busy(4)" + kWork + "done = 5", "nil"},
        {"vx9app.Busy(2)" + kWork + "vx9app.Wait(30)" + kWork + "done = 6", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(luaL_dostring(scripts->GetLua()->AsIKWLua5Thread()->GetContext(), "done = nil") == 0);
        ASSERT_GT(Start(c.text.c_str()), 0);
        Tick();
        EXPECT_EQ(Global("done"), c.done);
    }
    platform::SetMonotonicClock(nullptr);
    platform::SetGameShellCalls({});
}

// A budgeted script has a share of each frame: past it, it is suspended at its next instruction
// outside a native call and goes on in the next frame with what is left of its budget; past it where
// it cannot be suspended, it sits out frames after. Either way the console names the script once.
class FrameShareTest : public LuaScriptServerTest {
protected:
    FrameShareTest() {
        luatest::Reports().clear();
        scripts->GetLua()->SetErrorReporter(&luatest::RecordingReporter, false);
    }
    // Ticks until the global `name` is set (at most `most` ticks); the ticks it took, or 0.
    int TicksUntil(const char* name, int most) {
        for (int tick = 1; tick <= most; ++tick) {
            Tick();
            if (Global(name) != "nil")
                return tick;
        }
        return 0;
    }
};

TEST_F(FrameShareTest, ALongLoopGoesOnOverFramesAndEndsWhole) {
    // Four instructions a turn: four frames' shares.
    testing::internal::CaptureStderr();
    ASSERT_GT(Start("n = 0 for i = 1, 1000000 do n = n + 1 end done = n", "long loop"), 0);
    Tick();
    const std::string console = testing::internal::GetCapturedStderr();
    const double first = std::stod(Global("n"));
    EXPECT_GT(first, 0);
    EXPECT_LT(first, double(kKWLuaFrameInstructions) / 2) << "the first frame ran no more than its share";
    EXPECT_EQ(Global("done"), "nil");
    EXPECT_NE(console.find("Script \"long loop\" ran its share of a frame"), std::string::npos) << console;
    EXPECT_GE(TicksUntil("done", 10), 3);
    EXPECT_EQ(Global("done"), "1000000");
    EXPECT_TRUE(luatest::Reports().empty());
}

TEST_F(FrameShareTest, ALoopThatNeverEndsIsStillStoppedAtItsBudget) {
    auto* state = dynamic_cast<cKWLua5*>(scripts->GetLua());
    ASSERT_NE(state, nullptr);
    tKWLua5Limits limits = state->GetLimits();
    limits.instructions = 3 * kKWLuaFrameInstructions;
    state->SetLimits(limits);
    ASSERT_GT(Start("while true do end", "spinner"), 0);
    std::vector<int32> ids;
    int ticks = 0;
    do {
        Tick();
        ids.clear();
        scripts->EnumerateScriptIDs(ids);
    } while (!ids.empty() && ++ticks < 10);
    EXPECT_TRUE(ids.empty()) << "still running after 10 frames";
    EXPECT_GE(ticks, 2);
    ASSERT_EQ(luatest::Reports().size(), 1u);
    EXPECT_NE(
        luatest::Reports()[0].message.find("ran past its budget of 3000000 instructions in one call, which "
                                           "went on over"),
        std::string::npos)
        << luatest::Reports()[0].message;
}

TEST_F(FrameShareTest, AScriptPastItsShareWhereItCannotYieldSitsOutFrames) {
    // Run in a protected call, the loop cannot be suspended: eight shares in one frame. The script
    // then yields three times; without sitting out it would end in its fourth frame.
    testing::internal::CaptureStderr();
    ASSERT_GT(Start("pcall(function() local n = 0 for i = 1, 4000000 do n = n + i end end) "
                    "for k = 1, 3 do coroutine.yield() end done = 1",
                    "busy in pcall"),
              0);
    const int ticks = TicksUntil("done", 20);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_GE(ticks, 8);
    EXPECT_NE(console.find("Script \"busy in pcall\" ran "), std::string::npos) << console;
    EXPECT_NE(console.find("it waits"), std::string::npos) << console;
    EXPECT_TRUE(luatest::Reports().empty());
}

TEST_F(FrameShareTest, PrintIsBoundedPerFrameAcrossScripts) {
    testing::internal::CaptureStdout();
    Start("print(string.rep('a', 40000))");
    Start("print(string.rep('b', 40000))");
    Tick();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string frame = out.substr(0, out.find("\n[print:"));
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 'a'), 40000);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 'b'), 65536 - 40001); // the first line's end counts too
    EXPECT_NE(out.find("[print: the scripts' output in this frame is cut after 65536 bytes]"),
              std::string::npos);
    // The next frame has a share of its own.
    testing::internal::CaptureStdout();
    Start("print(string.rep('c', 40000))");
    Tick();
    const std::string next = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(next.begin(), next.end(), 'c'), 40000);
    EXPECT_EQ(next.find("[print:"), std::string::npos);
}

} // namespace
