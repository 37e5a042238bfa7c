// The file class that every reader and writer of the game's files goes through, with and without
// its buffers, under short and interrupted calls or a storm of signals: what a read gives is what
// the file holds, and every byte a write takes reaches the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "interrupted_io/disturbances.h"
#include "util/io/io_test_folder.h"
#include "util/io/jn_file.h"
#include "util/text/jn_string.h"

namespace {

namespace fs = std::filesystem;

class InterruptedPlainFiles : public ::testing::TestWithParam<iofaults::Disturbance> {
protected:
    InterruptedPlainFiles() {
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = char(i * 131 + i / 251);
    }
    const TestFolder scratch{"interrupted_plain_files"};
    fs::path folder = scratch.Path();
    std::string content = std::string(70000, '\0');
};

TEST_P(InterruptedPlainFiles, ReadsAndWritesWithAndWithoutBuffersMoveEveryByte) {
    const uint64 before = GetParam().count();
    // Read and write buffer sizes: none, the default, one larger than the file.
    const uint32 sizes[] = {0, cJNFile::kDefaultBufferSize, 100000};
    for (const uint32 size : sizes) {
        SCOPED_TRACE("buffers of " + std::to_string(size) + " bytes");
        const fs::path path = folder / ("file" + std::to_string(size));
        {
            const auto on = GetParam().start();
            cJNFile out(path.c_str());
            ASSERT_TRUE(out.Open(cJNFile::kAccessWrite, cJNFile::kCreateAlways, cJNFile::kShareRead));
            ASSERT_TRUE(out.SetBuffering(size, size));
            // In pieces of several sizes, so that writes fill, pass and skip the buffer.
            for (size_t at = 0, piece = 1; at < content.size(); at += piece, piece = piece * 3 % 9001 + 1) {
                const uint32 n = uint32(std::min(piece, content.size() - at));
                ASSERT_TRUE(out.Write(content.data() + at, n)) << "at " << at;
            }
            ASSERT_TRUE(out.Close());
        }
        EXPECT_TRUE(iofaults::FileBytes(path) == content) << "the file does not hold what was written";
        std::string back(content.size(), '\0');
        {
            const auto on = GetParam().start();
            cJNFile in(path.c_str());
            ASSERT_TRUE(in.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
            ASSERT_TRUE(in.SetBuffering(size, size));
            ASSERT_TRUE(in.Read(back.data(), 1000));
            ASSERT_TRUE(in.Read(back.data() + 1000, uint32(back.size() - 1000)));
            uint32 past = 10;
            char rest[10];
            EXPECT_TRUE(in.ReadWithCount(rest, past));
            EXPECT_EQ(past, 0u) << "nothing is left past the end";
        }
        EXPECT_TRUE(back == content) << "the read gave other bytes";
    }
    {
        const auto on = GetParam().start();
        ASSERT_TRUE(cJNFile::WriteFileAtomically(cJNString((folder / "whole").c_str()), content.data(),
                                                 uint32(content.size())));
        ASSERT_TRUE(cJNFile::Copy(cJNString((folder / "whole").c_str()), cJNString((folder / "copy").c_str()),
                                  false));
    }
    EXPECT_TRUE(iofaults::FileBytes(folder / "whole") == content);
    EXPECT_TRUE(iofaults::FileBytes(folder / "copy") == content);
    EXPECT_GT(GetParam().count(), before);
}

INSTANTIATE_TEST_SUITE_P(Disturbances, InterruptedPlainFiles, VD_EACH_DISTURBANCE);

} // namespace
