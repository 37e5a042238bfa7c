// A sandboxed state's instruction budget and every state's memory cap: scripts that never end or
// grow without bound fail with a clear error, the state goes on, and the budget is per call.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "../lua_test_support.h"
#include "script/lua/lua5_support.h"

namespace {

using luatest::Reports;

constexpr uint64 kBudget = 200000;
constexpr uint64 kCap = uint64(16) << 20;

class ScriptLimitsTest : public luatest::LuaStateTest {
protected:
    ScriptLimitsTest() : LuaStateTest(kLua5LibAll, false) {
        tKWLua5Limits limits;
        limits.instructions = kBudget;
        limits.memoryBytes = kCap;
        state->SetLimits(limits);
    }

    std::string LastReport() { return Reports().empty() ? std::string() : Reports().back().message; }

    // Run, with what the script prints sent nowhere.
    int32 RunQuietly(const char* text) {
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY);
        if (saved >= 0 && nowhere >= 0)
            dup2(nowhere, STDOUT_FILENO);
        const int32 status = Run(text);
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
        if (nowhere >= 0)
            close(nowhere);
        return status;
    }
};

TEST_F(ScriptLimitsTest, ScriptsThatNeverEndStopAtTheBudgetAndTheStateGoesOn) {
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"a loop", "while true do end"},
        {"a loop that catches its errors", "while true do pcall(function() while true do end end) end"},
        {"an error handler that loops",
         "while true do xpcall(function() while true do end end, function() while true do end end) end"},
        {"fresh threads",
         "while true do coroutine.resume(coroutine.create(function() for i = 1, 1e9 do end end)) end"},
        {"a wrapped thread",
         "local w = coroutine.wrap(function() while true do end end) while true do w() end"},
        {"big strings", "while true do local s = string.rep('x', 4000000) end"},
        {"big strings caught", "while true do pcall(string.rep, 'x', 4000000) end"},
        {"shifting a table", "local t = {} for i = 1, 1e7 do table.insert(t, 1, i) end"},
        // One call: every place from the position up to the first is moved.
        {"inserting far below the first element", "table.insert({}, -2147483647, 1)"},
        {"searching",
         "local s = string.rep('a', 200000) while true do s:find(string.rep('a', 1000) .. 'b') end"},
        {"a metamethod", "setfenv(1, setmetatable({}, {__index = function() while true do end end})) local x = y"},
    };
    for (const auto& c : cases) {
        Reports().clear();
        const auto start = std::chrono::steady_clock::now();
        // Status 1, or 4 when an allocation was what spent the budget; the message says which.
        const int32 status = Run(c.script);
        EXPECT_TRUE(status == kLua5StatusRunTime || status == kLua5StatusMemory) << c.name << ": " << status;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
        EXPECT_NE(LastReport().find("budget of 200000 instructions"), std::string::npos)
            << c.name << ": " << LastReport();
        EXPECT_EQ(Eval("1 + 1"), "2") << c.name << ": the state still runs";
    }
    EXPECT_EQ(Eval("string.rep('', 1e15) == ''"), "true") << "an empty string repeated takes no time";
}

TEST_F(ScriptLimitsTest, AGameCallWhoseErrorHandlerNeverEndsStopsAtTheBudget) {
    // The handler runs for the game's protected call, through the global "_TRACEBACK".
    const char* scripts[] = {
        "function f() error('boom') end _TRACEBACK = function() while true do end end",
        "function f() while true do end end _TRACEBACK = function() while true do end end",
    };
    for (const char* script : scripts) {
        ASSERT_EQ(Run(script), kLua5StatusOK);
        for (const int32 nresults : {0, 2, LUA_MULTRET}) {
            Reports().clear();
            main->SetTop(0);
            main->PushString("beneath");
            main->GetGlobal("f");
            EXPECT_EQ(main->CallProtected(0, nresults, 0, true), kLua5StatusRunTime) << script;
            EXPECT_EQ(main->GetTop(), 1) << script;
            EXPECT_NE(LastReport().find("budget of 200000 instructions"), std::string::npos) << LastReport();
        }
    }
    main->SetTop(0);
}

TEST_F(ScriptLimitsTest, AScriptCannotReplaceTheAlertHandler) {
    // A failed chunk hands its message to the global "_ALERT": a handler of a script's own that
    // never ends, or swallows the message, would stall or silence the reports of every other script.
    for (const char* handler : {"function(m) while true do end end", "function(m) end"}) {
        for (const std::string& replacement :
             {std::string("_ALERT = ") + handler, std::string("rawset(_G, '_ALERT', ") + handler + ")"}) {
            Reports().clear();
            EXPECT_EQ(Run(replacement.c_str()), kLua5StatusRunTime) << replacement;
            EXPECT_NE(LastReport().find("_ALERT"), std::string::npos) << LastReport();
            Reports().clear();
            EXPECT_EQ(Run("error('boom')"), kLua5StatusRunTime) << replacement;
            EXPECT_NE(LastReport().find("boom"), std::string::npos) << replacement << ": " << LastReport();
        }
    }
}

TEST_F(ScriptLimitsTest, AThreadMadeOnAPlayersThreadHasTheBudgetOfItsFunction) {
    // A plug-in's code runs on the player's thread (the player's script calls a plug-in's function),
    // and makes a thread there; the player's script makes one of its own.
    ASSERT_EQ(Run("plugin_pairs = function(...) spawned = coroutine.create(function() while true do end end) "
                  "  return pairs(...) end "
                  "function report(...) seen = {...} end"),
              kLua5StatusOK);
    HandToPlayers({"plugin_pairs", "report"});
    ASSERT_EQ(
        main->LoadStringA("for k in plugin_pairs({}) do end "
                          "local own = coroutine.create(function() for i = 1, 1e6 do end return 'done' end) "
                          "report(coroutine.resume(own))"),
        kLua5StatusOK);
    RunLoadedAsPlayersScript();
    EXPECT_EQ(Eval("tostring(seen[1]) .. ' ' .. tostring(seen[2])"), "true done") << "the player's runs free";
    Reports().clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("local ok, message = coroutine.resume(spawned) error(message)"), kLua5StatusRunTime);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(LastReport().find("budget of 200000 instructions"), std::string::npos) << LastReport();
}

