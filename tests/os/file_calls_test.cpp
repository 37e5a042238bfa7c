// The file calls of the POSIX layer that the utility library's files, folders and streams stand on:
// each of our open flags must reach the system as the open(2) flag it names, and each kind of entry
// must read back as its own kind, or a reader above would open a pipe it meant to refuse, follow a
// link it meant to replace, or take a folder for a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>

#include "os/descriptor_calls.h"
#include "os/file_status.h"
#include "os/folder_reader.h"
#include "os/open_file.h"
#include "os/test_env.h"

namespace {

class FileCalls : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(mFolder / "file") << "0123456789";
        ASSERT_EQ(::mkdir((mFolder / "folder").c_str(), 0755), 0);
        ASSERT_EQ(::symlink((mFolder / "file").c_str(), (mFolder / "link").c_str()), 0);
        ASSERT_EQ(::mkfifo((mFolder / "pipe").c_str(), 0600), 0);
    }
    TempFolder mFolder;
};

TEST_F(FileCalls, EachKindOfEntryReadsAsItsOwnKind) {
    using K = platform::cFileStatus;
    const struct {
        const char* name;
        K::eKind followed;
        K::eKind itself;
    } cases[] = {
        {"file", K::kRegular, K::kRegular},
        {"folder", K::kFolder, K::kFolder},
        {"link", K::kRegular, K::kLink},
        {"pipe", K::kPipe, K::kPipe},
    };
    for (const auto& c : cases) {
        platform::cFileStatus followed, itself;
        ASSERT_TRUE(platform::StatusOfPath((mFolder / c.name).c_str(), followed)) << c.name;
        ASSERT_TRUE(platform::StatusOfLink((mFolder / c.name).c_str(), itself)) << c.name;
        EXPECT_EQ(followed.kind, c.followed) << c.name;
        EXPECT_EQ(itself.kind, c.itself) << c.name;
        EXPECT_EQ(platform::IsRegularFileAtPath((mFolder / c.name).c_str()), c.followed == K::kRegular) << c.name;
        EXPECT_EQ(platform::IsFolderAtPath((mFolder / c.name).c_str()), c.followed == K::kFolder) << c.name;
    }
    platform::cFileStatus file, link;
    ASSERT_TRUE(platform::StatusOfPath((mFolder / "file").c_str(), file));
    ASSERT_TRUE(platform::StatusOfPath((mFolder / "link").c_str(), link));
    EXPECT_EQ(file.size, 10u);
    EXPECT_EQ(file.owner, platform::EffectiveUserId());
    EXPECT_EQ(file.inode, link.inode) << "a followed link is its target";
    EXPECT_EQ(file.device, link.device);

    platform::cFileStatus missing;
    errno = 0;
    EXPECT_FALSE(platform::StatusOfPath((mFolder / "missing").c_str(), missing));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(platform::PathLeadsSomewhere((mFolder / "missing").c_str()));
    EXPECT_TRUE(platform::PathLeadsSomewhere((mFolder / "link").c_str()));

    ASSERT_TRUE(platform::ChangeFileMode((mFolder / "file").c_str(), 0640));
    ASSERT_TRUE(platform::StatusOfPath((mFolder / "file").c_str(), file));
    EXPECT_EQ(file.mode, 0640u);
    EXPECT_FALSE(file.OthersMayWrite());
}

// Each flag, tried where only the system flag it stands for makes the open fail (or succeed).
TEST_F(FileCalls, OpenFlagsReachTheSystem) {
    const struct {
        const char* name;
        uint32_t flags;
        int error; // 0: it opens
    } cases[] = {
        {"file", platform::kOpenRead, 0},
        {"new", platform::kOpenRead, ENOENT},
        {"new", platform::kOpenWrite | platform::kOpenCreate, 0},
        {"file", platform::kOpenWrite | platform::kOpenCreate | platform::kOpenExclusive, EEXIST},
        {"link", platform::kOpenRead | platform::kOpenNoFollow, ELOOP},
        {"link", platform::kOpenPathOnly | platform::kOpenNoFollow, 0},
        {"file", platform::kOpenRead | platform::kOpenFolder, ENOTDIR},
        {"folder", platform::kOpenRead | platform::kOpenFolder, 0},
        {"folder", platform::kOpenWrite, EISDIR},
        // Without a writer a pipe opened for reading waits; without waiting it opens at once.
        {"pipe", platform::kOpenRead | platform::kOpenNoWait, 0},
        // A pipe with no reader refuses a writer that does not wait.
        {"pipe", platform::kOpenWrite | platform::kOpenNoWait, ENXIO},
    };
    for (const auto& c : cases) {
        errno = 0;
        const int fd = platform::OpenFileRetrying((mFolder / c.name).c_str(), c.flags, 0600);
        EXPECT_EQ(fd >= 0 ? 0 : errno, c.error) << c.name << " flags " << c.flags;
        if (fd >= 0)
            EXPECT_TRUE(platform::CloseDescriptor(fd));
    }
}

