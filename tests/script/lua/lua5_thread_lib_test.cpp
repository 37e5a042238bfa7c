// Script threads: ids, parents and children, resume rules, destruction, and the host's side.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../failing_allocator.h"
#include "../lua_test_support.h"
#include "script/lua/lua5_thread_lib.h"

namespace {

using nsKWLua5ThreadLib::FlagsFromLetters;

class ScriptThreadTest : public luatest::LuaStateTest {};

TEST_F(ScriptThreadTest, IdsStartAtOneAndAreNeverReused) {
    ASSERT_EQ(Run("a = coroutine.create(function() end) b = coroutine.create(function() end)"), kLua5StatusOK);
    EXPECT_EQ(Global("a"), "1");
    EXPECT_EQ(Global("b"), "2");
    ASSERT_EQ(Run("ok = coroutine.resume(a) c = coroutine.create(function() end)"), kLua5StatusOK);
    EXPECT_EQ(Global("ok"), "true");
    EXPECT_EQ(Eval("coroutine.valid(a)"), "false") << "a finished thread without keep is gone";
    EXPECT_EQ(Global("c"), "3");
}

TEST_F(ScriptThreadTest, StatusNames) {
    EXPECT_EQ(Eval("coroutine.status()"), "running");
    EXPECT_EQ(Eval("coroutine.status(999)"), "invalid");
    ASSERT_EQ(Run("t = coroutine.create(function() coroutine.yield(1) end, 'L')"), kLua5StatusOK);
    EXPECT_EQ(Eval("coroutine.status(t)"), "suspended");
    ASSERT_EQ(Run("coroutine.resume(t)"), kLua5StatusOK);
    EXPECT_EQ(Eval("coroutine.status(t)"), "suspended");
    ASSERT_EQ(Run("coroutine.resume(t)"), kLua5StatusOK);
    EXPECT_EQ(Eval("coroutine.status(t)"), "dead");
    EXPECT_EQ(Eval("coroutine.status('x')"), "<error>") << "a non-numeric id raises";
}

TEST_F(ScriptThreadTest, IdsOutOfRangeNameNoThread) {
    // Ids are 32-bit; a larger or odd number names the nearest one, which no thread has.
    EXPECT_EQ(Eval("coroutine.status(1e300)"), "invalid");
    EXPECT_EQ(Eval("coroutine.valid(-1e300)"), "false");
    EXPECT_EQ(Eval("coroutine.parent(0/0)"), "-1");
    EXPECT_EQ(Eval("coroutine.class(1e300)"), "0");
    ASSERT_EQ(Run("ok, message = coroutine.resume(1e300) gone, why = coroutine.destroy(-1e300)"), kLua5StatusOK);
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_EQ(Global("message"), "Resuming Lua thread with invalid ID: 2147483647.");
    EXPECT_EQ(Global("gone"), "false");
    EXPECT_EQ(Global("why"), "Bad Lua thread ID: -2147483648");
}

TEST_F(ScriptThreadTest, ResumingFinishedThreads) {
    ASSERT_EQ(Run("kept = coroutine.create(function() return 1 end, 'L') "
                  "coroutine.resume(kept) ok, message = coroutine.resume(kept)"),
              kLua5StatusOK);
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_EQ(Global("message"), "cannot resume dead coroutine");
    ASSERT_EQ(Run("gone = coroutine.create(function() return 1 end) "
                  "coroutine.resume(gone) ok, message = coroutine.resume(gone)"),
              kLua5StatusOK);
    EXPECT_EQ(Global("message"), "Resuming Lua thread with invalid ID: " + Global("gone") + ".");
}

TEST_F(ScriptThreadTest, ValuesFlowThroughResumeAndYield) {
    ASSERT_EQ(Run("t = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end, 'L') "
                  "ok1, sum = coroutine.resume(t, 2, 3) ok2, double = coroutine.resume(t, 10)"),
              kLua5StatusOK);
    EXPECT_EQ(Global("sum"), "5");
    EXPECT_EQ(Global("double"), "20");
    ASSERT_EQ(Run("w = coroutine.wrap(function(x) while true do x = coroutine.yield(x + 1) end end) "
                  "r1 = w(1) r2 = w(10)"),
              kLua5StatusOK);
    EXPECT_EQ(Global("r1"), "2");
    EXPECT_EQ(Global("r2"), "11");
    ASSERT_EQ(Run("bad = coroutine.create(function() error('inside', 0) end) ok, m = coroutine.resume(bad)"),
              kLua5StatusOK);
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_EQ(Global("m"), "inside");
}

// A script whose threads resume new threads without end, by hand or through wrap: each fails with
// a message when the machine stack runs short, instead of ending the game, and threads work on
// afterwards. The deepest thread still has the stack for the deepest nesting the interpreter
// allows inside one thread (library calls that call back into the script, each with a buffer).
TEST_F(ScriptThreadTest, ThreadsResumingThreadsWithoutEndFailInsteadOfRunningTheStackOut) {
    const char* const scripts[] = {
        "local function f() local ok, e = coroutine.resume(coroutine.create(f)) if not ok then error(e, 0) end end "
        "ok, msg = pcall(f)",
        // wrap hands a failure back as its result, so the message comes up through every level
        "local function f() return coroutine.wrap(f)() end ok = false msg = f()",
        "local function heavy(n) return n == 0 or (string.gsub('a', 'a', function() return heavy(n - 1) end)) end "
        "local function f() local ok, e = coroutine.resume(coroutine.create(f)) "
        "if not ok then deepest = {pcall(heavy, 1000)} error(e, 0) end end "
        "ok, msg = pcall(f)",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        ASSERT_EQ(Run(script), kLua5StatusOK);
        EXPECT_EQ(Global("ok"), "false");
        EXPECT_NE(Global("msg").find("C stack overflow"), std::string::npos) << Global("msg");
        EXPECT_EQ(Eval("select(2, coroutine.resume(coroutine.create(function() return 'after' end)))"), "after");
    }
    EXPECT_EQ(Eval("deepest[1]"), "false") << "the interpreter's own limit ends the nesting there";
    EXPECT_NE(Eval("deepest[2]").find("C stack overflow"), std::string::npos);
}

TEST_F(ScriptThreadTest, ParentResumeRules) {
    ASSERT_EQ(Run(R"(
        a = coroutine.create(function()
            child = coroutine.create(function() coroutine.yield() end, 'RP')
            coroutine.yield()
            ownok = coroutine.resume(child)
        end, 'L')
        coroutine.resume(a)
        b = coroutine.create(function() bok, bmsg = coroutine.resume(child) end)
        coroutine.resume(b)
        coroutine.resume(a)
        orphan = coroutine.create(function() end, 'R')
        ook, omsg = coroutine.resume(orphan)
    )"),
              kLua5StatusOK);
    EXPECT_EQ(Global("bok"), "false");
    EXPECT_EQ(Global("bmsg"), "Lua thread " + Global("child") + " is only resumable by its parent.");
    EXPECT_EQ(Global("ownok"), "true");
    EXPECT_EQ(Global("ook"), "false") << "without a parent nobody may resume it";
    EXPECT_EQ(Eval("coroutine.parent(child)"), Global("a"));
    EXPECT_EQ(Eval("coroutine.parent(orphan)"), "-1");
}

TEST_F(ScriptThreadTest, DestroyingAParentDestroysItsChildren) {
    ASSERT_EQ(Run(R"(
        p = coroutine.create(function()
            c1 = coroutine.create(function() coroutine.yield() end, 'P')
            c2 = coroutine.create(function() coroutine.yield() end, 'P')
            coroutine.yield()
        end, 'L')
        coroutine.resume(p)
        ok = coroutine.destroy(p)
    )"),
              kLua5StatusOK);
    EXPECT_EQ(Global("ok"), "true");
    EXPECT_EQ(Eval("coroutine.valid(c1) or coroutine.valid(c2) or coroutine.valid(p)"), "false");
}

// A chain of parented threads, each the child of the one before, as long as a script can make in
// one call: destroying its first thread takes the whole chain, and closing the state takes a
// second one, without running the machine stack out.
TEST_F(ScriptThreadTest, AChainOfParentedThreadsAsLongAsMemoryAllowsGoesWhole) {
    ASSERT_EQ(Run(R"(
        function link() coroutine.yield(coroutine.create(link, 'P')) end
        function chain(length)
            local first = coroutine.create(link)
            local t = first
            for i = 1, length do local ok, c = coroutine.resume(t) t = c end
            return first, t
        end
        first, last = chain(100000)
        kept = coroutine.valid(last) and coroutine.parent(last) == last - 1
        ok = coroutine.destroy(first)
        gone = not (coroutine.valid(first) or coroutine.valid(last) or coroutine.valid(last - 50000))
        chain(100000)
    )"),
              kLua5StatusOK);
    EXPECT_EQ(Global("kept"), "true");
    EXPECT_EQ(Global("ok"), "true");
    EXPECT_EQ(Global("gone"), "true");
}

// Ids are never handed out again: once the last one is spent, making a thread fails with -1 from
// the script and from the host, where the counter went past the end into ids of live threads and
// the main thread's. The threads made before go on working.
TEST_F(ScriptThreadTest, NoThreadIsMadeOnceEveryIdIsSpent) {
    state->Registry().SetNextIDForTest(INT32_MAX - 2);
    ASSERT_EQ(Run("a = coroutine.create(function() coroutine.yield(1) return 2 end) "
                  "b = coroutine.create(function() end) "
                  "c = coroutine.create(function() end) d = coroutine.create(function() end)"),
              kLua5StatusOK);
    EXPECT_EQ(Global("a"), "2147483645");
    EXPECT_EQ(Global("b"), "2147483646");
    EXPECT_EQ(Global("c"), "-1");
    EXPECT_EQ(Global("d"), "-1");
    cIKWLua5Thread* made = nullptr;
    ASSERT_EQ(main->DoString("f = function() end"), kLua5StatusOK);
    main->GetGlobal("f");
    EXPECT_EQ(state->CreateThread(&made, 0, kKWLua5ThreadCLSID), -1);
    EXPECT_EQ(made, nullptr);
    main->SetTop(0);
    ASSERT_EQ(Run("r1 = select(2, coroutine.resume(a)) r2 = select(2, coroutine.resume(a)) "
                  "main_ok = coroutine.id() == 0 and coroutine.status(0) == 'running'"),
              kLua5StatusOK);
    EXPECT_EQ(Global("r1"), "1");
    EXPECT_EQ(Global("r2"), "2");
    EXPECT_EQ(Global("main_ok"), "true");
}

TEST_F(ScriptThreadTest, OnlyTheThreadOrItsParentMayDestroyIt) {
    ASSERT_EQ(Run(R"(
        p = coroutine.create(function() kid = coroutine.create(function() coroutine.yield() end, 'P') coroutine.yield() end, 'L')
        coroutine.resume(p)
        other = coroutine.create(function() ok, msg = coroutine.destroy(kid) end)
        coroutine.resume(other)
    )"),
              kLua5StatusOK);
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_EQ(Global("msg"), "Lua thread " + Global("kid") + " can only be killed by itlself or its parent.");
    EXPECT_EQ(Eval("coroutine.valid(kid)"), "true");
}

TEST_F(ScriptThreadTest, DestroyingItselfNeverContinues) {
    ASSERT_EQ(Run(R"(
        steps = 0
        t = coroutine.create(function() steps = 1 coroutine.destroy() steps = 2 end, 'L')
        ok, value = coroutine.resume(t)
    )"),
              kLua5StatusOK);
    EXPECT_EQ(Global("steps"), "1");
    EXPECT_EQ(Global("value"), "true");
    EXPECT_EQ(Eval("coroutine.valid(t)"), "false");
    EXPECT_EQ(Eval("select(2, coroutine.destroy(0))"), "Destruction of the main Lua thread is disallowed.");
    EXPECT_EQ(Eval("select(2, coroutine.destroy(77))"), "Bad Lua thread ID: 77");
}

TEST_F(ScriptThreadTest, CreationArguments) {
    EXPECT_EQ(Run("coroutine.create(print)"), kLua5StatusRunTime);
    EXPECT_NE(luatest::Reports().back().message.find("Lua function is expected as the first parameter."),
              std::string::npos);
    EXPECT_EQ(FlagsFromLetters("xyz"), 0u);
    EXPECT_EQ(FlagsFromLetters("Lp"), 0x11u);
    EXPECT_EQ(FlagsFromLetters("rRl"), 0x101u);
    EXPECT_EQ(Eval("coroutine.create(function() end, 'L', 2147483648)"), "-1") << "saturates to a class that makes nothing";
    EXPECT_EQ(Eval("coroutine.class(coroutine.create(function() end, 'L'))"), std::to_string(kKWLua5ThreadCLSID));
}

TEST_F(ScriptThreadTest, HostCreatesAndResumesThreads) {
    ASSERT_EQ(main->LoadStringA("local a, b = ... local c = coroutine.yield(a * b) return c + 1"), kLua5StatusOK);
    cIKWLua5Thread* thread = nullptr;
    const int32 id = state->CreateThread(&thread, nsKWLua5ThreadLib::kKeep, kKWLua5ThreadCLSID);
    ASSERT_GT(id, 0);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetID(), id);
    EXPECT_TRUE(thread->IsValid());
    EXPECT_EQ(thread->Status(), kLua5ThreadSuspended);
    EXPECT_EQ(state->GetThread(id), thread);
    EXPECT_EQ(main->GetTop(), 0);