TEST_F(ScriptLimitsTest, APlugInsThreadResumedByAPlayersLongScriptHasAFullBudget) {
    // The player's script runs free of the limits for as long as it likes; a plug-in's thread it
    // resumes then has the whole budget and time of a call of its own.
    tKWLua5Limits limits = state->GetLimits();
    limits.seconds = 1;
    state->SetLimits(limits);
    const struct {
        const char* name;
        const char* before;
    } cases[] = {
        {"past the time limit", "local t = os.clock() while os.clock() - t < 1.5 do end"},
        {"allocating past the budget", "for i = 1, 100 do local s = string.rep('x', 100000) .. i end"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run("spawned = coroutine.create(function() local n = 0 for i = 1, 10000 do n = n + i end "
                      "  return n end) "
                      "function report(...) seen = {...} end"),
                  kLua5StatusOK);
        HandToPlayers({"spawned", "report"});
        const std::string script = std::string(c.before) + " report(coroutine.resume(spawned))";
        ASSERT_EQ(main->LoadStringA(script.c_str()), kLua5StatusOK) << c.name;
        RunLoadedAsPlayersScript();
        EXPECT_EQ(Eval("tostring(seen[1]) .. ' ' .. tostring(seen[2])"), "true 50005000") << c.name;
    }
    // The plug-in's thread still has its budget there.
    ASSERT_EQ(Run("spawned = coroutine.create(function() while true do end end) "
                  "function report(...) seen = {...} end"),
              kLua5StatusOK);
    HandToPlayers({"spawned", "report"});
    ASSERT_EQ(main->LoadStringA("report(coroutine.resume(spawned))"), kLua5StatusOK);
    RunLoadedAsPlayersScript();
    EXPECT_EQ(Eval("tostring(seen[1])"), "false");
    EXPECT_NE(Eval("tostring(seen[2])").find("budget of 200000 instructions"), std::string::npos)
        << Eval("tostring(seen[2])");
}

TEST_F(ScriptLimitsTest, PlugInsThreadsResumedOneAfterAnotherByAPlayersScriptEachHaveAFullBudget) {
    // Each thread runs most of a budget, and between two of them the player's script allocates what
    // would spend the rest: the player's run comes back after each thread, and the next thread
    // starts afresh again, however many there are.
    ASSERT_EQ(Run("function work() local n = 0 for i = 1, 70000 do n = n + i end return n end "
                  "function report(...) seen = {...} end"),
              kLua5StatusOK);
    HandToPlayers({"work", "report"});
    ASSERT_EQ(main->LoadStringA("local results = {} "
                                "for i = 1, 12 do "
                                "  local ok, n = coroutine.resume(coroutine.create(work)) "
                                "  results[i] = tostring(ok) .. ' ' .. tostring(n) "
                                "  local s = string.rep('x', 1000000) s = nil collectgarbage() "
                                "end "
                                "report(table.concat(results, ', '))"),
              kLua5StatusOK);
    RunLoadedAsPlayersScript();
    std::string expected;
    for (int i = 0; i < 12; ++i)
        expected += std::string(i ? ", " : "") + "true 2450035000";
    EXPECT_EQ(Eval("tostring(seen[1])"), expected) << LastReport();
}

TEST_F(ScriptLimitsTest, PlugInsThreadsResumedInsideEachOtherByThePlayersCodeEachHaveAFullBudget) {
    // The player's code, called on each plug-in thread in turn, takes that thread's budget away and
    // resumes the next one inside it, the last after allocating most of a budget: however deep the
    // threads lie, the innermost still runs with a full budget of its own.
    for (int depth : {1, 8, 9, 12}) {
        SCOPED_TRACE(testing::Message() << depth << " threads deep");
        const std::string threads = "threads = {depth = " + std::to_string(depth) +
                                    "} "
                                    "for k = 1, threads.depth do threads[k] = coroutine.create(function() "
                                    "  if k < threads.depth then return threads.dive(k + 1) end "
                                    "  local n = 0 for i = 1, 70000 do n = n + i end return n end) end";
        ASSERT_EQ(Run(threads.c_str()), kLua5StatusOK);
        HandToPlayers({"threads"});
        ASSERT_EQ(main->LoadStringA("function threads.dive(k) "
                                    "  debug.sethook() "
                                    "  if k < threads.depth then return coroutine.resume(threads[k]) end "
                                    "  local s = string.rep('x', 5000000) s = nil "
                                    "  local ok, n = coroutine.resume(threads[k]) "
                                    "  threads.inner = tostring(ok) .. ' ' .. tostring(n) "
                                    "end "
                                    "threads.dive(1)"),
                  kLua5StatusOK);
        RunLoadedAsPlayersScript();
        EXPECT_EQ(Eval("tostring(threads.inner)"), "true 2450035000") << LastReport();
    }
}

TEST_F(ScriptLimitsTest, SortingATableBuiltOverManyCallsStopsAtTheBudget) {
    // Without a comparator of the script's own no instruction runs for a comparison.
    ASSERT_EQ(Run("big = {}"), kLua5StatusOK);
    for (int call = 0; call < 3; ++call)
        ASSERT_EQ(Run("local n = #big for i = 1, 20000 do big[n + i] = (n + i) * 7919 % 1000003 end"),
                  kLua5StatusOK);
    for (const char* sort : {"table.sort(big)", "sort(big)", "table.sort(big, rawequal)"}) {
        Reports().clear();
        EXPECT_EQ(Run(sort), kLua5StatusRunTime) << sort;
        EXPECT_NE(LastReport().find("budget of 200000 instructions"), std::string::npos)
            << sort << ": " << LastReport();
    }
    EXPECT_EQ(Eval("(function() local t = {3, 1, 2} table.sort(t) return t[1] .. t[2] .. t[3] end)()"),
              "123");
    EXPECT_EQ(Eval("(function() local t = {} for i = 1, 1000 do t[i] = -i end "
                   "table.sort(t, function(a, b) return a < b end) return t[1] end)()"),
              "-1000");
}

