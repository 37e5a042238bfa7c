// What the probes of a path answer for each kind of entry: the readers built on them tell a missing
// file (defaults) from one they may not read now (kept) from one that is damaged (set aside), so a
// dangling link or a folder must never count as nothing there.
#include "os/file_probes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "os/folder_entries.h"
#include "os/remove_file.h"
#include "os/test_env.h"

namespace {

class FileProbes : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(mFolder / "file") << "text";
        ASSERT_EQ(::mkdir((mFolder / "folder").c_str(), 0755), 0);
        ASSERT_EQ(::symlink((mFolder / "gone").c_str(), (mFolder / "dangling").c_str()), 0);
        ASSERT_EQ(::symlink((mFolder / "file").c_str(), (mFolder / "link").c_str()), 0);
    }
    TempFolder mFolder;
};

TEST_F(FileProbes, EachKindOfEntryIsToldApart) {
    const struct {
        const char* name;
        bool nothing;
        bool otherThanAFile;
        int openError;
    } cases[] = {
        {"missing", true, false, ENOENT},  {"file", false, false, 0},  {"folder", false, true, 0},
        {"dangling", false, true, ENOENT}, {"link", false, true, 0},
    };
    for (const auto& c : cases) {
        const std::string path = mFolder / c.name;
        EXPECT_EQ(platform::NothingAtPath(path.c_str()), c.nothing) << c.name;
        EXPECT_EQ(platform::SomethingOtherThanAFileAtPath(path.c_str()), c.otherThanAFile) << c.name;
        EXPECT_EQ(platform::OpenForReadingError(path.c_str()), c.openError) << c.name;
    }
    EXPECT_TRUE(platform::MayWriteInFolder(mFolder.path().c_str()));
    EXPECT_FALSE(platform::MayWriteInFolder((mFolder / "missing").c_str()));
}

// A removal takes the file or the link itself, never a folder nor what a link names.
TEST_F(FileProbes, RemovingTakesFilesAndLinksButNotFolders) {
    EXPECT_TRUE(platform::RemoveFile((mFolder / "link").c_str()));
    EXPECT_FALSE(platform::NothingAtPath((mFolder / "file").c_str())) << "the link's target stays";
    EXPECT_FALSE(platform::RemoveFile((mFolder / "folder").c_str()));
    EXPECT_FALSE(platform::RemoveFile((mFolder / "missing").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(platform::RemoveFile((mFolder / "file").c_str()));
    EXPECT_TRUE(platform::NothingAtPath((mFolder / "file").c_str()));
}

TEST_F(FileProbes, AFolderListsEveryEntryAndAMissingOneNothing) {
    std::vector<std::string> names = platform::FolderEntryNames(mFolder.path().c_str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "dangling", "file", "folder", "link"}));
    EXPECT_TRUE(platform::FolderEntryNames((mFolder / "missing").c_str()).empty());
    EXPECT_TRUE(platform::FolderEntryNames((mFolder / "file").c_str()).empty());
}

} // namespace