    main->PushNumber(6);
    main->PushNumber(7);
    int32 results = -1;
    EXPECT_TRUE(state->ResumeThread(id, 2, &results)) << "a yield counts as success";
    EXPECT_EQ(results, 1);
    EXPECT_EQ(main->ToNumber(-1), 42);
    main->Pop(1);

    main->PushNumber(1);
    EXPECT_TRUE(state->ResumeThread(id, 1, nullptr));
    EXPECT_EQ(main->GetTop(), 0) << "without a result pointer the stack is as before the arguments";
    EXPECT_EQ(thread->Status(), kLua5ThreadDead);

    EXPECT_FALSE(state->ResumeThread(id, 0, nullptr));
    EXPECT_TRUE(state->DestroyThread(id));
    EXPECT_EQ(thread->Status(), kLua5ThreadInvalid);
    EXPECT_FALSE(thread->IsValid());
    thread->Release();

    EXPECT_EQ(state->CreateThread(&thread, 0, kKWLua5ThreadCLSID), -1) << "no function on the stack";
    EXPECT_EQ(thread, nullptr);
}

// A state closed and opened again is a new interpreter whose main thread is 0 once more, so the
// main thread still cannot be destroyed from a script; thread ids go on growing.
TEST_F(ScriptThreadTest, AReopenedStateKeepsItsMainThreadAtZero) {
    ASSERT_EQ(Run("t = coroutine.create(function() end)"), kLua5StatusOK);
    const int32 before = std::stoi(Global("t"));
    ASSERT_TRUE(state->Close());
    ASSERT_TRUE(state->Open(kLua5LibAll));
    EXPECT_EQ(main->GetID(), 0);
    EXPECT_EQ(Eval("coroutine.id()"), "0");
    EXPECT_EQ(Eval("select(2, coroutine.destroy(coroutine.id()))"), "Destruction of the main Lua thread is disallowed.");
    EXPECT_EQ(Eval("coroutine.status()"), "running");
    EXPECT_GT(std::stoi(Eval("coroutine.create(function() end)")), before);
}