TEST_F(ScriptLimitsTest, PatternSearchesThatBacktrackForeverStop) {
    const char* searches[] = {
        "string.find(string.rep('a', 40), string.rep('a*', 12) .. 'b')",
        "string.match(string.rep('a', 40), string.rep('a-', 12) .. 'b')",
        "for x in string.gmatch(string.rep('a', 40), string.rep('a*', 12) .. 'b') do end",
        "string.gsub(string.rep('a', 40), string.rep('.*', 12) .. 'b', 'x')",
        "strfind(string.rep('a', 40), string.rep('a*', 12) .. 'b')",
    };
    for (const char* search : searches) {
        Reports().clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(search), kLua5StatusRunTime) << search;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << search;
        EXPECT_NE(LastReport().find("budget"), std::string::npos) << LastReport();
    }
    // Deep nesting is refused instead of overflowing the stack.
    EXPECT_EQ(Run("string.find(string.rep('a', 300), string.rep('a?', 300))"), kLua5StatusRunTime);
    EXPECT_NE(LastReport().find("pattern too complex"), std::string::npos) << LastReport();
}

TEST_F(ScriptLimitsTest, LibraryWorkOverValuesKeptFromEarlierCallsStopsAtTheBudget) {
    // A script may build big values over many calls and keep them in its globals; a call that then
    // runs a library function over them in a loop does work in C at every instruction.
    const struct {
        const char* name;
        const char* setup;
        const char* loop;
    } cases[] = {
        {"a full collection", "heap = {} for i = 1, 60000 do heap[i] = {} end", "collectgarbage()"},
        {"a big collection step", "heap = {} for i = 1, 60000 do heap[i] = {} end",
         "collectgarbage('step', 1e9)"},
        {"the highest index of an array", "big = {} for i = 1, 100000 do big[i] = i end", "table.maxn(big)"},
        {"the highest index of a hash", "big = {} for i = 1, 100000 do big[i + 0.5] = i end",
         "table.maxn(big)"},
        {"a number text of spaces", "big = string.rep(' ', 2 ^ 20)", "tonumber(big)"},
        {"a number text in base 36", "big = string.rep('1', 2 ^ 20)", "tonumber(big, 36)"},
        {"the whole of a string", "big = string.rep('a', 2 ^ 20)", "big:sub(1)"},
        // The text of these results is made of pieces the state holds already.
        {"a string formatted", "big = string.rep('a', 2 ^ 20)", "big:format()"},
        {"a string reversed", "big = string.rep('a', 2 ^ 20)", "big:reverse()"},
        {"a string in capitals", "big = string.rep('A', 2 ^ 20)", "big:upper()"},
        {"a table joined", "big = {} for i = 1, 2 ^ 16 do big[i] = 'aaaaaaaaaaaaaaaa' end",
         "table.concat(big)"},
        {"a date of a long format", "big = string.rep('a', 2 ^ 20)", "os.date(big)"},
        {"loading spaces", "big = string.rep(' ', 2 ^ 20)", "loadstring(big)"},
        // A library function called for each element runs no instruction.
        {"a native function for every pair", "big = {} for i = 1, 2 ^ 14 do big[i] = i end",
         "table.foreach(big, math.randomseed)"},
        {"a native function for every element", "big = {} for i = 1, 2 ^ 14 do big[i] = i end",
         "foreachi(big, math.randomseed)"},
        // Joining empty texts makes no text to charge.
        {"a table of empty texts joined", "big = {} for i = 1, 2 ^ 16 do big[i] = '' end",
         "table.concat(big)"},
        {"joins that fail past the end", "big = {} for i = 1, 2 ^ 16 do big[i] = '' end",
         "pcall(table.concat, big, '', 1, 2 ^ 16 + 1)"},
        // The same text again is found, not made.
        {"a big function dumped", "big = loadstring(string.rep('x = 1 ', 2 ^ 13))", "string.dump(big)"},
        // Written out (to nowhere here) as it is.
        {"a long text printed", "big = string.rep('a', 2 ^ 18)", "print(big)"},
        {"a long text printed as what a table says it is",
         "text = string.rep('a', 2 ^ 18) big = setmetatable({}, {__tostring = function() return text end})",
         "print(big)"},
        {"loading a comment", "big = '--' .. string.rep(' ', 2 ^ 20)", "loadstring(big, 'comment')"},
        {"loading spaces read in pieces", "big = string.rep(' ', 2 ^ 20)",
         "(function() local given = false return load(function() if given then return nil end given = true "
         "return big end) end)()"},
    };
    const tKWLua5Limits limits = state->GetLimits();
    for (const auto& c : cases) {
        tKWLua5Limits setup = limits;
        setup.instructions = 0;
        state->SetLimits(setup);
        ASSERT_EQ(Run(c.setup), kLua5StatusOK) << c.name << ": " << LastReport();
        state->SetLimits(limits);
        // One call over the kept value stays well inside the budget.
        std::string once = std::string("local x = ") + c.loop;
        ASSERT_EQ(RunQuietly(once.c_str()), kLua5StatusOK) << c.name << ": " << LastReport();
        Reports().clear();
        const std::string loop =
            std::string("done = 0 for i = 1, 1e9 do local x = ") + c.loop + " done = i end";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunQuietly(loop.c_str()), kLua5StatusRunTime) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
        EXPECT_NE(LastReport().find("budget of 200000 instructions"), std::string::npos)
            << c.name << ": " << LastReport();
        // Uncharged, the loop would run tens of thousands of times before the budget ran out.
        EXPECT_LT(std::stoi(Global("done")), 100) << c.name;
        Run("heap = nil big = nil collectgarbage()");
    }
    // What the charged functions give is unchanged.
    EXPECT_EQ(Eval("table.maxn({1, 2, [10] = 3, [2.5] = 4, x = 5, [-7] = 6})"), "10");
    EXPECT_EQ(Eval("table.maxn({})"), "0");
    EXPECT_EQ(Eval("select(2, pcall(table.maxn, 1))"), "bad argument #1 to '?' (table expected, got number)");
    EXPECT_EQ(Eval("tonumber(' 0x1A ')"), "26");
    EXPECT_EQ(Eval("tonumber('z', 36)"), "35");
    EXPECT_EQ(Eval("tonumber('x')"), "nil");
    EXPECT_EQ(Eval("tonumber(nil)"), "nil");
    EXPECT_EQ(Eval("('hello'):sub(2, -2)"), "ell");
    EXPECT_EQ(Eval("strsub('hello', -3)"), "llo");
    EXPECT_EQ(Eval("('x'):rep(3):upper() .. strlower('AB') .. ('ab'):reverse()"), "XXXabba");
    EXPECT_EQ(Eval("format('%d-%s', 7, 'x') .. table.concat({1, 2}, '+') .. os.date('!%Y', 0)"),
              "7-x1+21970");
    EXPECT_EQ(Eval("collectgarbage('step', 1e9)"), "true");
}

