#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "props/rules/expression.h"
#include "props/rules/parse_error.h"
#include "props/rules/value_parsers.h"

using namespace nVXRes;

namespace {

// The error text of evaluating `text` with `parse`, or "" when it succeeded.
template <typename F> std::string ErrorOf(F&& parse, const std::string& text, uint32* code = nullptr) {
    try {
        parse(cJNString(text));
    } catch (const cParseError& e) {
        if (code)
            *code = e.Code();
        return e.What();
    }
    return "";
}

} // namespace

TEST(Expressions, EvaluateByTheGrammar) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},
        {"  2 * (3 + 4)  ", 14},
        {"\t1\v+\f2\r\n", 3}, // every white-space character of the C locale
        {"1.5E1", 15},
        {"1+2*3", 7},
        {"10-4-3", 3},
        {"2^3^2", 512},
        {"-2^2", 4},
        {"2^-1", 0.5},
        {"--3", 3},
        {"+3", 3},
        {"7 % 3", 1},
        {"-7 % 3", 2},
        {"7 % -3", -2},
        {"2*sqr(3)+1", 19},
        {"pow(2, 10)", 1024},
        {"sqrt(16)", 4},
        {"abs(-2.5)", 2.5},
        {"floor(-1.5)", -2},
        {"ceil(1.2)", 2},
        {"0x10", 16},
        {"0xFFFFFFFF", 4294967295.0},
        {"0x1ffffffff", 4294967295.0}, // beyond 32 bits: held at the top of the range
        {".5", 0.5},
        {"1e3", 1000},
        {"2e", 2},
        {"1.2.3", 1.2},
        {"pi", 3.14159274101257324},
        {"log(e)", 1},
        {"atan2(1, 1)", std::atan2(1.0, 1.0)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseExpression(c.text, nullptr), c.value) << c.text;
}

TEST(Expressions, DegreeFunctionsWorkInSinglePrecision) {
    EXPECT_NEAR(ParseFloat("sind(90)"), 1.0f, 1e-6f);
    EXPECT_NEAR(ParseFloat("datan2(1, 1)"), 45.0f, 1e-5f);
    EXPECT_NEAR(ParseFloat("dacos(0)"), 90.0f, 1e-5f);
    EXPECT_NEAR(ParseFloat("cosd(60)"), 0.5f, 1e-6f);
    EXPECT_NEAR(ParseFloat("tand(45)"), 1.0f, 1e-6f);
    EXPECT_NEAR(ParseFloat("dasin(1)"), 90.0f, 1e-5f);
    EXPECT_NEAR(ParseFloat("datan(1)"), 45.0f, 1e-5f);
}

TEST(Expressions, ErrorsHaveTheirTexts) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "empty expression"},
        {" ", "Bad numerical expression"},
        {"1 2", "Garbage at end of expression"},
        {"1,2", "Garbage at end of expression"},
        {"0X1F", "Garbage at end of expression"}, // capital X is not hexadecimal: 0, then X1F
        {"sqrt 4", "Expected '('"},
        {"pow(2)", "Expected ','"},
        {"pow(2, 3, 4)", "Expected ')'"},
        {"sqrt()", "Bad numerical expression"},
        {"(1+2", "Expected ')'"},
        {"PI", "Unknown function 'PI'"},
        {"yes", "Unknown function 'yes'"},
        {"1+*2", "Bad numerical expression"},
        {"%d%s%n", "Bad numerical expression"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(ParseFloat, c.text), c.error) << c.text;
}

TEST(Expressions, DeepNestingIsAnErrorNotACrash) {
    std::string deep(100000, '(');
    EXPECT_EQ(ErrorOf(ParseFloat, deep + "1"), "Expression nested too deeply");
    std::string signs(100000, '-');
    EXPECT_EQ(ErrorOf(ParseFloat, signs + "1"), "Expression nested too deeply");
    std::string powers;
    for (int i = 0; i < 5000; ++i)
        powers += "2^";
    EXPECT_EQ(ErrorOf(ParseFloat, powers + "1"), "Expression nested too deeply");
    EXPECT_EQ(ErrorOf(ParseFloat, std::string(50, '(') + "1" + std::string(50, ')')), "");
}

TEST(ValueParsers, IntegersRoundAndUnsignedClamp) {
    const struct {
        const char* text;
        int value;
    } ints[] = {{"7/2", 4}, {"5/2", 2}, {"-1.5", -2}, {"0x10", 16}, {"3.5", 4}, {"2.5", 2}, {"1e30", 2147483647}};
    for (const auto& c : ints)
        EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
    const struct {
        const char* text;
        uint32 value;
    } uints[] = {{"-3", 0}, {"0xFFFFFFFF", 4294967295u}, {"2.9", 2}, {"5e9", 4294967295u}, {"0/0", 0}};
    for (const auto& c : uints)
        EXPECT_EQ(ParseUint(c.text), c.value) << c.text;
}

