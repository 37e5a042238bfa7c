// A text walked line by line, each line with its own line end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/text/jn_string.h"
#include "util/text/jn_text_line_iterator.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    cJNTextLineIterator lines{cJNString(text.data(), static_cast<uint32>(text.size()))};
    std::vector<std::string> out;
    cJNString line("left over");
    while (lines.GetNextLine(line))
        out.emplace_back(line.Data(), line.Strlen());
    return out;
}

TEST(JNTextLineIterator, EachLineKeepsItsOwnLineEnd) {
    using V = std::vector<std::string>;
    const struct {
        std::string text;
        V lines;
    } cases[] = {
        {"", V{}},
        {"one", V{"one"}},
        {"a\nb\n", V{"a\n", "b\n"}},
        {"a\r\nb\n\rc", V{"a\r\n", "b\n\r", "c"}},
        // Two equal line-end characters end two lines.
        {"a\n\nb\r\rc", V{"a\n", "\n", "b\r", "\r", "c"}},
        {"a\r\n\r\nb", V{"a\r\n", "\r\n", "b"}},
        {"\n", V{"\n"}},
        {"\r\n\n", V{"\r\n", "\n"}},
        {std::string("x\0y\nz", 5), V{std::string("x\0y\n", 4), "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Lines(c.text), c.lines);
    }
}

} // namespace