TEST_F(ScriptLimitsTest, InstructionsThatWorkOverLongOperandsStopAtTheTimeLimit) {
    // Each of these loops runs a few instructions per turn, but one of them works over a long
    // string or thousands of values in C: within the default budget each would run for many minutes.
    const struct {
        const char* name;
        const char* setup;
        const char* loop;
    } cases[] = {
        {"a long string read as a number", "big = string.rep('1', 2 ^ 20)", "local x = big + 0"},
        {"long strings compared",
         "big = string.rep('a', 2 ^ 20) .. 'x' other = string.rep('a', 2 ^ 20) .. 'y'",
         "local x = big < other"},
        {"thousands of values passed on",
         "big = {} for i = 1, 7000 do big[i] = i end function many(...) while true do select('#', ...) end "
         "end",
         "many(unpack(big))"},
    };
    tKWLua5Limits limits = state->GetLimits();
    limits.instructions = 10000000;
    limits.seconds = 1;
    state->SetLimits(limits);
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.setup), kLua5StatusOK) << c.name << ": " << LastReport();
        Reports().clear();
        const std::string loop = std::string("while true do ") + c.loop + " end";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(loop.c_str()), kLua5StatusRunTime) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
        EXPECT_NE(LastReport().find("ran past its time limit of 1 seconds in one call"), std::string::npos)
            << c.name << ": " << LastReport();
        // The next call has its time afresh.
        EXPECT_EQ(Eval("1 + 1"), "2") << c.name;
        Run("big = nil other = nil collectgarbage()");
    }
    EXPECT_EQ(KWLua5DefaultLimits().seconds, 10u);
}

