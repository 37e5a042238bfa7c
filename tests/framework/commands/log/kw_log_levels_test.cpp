#include <gtest/gtest.h>

#include "framework/commands/log/kw_log.h"
#include "framework/commands/log/kw_log_levels.h"
#include "scoped_locale.h"
#include "util/text/jn_string.h"

namespace {

using namespace nKWLog;

TEST(KWLogLevels, TextToThresholdOnBothScales) {
    struct Case {
        const char* text;
        int32 filter;
        int32 log;
    };
    const Case cases[] = {
        {"none", kAllLevels, 0},
        {"all", 0, kAllLevels},
        {"errors", 1, 2},
        {"errorsPlus", 2, 3},
        {"warnings", 3, 4},
        {"WARNINGS", 3, 4},
        {"warningsPlus", 4, 5},
        {"info", 5, 6},
        {"infoPlus", 6, 7},
        {"debug", 7, 8},
        {"3", 4, 4},
        {"0", 1, 1},
        {"12abc", 13, 13},
        {"99999999999999999999", kAllLevels, kAllLevels}, // saturates instead of overflowing
        {"2147483646", kAllLevels, kAllLevels},
        {"verbose", -1, -1},
        {"-3", -1, -1},
        {"", -1, -1},
        {nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(FilterLevelFromString(c.text), c.filter);
        EXPECT_EQ(LogLevelFromString(c.text), c.log);
    }
}

// Level names ignore the case of A-Z only, whatever the C library's locale: under a Turkish one
// "INFO" was no level, its I not being the capital of i there.
TEST(KWLogLevels, NamesIgnoreEnglishLetterCaseUnderATurkishLocale) {
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    EXPECT_EQ(FilterLevelFromString("INFO"), 5);
    EXPECT_EQ(LogLevelFromString("InfoPlus"), 7);
    EXPECT_EQ(FilterLevelFromString("ALL"), 0);
}

TEST(KWLogLevels, ThresholdToTextOnBothScales) {
    EXPECT_STREQ(StringFromFilterLevel(kAllLevels), "none");
    EXPECT_STREQ(StringFromFilterLevel(0), "all");
    EXPECT_STREQ(StringFromFilterLevel(1), "errors");
    EXPECT_STREQ(StringFromFilterLevel(7), "debug");
    EXPECT_STREQ(StringFromFilterLevel(8), "invalid filter level");
    EXPECT_STREQ(StringFromFilterLevel(-1), "invalid filter level");

    EXPECT_STREQ(StringFromLogLevel(0), "none");
    EXPECT_STREQ(StringFromLogLevel(kAllLevels), "all");
    EXPECT_STREQ(StringFromLogLevel(1), "invalid filter level");
    EXPECT_STREQ(StringFromLogLevel(2), "errors");
    EXPECT_STREQ(StringFromLogLevel(8), "debug");
    EXPECT_STREQ(StringFromLogLevel(9), "invalid filter level");

    cJNString text;
    DescribeThreshold(4, text);
    EXPECT_EQ(text.str(), ">= warnings");
    DescribeThreshold(0, text);
    EXPECT_EQ(text.str(), "none");
    DescribeThreshold(kAllLevels, text);
    EXPECT_EQ(text.str(), "all");
}

} // namespace
