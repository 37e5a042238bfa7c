#include "os/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "os/test_env.h"
#include "spare_tasks.h"

namespace {

// A fake `xdg-open` first on PATH that records its arguments, one a line, and its process id, runs
// the shell text in FAKE_OPENER_ACTION and exits with the status in FAKE_OPENER_STATUS.
class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = mBin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$#\" \"$@\" > \"$FAKE_OPENER_RECORD\"\n"
                                 "echo $$ > \"$FAKE_OPENER_RECORD.pid\"\n"
                                 "eval \"$FAKE_OPENER_ACTION\"\n"
                                 "exit \"${FAKE_OPENER_STATUS:-0}\"\n";
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        mEnv.Set("PATH", mBin.path() + ":" + (path ? path : "/usr/bin:/bin"));
        mEnv.Set("FAKE_OPENER_RECORD", mBin / "record");
        mEnv.Unset("FAKE_OPENER_STATUS");
        mEnv.Unset("FAKE_OPENER_ACTION");
        mOldPage = platform::ProductWebPage();
    }
    void TearDown() override { platform::SetProductWebPage(mOldPage); }

    TempFolder mBin;
    ScopedEnvironment mEnv;
    std::string mOldPage;
};

TEST_F(Browser, OpensTheProductPageAsOneArgumentWithoutAShell) {
    EXPECT_FALSE(platform::ProductWebPage().empty()) << "there is a default page";
    const std::string tricky = "https://example.test/a b?x=1&y=$(touch pwned);z='q'";
    platform::SetProductWebPage(tricky);
    EXPECT_TRUE(platform::OpenInExternalBrowser(platform::ProductWebPage()));
    EXPECT_EQ(ReadFile(mBin / "record"), "1\n" + tricky + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(mBin / "pwned"));
}

TEST_F(Browser, ReportsAnOpenerThatFailsOrIsMissing) {
    mEnv.Set("FAKE_OPENER_STATUS", "4");
    EXPECT_FALSE(platform::OpenInExternalBrowser("https://example.test/"));
    EXPECT_TRUE(std::filesystem::exists(mBin / "record")) << "it did run";

    mEnv.Set("PATH", mBin / "empty");
    EXPECT_FALSE(platform::OpenInExternalBrowser("https://example.test/"));
    EXPECT_FALSE(platform::OpenInExternalBrowser(""));
}

TEST_F(Browser, AnOpenerKilledBySignalFailsAndASlowOneIsLeftToRunAndReaped) {
    mEnv.Set("FAKE_OPENER_ACTION", "kill -KILL $$");
    EXPECT_FALSE(platform::OpenInExternalBrowser("https://example.test/"));

    // An opener that stays (until the browser closes, say) is taken as started after a short wait,
    // and is reaped when it ends: no process is left behind as a zombie.
    mEnv.Set("FAKE_OPENER_ACTION", "sleep 3");
    EXPECT_TRUE(platform::OpenInExternalBrowser("https://example.test/"));
    const std::string pid = ReadFile(mBin / "record.pid");
    ASSERT_FALSE(pid.empty());
    const std::string proc = "/proc/" + pid.substr(0, pid.find('\n'));
    EXPECT_TRUE(std::filesystem::exists(proc)) << "still running";
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !std::filesystem::exists(proc);
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the opener was not reaped when it ended";
}

} // namespace

// A player who has used up the processes and threads the system allows: the opener still starts,
// and when no thread is left to wait for it, the game says so and goes on (a thread that could not
// be started ended the game).
TEST_F(Browser, AnOpenerLeftRunningWhenNoThreadCanWaitForItEndsNothing) {
    if (!kSpareTasksRunnable)
        GTEST_SKIP() << "a child of a program with threads cannot start threads under ThreadSanitizer";
    mEnv.Set("FAKE_OPENER_ACTION", "exec sleep 3");
    // Reachable and writable by the user the body may run as.
    ASSERT_EQ(::chmod(mBin.path().c_str(), 0777), 0);
    // Room for the opener and no more: the thread that would wait for it cannot start.
    const SpareTasksRun run =
        RunWithSpareTasks(1, [] { return platform::OpenInExternalBrowser("https://example.test/") ? 0 : 1; });
    ASSERT_TRUE(run.ran) << run.why;
    if (run.exact)
        EXPECT_EQ(run.exitCode, 0) << "the opener started";
}