TEST_F(ScriptLimitsTest, PatternFunctionsKeepTheInterpretersResults) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"table.concat({string.find('hello world', 'o w')}, ',')", "5,7"},
        {"table.concat({string.find('hello', 'l+')}, ',')", "3,4"},
        {"table.concat({string.find('a.b', '.', 1, true)}, ',')", "2,2"},
        {"table.concat({string.find('key = value', '(%w+)%s*=%s*(%w+)')}, ',')", "1,11,key,value"},
        {"string.find('abc', 'x') == nil", "true"},
        {"table.concat({string.find('abc', '()b()')}, ',')", "2,2,2,3"},
        {"string.match('  trim me  ', '^%s*(.-)%s*$')", "trim me"},
        {"string.match('x = (a(b)c) y', '%b()')", "(a(b)c)"},
        {"string.match('THE (quick) fox', '%f[%a]%a+')", "THE"},
        {"string.match('hello hello', '(h%a+) %1')", "hello"},
        {"string.match('2024-01-31', '(%d+)-(%d+)-(%d+)')", "2024"},
        {"string.match('abc', '^(b)')", "nil"},
        {"string.match('abc', 'c$')", "c"},
        {"string.match('a$b', 'a$b')", "a$b"},
        {"string.match('[x]', '[%[]')", "["},
        {"string.match('z-a', '[a-c]')", "a"},
        {"string.match('hello', '.-l', 2)", "el"},
        {"string.match('hello', 'l', -2)", "l"},
        {"(function() local t = {} for w in string.gmatch('one two  three', '%a+') do t[#t+1] = w end return "
         "table.concat(t, '|') end)()",
         "one|two|three"},
        {"(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t+1] = k .. v "
         "end return table.concat(t) end)()",
         "a1b2"},
        {"(function() local n = 0 for _ in string.gmatch('abc', '') do n = n + 1 end return n end)()", "4"},
        {"table.concat({string.gsub('hello world', 'o', '0')}, ',')", "hell0 w0rld,2"},
        {"(string.gsub('hello world', '(%w+)', '<%1>'))", "<hello> <world>"},
        {"(string.gsub('abc', '', '-'))", "-a-b-c-"},
        {"(string.gsub('hello', 'l', {l = 'L'}))", "heLLo"},
        {"(string.gsub('$x $y', '%$(%w+)', function(k) if k == 'x' then return 'X' end end))", "X $y"},
        {"(string.gsub('abc', '%w', '%0%0'))", "aabbcc"},
        {"table.concat({string.gsub('aaa', 'a', 'b', 2)}, ',')", "bba,2"},
        {"(string.gsub('  x', '^%s+', ''))", "x"},
        // Every character class, and a complement and a set of classes.
        {"(string.gsub('a\\1b\\127', '%c', '.'))", "a.b."},
        {"(string.gsub('aBcD', '%l', '_'))", "_B_D"},
        {"(string.gsub('aBcD', '%u', ''))", "ac"},
        {"(string.gsub('aB', '%L', ''))", "a"},
        {"(string.gsub('a,b.c!', '%p', ''))", "abc"},
        {"(string.gsub('0x1fZg', '%x', ''))", "xZg"},
        {"(string.gsub('g9h', '%X', ''))", "9"},
        {"(string.gsub('a\\0b', '%z', '0'))", "a0b"},
        {"(string.gsub('a-1_B', '[%l%d]', ''))", "-_B"},
        {"select(2, pcall(string.gsub, 'x', 'x', true))",
         "bad argument #3 to '?' (string/function/table expected)"},
        {"select(2, pcall(string.find, 'x', '%'))", "malformed pattern (ends with '%')"},
        {"select(2, pcall(string.find, 'x', '[a'))", "malformed pattern (missing ']')"},
        {"select(2, pcall(string.find, 'x', '(x'))", "unfinished capture"},
        {"select(2, pcall(string.find, 'x', '.)'))", "invalid pattern capture"},
        {"string.find('x)', 'x)')", "1"},
        {"select(2, pcall(string.find, 'x', '%1'))", "invalid capture index"},
        {"select(2, pcall(string.gsub, 'x', 'x', '%2'))", "invalid capture index"},
        {"('x=1'):match('(%w)=(%d)')", "x"},
        {"strfind('abc', 'b')", "2"},
        // Complemented sets (a ']' first in a set is one of its members), a class inside a
        // complement, a balance that never closes, a frontier and a back reference that fail, an
        // optional item that is there, and start positions before and past the subject.
        {"string.match('ab12', '[^%d]+')", "ab"},
        {"string.match('a]b', '[^]]+')", "a"},
        {"string.match('x]y', '[]x]+')", "x]"},
        {"string.match('(a', '%b()')", "nil"},
        {"select(2, pcall(string.find, 'x', '%b'))", "unbalanced pattern"},
        {"string.match('ab', '%f[%a]b')", "nil"},
        {"select(2, pcall(string.find, 'x', '%fx'))", "missing '[' after '%f' in pattern"},
        {"string.match('ab ac', '(a%a) %1')", "nil"},
        {"string.match('color colour', 'colou?r')", "color"},
        {"(string.gsub('colour color', 'colou?r', 'c'))", "c c"},
        {"select(2, pcall(string.find, 'x', string.rep('()', 33)))", "too many captures"},
        {"table.concat({string.find('abc', '', 2, true)}, ',')", "2,1"},
        {"table.concat({string.find('abc', 'b', -10)}, ',')", "2,2"},
        {"table.concat({string.find('abc', '', 10)}, ',')", "4,3"},
        {"string.match('abc', '.', -1)", "c"},
        {"(gsub('abc', 'b', 'B'))", "aBc"},
    };
    // The same in a state of the player's, where the interpreter's own functions answer.
    auto* stock = new cKWLua5;
    stock->AddRef();
    stock->SetTrusted(true);
    stock->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(stock->Open(kLua5LibAll));
    cIKWLua5Thread* other = stock->AsIKWLua5Thread();
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
        const std::string text = std::string("__eval = tostring(") + c.expression + ")";
        ASSERT_EQ(other->DoString(text.c_str()), kLua5StatusOK) << c.expression;
        other->GetGlobal("__eval");
        EXPECT_STREQ(other->ToString(-1), c.result) << c.expression << " in the interpreter's own";
        other->Pop(1);
    }
    stock->Close();
    stock->Release();
}

