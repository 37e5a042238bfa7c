#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/command_text.h"
#include "util/text/jn_string.h"

namespace {

std::vector<std::string> Split(const std::string& text, eCommandTextError expected = eCommandTextError::kNone) {
    ivector<cJNString> fields;
    EXPECT_EQ(SplitCommandText(text.data(), static_cast<uint32>(text.size()), fields), expected) << text;
    std::vector<std::string> out;
    for (const auto& f : fields)
        out.emplace_back(f.ToChar(), f.Strlen());
    return out;
}

std::string Quote(const std::string& value) {
    cJNString in(value);
    cJNString out;
    QuoteCommandArgument(in, out);
    return std::string(out.ToChar(), out.Strlen());
}

TEST(CommandText, SplitsFieldsAsWritten) {
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"Cmd", {"Cmd"}},
        {" \t Cmd \t ", {"Cmd"}},
        {"Cmd 12 \"two words\" 0x1F", {"Cmd", "12", "two words", "0x1F"}},
        {"Cmd\targ1\t \targ2", {"Cmd", "arg1", "arg2"}},
        {"Cmd \"", {"Cmd", ""}},               // a lone quote is an empty argument
        {"Cmd \"\"", {"Cmd", ""}},
        {"Cmd ab\"cd", {"Cmd", "ab\"cd"}},     // a quote in the middle stays
        {"Cmd a\"b c\" d", {"Cmd", "a\"b c\"", "d"}},
        {"Cmd \"say \"\"hi\"\"\"", {"Cmd", "say \"hi\""}},
        {"Cmd \"unterminated text", {"Cmd", "\"unterminated text"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text), c.fields) << c.text;
}

TEST(CommandText, BadTextGivesAClearError) {
    Split("", eCommandTextError::kEmpty);
    Split(" \t  ", eCommandTextError::kEmpty);
    Split(std::string("Cmd a\0b", 7), eCommandTextError::kEmbeddedNul);
    Split(std::string(kMaxCommandTextLength + 1, 'x'), eCommandTextError::kTooLong);
    EXPECT_EQ(Split(std::string(kMaxCommandTextLength, 'x')).size(), 1u);

    std::string many = "Cmd";
    for (uint32 i = 1; i < kMaxCommandTextFields; ++i)
        many += " a";
    EXPECT_EQ(Split(many).size(), kMaxCommandTextFields);
    // One field more is refused rather than cut: arguments are never dropped silently.
    EXPECT_TRUE(Split(many + " b", eCommandTextError::kTooManyFields).empty());

    ivector<cJNString> fields;
    EXPECT_EQ(SplitCommandText(nullptr, 3, fields), eCommandTextError::kEmpty);
    const std::string longText(kMaxCommandTextLength + 10, 'y');
    EXPECT_EQ(SplitCommandText(longText.c_str(), kJNStringNPos, fields), eCommandTextError::kTooLong);
    EXPECT_EQ(SplitCommandText("  Cmd x ", kJNStringNPos, fields), eCommandTextError::kNone);
    EXPECT_EQ(fields.size(), 2u);
    EXPECT_STRNE(CommandTextErrorString(eCommandTextError::kTooManyFields), "");
}

TEST(CommandText, QuotedArgumentsSplitBackWhole) {
    const std::vector<std::string> values = {
        "plain", "12", "", "two words", "tab\there", "\"", "\"\"", "a\"b", "a\"b c", "\"quoted all\"",
        "say \"hi\" now", " lead", "trail ", "back\\slash", "x\"", "\"x",
    };
    std::string text = "Cmd";
    for (const auto& v : values)
        text += " " + Quote(v);
    auto fields = Split(text);
    ASSERT_EQ(fields.size(), values.size() + 1) << text;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(fields[i + 1], values[i]) << "value " << i << " in " << text;
}

TEST(CommandText, QuotingLeavesPlainValuesBare) {
    EXPECT_EQ(Quote("12"), "12");
    EXPECT_EQ(Quote("two words"), "\"two words\"");
    EXPECT_EQ(Quote(""), "\"\"");
    EXPECT_EQ(Quote("a\"b"), "\"a\"\"b\"");

    cJNString same("in place");
    QuoteCommandArgument(same, same);
    EXPECT_STREQ(same.ToChar(), "\"in place\"");
}

} // namespace