TEST_F(ScriptThreadTest, ResumeFailuresAreReportedWithTheThread) {
    ASSERT_EQ(main->LoadStringA("error('thread trouble', 0)"), kLua5StatusOK);
    const int32 id = state->CreateThread(nullptr, nsKWLua5ThreadLib::kKeep, kKWLua5ThreadCLSID);
    luatest::Reports().clear();
    EXPECT_FALSE(state->ResumeThread(id, 0, nullptr));
    ASSERT_EQ(luatest::Reports().size(), 1u);
    EXPECT_EQ(luatest::Reports()[0].threadId, id);
    EXPECT_EQ(luatest::Reports()[0].status, kLua5StatusRunTime);
    EXPECT_EQ(luatest::Reports()[0].message, "thread trouble");
    EXPECT_EQ(main->GetTop(), 0);
}

TEST_F(ScriptThreadTest, AFailedThreadHandsBackOnlyItsMessage) {
    // The failed thread's own stack (its arguments and locals) stays behind: the caller gets the
    // message alone, from the host and from Lua alike.
    ASSERT_EQ(main->LoadStringA("local a, b = ... local c = a + b error('failed at ' .. c, 0)"), kLua5StatusOK);
    const int32 id = state->CreateThread(nullptr, nsKWLua5ThreadLib::kKeep, kKWLua5ThreadCLSID);
    main->PushNumber(1);
    main->PushNumber(2);
    int32 results = -1;
    EXPECT_FALSE(state->ResumeThread(id, 2, &results));
    EXPECT_EQ(results, 1);
    ASSERT_EQ(main->GetTop(), 1);
    EXPECT_STREQ(main->ToString(-1), "failed at 3");
    main->Pop(1);
    EXPECT_EQ(state->GetThread(id)->Status(), kLua5ThreadDead);

    ASSERT_EQ(Run("local id = coroutine.create(function(x) local y = x * 2 error('no ' .. y, 0) end)\n"
                  "count = select('#', coroutine.resume(id, 4))\n"
                  "local f = function(x) local y = x error('wrapped', 0) end\n"
                  "wrapped = select('#', coroutine.wrap(f)(5)) .. ' ' .. coroutine.wrap(f)(5)"),
              kLua5StatusOK);
    EXPECT_EQ(Global("count"), "2") << "false and the message";
    EXPECT_EQ(Global("wrapped"), "1 wrapped");
}

