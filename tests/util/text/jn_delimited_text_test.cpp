#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "util/text/jn_delimited_text.h"
#include "util/text/jn_string.h"

namespace {

struct Case {
    const char* text;
    char separator;
    uint32 room;
    bool ok;
    std::vector<std::string> fields;
};

} // namespace

TEST(JNDelimitedText, SplitsFields) {
    const Case cases[] = {
        {" a , \"b,c\" ,d, ", ',', 5, true, {"a", "b,c", "d"}},
        {"a,,b", ',', 5, true, {"a", "", "b"}},
        {"a,b", ',', 1, false, {"a"}},
        {"a,", ',', 1, true, {"a"}}, // a separator at the end makes no field
        {"a", ',', 1, true, {"a"}},
        {"  ", ',', 5, true, {}},
        {"", ' ', 5, true, {}},
        {"x", ',', 0, false, {}},
        {"one  two\t \"three four\"  ", ' ', 8, true, {"one", "two", "three four"}},
        {"cmd \"a \"b\" c\" d", ' ', 8, true, {"cmd", "a \"b\" c", "d"}},
        {"x\"y z\" w", ' ', 8, true, {"x\"y z\"", "w"}}, // inner quotes stay
        {"\"\" end", ' ', 8, true, {"", "end"}},
        {"\"unclosed, more", ',', 8, true, {"\"unclosed, more"}},
        {"a\t,\tb", ',', 8, true, {"a", "b"}},
        {"GetName", ' ', 1, true, {"GetName"}},
        {"  GetName  extra", ' ', 1, false, {"GetName"}},
    };
    for (const Case& c : cases) {
        std::vector<cJNString> fields(c.room + 1, cJNString("unused"));
        uint32 count = c.room;
        const bool ok = JNParseDelimitedText(c.text, static_cast<uint32>(std::strlen(c.text)), c.separator,
                                             fields.data(), count);
        EXPECT_EQ(ok, c.ok) << c.text;
        ASSERT_EQ(count, c.fields.size()) << c.text;
        for (uint32 i = 0; i < count; ++i)
            EXPECT_EQ(fields[i].str(), c.fields[i]) << c.text << " field " << i;
        EXPECT_EQ(fields[c.room].str(), "unused") << "no field beyond the room is written";
    }
}

TEST(JNDelimitedText, HonoursTheLengthAndToleratesNoText) {
    cJNString fields[3];
    uint32 count = 3;
    EXPECT_TRUE(JNParseDelimitedText("a,b,c", 3, ',', fields, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(fields[1].str(), "b");

    count = 3;
    EXPECT_TRUE(JNParseDelimitedText(nullptr, 10, ',', fields, count));
    EXPECT_EQ(count, 0u);
}

namespace {

bool IsFieldBlank(char c) {
    return c == ' ' || c == '\t';
}

// A field that begins and ends with a double quote loses the last one and then, if anything is
// left, the first.
std::string WithoutOuterQuotes(std::string field) {
    if (!field.empty() && field.front() == '"' && field.back() == '"') {
        field.pop_back();
        if (!field.empty())
            field.erase(0, 1);
    }
    return field;
}

// The splitting rules written out step by step, to hold the splitter to them on texts nobody
// thought of.
bool SplitByTheRules(const std::string& text, char separator, uint32 room, std::vector<std::string>& fields) {
    fields.clear();
    size_t begin = 0;
    while (begin < text.size() && IsFieldBlank(text[begin]))
        ++begin;
    size_t end = text.size();
    while (end > begin && IsFieldBlank(text[end - 1]))
        --end;
    const std::string t = text.substr(begin, end - begin);
    if (t.empty())
        return true;
    auto isSeparator = [&](char c) { return c == separator || (separator == ' ' && IsFieldBlank(c)); };
    size_t start = 0, i = 0;
    uint32 quotes = 0;
    while (i < t.size() && fields.size() < room) {
        if (!isSeparator(t[i])) {
            quotes += t[i] == '"';
            ++i;
        } else if (quotes % 2 != 0) {
            ++i;
        } else {
            std::string field = t.substr(start, i - start);
            while (separator != ' ' && !field.empty() && IsFieldBlank(field.back()))
                field.pop_back();
            fields.push_back(WithoutOuterQuotes(field));
            for (++i; i < t.size() && IsFieldBlank(t[i]);)
                ++i;
            start = i;
            quotes = 0;
        }
    }
    if (i < t.size())
        return false;
    if (start < t.size()) {
        if (fields.size() >= room)
            return false;
        fields.push_back(WithoutOuterQuotes(t.substr(start)));
    }
    return true;
}

} // namespace

TEST(JNDelimitedText, RandomTextsSplitAsTheRulesSay) {
    std::mt19937 rng(7);
    const std::string alphabet = "a ,\t\";";
    int mismatches = 0;
    for (int n = 0; n < 20000 && mismatches < 5; ++n) {
        const char separator = " ,;"[n % 3];
        std::string text(rng() % 11, ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        const uint32 room = rng() % 7;
        std::vector<std::string> expected;
        const bool expectedOk = SplitByTheRules(text, separator, room, expected);

        std::vector<cJNString> fields(room + 1);
        uint32 count = room;
        const bool ok = JNParseDelimitedText(text.c_str(), static_cast<uint32>(text.size()), separator,
                                             fields.data(), count);
        std::vector<std::string> got;
        for (uint32 i = 0; i < count; ++i)
            got.push_back(fields[i].str());
        if (ok != expectedOk || got != expected) {
            ++mismatches;
            ADD_FAILURE() << "'" << text << "' separated by '" << separator << "' with room for " << room;
        }
    }
}