TEST_F(ScriptLimitsTest, ChargedFunctionsRaiseTheInterpretersErrors) {
    // Called straight from a script, as a function or as a method: the message names the function
    // and counts the arguments as the script wrote them.
    const char* expressions[] = {
        "select(2, pcall(function() return ('x'):sub('a') end))",
        "select(2, pcall(function() return string.sub() end))",
        "select(2, pcall(function() return ('%d'):format('x') end))",
        "select(2, pcall(function() return string.format('%q') end))",
        "select(2, pcall(function() return string.upper() end))",
        "select(2, pcall(function() return ('x'):lower({}) .. string.reverse() end))",
        "select(2, pcall(function() return table.concat({}, {}) end))",
        "select(2, pcall(function() return table.concat({{}}) end))",
        "select(2, pcall(function() return os.date({}) end))",
        "select(2, pcall(function() return tonumber() end))",
        "select(2, pcall(function() return tonumber('1', 99) end))",
        "select(2, pcall(function() return collectgarbage('step', 'x') end))",
        "select(2, pcall(function() return loadstring() end))",
        "select(2, pcall(function() return collectgarbage('step', {}) end))",
        "select(2, pcall(function() return ('x'):rep() end))",
        "select(2, pcall(function() return table.insert(1, 2) end))",
        "select(2, pcall(function() return table.sort({3, 2, 1}, 7) end))",
        "select(2, pcall(function() return table.foreach(1) end))",
        "select(2, pcall(function() return table.foreach({}, 1) end))",
        "select(2, pcall(function() return foreachi({1}) end))",
        "select(2, pcall(function() return table.foreachi(nil, print) end))",
        // and what they give
        ("(function() local t = {1, 2} table.insert(t, -1, 'x') "
         "return table.concat({tostring(t[-1]), tostring(t[0]), tostring(t[1]), t[2], t[3]}, ',') end)()"),
        "(function() local t = {1} table.insert(t, 4, 'x') return tostring(t[2]) .. t[4] end)()",
        "table.foreach({a = 1}, function(k, v) return k .. v end)",
        "table.foreachi({5, 6, 7}, function(i, v) if v == 6 then return i * 10 end end)",
        "select('#', table.foreachi({5, 6, 7}, math.randomseed))",
        "table.concat({1, 'a', 2.5}, '-', 2) .. table.concat({}, 'x', 3, 1) .. table.concat({'p', 'q'}, 1)",
        "select(2, pcall(function() return table.concat({'p', 'q'}, '', -5, 2) end))",
        "select(2, pcall(function() return table.concat({1, {}, 3}) end))",
        "select(2, pcall(function() return table.concat({1, 2}, '', 'x') end))",
        "select(2, pcall(print, 1, setmetatable({}, {__tostring = function() return {} end})))",
    };
    // The chunks' names differ; the line a message gives does not.
    const auto placed = [](std::string message) {
        const size_t at = message.find("]:1: ");
        return at == std::string::npos ? message : "line 1: " + message.substr(at + 5);
    };
    auto* stock = new cKWLua5;
    stock->AddRef();
    stock->SetTrusted(true);
    stock->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(stock->Open(kLua5LibAll));
    cIKWLua5Thread* other = stock->AsIKWLua5Thread();
    for (const char* expression : expressions) {
        const std::string text = std::string("__eval = tostring(") + expression + ")";
        ASSERT_EQ(other->DoString(text.c_str()), kLua5StatusOK) << expression;
        other->GetGlobal("__eval");
        const std::string expected = placed(other->ToString(-1));
        other->Pop(1);
        EXPECT_EQ(placed(Eval(expression)), expected) << expression;
    }
    stock->Close();
    stock->Release();
    // print asks for each argument's text once, as the interpreter's does.
    EXPECT_EQ(Eval("(function() local n = 0 print(setmetatable({}, {__tostring = function() n = n + 1 "
                   "return 'x' end}), 2, nil) return n end)()"),
              "1");
    // A position no int holds, which the interpreter would take as whatever its conversion gives.
    for (const char* position : {"2 ^ 31", "-2 ^ 31 - 1", "2 ^ 40", "0 / 0", "1 / 0"}) {
        const std::string expression = std::string("select(2, pcall(table.insert, {}, ") + position + ", 1))";
        EXPECT_NE(Eval(expression.c_str()).find("bad argument #2 to '?' (position out of range)"),
                  std::string::npos)
            << position << ": " << Eval(expression.c_str());
    }
}

TEST_F(ScriptLimitsTest, TheBudgetIsPerCallOrResumeNotPerLifetime) {
    // Each call spends about half the budget; many calls in a row all finish.
    ASSERT_EQ(Run("function half() local n = 0 for i = 1, 30000 do n = n + i end return n end"),
              kLua5StatusOK);
    for (int i = 0; i < 10; ++i) {
        main->GetGlobal("half");
        EXPECT_EQ(main->CallProtected(0, 1, 0, true), kLua5StatusOK) << i;
        main->Pop(1);
    }
    // A thread resumed once a frame gets the whole budget at each resume.
    ASSERT_EQ(main->LoadStringA(
                  "while true do local n = 0 for i = 1, 30000 do n = n + i end coroutine.yield(n) end"),
              kLua5StatusOK);
    const int32 id = state->CreateThread(nullptr, 0, kKWLua5ThreadCLSID);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(state->ResumeThread(id, 0, nullptr)) << i;
    // Past it, the thread fails and is gone; the next call has its budget again.
    ASSERT_EQ(main->LoadStringA("coroutine.yield() while true do end"), kLua5StatusOK);
    const int32 looping = state->CreateThread(nullptr, 0, kKWLua5ThreadCLSID);
    EXPECT_TRUE(state->ResumeThread(looping, 0, nullptr));
    EXPECT_FALSE(state->ResumeThread(looping, 0, nullptr));
    EXPECT_NE(LastReport().find("budget"), std::string::npos) << LastReport();
    EXPECT_EQ(state->GetThread(looping), nullptr);
    main->GetGlobal("half");
    EXPECT_EQ(main->CallProtected(0, 1, 0, true), kLua5StatusOK);
    main->Pop(1);
}

