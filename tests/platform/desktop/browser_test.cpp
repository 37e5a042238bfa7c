#include "platform/desktop/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/test_env.h"

namespace {

// A fake `xdg-open` first on PATH that records its arguments, one a line, and exits with the status
// in FAKE_OPENER_STATUS.
class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = mBin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$#\" \"$@\" > \"$FAKE_OPENER_RECORD\"\n"
                                 "exit \"${FAKE_OPENER_STATUS:-0}\"\n";
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        mEnv.Set("PATH", mBin.path() + ":" + (path ? path : "/usr/bin:/bin"));
        mEnv.Set("FAKE_OPENER_RECORD", mBin / "record");
        mEnv.Unset("FAKE_OPENER_STATUS");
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

} // namespace
