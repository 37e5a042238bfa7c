#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/rules/argument_splitting.h"
#include "props/rules/parse_error.h"
#include "props/rules/switch_helpers.h"

using namespace nVXRes;

namespace {

std::vector<std::string> Split(const std::string& line) {
    std::vector<cJNString> args;
    uint32 n = SplitIntoArguments(&args, cJNString(line));
    EXPECT_EQ(n, CountArguments(cJNString(line))) << line;
    std::vector<std::string> out;
    for (const cJNString& a : args)
        out.push_back(a.str());
    return out;
}

using Args = std::vector<std::string>;

} // namespace

TEST(ArgumentSplitting, SplitsByTheLexicalRules) {
    const struct {
        const char* line;
        Args args;
    } cases[] = {
        {"", {}},
        {"   \t  ", {}},
        {"# only a comment", {}},
        {"set x 5 # five", {"set", "x", "5"}},
        {"set x 5#five", {"set", "x", "5"}},
        {"  a\tb\r\n", {"a", "b"}},
        {"abc(1 2)", {"abc", "1 2"}},
        {"a [x y]z", {"a", "x y", "z"}},
        {"f (a(b)c) d", {"f", "a(b)c", "d"}},
        {"f ((a)(b))", {"f", "(a)(b)"}},
        {"f [a(b]", {"f", "a(b"}},               // other bracket kinds are plain text
        {"f {'x}", {"f", "'x"}},                 // quotes inside a group are plain text
        {"'a b'c", {"a bc"}},
        {"x '' y", {"x", "", "y"}},
        {"x \"it's\"", {"x", "it's"}},
        {"a) b]", {"a)", "b]"}},                 // a close bracket outside a group is text
        {"\xC3\xA9t\xC3\xA9 ok", {"\xC3\xA9t\xC3\xA9", "ok"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.line), c.args) << c.line;
}

TEST(ArgumentSplitting, UnclosedQuotesAndBracketsRaiseTheirCodes) {
    const struct {
        const char* line;
        uint32 code;
        const char* text;
    } cases[] = {
        {"set x '5#5'", kParseErrorMissingQuote, "Missing end quote"},
        {"a \"b", kParseErrorMissingQuote, "Missing end quote"},
        {"a (b c", kParseErrorMissingBracket, "Missing end bracket"},
        {"a ((b)", kParseErrorMissingBracket, "Missing end bracket"},
        {"a (b # c)", kParseErrorMissingBracket, "Missing end bracket"},
    };
    for (const auto& c : cases) {
        std::vector<cJNString> args;
        try {
            SplitIntoArguments(&args, cJNString(c.line));
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const cParseError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.line;
            EXPECT_STREQ(e.What(), c.text) << c.line;
        }
    }
}

TEST(SwitchHelpers, FindTakeAndReportSwitches) {
    std::vector<cJNString> args{"cmd", "a", "-5", "-scale", "2", "3", "+done", "-x"};
    EXPECT_FALSE(IsSwitch(args[2])) << "-5 is a number";
    EXPECT_EQ(FindSwitchIndex(args, "scale"), 3);
    EXPECT_EQ(FindSwitchIndex(args, "done"), -1) << "only unhandled switches match";

    std::vector<int> at;
    EXPECT_EQ(FindNonSwitchIndices(&at, args, 2), 2);
    EXPECT_EQ(at, (std::vector<int>{1, 2}));

    ASSERT_TRUE(FindSwitchArgumentIndices(&at, args, "scale", 1));
    EXPECT_EQ(at, (std::vector<int>{4, 5}));
    EXPECT_EQ(args[3].str(), "+scale");
    EXPECT_FALSE(FindSwitchArgumentIndices(&at, args, "scale", 1)) << "taken once";

    EXPECT_TRUE(UnhandledSwitchesArePresent(args));
    ASSERT_TRUE(FindUnhandledSwitchIndices(&at, args));
    EXPECT_EQ(at, (std::vector<int>{7}));

    try {
        FindSwitchArgumentIndices(&at, args, "x", 1);
        ADD_FAILURE();
    } catch (const cParseError& e) {
        EXPECT_STREQ(e.What(), "Expecting at least 1 arguments for -x");
    }
    try {
        FindNonSwitchIndices(&at, args, 3);
        ADD_FAILURE();
    } catch (const cParseError& e) {
        EXPECT_STREQ(e.What(), "Expecting at least 3 arguments");
    }
}