// A plug-in's print writes as the interpreter's does, but no more than 64 KiB in one call or resume
// from the game: a loop printing a long text (or one a __tostring makes) is cut with one line saying
// so, and the next run prints again. Its control bytes reach the player's terminal as their text, not
// as commands to it (a title, a cleared screen). The player's own script prints all it is given, as
// it is.
TEST_F(ScriptLimitsTest, APlugInsPrintingIsCutAtItsShareOfTheOutputInEachRun) {
    const auto printed = [&](const std::function<void()>& run) {
        std::fflush(stdout);
        std::FILE* capture = std::tmpfile();
        const int file = capture ? fileno(capture) : -1;
        const int saved = dup(STDOUT_FILENO);
        EXPECT_TRUE(file >= 0 && saved >= 0);
        dup2(file, STDOUT_FILENO);
        run();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::string out;
        char chunk[65536];
        lseek(file, 0, SEEK_SET);
        for (ssize_t n; (n = read(file, chunk, sizeof chunk)) > 0;)
            out.append(chunk, size_t(n));
        std::fclose(capture);
        return out;
    };
    const std::string cut = "\n[print: the script's output in this run is cut after 65536 bytes]\n";
    EXPECT_EQ(printed([&] { EXPECT_EQ(Run("print('a', 1, nil, true) print()"), kLua5StatusOK); }),
              "a\t1\tnil\ttrue\n\n");
    const char* controls = "print('\\27]2;title\\7', '\\27[2J\\r\\194\\155caf\\195\\169')";
    EXPECT_EQ(printed([&] { EXPECT_EQ(Run(controls), kLua5StatusOK); }),
              "\\x1b]2;title\\x07\t\\x1b[2J\\x0d\\xc2\\x9b"
              "caf\xc3\xa9\n");
    ASSERT_EQ(Run("line = string.rep('x', 999) "
                  "ys = string.rep(string.rep('y', 1000), 70) "
                  "long = setmetatable({}, {__tostring = function() return ys end})"),
              kLua5StatusOK);
    const std::string lines = std::string(999, 'x') + "\n";
    const std::string many = printed([&] { EXPECT_EQ(Run("for i = 1, 200 do print(line) end"), kLua5StatusOK); });
    std::string expected;
    for (int i = 0; i < 65; ++i)
        expected += lines;
    EXPECT_EQ(many, expected + std::string(536, 'x') + cut) << "65,536 bytes, then the line";
    EXPECT_EQ(printed([&] { EXPECT_EQ(Run("print(long) print('after')"), kLua5StatusOK); }),
              std::string(65536, 'y') + cut)
        << "a text tostring makes counts too";
    EXPECT_EQ(printed([&] { EXPECT_EQ(Run("print('again')"), kLua5StatusOK); }), "again\n") << "a new run";
    // The share is of the bytes written: control bytes spelled out take four each, and the cut
    // falls before the one it would split.
    std::string spelled;
    for (int i = 0; i < 16384; ++i)
        spelled += "\\x1b";
    EXPECT_EQ(printed([&] { EXPECT_EQ(Run("print(string.rep('\\27', 70000))"), kLua5StatusOK); }), spelled + cut);
    EXPECT_EQ(printed([&] { EXPECT_EQ(Run("print('ab' .. string.rep('\\27', 70000))"), kLua5StatusOK); }),
              "ab" + spelled.substr(4) + cut)
        << "cut whole before the escape that does not fit";
    std::string euros;
    for (int i = 0; i < 21844; ++i)
        euros += "\xE2\x82\xAC";
    EXPECT_EQ(printed([&] { EXPECT_EQ(Run("print('ab' .. string.rep('\\226\\130\\172', 30000))"), kLua5StatusOK); }),
              "ab" + euros + cut)
        << "cut whole before the character that does not fit";
    EXPECT_EQ(Eval("select(2, pcall(print, setmetatable({}, {__tostring = function() return {} end})))"),
              "'tostring' must return a string to 'print'");

    HandToPlayers({"line"});
    ASSERT_EQ(main->LoadStringA("for i = 1, 200 do print(line) end"), kLua5StatusOK);
    EXPECT_EQ(printed([&] { RunLoadedAsPlayersScript(); }).size(), 200u * 1000u) << "the player's own prints all";
    ASSERT_EQ(main->LoadStringA("print('\\27[1mbold\\27[0m')"), kLua5StatusOK);
    EXPECT_EQ(printed([&] { RunLoadedAsPlayersScript(); }), "\x1b[1mbold\x1b[0m\n") << "the player's own as it is";
}