TEST(ValueParsers, NulBytesInsideTheTextAreRefused) {
    cJNString text("12", 2);
    text.Append("\0" "3", 2);
    EXPECT_EQ(ErrorOf(ParseFloat, text.str()), "Bad real number");
    EXPECT_EQ(ErrorOf(ParseInt, text.str()), "Bad integer");
    EXPECT_EQ(ErrorOf(ParseUint, text.str()), "Bad unsigned integer");
}

TEST(ValueParsers, Booleans) {
    for (const char* t : {"On", "TRUE", "true", "2", "1+1"})
        EXPECT_TRUE(ParseBool(t)) << t;
    for (const char* t : {"off", "OFF", "false", "0", ""})
        EXPECT_FALSE(ParseBool(t)) << t;
    EXPECT_EQ(ErrorOf(ParseBool, "yes"), "Unknown function 'yes'");
}

TEST(ValueParsers, ColoursAndVectors) {
    tColor red = ParseColor("1 0 0");
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(ErrorOf(ParseColor, "1 0"), "Wrong number of color components");
    EXPECT_EQ(ErrorOf(ParseColor, "1 0 0 1"), "Wrong number of color components");
    tColorAlpha c = ParseColorAlpha("1 0 0");
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(ParseColorAlpha("1 (0.5*1) 0 0.25").a, 0.25f);
    EXPECT_EQ(ErrorOf(ParseColorAlpha, "1 2 3 4 5"), "Wrong number of color components");

    tVector3 v = ParseVector3("1");
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(ErrorOf(ParseVector3, "1 2 3 4"), "Too many components for a Vector3");
    tVector2 w = ParseVector2("");
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_EQ(ErrorOf(ParseVector2, "1 2 3"), "Too many components for a Vector2");
}

TEST(ValueParsers, EnumsMatchCaseSensitively) {
    const cEnumParseInfo table[] = {{"bar", 1}, {"baz", 2}, {nullptr, 0}};
    const cEnumParseInfo extra[] = {{"qux", 9}, {nullptr, 0}};
    EXPECT_EQ(ParseEnum("baz", table, nullptr), 2);
    EXPECT_EQ(ParseEnum("qux", table, extra), 9);
    uint32 code = 0;
    EXPECT_EQ(ErrorOf([&](const cJNString& t) { return ParseEnum(t, table, extra); }, "Bar", &code),
              "Unknown enum 'Bar'");
    EXPECT_EQ(code, kParseErrorUnknownEnum);
    EXPECT_STREQ(EnumToString(2, table, extra), "baz");
    EXPECT_STREQ(EnumToString(9, table, extra), "qux");
    EXPECT_EQ(EnumToString(5, table, extra), nullptr);
}

TEST(ValueParsers, NumberTextAndTokens) {
    cJNString out;
    DToStrEnglish(0.5, out);
    EXPECT_EQ(out.str(), "0.5");
    DToStrEnglish(2, out);
    EXPECT_EQ(out.str(), "2");

    char* end = nullptr;
    const char* text = "-1.25e+2xyz";
    EXPECT_EQ(StrToDEnglish(text, &end), -125.0);
    EXPECT_STREQ(end, "xyz");

    cJNString list("a,b,c");
    EXPECT_EQ(NextToken(list, ",").str(), "a");
    EXPECT_EQ(list.str(), "b,c");
    cJNString one("abc");
    EXPECT_EQ(NextToken(one, ",").str(), "abc");
    EXPECT_TRUE(one.empty());
    cJNString none("a,b");
    EXPECT_EQ(NextToken(none, nullptr).str(), "a,b");
}

TEST(ParseErrors, LongMessagesAreCutAndTextIsNeverAFormat) {
    std::string huge(5000, 'x');
    cParseError e("%s", huge.c_str());
    EXPECT_EQ(std::string(e.What()).size(), cParseError::kMaxMessageLength);
    cParseError copy = e;
    EXPECT_EQ(copy.Code(), kParseErrorGeneral);
    cParseError coded(kParseErrorOpenFile, "Couldn't open file '%s'\n", "%n%s");
    EXPECT_STREQ(coded.What(), "Couldn't open file '%n%s'\n");
    EXPECT_EQ(coded.Code(), kParseErrorOpenFile);
}