TEST_F(FileCalls, DescriptorsReadSeekTruncateAndAppend) {
    const std::string path = mFolder / "file";
    int fd = platform::OpenFile(path.c_str(), platform::kOpenReadWrite);
    ASSERT_GE(fd, 0);
    char text[4] = {};
    EXPECT_EQ(platform::ReadOnce(fd, text, 3), 3);
    EXPECT_EQ(std::string(text, 3), "012");
    EXPECT_EQ(platform::DescriptorPosition(fd), 3);
    EXPECT_EQ(platform::ReadOnceAt(fd, text, 2, 7), 2);
    EXPECT_EQ(std::string(text, 2), "78");
    EXPECT_EQ(platform::DescriptorPosition(fd), 3) << "a read at a place leaves the descriptor";
    EXPECT_EQ(platform::SeekDescriptor(fd, 9), 9);
    EXPECT_EQ(platform::ReadOnce(fd, text, 4), 1);
    EXPECT_EQ(platform::ReadOnce(fd, text, 4), 0) << "the end of the file";
    EXPECT_TRUE(platform::TruncateDescriptor(fd, 4));
    EXPECT_TRUE(platform::SyncDescriptor(fd));
    EXPECT_TRUE(platform::CloseDescriptor(fd));
    EXPECT_EQ(ReadFile(path), "0123");

    fd = platform::OpenFile(path.c_str(), platform::kOpenWrite | platform::kOpenAppend);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::SeekDescriptor(fd, 0), 0);
    EXPECT_TRUE(platform::WriteAll(fd, "ab", 2));
    EXPECT_TRUE(platform::CloseDescriptor(fd));
    EXPECT_EQ(ReadFile(path), "0123ab") << "an appending descriptor writes at the end wherever it stands";

    fd = platform::OpenFile(path.c_str(), platform::kOpenWrite | platform::kOpenTruncate);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(platform::CloseDescriptor(fd));
    EXPECT_EQ(ReadFile(path), "");

    fd = platform::OpenFile(path.c_str(), platform::kOpenRead);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(platform::WriteAll(fd, "x", 1)) << "read-only";
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(platform::CloseDescriptor(fd));
}

TEST_F(FileCalls, FolderReaderListsEntriesAndTellsTheirKinds) {
    platform::cFolderReader reader;
    errno = 0;
    EXPECT_FALSE(reader.Open((mFolder / "missing").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(reader.Next(), nullptr);

    ASSERT_TRUE(reader.Open(mFolder.path().c_str()));
    std::set<std::string> names;
    while (const char* name = reader.Next())
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "file", "folder", "link", "pipe"}));
    platform::cFileStatus status;
    ASSERT_TRUE(reader.EntryStatus("link", status));
    EXPECT_TRUE(status.IsRegular()) << "an entry's status follows its link";
    ASSERT_TRUE(reader.EntryStatus("folder", status));
    EXPECT_TRUE(status.IsFolder());
    EXPECT_FALSE(reader.EntryStatus("missing", status));
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());

    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } patterns[] = {
        {"*.so", "plugin.so", true}, {"*.so", "plugin.so.1", false}, {"*.so", ".so", true},
        {"city?.vx9", "city1.vx9", true}, {"city?.vx9", "city12.vx9", false}, {"[ab]*", "bridge", true},
        {"*.SO", "plugin.so", false},
    };
    for (const auto& p : patterns)
        EXPECT_EQ(platform::MatchesPattern(p.pattern, p.name), p.matches) << p.pattern << " " << p.name;

    const std::string made = mFolder / "made";
    EXPECT_TRUE(platform::MakeFolder(made.c_str(), 0755));
    EXPECT_TRUE(platform::IsFolderAtPath(made.c_str()));
    EXPECT_FALSE(platform::MakeFolder(made.c_str(), 0755));
    EXPECT_EQ(errno, EEXIST);
}

} // namespace