TEST_F(ScriptThreadTest, AnUnboundWrapperIsInvalid) {
    auto* loose = new cKWLua5Thread;
    loose->AddRef();
    EXPECT_EQ(loose->Status(), kLua5ThreadInvalid);
    EXPECT_FALSE(loose->IsValid());
    EXPECT_FALSE(loose->Destroy());
    loose->Release();
}

} // namespace

// A running thread cannot be resumed again, from itself or from a thread it resumed; "resume"
// without an id refuses.
TEST_F(ScriptThreadTest, RunningThreadsAreNotResumedAgain) {
    ASSERT_EQ(Run(R"(
        t = coroutine.create(function() selfok, selfmsg = coroutine.resume(t) end)
        coroutine.resume(t)
        a = coroutine.create(function()
            local b = coroutine.create(function() backok, backmsg = coroutine.resume(a) end)
            coroutine.resume(b)
        end)
        coroutine.resume(a)
        noneok, nonemsg = coroutine.resume()
        mainok, mainmsg = coroutine.resume(0)
    )"),
              kLua5StatusOK);
    EXPECT_EQ(Global("selfok"), "false");
    EXPECT_EQ(Global("selfmsg"), "Lua thread " + Global("t") + " is already running.");
    EXPECT_EQ(Global("backok"), "false");
    EXPECT_EQ(Global("backmsg"), "Lua thread " + Global("a") + " is already running.");
    EXPECT_EQ(Global("noneok"), "false");
    EXPECT_EQ(Global("mainmsg"), "Lua thread 0 is already running.");
}

