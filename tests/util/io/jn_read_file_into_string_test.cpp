// A file read into a string up to a limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>

#include <filesystem>
#include <fstream>
#include <string>

#include "io_test_folder.h"
#include "util/io/jn_read_file_into_string.h"
#include "util/text/jn_string.h"

namespace {

TEST(JNReadFileIntoString, ReadsUpToTheLimitAndEmptiesTheTextOnFailure) {
    const TestFolder scratch;
    const std::filesystem::path folder = scratch.Path();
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
}

// Files that are no plain files are read as what their length says (nothing), without waiting for
// a writer that may never come.
TEST(JNReadFileIntoString, AFifoOrADeviceGivesAnEmptyTextAtOnce) {
    const TestFolder scratch;
    const std::filesystem::path folder = scratch.Path();
    const std::string fifo = (folder / "pipe.lua").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        cJNString text("old");
        ReadFileIntoString(path.c_str(), text, 0xffffffffu);
        EXPECT_EQ(text.Strlen(), 0u);
    }
}

} // namespace
