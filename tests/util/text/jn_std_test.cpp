#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/text/jn_std.h"

namespace {

std::vector<std::string> gAlerts;
std::vector<std::string> gConsole;
int32 gAlertChoice = 0;

int32 RecordAlert(const char* text) {
    gAlerts.emplace_back(text);
    return gAlertChoice;
}

void RecordConsole(const char* text) {
    gConsole.emplace_back(text);
}

class JNStdTest : public testing::Test {
protected:
    void SetUp() override {
        gAlerts.clear();
        gConsole.clear();
        gAlertChoice = 0;
        cJNStd::SetOutputs(&RecordAlert, &RecordConsole);
    }
    void TearDown() override { cJNStd::SetOutputs(nullptr, nullptr); }
};

// Stands in for a caller that overrides where the text goes.
class cUpperStd : public cJNStd {
public:
    cUpperStd() : cJNStd(kOutputConsole, nullptr, 0) {}
    int32 FromChar(const char* text) override {
        last = text;
        return 42;
    }
    std::string last;
};

} // namespace

TEST_F(JNStdTest, AlertsCarryFileAndLine) {
    gAlertChoice = 0x18001; // only the low 16 bits count, sign-extended
    cJNStd withFile(cJNStd::kOutputAlert, "city.cpp", 120);
    EXPECT_EQ(withFile.FromChar("Bad lot 100%s"), static_cast<int16>(0x8001));
    cJNStd bare(cJNStd::kOutputAlert, nullptr, 7);
    gAlertChoice = 2;
    EXPECT_EQ(bare.FromChar("plain %d text"), 2);
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[0], "Bad lot 100%s (city.cpp at line 120)\n");
    EXPECT_EQ(gAlerts[1], "plain %d text");
    EXPECT_TRUE(gConsole.empty());
}

TEST_F(JNStdTest, ConsoleTypesWriteAndReturnOne) {
    cJNStd console(5, "ignored.cpp", 3);
    EXPECT_EQ(console.FromChar("50% done"), 1);
    EXPECT_EQ(cJNStd::sInstanceToPreventLinkErrors.FromChar("shared"), 1);
    EXPECT_EQ(console.FromChar(nullptr), 1);
    EXPECT_EQ(gConsole, (std::vector<std::string>{"50% done", "shared", ""}));
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(JNStdTest, VSprintfFormatsAndCutsAt1024Bytes) {
    cJNStd console(cJNStd::kOutputConsole, nullptr, 0);
    EXPECT_EQ(console.VSprintf("%d-%s", 12, "x"), 1);
    EXPECT_EQ(console.VSprintf(nullptr), 1);
    const std::string longText(3000, 'z');
    EXPECT_EQ(console.VSprintf("%s", longText.c_str()), 1);
    ASSERT_EQ(gConsole.size(), 2u);
    EXPECT_EQ(gConsole[0], "12-x");
    EXPECT_EQ(gConsole[1], std::string(1023, 'z'));

    cUpperStd custom; // the formatted text goes through the overridden FromChar
    EXPECT_EQ(custom.VSprintf("%s=%u", "n", 9u), 42);
    EXPECT_EQ(custom.last, "n=9");
}

TEST(JNStd, DefaultOutputGoesToThePlatformAlertAndConsole) {
    cJNStd::SetOutputs(nullptr, nullptr);
    testing::internal::CaptureStderr();
    cJNStd alert(cJNStd::kOutputAlert, nullptr, 0);
    const int32 choice = alert.FromChar("alert text");
    cJNStd::sInstanceToPreventLinkErrors.FromChar("console text\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(choice, 2) << "no alert box can be shown without a display";
    EXPECT_NE(err.find("alert text\n"), std::string::npos);
    EXPECT_NE(err.find("console text\n"), std::string::npos);
    EXPECT_LT(err.find("alert text"), err.find("console text"));
}