// A thread without a parent may be destroyed by anyone, even while it runs: a thread it resumed
// destroys it (and so itself, its child). Both run on to their ends without their records.
TEST_F(ScriptThreadTest, ARunningThreadDestroyedByItsChildRunsOnWithoutItsRecord) {
    ASSERT_EQ(Run(R"(
        a = coroutine.create(function()
            b = coroutine.create(function()
                gone = coroutine.destroy(a)
                bid = coroutine.id()
                coroutine.yield(1)
                bafter = true
            end, 'P')
            bok = coroutine.resume(b)
            aid = coroutine.id()
            again, againmsg = coroutine.resume(b)
            return 5
        end)
        aok, avalue = coroutine.resume(a)
    )"),
              kLua5StatusOK);
    EXPECT_EQ(Global("gone"), "true");
    EXPECT_EQ(Global("bid"), "-1");
    EXPECT_EQ(Global("bok"), "true");
    EXPECT_EQ(Global("aid"), "-1");
    EXPECT_EQ(Global("again"), "false");
    EXPECT_EQ(Global("againmsg"), "Resuming Lua thread with invalid ID: " + Global("b") + ".");
    EXPECT_EQ(Global("aok"), "true");
    EXPECT_EQ(Global("avalue"), "5");
    EXPECT_EQ(Eval("coroutine.valid(a) or coroutine.valid(b)"), "false");
    EXPECT_EQ(Eval("coroutine.create(function() end)"), std::to_string(std::stoi(Global("b")) + 1));
}

