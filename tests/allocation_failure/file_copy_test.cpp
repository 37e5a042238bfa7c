// A file copied over another, and a file replaced by bytes held in memory, with one allocation after
// another failing: the new file is made whole or not at all, and nothing is left open or beside the
// file, nor anything thrown. (A replacement whose rename the folder's sync did not confirm fails
// with the new file in place.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "open_handles.h"
#include "persist/persist_test_folder.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"

using namespace allocfail;

namespace {

TEST(FileCopyUnderFailingAllocations, ACopyCutShortLeavesNothingBehind) {
    PersistTestFolder folder;
    std::vector<uint8> source(300000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8(i * 7 + i / 251);
    const std::vector<uint8> old = {'o', 'l', 'd'};
    WriteFileBytes(folder.Path() + "source.dat", source);
    WriteFileBytes(folder.Path() + "copy.dat", old);
    const std::set<std::string> names = folder.Names();
    const cJNString from((folder.Path() + "source.dat").c_str());
    const cJNString to((folder.Path() + "copy.dat").c_str());
    const OpenHandles before = OpenHandles::Now();

    const Tally tally = WalkAllocations([&] { return cJNFile::Copy(from, to, true); },
                                        [&](Outcome outcome) {
                                            EXPECT_EQ(before.descriptors, OpenHandles::Now().descriptors);
                                            EXPECT_EQ(names, folder.Names());
                                            const std::vector<uint8> now =
                                                ReadFileBytes(folder.Path() + "copy.dat");
                                            if (outcome == Outcome::kSucceeded)
                                                EXPECT_EQ(source, now);
                                            else
                                                EXPECT_TRUE(now == old || now == source);
                                            WriteFileBytes(folder.Path() + "copy.dat", old);
                                        });
    EXPECT_GT(tally.tried, 0u) << tally;
}

TEST(FileCopyUnderFailingAllocations, AReplacementIsToldAsItWent) {
    PersistTestFolder folder;
    const std::vector<uint8> old = {'o', 'l', 'd'};
    const std::vector<uint8> next(5000, 'n');
    const std::string path = folder.Path() + "kept.dat";
    WriteFileBytes(path, old);
    const std::set<std::string> names = folder.Names();
    const OpenHandles before = OpenHandles::Now();

    const Tally tally = WalkAllocations(
        [&] {
            return cJNFile::WriteFileAtomically(cJNString(path.c_str()), next.data(), uint32(next.size()));
        },
        [&](Outcome outcome) {
            EXPECT_EQ(before.descriptors, OpenHandles::Now().descriptors);
            EXPECT_EQ(names, folder.Names());
            const std::vector<uint8> now = ReadFileBytes(path);
            if (outcome == Outcome::kSucceeded)
                EXPECT_EQ(next, now);
            else
                EXPECT_TRUE(now == old || now == next);
            WriteFileBytes(path, old);
        });
    EXPECT_GT(tally.tried, 0u) << tally;
}

// The commit of a new file written beforehand (as a save writes one): out of memory it fails with
// the old file whole and the new one gone; nothing comes out of it for the caller to clean up.
TEST(FileCopyUnderFailingAllocations, ACommitThatFindsNoMemoryTakesItsNewFileAway) {
    PersistTestFolder folder;
    const std::vector<uint8> old = {'o', 'l', 'd'};
    const std::vector<uint8> next(5000, 'n');
    const std::string path = folder.Path() + "kept.dat";
    const cJNString target(path.c_str());
    WriteFileBytes(path, old);
    const std::set<std::string> names = folder.Names();
    cJNString temporary;
    const auto makeNew = [&] {
        temporary.Resize(0);
        ASSERT_TRUE(cJNFile::MakeReplacementFile(target, temporary));
        WriteFileBytes(temporary.str(), next);
    };
    makeNew();
    const Tally tally = WalkAllocations([&] { return cJNFile::CommitReplacementFile(temporary, target); },
                                        [&](Outcome outcome) {
                                            EXPECT_NE(outcome, Outcome::kThrew);
                                            EXPECT_EQ(names, folder.Names());
                                            const std::vector<uint8> now = ReadFileBytes(path);
                                            if (outcome == Outcome::kSucceeded)
                                                EXPECT_EQ(next, now);
                                            else
                                                EXPECT_TRUE(now == old || now == next);
                                            WriteFileBytes(path, old);
                                            makeNew();
                                        });
    EXPECT_GT(tally.tried, 0u) << tally;
}

// An entry written to an ini file (the file replaced whole): out of memory the file is as it was
// and nothing is left beside it.
TEST(FileCopyUnderFailingAllocations, AnIniEntryWrittenOutOfMemoryLeavesTheFileAsItWas) {
    PersistTestFolder folder;
    const std::string path = folder.Path() + "settings.ini";
    const std::string old = "[Video]\nWidth = 800\n";
    {
        std::ofstream out(path, std::ios::binary);
        out << old;
    }
    const std::set<std::string> names = folder.Names();
    const auto text = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const cJNString section("Video");
    const cJNString key("Width");
    const cJNString value("1024");
    const cJNString iniPath(path.c_str());
    const Tally tally = WalkAllocations(
        [&] {
            cJNIniFile ini(iniPath);
            return ini.WriteEntry(section, key, value);
        },
        [&](Outcome outcome) {
            EXPECT_EQ(names, folder.Names());
            const std::string now = text();
            if (outcome == Outcome::kSucceeded)
                EXPECT_NE(now.find("Width = 1024"), std::string::npos) << now;
            else
                EXPECT_TRUE(now == old || now.find("Width = 1024") != std::string::npos) << now;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << old;
        });
    EXPECT_GT(tally.tried, 0u) << tally;
}

} // namespace