// The game's output is most often a file or a pipe (a launcher's log), where stdout is buffered
// whole: a plug-in's lines then came out in pieces between the console's own lines (which go
// unbuffered to stderr), and the line saying its output was cut only when the game ended. Each
// print reaches the output as it returns, the cut's line with it.
TEST_F(ScriptLimitsTest, APlugInsPrintReachesABufferedOutputAsItReturns) {
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    dup2(fileno(capture), STDOUT_FILENO);
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    const auto written = [&] {
        std::string out;
        char chunk[65536];
        lseek(fileno(capture), 0, SEEK_SET);
        for (ssize_t n; (n = read(fileno(capture), chunk, sizeof chunk)) > 0;)
            out.append(chunk, size_t(n));
        return out;
    };
    EXPECT_EQ(Run("print('one', 2)"), kLua5StatusOK);
    const std::string first = written();
    EXPECT_EQ(Run("line = string.rep('x', 999) for i = 1, 200 do print(line) end"), kLua5StatusOK);
    const std::string cut = written();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::setvbuf(stdout, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    std::fclose(capture);
    EXPECT_EQ(first, "one\t2\n");
    const std::string notice = "\n[print: the script's output in this run is cut after 65536 bytes]\n";
    ASSERT_GE(cut.size(), notice.size());
    EXPECT_EQ(cut.substr(cut.size() - notice.size()), notice);
}

// Every text print writes is paid for, however short: one call handing print thousands of one-byte
// (or empty) texts runs a handful of instructions, and a loop of such calls must still spend the
// budget rather than write and convert for free.
TEST_F(ScriptLimitsTest, APlugInsPrintPaysForEveryTextItWrites) {
    ASSERT_EQ(Run("short, empty = {}, {} for i = 1, 7000 do short[i], empty[i] = 'x', '' end"), kLua5StatusOK);
    for (const char* table : {"short", "empty"}) {
        const std::string once = std::string("print(unpack(") + table + "))";
        EXPECT_EQ(RunQuietly(once.c_str()), kLua5StatusOK) << table << ": " << LastReport();
        Reports().clear();
        const std::string loop = std::string("for i = 1, 100 do print(unpack(") + table + ")) end";
        EXPECT_EQ(RunQuietly(loop.c_str()), kLua5StatusRunTime) << table << LastReport();
        EXPECT_NE(LastReport().find("budget"), std::string::npos) << table << ": " << LastReport();
    }
}

TEST_F(ScriptLimitsTest, AllocatingCountsAgainstTheBudget) {
    // Few instructions, much copying: the allocation that spends the budget fails.
    for (const char* script :
         {"local s = string.rep('x', 1000000) while true do local t = s .. s end",
          "local s = string.rep('x', 1000000) while true do pcall(function() local t = s .. s end) end"}) {
        Reports().clear();
        const int32 status = Run(script);
        EXPECT_TRUE(status == kLua5StatusMemory || status == kLua5StatusRunTime) << script << ": " << status;
        EXPECT_NE(LastReport().find("budget of 200000 instructions"), std::string::npos) << LastReport();
        EXPECT_EQ(Eval("1 + 1"), "2");
    }
}

TEST_F(ScriptLimitsTest, ScriptsPastTheMemoryCapFailWithStatusFour) {
    tKWLua5Limits limits;
    limits.instructions = 0;
    limits.memoryBytes = kCap;
    state->SetLimits(limits);
    const char* growing[] = {
        "local s = 'x' while true do s = s .. s end",
        "local t = {} for i = 1, 1e8 do t[i] = i end",
        "local t = {} while true do t[#t + 1] = {} end",
    };
    for (const char* script : growing) {
        Reports().clear();
        EXPECT_EQ(Run(script), kLua5StatusMemory) << script;
        ASSERT_FALSE(Reports().empty());
        EXPECT_EQ(Reports().back().status, kLua5StatusMemory);
        EXPECT_NE(LastReport().find("memory cap of 16777216 bytes"), std::string::npos) << LastReport();
        state->SetGCThreshold(0);
        EXPECT_LT(state->GetMemoryInUse(), kCap / 2) << "what the script held is freed";
        EXPECT_EQ(Eval("#string.rep('y', 1000)"), "1000") << "the state still runs";
    }
    // Through a protected call and a resume as well.
    ASSERT_EQ(main->LoadStringA("local s = 'x' while true do s = s .. s end"), kLua5StatusOK);
    EXPECT_EQ(main->CallProtected(0, 0, 0, true), kLua5StatusMemory);
    ASSERT_EQ(main->LoadStringA("local s = 'x' while true do s = s .. s end"), kLua5StatusOK);
    const int32 id = state->CreateThread(nullptr, 0, kKWLua5ThreadCLSID);
    Reports().clear();
    EXPECT_FALSE(state->ResumeThread(id, 0, nullptr));
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(Reports().back().status, kLua5StatusMemory);
    EXPECT_NE(LastReport().find("memory cap"), std::string::npos) << LastReport();
}

TEST_F(ScriptLimitsTest, WhatAScriptAtTheCapLeftBehindDoesNotFailTheNextCall) {
    // The interpreter does not collect when an allocation fails, and nothing asks it to between
    // calls: the garbage of a script that reached the cap is there when the next call begins.
    tKWLua5Limits limits;
    limits.instructions = 0;
    limits.memoryBytes = kCap;
    state->SetLimits(limits);
    const char* small = "local t = {} for i = 1, 200 do t[i] = string.rep('y', 100) .. i end";
    ASSERT_EQ(
        main->LoadStringA("while true do local t = {} for i = 1, 200 do t[i] = string.rep('z', 100) .. i end "
                          "coroutine.yield() end"),
        kLua5StatusOK);
    const int32 other = state->CreateThread(nullptr, 0, kKWLua5ThreadCLSID);
    ASSERT_TRUE(state->ResumeThread(other, 0, nullptr));
    const char* growing[] = {
        "local s = 'x' while true do s = s .. s end",
        "local t = {} for i = 1, 1e8 do t[i] = i end",
        "local t = {} while true do t[#t + 1] = {} end",
        "local t = {} while true do t[#t + 1] = string.rep('x', 1000) .. #t end",
    };
    for (const char* script : growing) {
        ASSERT_EQ(Run(script), kLua5StatusMemory) << script;
        Reports().clear();
        // A call from the game, and another script's thread resumed as the script server does.
        EXPECT_EQ(Run(small), kLua5StatusOK) << script << ": " << LastReport();
        ASSERT_EQ(Run(script), kLua5StatusMemory) << script;
        Reports().clear();
        EXPECT_TRUE(state->ResumeThread(other, 0, nullptr)) << script << ": " << LastReport();
    }
    EXPECT_LT(state->GetMemoryInUse(), kCap / 2);
    // A script that grows across resumes is collected while it still holds its data, then ends at
    // the cap: what it held is garbage for the next resume of another script.
    ASSERT_EQ(main->LoadStringA("local t = {} while true do for i = 1, 20000 do t[#t + 1] = {} end "
                                "coroutine.yield() end"),
              kLua5StatusOK);
    const int32 grower = state->CreateThread(nullptr, 0, kKWLua5ThreadCLSID);
    while (state->ResumeThread(grower, 0, nullptr)) {
    }
    EXPECT_EQ(state->Registry().GetThreadStatus(grower), -1) << "the thread that failed is gone";
    Reports().clear();
    EXPECT_TRUE(state->ResumeThread(other, 0, nullptr)) << LastReport();
    EXPECT_EQ(Run(small), kLua5StatusOK) << LastReport();
}

TEST_F(ScriptLimitsTest, LimitsAreSettingsWithDefaults) {
    const tKWLua5Limits defaults = KWLua5DefaultLimits();
    EXPECT_GT(defaults.instructions, 0u);
    EXPECT_GT(defaults.memoryBytes, 0u);
    tKWLua5Limits changed;
    changed.instructions = 1234;
    changed.memoryBytes = 5678;
    KWLua5SetDefaultLimits(changed);
    auto* made = new cKWLua5;
    made->AddRef();
    EXPECT_EQ(made->GetLimits().instructions, 1234u);
    EXPECT_EQ(made->GetLimits().memoryBytes, 5678u);
    made->Release();
    KWLua5SetDefaultLimits(defaults);

    // No budget at all: a long loop finishes.
    tKWLua5Limits none;
    none.instructions = 0;
    none.memoryBytes = kCap;
    state->SetLimits(none);
    EXPECT_EQ(Run("for i = 1, 1000000 do end"), kLua5StatusOK);
}

class PlayerStateLimitsTest : public luatest::LuaStateTest {};

TEST_F(PlayerStateLimitsTest, ThePlayersOwnStateHasNoBudgetButTheMemoryCap) {
    tKWLua5Limits limits;
    limits.instructions = 1000;
    limits.memoryBytes = kCap;
    state->SetLimits(limits);
    EXPECT_EQ(Run("for i = 1, 100000 do end"), kLua5StatusOK);
    EXPECT_EQ(Run("local s = 'x' while true do s = s .. s end"), kLua5StatusMemory);
}

} // namespace