namespace threadmemory {

using luatest::FailingAllocator;

// Threads made and resumed while the state runs out of memory at each allocation in
// turn, over enough threads that the tables holding them grow on the way: every call fails or
// succeeds, every thread the registry names is whole (a full collection, then every id resumed
// and its status read), and the state closes cleanly.
TEST(ScriptThreadMemoryTest, ThreadsMadeAndResumedAsMemoryRunsOutAtEachStep) {
    FailingAllocator allocator;
    auto* state = new cKWLua5;
    state->AddRef();
    state->SetAllocator(&FailingAllocator::Allocate, &allocator);
    state->SetErrorReporter(nullptr, false);
    ASSERT_TRUE(state->Open(kLua5LibAll));
    cIKWLua5Thread* main = state->AsIKWLua5Thread();
    // The first resume hands over more values than a new thread has room for.
    ASSERT_EQ(main->DoString("many = {} for i = 1, 60 do many[i] = i end "
                             "function make() "
                             "  local t = coroutine.create(function(...) coroutine.yield(...) return ... end, 'L') "
                             "  coroutine.resume(t, unpack(many)) return t end "
                             "function finish(t) coroutine.resume(t) coroutine.resume(t) end"),
              kLua5StatusOK);
    int refusals = 0;
    for (int round = 0; round < 70; ++round) {
        for (const char* call : {"make", "finish"}) {
            for (int64 step = 0; step < 100; ++step) {
                main->SetTop(0);
                main->GetGlobal(call);
                main->PushNumber(round + 1);
                allocator.refused = false;
                allocator.countdown = step;
                const int32 status = main->CallProtected(1, 0, 0, true);
                allocator.countdown = -1;
                EXPECT_TRUE(status == kLua5StatusOK || allocator.refused) << call << " " << round << " " << step;
                EXPECT_EQ(main->GetTop(), 0);
                if (!allocator.refused)
                    break;
                ++refusals;
            }
        }
    }
    EXPECT_GT(refusals, 100);
    // Whatever the registry still names must be a live thread.
    ASSERT_EQ(main->DoString("collectgarbage('collect') "
                             "for id = 1, 2000 do if coroutine.valid(id) then coroutine.status(id) "
                             "coroutine.resume(id) coroutine.destroy(id) end end"),
              kLua5StatusOK);
    state->Close();
    state->Release();
}

} // namespace threadmemory
