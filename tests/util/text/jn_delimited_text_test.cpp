#include <gtest/gtest.h>

#include <cstring>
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
