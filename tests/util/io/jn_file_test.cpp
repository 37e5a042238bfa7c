#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ground/auto_ref_count.h"
#include "util/io/io_test_folder.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"
#include "util/io/jn_of_stream.h"

namespace {

cJNString S(const std::string& s) {
    return cJNString(s);
}

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

mode_t Permissions(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// The process's descriptor open on the file at `path` (the first one found), -1 when none is.
int DescriptorOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::canonical(path, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == wanted && !linkError)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST(File, BufferedWritesReachTheDiskWhenWrittenOut) {
    TestFolder folder;
    const std::string path = folder / "ten.bin";
    cJNFile file(S(path));
    ASSERT_TRUE(file.Open(cJNFile::kAccessReadWrite, cJNFile::kCreateAlways, cJNFile::kShareNone));
    ASSERT_TRUE(file.Write("0123456789", 10));
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << "still in the write buffer";
    EXPECT_EQ(file.Length(), 10u) << "the length counts pending bytes";
    EXPECT_EQ(file.Position(), 10u);
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(ReadWholeFile(path), "0123456789");

    // A read writes pending bytes first and is then served from the right place.
    ASSERT_TRUE(file.Write("ab", 2));
    EXPECT_EQ(file.SeekToPosition(4), 4u);
    char buffer[4] = {};
    ASSERT_TRUE(file.Read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "4567");
    EXPECT_EQ(ReadWholeFile(path), "0123456789ab");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close()) << "closing twice";
}

TEST(File, ReadsNearTheEnd) {
    TestFolder folder;
    folder.WriteFile("data", Pattern(1000));
    cJNFile file(S(folder / "data"));
    ASSERT_TRUE(file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    ASSERT_EQ(file.Seek(-40, 2), 960u);
    char buffer[100];
    EXPECT_FALSE(file.Read(buffer, 100)) << "only 40 bytes are left";
    ASSERT_EQ(file.SeekToPosition(960), 960u);
    uint32 count = 100;
    EXPECT_TRUE(file.ReadWithCount(buffer, count)) << "end of file is not a failure";
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(std::string(buffer, 40), Pattern(1000).substr(960));
    EXPECT_EQ(file.Position(), 1000u);
    count = 10;
    EXPECT_TRUE(file.ReadWithCount(buffer, count));
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(file.Seek(5, 3), 1000u) << "an unknown origin moves nothing";
    EXPECT_EQ(file.SeekToRelativePosition(-1000), 0u);
    EXPECT_EQ(file.SeekToRelativePosition(-1), kJNInvalidSize) << "before the start";
    EXPECT_EQ(file.Position(), 0u);
}

TEST(File, BufferSizes) {
    cJNFile file;
    uint32 readSize = 0, writeSize = 0;
    file.GetBuffering(readSize, writeSize);
    EXPECT_EQ(readSize, 512u);
    EXPECT_EQ(writeSize, 512u);
    struct Case {
        uint32 asked, expected;
    } cases[] = {{1, 0}, {3, 4}, {2, 4}, {0xFFFFFFFF, 512}, {5000000, 2048000}, {0, 0}, {1001, 1000}};
    for (const Case& c : cases) {
        EXPECT_TRUE(file.SetBuffering(c.asked, c.asked));
        file.GetBuffering(readSize, writeSize);
        EXPECT_EQ(readSize, c.expected) << c.asked;
        EXPECT_EQ(writeSize, c.expected) << c.asked;
    }
}

// Random reads, writes, seeks and length changes against a model, for several buffer sizes: the
// file and the model must agree on content, position and length after every step.
TEST(File, AgreesWithAModelUnderMixedOperations) {
    TestFolder folder;
    const uint32 sizes[][2] = {{0, 0}, {4, 4}, {16, 6}, {0, 64}, {512, 0}, {512, 512}};
    for (const auto& size : sizes) {
        const std::string path = folder / ("model" + std::to_string(size[0]) + "_" + std::to_string(size[1]));
        cJNFile file(S(path));
        ASSERT_TRUE(file.SetBuffering(size[0], size[1]));
        ASSERT_TRUE(file.Open(cJNFile::kAccessReadWrite, cJNFile::kCreateNew, cJNFile::kShareNone));
        std::string model;
        size_t position = 0;
        std::mt19937 engine(size[0] * 1000 + size[1]);
        for (int step = 0; step < 600; ++step) {
            const uint32 op = engine() % 10;
            if (op < 4) {
                const std::string data = Pattern(engine() % 40 + 1).substr(engine() % 1);
                ASSERT_TRUE(file.Write(data.data(), static_cast<uint32>(data.size())));
                if (model.size() < position + data.size())
                    model.resize(position + data.size(), '\0');
                model.replace(position, data.size(), data);
                position += data.size();
            } else if (op < 7) {
                uint32 count = engine() % 50;
                std::string buffer(count, '?');
                ASSERT_TRUE(file.ReadWithCount(buffer.data(), count));
                const size_t expected =
                    position < model.size() ? std::min<size_t>(buffer.size(), model.size() - position) : 0;
                ASSERT_EQ(count, expected) << "step " << step;
                if (count > 0) {
                    ASSERT_EQ(buffer.substr(0, count), model.substr(position, count)) << "step " << step;
                }
                position += count;
            } else if (op < 9) {
                const uint32 target = engine() % (model.size() + 20);
                ASSERT_EQ(file.SeekToPosition(target), target);
                position = target;
            } else {
                const uint32 length = engine() % (model.size() + 20);
                ASSERT_TRUE(file.SetLength(length));
                model.resize(length, '\0');
                position = length;
            }
            ASSERT_EQ(file.Position(), position) << "step " << step;
            ASSERT_EQ(file.Length(), model.size()) << "step " << step;
        }
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(ReadWholeFile(path), model) << size[0] << "/" << size[1];
    }
}

// With write-behind on, bytes handed to the disk early are still where they were written, whether
// they went through the buffer or straight to the system, were written over later, or were written
// past the end; it stays on across Close and Open.
TEST(File, WriteBehindLeavesEveryByteAsWritten) {
    TestFolder folder;
    for (const uint32 buffer : {uint32(0), uint32(65536)}) {
        SCOPED_TRACE(buffer);
        const std::string path = folder / ("behind" + std::to_string(buffer));
        cJNFile file(S(path));
        file.SetWriteBehind(true);
        ASSERT_TRUE(file.SetBuffering(buffer, buffer));
        ASSERT_TRUE(file.Open(cJNFile::kAccessReadWrite, cJNFile::kCreateNew, cJNFile::kShareNone));
        std::string model;
        const auto write = [&](uint32 at, const std::string& data) {
            ASSERT_EQ(file.SeekToPosition(at), at);
            ASSERT_TRUE(file.Write(data.data(), static_cast<uint32>(data.size())));
            if (model.size() < at + data.size())
                model.resize(at + data.size(), '\0');
            model.replace(at, data.size(), data);
        };
        // Three MiB in pieces of mixed sizes, then a MiB and a half over the middle of them, then a
        // few bytes past the end.
        const std::string pattern = Pattern(70000);
        std::mt19937 engine(buffer + 1);
        while (model.size() < (3u << 20))
            write(static_cast<uint32>(model.size()), pattern.substr(engine() % 1000, engine() % 69000 + 1));
        const std::string over(3u << 19, 'Z');
        write(1u << 20, over);
        write(5u << 20, "past the end");
        ASSERT_TRUE(file.Sync());
        ASSERT_TRUE(file.Close());
        EXPECT_TRUE(ReadWholeFile(path) == model);

        ASSERT_TRUE(file.Open(cJNFile::kAccessReadWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
        write(static_cast<uint32>(model.size()), std::string(2u << 20, 'Y'));
        ASSERT_TRUE(file.Close());
        EXPECT_TRUE(ReadWholeFile(path) == model);
    }
}

TEST(File, OpenModesAndErrors) {
    TestFolder folder;
    folder.WriteFile("exists", "old content");
    cJNFile file(S(folder / "exists"));
    EXPECT_FALSE(file.Open(cJNFile::kAccessWrite, cJNFile::kCreateNew, cJNFile::kShareNone));
    EXPECT_EQ(file.GetLastError(), cJNFile::kErrorFileExists);
    int32 access = 0, creation = 0, share = 0;
    EXPECT_FALSE(file.GetOpenModes(access, creation, share));

    ASSERT_TRUE(file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    EXPECT_TRUE(file.Open(cJNFile::kAccessWrite, cJNFile::kTruncateExisting, cJNFile::kShareNone))
        << "an open file stays as it is";
    ASSERT_TRUE(file.GetOpenModes(access, creation, share));
    EXPECT_EQ(access, cJNFile::kAccessRead);
    EXPECT_EQ(creation, cJNFile::kOpenExisting);
    EXPECT_EQ(share, cJNFile::kShareRead);
    EXPECT_FALSE(file.Write("x", 1)) << "opened for reading only";
    EXPECT_EQ(file.GetLastError(), static_cast<uint32>(EBADF));
    EXPECT_EQ(file.Position(), 0u);
    file.Close();
    EXPECT_EQ(ReadWholeFile(folder / "exists"), "old content");

    cJNFile missing(S(folder / "missing"));
    EXPECT_FALSE(missing.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    EXPECT_EQ(missing.GetLastError(), static_cast<uint32>(ENOENT));
    EXPECT_EQ(missing.Position(), kJNInvalidSize);
    EXPECT_EQ(missing.Length(), kJNInvalidSize);
    EXPECT_FALSE(missing.SetLength(1));
    EXPECT_FALSE(missing.Flush());

    cJNFile throughFile(S(folder / "exists/inner"));
    EXPECT_FALSE(throughFile.Open(cJNFile::kAccessWrite, cJNFile::kOpenAlways, cJNFile::kShareNone));
    EXPECT_EQ(throughFile.GetLastError(), static_cast<uint32>(ENOTDIR));

    cJNFile withZero(S(std::string("/tmp/a\0b", 8)));
    EXPECT_FALSE(withZero.Open(cJNFile::kAccessWrite, cJNFile::kOpenAlways, cJNFile::kShareNone));

    cJNFile created(S(folder / "new"));
    ASSERT_TRUE(created.Open(cJNFile::kAccessWrite, cJNFile::kOpenAlways, cJNFile::kShareNone));
    created.Close();
    EXPECT_EQ(Permissions(folder / "new"), 0600u);
}

// The last error is the last call's: a call that succeeds clears it, and a failure of no system
// call (the end of the file) gives none, so an older failure is never reported as its reason.
TEST(File, TheLastErrorIsTheLastCallsOwn) {
    TestFolder folder;
    folder.WriteFile("exists", "content");
    cJNFile file(S(folder / "exists"));
    ASSERT_TRUE(file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(file.GetLastError(), static_cast<uint32>(EBADF));
    char buffer[16] = {};
    EXPECT_TRUE(file.Read(buffer, 4));
    EXPECT_EQ(file.GetLastError(), cJNFile::kErrorNone);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Read(buffer, sizeof buffer)) << "past the end";
    EXPECT_EQ(file.GetLastError(), cJNFile::kErrorNone);
    // The file's identity: found, it clears an older failure; not found (its descriptor taken
    // away for a moment), it tells the system's reason.
    uint64 device = 0, inode = 0;
    EXPECT_FALSE(file.Write("x", 1));
    ASSERT_TRUE(file.GetIdentity(device, inode));
    EXPECT_EQ(file.GetLastError(), cJNFile::kErrorNone);
    struct stat status {};
    ASSERT_EQ(stat((folder / "exists").c_str(), &status), 0);
    EXPECT_EQ(device, uint64(status.st_dev));
    EXPECT_EQ(inode, uint64(status.st_ino));
    const int fd = DescriptorOf(folder / "exists");
    ASSERT_GE(fd, 0);
    const int kept = dup(fd);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(close(fd), 0);
    const bool found = file.GetIdentity(device, inode);
    const uint32 error = file.GetLastError();
    ASSERT_EQ(dup2(kept, fd), fd);
    close(kept);
    EXPECT_FALSE(found);
    EXPECT_EQ(error, static_cast<uint32>(EBADF));
}

// A named pipe with nobody at its other end: opening it the plain way would wait for a writer (or
// a reader) for ever.
TEST(File, APipeWhereAFileIsExpectedFailsAtOnce) {
    TestFolder folder;
    ASSERT_EQ(mkfifo((folder / "plugin.dat").c_str(), 0600), 0);
    const cJNString pipe = S(folder / "plugin.dat");
    cJNFile reader(pipe);
    EXPECT_FALSE(reader.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    EXPECT_EQ(reader.GetLastError(), static_cast<uint32>(ESPIPE));
    EXPECT_FALSE(reader.IsOpen());
    cJNFile writer(pipe);
    EXPECT_FALSE(writer.Open(cJNFile::kAccessReadWrite, cJNFile::kOpenAlways, cJNFile::kShareNone));
    EXPECT_FALSE(cJNFile::IsFileWritable(pipe));
    EXPECT_EQ(cJNFile::GetLength(pipe), kJNInvalidSize);
    EXPECT_FALSE(cJNFile::Copy(pipe, S(folder / "copy"), false));
    EXPECT_FALSE(std::filesystem::exists(folder / "copy"));
    // Other files that are not regular keep working as before.
    cJNFile device(cJNString("/dev/zero"));
    ASSERT_TRUE(device.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    char byte = 'x';
    EXPECT_TRUE(device.Read(&byte, 1));
    EXPECT_EQ(byte, '\0');
}

TEST(File, ExistingFilesAreFoundWhateverTheirLetterCase) {
    TestFolder folder;
    folder.WriteFile("Maps/Region.INI", "data");
    cJNFile file(S(folder / "Maps\\region.ini"));
    EXPECT_EQ(file.GetPath().ToChar(), folder / "Maps/region.ini") << "backslashes become '/'";
    ASSERT_TRUE(file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    EXPECT_EQ(std::string(file.GetPathCStr()), folder / "Maps/Region.INI") << "the path names the file found";
    EXPECT_EQ(file.Length(), 4u);
    file.Close();
    EXPECT_EQ(cJNFile::GetLength(S(folder / "maps/REGION.ini")), kJNInvalidSize)
        << "only the name is looked up again, not its folders";
    EXPECT_EQ(cJNFile::GetLength(S(folder / "Maps/REGION.ini")), 4u);

    cJNFile creating(S(folder / "Maps/REGION.ini"));
    ASSERT_TRUE(creating.Open(cJNFile::kAccessWrite, cJNFile::kOpenAlways, cJNFile::kShareNone));
    EXPECT_EQ(std::string(creating.GetPathCStr()), folder / "Maps/REGION.ini")
        << "creation uses the exact name";
}

// /dev/full refuses every write with "no space left on device".
TEST(File, FailedWritesAreReportedAndLoseNoPosition) {
    cJNFile buffered("/dev/full");
    ASSERT_TRUE(buffered.Open(cJNFile::kAccessWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
    EXPECT_TRUE(buffered.Write("12345", 5)) << "taken into the buffer";
    EXPECT_FALSE(buffered.Flush());
    EXPECT_EQ(buffered.GetLastError(), static_cast<uint32>(ENOSPC));
    EXPECT_FALSE(buffered.Close()) << "the pending bytes could not be written";
    EXPECT_FALSE(buffered.IsOpen());

    cJNFile unbuffered("/dev/full");
    unbuffered.SetBuffering(0, 0);
    ASSERT_TRUE(unbuffered.Open(cJNFile::kAccessWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
    uint32 count = 5;
    EXPECT_FALSE(unbuffered.WriteWithCount("12345", count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(unbuffered.Position(), 0u);

    cJNFile small("/dev/full");
    small.SetBuffering(512, 4);
    ASSERT_TRUE(small.Open(cJNFile::kAccessWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
    count = 10;
    EXPECT_FALSE(small.WriteWithCount("0123456789", count));
    EXPECT_EQ(count, 4u) << "only what fitted the buffer was taken";
    EXPECT_EQ(small.Position(), 4u);
}

// A folder opened where a file is expected refuses every read ("is a directory"), buffered or not:
// the read fails, takes nothing, moves nothing, and the file still closes.
TEST(File, FailedReadsAreReportedAndLoseNoPosition) {
    TestFolder folder;
    folder.MakeFolder("maps");
    for (const uint32 readBuffer : {0u, 4096u}) {
        SCOPED_TRACE(readBuffer);
        cJNFile file(S(folder / "maps"));
        file.SetBuffering(readBuffer, 0);
        ASSERT_TRUE(file.Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
        char buffer[16] = {};
        uint32 count = sizeof buffer;
        EXPECT_FALSE(file.ReadWithCount(buffer, count));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(file.GetLastError(), static_cast<uint32>(EISDIR));
        EXPECT_EQ(file.Position(), 0u);
        EXPECT_FALSE(file.Read(buffer, 1));
        EXPECT_TRUE(file.Close());
    }
}

// A file-size limit makes the system take only part of a write-out: the rest must stay pending and
// reach the file once writing is possible again.
TEST(File, PartialWriteOutKeepsTheRest) {
    TestFolder folder;
    const std::string path = folder / "limited";
    const std::string data = Pattern(1200);
    cJNFile file(S(path));
    ASSERT_TRUE(file.Open(cJNFile::kAccessWrite, cJNFile::kCreateAlways, cJNFile::kShareNone));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 1000;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    uint32 count = static_cast<uint32>(data.size());
    const bool ok = file.WriteWithCount(data.data(), count);
    const uint32 error = file.GetLastError();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<uint32>(EFBIG));
    EXPECT_EQ(count, 1024u) << "two buffers were taken; the second could only partly be written";
    EXPECT_EQ(file.Position(), 1024u);
    EXPECT_EQ(std::filesystem::file_size(path), 1000u);
    ASSERT_TRUE(file.Write(data.data() + count, static_cast<uint32>(data.size()) - count));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadWholeFile(path), data) << "no byte was dropped";
}

TEST(File, PositionsBeyondTheSignedRangeAndTheThirtyTwoBitLimit) {
    TestFolder folder;
    const std::string path = folder / "sparse";
    folder.WriteFile("sparse", "");
    if (truncate(path.c_str(), 5LL << 30) != 0)
        GTEST_SKIP() << "the file system cannot hold a sparse 5 GB file";
    cJNFile file(S(path));
    ASSERT_TRUE(file.Open(cJNFile::kAccessReadWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
    EXPECT_EQ(file.Length(), kJNInvalidSize) << "5 GB does not fit 32 bits";
    EXPECT_EQ(file.GetLastError(), static_cast<uint32>(EOVERFLOW));
    EXPECT_EQ(file.SeekToEnd(), kJNInvalidSize);
    EXPECT_EQ(file.SeekToPosition(0x80000000u), 0x80000000u) << "above the signed 32-bit range";
    ASSERT_TRUE(file.Write("x", 1));
    EXPECT_EQ(file.SeekToPosition(0xFFFFFFFEu), 0xFFFFFFFEu);
    EXPECT_FALSE(file.Write("y", 1)) << "would end past the last expressible position";
    EXPECT_EQ(file.Position(), 0xFFFFFFFEu);
    uint32 count = 4;
    char buffer[4];
    EXPECT_FALSE(file.ReadWithCount(buffer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file.SetLength(0xFFFFFFFFu));
    ASSERT_TRUE(file.SetLength(0x80000001u));
    EXPECT_EQ(file.Length(), 0x80000001u);
    EXPECT_EQ(file.SeekToPosition(0x80000000u), 0x80000000u);
    ASSERT_TRUE(file.Read(buffer, 1));
    EXPECT_EQ(buffer[0], 'x');
    file.Close();
    std::filesystem::remove(path);
}

TEST(File, ObjectPathOperations) {
    TestFolder folder;
    folder.WriteFile("a.txt", "alpha");
    auto* file = new cJNFile(S(folder / "a.txt"));
    cJNAutoRefCount<cIKWFile> held;
    void* face = nullptr;
    ASSERT_TRUE(file->QueryInterface(kIKWFileIID, &face));
    held = static_cast<cIKWFile*>(face);
    file->Release();
    EXPECT_TRUE(held->Exists());
    ASSERT_TRUE(held->Open(cJNFile::kAccessRead, cJNFile::kOpenExisting, cJNFile::kShareRead));
    ASSERT_TRUE(held->Rename(S(folder / "b.txt"))) << "closes the file first";
    EXPECT_FALSE(held->IsOpen());
    EXPECT_EQ(std::string(held->GetPathCStr()), folder / "b.txt");
    EXPECT_FALSE(std::filesystem::exists(folder / "a.txt"));
    EXPECT_FALSE(held->Rename(S(folder / "none/c.txt")));
    EXPECT_EQ(std::string(held->GetPathCStr()), folder / "b.txt");

    cJNFile copy(S(folder / "copy.txt"));
    EXPECT_TRUE(copy.Copy(*held, false));
    EXPECT_EQ(ReadWholeFile(folder / "copy.txt"), "alpha");
    EXPECT_FALSE(copy.Copy(S(folder / "missing"), true));
    EXPECT_EQ(copy.GetLastError(), static_cast<uint32>(ENOENT));

    EXPECT_TRUE(held->Remove());
    EXPECT_FALSE(held->Exists());
    EXPECT_FALSE(held->Remove());
    EXPECT_FALSE(held->SetPath(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(held->SetPath("x\\y"));
    cJNString path;
    held->GetPath(path);
    EXPECT_EQ(path.str(), "x/y");
}

TEST(FileStatics, CopyKeepsTheDestinationWholeOnFailure) {
    TestFolder folder;
    const std::string big = Pattern(600000); // more than two copy blocks
    folder.WriteFile("src", big);
    folder.WriteFile("dst", "previous");
    folder.MakeFolder("folder");

    EXPECT_FALSE(cJNFile::Copy(S(folder / "src"), S(folder / "dst"), false));
    EXPECT_EQ(ReadWholeFile(folder / "dst"), "previous");
    EXPECT_TRUE(cJNFile::Copy(S(folder / "src"), S(folder / "dst"), true));
    EXPECT_EQ(ReadWholeFile(folder / "dst"), big);
    EXPECT_EQ(Permissions(folder / "dst"), 0600u);

    // The source is a folder: opening works, reading fails, the destination must not change.
    EXPECT_FALSE(cJNFile::Copy(S(folder / "folder"), S(folder / "dst"), true));
    EXPECT_EQ(ReadWholeFile(folder / "dst"), big);
    EXPECT_FALSE(cJNFile::Copy(S(folder / "dst"), S(folder / "dst"), true)) << "a file copied onto itself";
    EXPECT_EQ(ReadWholeFile(folder / "dst"), big);
    EXPECT_FALSE(cJNFile::Copy(S(folder / "src"), S(folder / "none/dst"), true));

    EXPECT_TRUE(cJNFile::Copy(S(folder / "x/.DS_Store"), S(folder / "ds"), true));
    EXPECT_FALSE(std::filesystem::exists(folder / "ds"));

    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3u) << "no temporary file is left behind";
}

TEST(FileStatics, AtomicReplacement) {
    TestFolder folder;
    folder.WriteFile("prefs.ini", "old");
    EXPECT_TRUE(cJNFile::WriteFileAtomically(S(folder / "prefs.ini"), "new content", 11));
    EXPECT_EQ(ReadWholeFile(folder / "prefs.ini"), "new content");
    EXPECT_FALSE(cJNFile::WriteFileAtomically(S(folder / "none/prefs.ini"), "x", 1));

    cJNString temporary;
    ASSERT_TRUE(cJNFile::MakeReplacementFile(S(folder / "prefs.ini"), temporary));
    EXPECT_EQ(temporary.str().rfind(folder.Path(), 0), 0u) << "in the same folder";
    EXPECT_EQ(Permissions(temporary.str()), 0600u);
    cJNFile writer(temporary);
    ASSERT_TRUE(writer.Open(cJNFile::kAccessWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
    ASSERT_TRUE(writer.Write("third", 5));
    ASSERT_TRUE(writer.Sync());
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadWholeFile(folder / "prefs.ini"), "new content") << "untouched until committed";
    ASSERT_TRUE(cJNFile::CommitReplacementFile(temporary, S(folder / "prefs.ini")));
    EXPECT_EQ(ReadWholeFile(folder / "prefs.ini"), "third");
    EXPECT_FALSE(std::filesystem::exists(temporary.str()));

    // A commit that cannot rename (the target is a non-empty folder) removes the temporary file.
    folder.WriteFile("busy/inside", "");
    ASSERT_TRUE(cJNFile::MakeReplacementFile(S(folder / "busy"), temporary));
    EXPECT_FALSE(cJNFile::CommitReplacementFile(temporary, S(folder / "busy")));
    EXPECT_FALSE(std::filesystem::exists(temporary.str()));
    EXPECT_TRUE(std::filesystem::exists(folder / "busy/inside"));
}

// A write cut short (the process killed) leaves its temporary file beside the target; a file written
// again at every start would gather them run after run. A later whole-file write of the target
// removes those untouched for an hour, synced or not, and keeps a recent one (another copy of the
// game may be writing it now), those of other files and names of its own that are no such file.
TEST(FileStatics, AWholeFileWriteRemovesTheOldLeftoversOfWritesCutShort) {
    TestFolder folder;
    const std::string target = folder / "host-config-log.txt";
    const auto leftover = [&](const std::string& of, bool old) {
        cJNString made;
        EXPECT_TRUE(cJNFile::MakeReplacementFile(S(of), made));
        if (old)
            std::filesystem::last_write_time(made.str(), std::filesystem::last_write_time(made.str()) -
                                                             std::chrono::hours(2));
        return made.str();
    };
    for (const bool synced : {false, true}) {
        SCOPED_TRACE(synced);
        const std::string aged = leftover(target, true);
        const std::string recent = leftover(target, false);
        const std::string another = leftover(folder / "other.txt", true);
        const std::string kept = folder / ".host-config-log.txt.tmp";
        folder.WriteFile(".host-config-log.txt.tmp", "the player's");
        std::filesystem::last_write_time(kept, std::filesystem::last_write_time(kept) - std::chrono::hours(2));

        EXPECT_TRUE(synced ? cJNFile::WriteFileAtomically(S(target), "log", 3)
                           : cJNFile::WriteFileReplacingUnsynced(S(target), "log", 3));
        EXPECT_EQ(ReadWholeFile(target), "log");
        EXPECT_FALSE(std::filesystem::exists(aged));
        EXPECT_TRUE(std::filesystem::exists(recent));
        EXPECT_TRUE(std::filesystem::exists(another));
        EXPECT_EQ(ReadWholeFile(kept), "the player's");
    }
}

// The commit holds what the rename replaces until the folder is synced: whatever stands at the
// target is replaced as a name (a link is not followed, a pipe not opened, another name of the same
// file keeps it), and no handle is left open afterwards.
TEST(FileStatics, CommitReplacesWhateverTheTargetIs) {
    TestFolder folder;
    const auto openHandles = [] {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++n;
        }
        return n;
    };
    folder.WriteFile("elsewhere", "kept");
    std::filesystem::create_symlink(folder / "elsewhere", folder / "link");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    folder.WriteFile("shared", "old");
    std::filesystem::create_hard_link(folder / "shared", folder / "other name");
    const std::size_t handles = openHandles();
    for (const char* name : {"link", "pipe", "shared", "absent"}) {
        SCOPED_TRACE(name);
        cJNString temporary;
        ASSERT_TRUE(cJNFile::MakeReplacementFile(S(folder / name), temporary));
        cJNFile writer(temporary);
        ASSERT_TRUE(writer.Open(cJNFile::kAccessWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
        ASSERT_TRUE(writer.Write("new", 3));
        ASSERT_TRUE(writer.Close());
        ASSERT_TRUE(cJNFile::CommitReplacementFile(temporary, S(folder / name)));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / name)));
        EXPECT_EQ(ReadWholeFile(folder / name), "new");
        EXPECT_EQ(openHandles(), handles);
    }
    EXPECT_EQ(ReadWholeFile(folder / "elsewhere"), "kept");
    EXPECT_EQ(ReadWholeFile(folder / "other name"), "old");
}

// The steps of a commit that reach the disk, as a hook sees them; the hook fails gFailing.
struct ReplacementStep {
    eJNReplacementStep step;
    std::string path;
    bool operator==(const ReplacementStep&) const = default;
};
std::vector<ReplacementStep> gSteps;
std::optional<eJNReplacementStep> gFailing;
struct WatchReplacement {
    WatchReplacement() {
        gSteps.clear();
        gFailing.reset();
        JNSetReplacementStepHook([](eJNReplacementStep step, const std::string& path) {
            gSteps.push_back({step, path});
            return step != gFailing;
        });
    }
    ~WatchReplacement() { JNSetReplacementStepHook(nullptr); }
};

// The new file is synced before it takes the target's name and the folder after, so that a power
// loss leaves the old file or the whole new one under the name. A step that fails is a failed
// commit: before the rename the target is untouched; after it the new file is in place, and the
// caller is told the disk did not confirm it.
TEST(FileStatics, ACommitSyncsTheFileThenRenamesThenSyncsTheFolderAndReportsEachFailure) {
    TestFolder folder;
    WatchReplacement watch;
    const std::string target = folder / "prefs.ini";
    const auto replace = [&](const char* content, bool& renamed, std::string& temporaryPath) {
        folder.WriteFile("prefs.ini", "old");
        cJNString temporary;
        EXPECT_TRUE(cJNFile::MakeReplacementFile(S(target), temporary));
        temporaryPath = temporary.str();
        cJNFile writer(temporary);
        EXPECT_TRUE(writer.Open(cJNFile::kAccessWrite, cJNFile::kOpenExisting, cJNFile::kShareNone));
        EXPECT_TRUE(writer.Write(content, uint32(std::strlen(content))));
        EXPECT_TRUE(writer.Close());
        gSteps.clear();
        errno = 0;
        return cJNFile::CommitReplacementFile(temporary, S(target), renamed);
    };
    bool renamed = false;
    std::string temporary;
    ASSERT_TRUE(replace("new", renamed, temporary));
    EXPECT_TRUE(renamed);
    EXPECT_EQ(gSteps, (std::vector<ReplacementStep>{{eJNReplacementStep::kSyncFile, temporary},
                                                    {eJNReplacementStep::kRename, target},
                                                    {eJNReplacementStep::kSyncFolder, folder.Path()}}));
    EXPECT_EQ(ReadWholeFile(target), "new");

    const struct {
        eJNReplacementStep step;
        bool renamed;
        const char* left;
    } failures[] = {
        {eJNReplacementStep::kSyncFile, false, "old"},
        {eJNReplacementStep::kRename, false, "old"},
        {eJNReplacementStep::kSyncFolder, true, "unconfirmed"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(int(failure.step));
        gFailing = failure.step;
        EXPECT_FALSE(replace("unconfirmed", renamed, temporary));
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(renamed, failure.renamed);
        EXPECT_EQ(ReadWholeFile(target), failure.left);
        EXPECT_FALSE(std::filesystem::exists(temporary));
        EXPECT_EQ(gSteps.back().step, failure.step) << "nothing is done after a failed step";
    }
    gFailing.reset();

    // Whole-file writes go the same way.
    gSteps.clear();
    EXPECT_TRUE(cJNFile::WriteFileAtomically(S(target), "whole", 5));
    ASSERT_EQ(gSteps.size(), 3u);
    EXPECT_EQ(gSteps.back().step, eJNReplacementStep::kSyncFolder);

    // Without the syncs the rename is the one step: the file is still replaced whole, and a rename
    // that fails leaves the target as it was and no temporary file.
    gSteps.clear();
    EXPECT_TRUE(cJNFile::WriteFileReplacingUnsynced(S(target), "log", 3));
    EXPECT_EQ(gSteps, (std::vector<ReplacementStep>{{eJNReplacementStep::kRename, target}}));
    EXPECT_EQ(ReadWholeFile(target), "log");
    gFailing = eJNReplacementStep::kRename;
    errno = 0;
    EXPECT_FALSE(cJNFile::WriteFileReplacingUnsynced(S(target), "lost", 4));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(ReadWholeFile(target), "log");
    gFailing.reset();
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

    // A folder that is not there cannot be synced.
    errno = 0;
    EXPECT_FALSE(JNSyncFolderOf(folder / "gone/file"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(JNSyncFolderOf(target));
}

// A file the user gave to a group to share keeps that group when the ini writer, a whole output
// file or a whole-file write replaces it, as it keeps its permissions: the group's permissions mean
// nothing on a file of the user's own group. The group is given before the permissions, which keep
// their set-id bit.
TEST(FileStatics, ReplacedFilesKeepTheirGroupAndPermissions) {
    TestFolder folder;
    const auto group = [](const std::string& path) {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? status.st_gid : gid_t(-1);
    };
    // A group other than the one new files get: any for the superuser, else a supplementary one.
    gid_t shared = getegid() + 4242;
    if (geteuid() != 0) {
        gid_t groups[64];
        const int count = getgroups(64, groups);
        shared = getegid();
        for (int i = 0; i < count; ++i)
            if (groups[i] != getegid())
                shared = groups[i];
    }
    folder.WriteFile("probe", "");
    if (shared == getegid() || chown((folder / "probe").c_str(), uid_t(-1), shared) != 0)
        GTEST_SKIP() << "the user is in one group only (id -G): no second group to give the files to";

    struct Case {
        const char* name;
        mode_t mode;
        std::function<bool(const std::string&)> replace;
        const char* content;
    };
    const Case cases[] = {
        {"settings.ini", 0640,
         [](const std::string& path) { return cJNIniFile(S(path)).WriteEntry("a", "x", "2"); },
         "[a]\nx = 2\n"},
        {"report.txt", 02750,
         [](const std::string& path) {
             cJNOFStream out(path.c_str(), false, true, false, false);
             return out.SetJNCharStr("new report") && out.Close();
         },
         "new report"},
        {"album.png", 0664,
         [](const std::string& path) { return cJNFile::WriteFileAtomically(S(path), "picture", 7); },
         "picture"},
        {"host-config-log.txt", 0644,
         [](const std::string& path) { return cJNFile::WriteFileReplacingUnsynced(S(path), "log", 3); },
         "log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        folder.WriteFile(c.name, "[a]\nx = 1\n");
        ASSERT_EQ(chown(path.c_str(), uid_t(-1), shared), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ASSERT_TRUE(c.replace(path));
        EXPECT_EQ(ReadWholeFile(path), c.content);
        EXPECT_EQ(group(path), shared);
        EXPECT_EQ(Permissions(path), c.mode);
    }
}

// A set-id bit names the owner or the group a program runs as. A replacement of another owner's
// file is the writer's own, and one whose group could not be given is in the writer's group: the
// bit would then run the program as someone the old file never named, so it is dropped there.
TEST(FileStatics, AReplacementKeepsNoSetIdBitForAnOwnerOrAGroupItDidNotTakeOver) {
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another owner and a user of no group are made by the superuser";
    constexpr uid_t kOther = 4242;
    constexpr gid_t kOtherGroup = 4343;
    TestFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const auto ownership = [](const std::string& path) {
        struct stat status {};
        stat(path.c_str(), &status);
        return std::pair<uid_t, gid_t>(status.st_uid, status.st_gid);
    };

    // Another user's set-user-id program replaced by this one's: the new file is this user's.
    folder.WriteFile("program", "old");
    folder.WriteFile("program.new", "new");
    ASSERT_EQ(chown((folder / "program").c_str(), kOther, getegid()), 0);
    ASSERT_EQ(chmod((folder / "program").c_str(), 06755), 0);
    sJNKeptAccess kept = JNKeepGroupAndPermissions(folder / "program", folder / "program.new");
    EXPECT_TRUE(kept.found && kept.group && kept.permissions);
    EXPECT_EQ(Permissions(folder / "program.new"), 02755u) << "the group is the same, its bit stays";

    // A user who is not in the old file's group: the new file stays in the user's own.
    folder.WriteFile("shared", "old");
    ASSERT_EQ(chown((folder / "shared").c_str(), kOther, kOtherGroup), 0);
    ASSERT_EQ(chmod((folder / "shared").c_str(), 06750), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kOther) != 0 || setuid(kOther) != 0)
            _exit(2);
        const int fd = open((folder / "shared.new").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            _exit(3);
        close(fd);
        const sJNKeptAccess access = JNKeepGroupAndPermissions(folder / "shared", folder / "shared.new");
        _exit(access.found && !access.group && access.permissions ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)
        GTEST_SKIP() << (WEXITSTATUS(status) == 2 ? "the child could not become another user"
                                                  : "another user cannot reach the test folder");
    EXPECT_EQ(WEXITSTATUS(status), 0) << "found, no group, the permissions";
    EXPECT_EQ(ownership(folder / "shared.new"), (std::pair<uid_t, gid_t>(kOther, kOther)));
    EXPECT_EQ(Permissions(folder / "shared.new"), 04750u) << "the owner is the same, its bit stays";
}

TEST(FileStatics, AttributesAndTimes) {
    TestFolder folder;
    folder.WriteFile("f", "12345");
    const cJNString f = S(folder / "f");
    ASSERT_TRUE(cJNFile::SetAttribute(f, 0x0002, true));
    EXPECT_EQ(Permissions(folder / "f"), 0600u);
    EXPECT_TRUE(cJNFile::GetAttribute(f, 0x0001 | 0x0002 | 0x0010));
    EXPECT_FALSE(cJNFile::GetAttribute(f, 0x0004));
    EXPECT_FALSE(cJNFile::GetAttribute(f, 0x0008));
    EXPECT_FALSE(cJNFile::GetAttribute(f, 0x0020)) << "unsupported";
    EXPECT_TRUE(cJNFile::GetAttribute(S(folder.Path()), 0x0008));
    EXPECT_FALSE(cJNFile::GetAttribute(S(folder.Path()), 0x0010));

    ASSERT_TRUE(cJNFile::SetAttribute(f, 0x1000, true));
    EXPECT_EQ(Permissions(folder / "f"), 0400u);
    EXPECT_TRUE(cJNFile::GetAttribute(f, 0x1000));
    ASSERT_TRUE(cJNFile::SetAttribute(f, 0x0004, true));
    EXPECT_EQ(Permissions(folder / "f"), 0500u) << "the new set replaces all permissions";
    EXPECT_FALSE(cJNFile::SetAttribute(f, 0x0008, true));
    EXPECT_FALSE(cJNFile::SetAttribute(S(folder / "missing"), 0x0002, true));
    EXPECT_FALSE(cJNFile::GetAttribute(S(folder / "missing"), 0));

    struct stat status {};
    ASSERT_EQ(stat((folder / "f").c_str(), &status), 0);
    EXPECT_EQ(cJNFile::GetTime(f, cJNFile::kTimeModification), status.st_mtime);
    EXPECT_EQ(cJNFile::GetTime(f, cJNFile::kTimeStatusChange), status.st_ctime);
    EXPECT_EQ(cJNFile::GetTime(f, cJNFile::kTimeAccess), status.st_atime);
    EXPECT_EQ(cJNFile::GetTime(f, static_cast<cJNFile::TimeType>(4)), 0);
    EXPECT_EQ(cJNFile::GetTime(S(folder / "missing"), cJNFile::kTimeModification), 0);
}

TEST(FileStatics, ExistenceCreationRemovalLength) {
    TestFolder folder;
    const cJNString f = S(folder / "f");
    EXPECT_FALSE(cJNFile::FileExists(f));
    EXPECT_EQ(cJNFile::GetLength(f), kJNInvalidSize);
    EXPECT_TRUE(cJNFile::IsFileWritable(f));
    EXPECT_FALSE(cJNFile::FileExists(f)) << "the probe file is removed again";
    EXPECT_TRUE(cJNFile::FileCreate(f, false));
    EXPECT_EQ(Permissions(folder / "f"), 0600u);
    folder.WriteFile("f", "abc");
    EXPECT_TRUE(cJNFile::FileCreate(f, false));
    EXPECT_EQ(cJNFile::GetLength(f), 3u);
    EXPECT_TRUE(cJNFile::IsFileWritable(f));
    EXPECT_TRUE(cJNFile::FileCreate(f, true));
    EXPECT_EQ(cJNFile::GetLength(f), 0u);
    EXPECT_FALSE(cJNFile::IsFileWritable(S(folder / "f/sub"))) << "a path through a plain file";
    EXPECT_FALSE(cJNFile::FileCreate(S(folder / "f/sub"), false));

    EXPECT_TRUE(cJNFile::Rename(f, S(folder / "g")));
    EXPECT_FALSE(cJNFile::Rename(f, S(folder / "g")));
    EXPECT_TRUE(cJNFile::Remove(S(folder / "g")));
    EXPECT_FALSE(cJNFile::Remove(S(folder / "g")));
}

TEST(FileStatics, PathParts) {
    cJNString out;
    EXPECT_TRUE(cJNFile::GetPathExtension(S("a/b.c.txt"), out));
    EXPECT_EQ(out.str(), ".txt");
    EXPECT_TRUE(cJNFile::GetPathDirectory(S("a/b.c.txt"), out));
    EXPECT_EQ(out.str(), "a/");
    EXPECT_TRUE(cJNFile::GetPathName(S("a/b.c.txt"), out, false));
    EXPECT_EQ(out.str(), "b.c");
    EXPECT_TRUE(cJNFile::GetPathName(S("a/b.c.txt"), out, true));
    EXPECT_EQ(out.str(), "b.c.txt");
    EXPECT_FALSE(cJNFile::GetPathExtension(S("a/b"), out));
    EXPECT_FALSE(cJNFile::GetPathDirectory(S("b.txt"), out));
    out = "x";
    EXPECT_TRUE(cJNFile::GetVolumeName(S("/a"), out));
    EXPECT_EQ(out.str(), "");
}

} // namespace
