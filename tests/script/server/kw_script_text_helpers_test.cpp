// The script windows' text helpers: a file read up to a limit, and a text walked line by line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../lua_test_support.h"
#include "script/server/kw_script_text_helpers.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    cJNTextLineIterator lines{cJNString(text.data(), static_cast<uint32>(text.size()))};
    std::vector<std::string> out;
    cJNString line("left over");
    while (lines.GetNextLine(line))
        out.emplace_back(line.Data(), line.Strlen());
    return out;
}

TEST(ScriptTextLines, EachLineKeepsItsOwnLineEnd) {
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

TEST(ScriptTextFile, ReadsUpToTheLimitAndEmptiesTheTextOnFailure) {
    const std::filesystem::path folder =
        std::filesystem::path(luatest::TempFolder()) / "veldrane_text_helpers";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "script.lua").string();
    std::ofstream(path, std::ios::binary) << "print('hi')\r\nx = 1\n";

    cJNString text("old");
    ASSERT_TRUE(ReadFileIntoString(path.c_str(), text, 1000));
    EXPECT_EQ(std::string(text.Data(), text.Strlen()), "print('hi')\r\nx = 1\n");
    ASSERT_TRUE(ReadFileIntoString(path.c_str(), text, 5));
    EXPECT_EQ(std::string(text.Data(), text.Strlen()), "print") << "the first bytes up to the limit";
    ASSERT_TRUE(ReadFileIntoString(path.c_str(), text, 0));
    EXPECT_EQ(text.Strlen(), 0u);

    const std::string empty = (folder / "empty.lua").string();
    std::ofstream(empty, std::ios::binary).flush();
    text = "old";
    EXPECT_TRUE(ReadFileIntoString(empty.c_str(), text, 1000));
    EXPECT_EQ(text.Strlen(), 0u);

    for (const std::string& bad : {(folder / "missing.lua").string(), folder.string(), std::string()}) {
        SCOPED_TRACE(bad);
        text = "old";
        EXPECT_FALSE(ReadFileIntoString(bad.c_str(), text, 1000));
        EXPECT_EQ(text.Strlen(), 0u);
    }
    text = "old";
    EXPECT_FALSE(ReadFileIntoString(nullptr, text, 1000));
    EXPECT_EQ(text.Strlen(), 0u);

    // A file longer than a 32-bit length can say (past 4 GiB; sparse, so it takes no room) still
    // gives its first bytes up to the limit. So does a file of exactly the largest limit.
    const std::string huge = (folder / "huge.lua").string();
    std::ofstream(huge, std::ios::binary) << "-- long";
    for (const uintmax_t size : {uintmax_t(1) << 32 | 5, uintmax_t(0xffffffffu)}) {
        SCOPED_TRACE(size);
        std::filesystem::resize_file(huge, size);
        text = "old";
        ASSERT_TRUE(ReadFileIntoString(huge.c_str(), text, 7));
        EXPECT_EQ(std::string(text.Data(), text.Strlen()), "-- long");
    }
    std::filesystem::remove_all(folder);
}

// Files that are no plain files are read as what their length says (nothing), without waiting for
// a writer that may never come.
TEST(ScriptTextFile, AFifoOrADeviceGivesAnEmptyTextAtOnce) {
    const std::filesystem::path folder =
        std::filesystem::path(luatest::TempFolder()) / "veldrane_text_helpers_fifo";
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "pipe.lua").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        cJNString text("old");
        ReadFileIntoString(path.c_str(), text, 0xffffffffu);
        EXPECT_EQ(text.Strlen(), 0u);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
