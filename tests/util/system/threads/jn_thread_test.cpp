#include "util/system/threads/jn_thread.h"

#include <gtest/gtest.h>
#include <vector>

#include "at_scope_end.h"
#include "os/clock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Waits up to 5 s for a condition another thread makes true.
template <class F> bool WaitFor(F condition) {
    const auto start = Clock::now();
    while (!condition()) {
        if (MsSince(start) > 5000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::atomic<uint32> idInside{0};
};

uint32 WaitAtGate(void* p) {
    auto* gate = static_cast<Gate*>(p);
    uint32 id = 0;
    cJNThread::GetCurrentThreadId(id);
    gate->idInside = id;
    gate->entered = true;
    while (!gate->open)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0xDEADBEEFu;
}

uint32 ReturnAtOnce(void*) {
    return 7;
}

TEST(JNThread, RunsOneThreadAtATimeAndReportsItsEnd) {
    cJNThread thread;
    uint32 value = 99;
    EXPECT_FALSE(thread.IsValid());
    EXPECT_FALSE(thread.GetThreadId(value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(thread.GetPriority(), 3u);
    EXPECT_NE(thread.Join(0), 0) << "nothing to join";
    EXPECT_FALSE(thread.Suspend()) << "no thread started";

    Gate gate;
    ASSERT_TRUE(thread.Begin(&WaitAtGate, &gate));
    EXPECT_TRUE(thread.IsValid());
    EXPECT_FALSE(thread.Begin(&WaitAtGate, &gate)) << "its first thread still runs";
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    EXPECT_TRUE(thread.GetThreadId(value));
    EXPECT_EQ(value, gate.idInside.load()) << "the id is the one the thread sees for itself";
    uint32 mine = 0;
    cJNThread::GetCurrentThreadId(mine);
    EXPECT_NE(value, mine);
    EXPECT_EQ(thread.GetPriority(), 3u);
    EXPECT_FALSE(thread.SetPriority(1));
    EXPECT_FALSE(thread.SetThreadName("worker"));
    EXPECT_EQ(thread.GetPriority(), 3u);

    const auto start = Clock::now();
    EXPECT_TRUE(thread.Suspend());
    EXPECT_GE(MsSince(start), 50) << "Suspend sleeps the caller 50 ms";
    EXPECT_TRUE(thread.IsValid()) << "and does not stop the thread";

    gate.open = true;
    EXPECT_EQ(thread.Join(0), 0);
    EXPECT_FALSE(thread.IsValid());
    EXPECT_FALSE(thread.GetExitStatus(value));
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_FALSE(thread.GetThreadId(value));
    EXPECT_EQ(value, 0u);
    EXPECT_NE(thread.Join(0), 0) << "already joined";

    ASSERT_TRUE(thread.Begin(&ReturnAtOnce, nullptr)) << "the object can start again";
    EXPECT_EQ(thread.Join(0), 0);
    thread.GetExitStatus(value);
    EXPECT_EQ(value, 7u);
}

TEST(JNThread, AThreadThatEndsAtOnceNeverLooksAlive) {
    // A thread that finishes before Begin has returned must still leave the object idle.
    cJNThread thread;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(thread.Begin(&ReturnAtOnce, nullptr)) << "round " << i;
        ASSERT_TRUE(WaitFor([&] { return !thread.IsValid(); })) << "round " << i;
        if (i % 2 == 0) {
            EXPECT_EQ(thread.Join(0), 0); // odd rounds are left for the next Begin to clean up
        }
    }
    EXPECT_EQ(thread.Join(0), 0) << "the last round is joined before the test ends";
}

class Worker : public cIKWThreadStartable {
public:
    uint32 Run(cIKWThread* thread) override {
        runner = thread;
        ownJoin = thread->Join(0);
        thread->End(-5);
        reachedAfterEnd = true;
        return 1;
    }
    cIKWThread* runner = nullptr;
    int32 ownJoin = -1;
    bool reachedAfterEnd = false;
};

TEST(JNThread, StartableRunsWithItsThreadAndCanEndItEarly) {
    cJNThread thread;
    Worker worker;
    thread.End(3); // not the object's thread: nothing happens
    ASSERT_TRUE(thread.Begin(&worker));
    EXPECT_EQ(thread.Join(0), 0);
    EXPECT_EQ(worker.runner, &thread);
    EXPECT_EQ(worker.ownJoin, 0) << "a thread joining itself returns at once";
    EXPECT_FALSE(worker.reachedAfterEnd);
    uint32 status = 0;
    EXPECT_FALSE(thread.GetExitStatus(status));
    EXPECT_EQ(static_cast<int32>(status), -5);
}

// End as the thread's very first act, before Begin has returned to the thread that started it.
class EndAtOnce : public cIKWThreadStartable {
public:
    uint32 Run(cIKWThread* thread) override {
        thread->End(-7);
        reachedAfterEnd = true;
        return 1;
    }
    std::atomic<bool> reachedAfterEnd{false};
};

TEST(JNThread, AThreadCanEndItselfAtOnce) {
    cJNThread thread;
    for (int i = 0; i < 200; ++i) {
        EndAtOnce worker;
        ASSERT_TRUE(thread.Begin(&worker)) << "round " << i;
        EXPECT_EQ(thread.Join(0), 0);
        EXPECT_FALSE(worker.reachedAfterEnd) << "round " << i;
        uint32 status = 0;
        thread.GetExitStatus(status);
        EXPECT_EQ(static_cast<int32>(status), -7) << "round " << i;
    }
}

TEST(JNThread, DestroyingTheObjectLeavesItsThreadRunning) {
    // Not on the stack: the test learns that the thread has gone from the system, which the thread
    // checker cannot see, so later tests must not reuse the gate's memory.
    static Gate gate;
    gate.entered = false;
    gate.open = false;
    gate.idInside = 0;
    auto* thread = new cJNThread;
    ASSERT_TRUE(thread->Begin(&WaitAtGate, &gate));
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    const uint32 tid = gate.idInside.load();
    EXPECT_EQ(thread->Release(), 0u);
    gate.open = true; // the thread now ends on a block that only it still holds
    // Nobody can join it any more, so wait until the kernel has let it go: the test must not end
    // (and take the gate with it) while the thread runs. The address checker reports any use of
    // freed memory meanwhile.
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(task); })) << "the thread ended";
}

std::vector<uint32> gSleepsAsked;

TEST(JNThread, SleepsCountWholeMilliseconds) {
    gSleepsAsked.clear();
    platform::SetSleepObserver([](uint32 ms) { gSleepsAsked.push_back(ms); });
    const AtScopeEnd undoSleepObserver([] { platform::SetSleepObserver(nullptr); });
    cJNThread::SleepCurrentThread(999);
    cJNThread::SleepCurrentThread(1999);
    platform::SetSleepObserver(nullptr);
    EXPECT_EQ(gSleepsAsked, (std::vector<uint32>{0, 1})) << "microseconds truncate to whole milliseconds";
    auto start = Clock::now();
    cJNThread::SleepCurrentThread(200000);
    EXPECT_GE(MsSince(start), 200);
    cJNThread thread;
    start = Clock::now();
    thread.Sleep(30000);
    EXPECT_GE(MsSince(start), 30) << "an object's Sleep sleeps the caller";
}

} // namespace
