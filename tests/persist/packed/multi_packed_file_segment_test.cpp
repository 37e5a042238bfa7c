// The multi-file segment: a folder tree of packed files served as one read-only segment, with a
// fixed file order that decides which file serves a key held by several, and files that cannot be
// opened reported without affecting the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "at_scope_end.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/dbpf_test_image.h"
#include "persist/packed/multi_packed_file_segment.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/write_packed.h"
#include "util/io/jn_directory.h"

namespace {

using Records = std::map<cKWPersistResourceKey, std::string>;

const cKWPersistResourceKey kK1(0x10, 1, 1);
const cKWPersistResourceKey kK2(0x10, 1, 2);
const cKWPersistResourceKey kK3(0x20, 2, 3);
const cKWPersistResourceKey kK4(0x20, 2, 4);
const cKWPersistResourceKey kK5(0x30, 3, 5);

std::string ReadText(cIKWPersistDBSegment* segment, const cKWPersistResourceKey& key) {
    uint32 size = 0;
    const uint32 total = segment->ReadRecord(key, nullptr, size);
    if (total == kJNInvalidSize)
        return "<missing>";
    std::string text(total, '\0');
    size = total;
    if (segment->ReadRecord(key, text.data(), size) != total)
        return "<short>";
    return text;
}

// The paths of the packed files the tree below `top` is served from, in order.
std::vector<std::string> ListedPaths(const std::string& top) {
    std::vector<cJNString> listed;
    cKWPersistDBSegmentMultiPackedFiles::ListPackedFiles(cJNString(top.c_str()), cJNString("*.dat"), listed);
    std::vector<std::string> paths;
    for (const cJNString& path : listed)
        paths.push_back(path.str());
    return paths;
}

std::string PathOf(cIKWPersistDBSegment* segment) {
    cJNString path;
    segment->GetPath(path);
    return path.str();
}

class MultiPackedFileSegmentTest : public testing::Test {
protected:
    void TearDown() override {
        if (mSegment) {
            mSegment->Shutdown();
            mSegment->Release();
        }
    }
    cKWPersistDBSegmentMultiPackedFiles* Make(const std::string& folderPath) {
        mSegment = new cKWPersistDBSegmentMultiPackedFiles();
        mSegment->AddRef();
        const cJNString path(folderPath.c_str());
        EXPECT_TRUE(mSegment->Init(7, &path, false));
        return mSegment;
    }
    // Files are made in an order unlike the expected one, so a listing order cannot pass for it.
    void WriteTree() {
        WritePacked(folder / "tree/sub/c.dat", {{kK2, "c2"}, {kK4, "c4"}});
        WritePacked(folder / "tree/z.dat", {{kK4, "z4"}});
        WritePacked(folder / "tree/b.dat", {{kK1, "b1"}, {kK2, "b2"}});
        WritePacked(folder / "tree/a.dat", {{kK1, "a1"}, {kK3, "a3"}});
        // A valid packed file under another name is not part of the default set.
        WritePacked(folder / "tree/extra.pkg", {{kK5, "p5"}});
    }

    PersistTestFolder folder;
    cKWPersistDBSegmentMultiPackedFiles* mSegment = nullptr;
};

} // namespace

TEST_F(MultiPackedFileSegmentTest, ATreeIsServedAsOneSegmentWithTheLastFileWinning) {
    WriteTree();
    // A link back up the tree is not followed a second time.
    std::filesystem::create_directory_symlink(folder / "tree", folder / "tree/sub/back");

    std::vector<cJNString> listed;
    cKWPersistDBSegmentMultiPackedFiles::ListPackedFiles(cJNString((folder / "tree").c_str()),
                                                         cJNString("*.dat"), listed);
    std::vector<std::string> names;
    for (const cJNString& path : listed)
        names.push_back(path.str());
    // The files of a folder by name, then each subfolder.
    EXPECT_EQ((std::vector<std::string>{folder / "tree/a.dat", folder / "tree/b.dat", folder / "tree/z.dat",
                                        folder / "tree/sub/c.dat"}),
              names);

    cKWPersistDBSegmentMultiPackedFiles* segment = Make(folder / "tree");
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_TRUE(segment->IsOpen());
    EXPECT_TRUE(segment->AllFilesOpened());
    ASSERT_EQ(4u, segment->GetSegmentCount());
    EXPECT_EQ(folder / "tree/sub/c.dat", PathOf(segment->GetSegmentByIndex(3)));
    EXPECT_EQ(nullptr, segment->GetSegmentByIndex(4));
    EXPECT_EQ(7u, segment->GetSegmentByIndex(0)->GetSegmentID());

    EXPECT_EQ("b1", ReadText(segment, kK1)) << "b.dat comes after a.dat";
    EXPECT_EQ("c2", ReadText(segment, kK2)) << "a subfolder comes after its folder's files";
    EXPECT_EQ("a3", ReadText(segment, kK3));
    EXPECT_EQ("c4", ReadText(segment, kK4)) << "sub/c.dat comes after z.dat";
    EXPECT_EQ("<missing>", ReadText(segment, kK5));
    EXPECT_TRUE(segment->TestForRecord(kK3));
    EXPECT_FALSE(segment->TestForRecord(kK5));
    EXPECT_EQ(2u, segment->GetRecordSize(kK1));
    EXPECT_EQ(kJNInvalidSize, segment->GetRecordSize(kK5));

    cIKWPersistDBSegment* supplier = nullptr;
    ASSERT_TRUE(segment->FindDBSegment(kK1, &supplier));
    EXPECT_EQ(folder / "tree/b.dat", PathOf(supplier));
    supplier->Release();
    EXPECT_FALSE(segment->FindDBSegment(kK5, &supplier));

    // Each key counted once; listed once per file that holds it.
    EXPECT_EQ(4u, segment->GetRecordCount(nullptr));
    cKWPersistResourceKeyList keys;
    EXPECT_EQ(7u, segment->GetResourceKeyList(&keys, nullptr));
    ASSERT_EQ(7u, keys.Size());
    int k1Listed = 0;
    for (uint32 i = 0; i < keys.Size(); ++i)
        k1Listed += keys.GetKey(i) == kK1;
    EXPECT_EQ(2, k1Listed);

    // Records open for reading through the file that serves the key and close through the segment.
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(kK2, &record, kKWPersistOpenModeRead));
    char bytes[2] = {};
    ASSERT_TRUE(record->GetFieldVoid(bytes, 2));
    EXPECT_EQ("c2", std::string(bytes, 2));
    EXPECT_TRUE(segment->CloseRecord(&record));
    ASSERT_TRUE(segment->OpenRecord(kK2, &record, kKWPersistOpenModeRead));
    EXPECT_TRUE(segment->AbortRecord(&record)) << "an abort goes to the serving file too";
    EXPECT_EQ("c2", ReadText(segment, kK2));

    // Nothing changes data.
    EXPECT_FALSE(segment->WriteRecord(kK1, "x", 1));
    EXPECT_FALSE(segment->WriteRecord(kK5, "x", 1));
    EXPECT_FALSE(segment->CreateNewRecord(kK5, &record));
    EXPECT_FALSE(segment->DeleteRecord(kK1));
    EXPECT_FALSE(segment->OpenRecord(kK1, &record, kKWPersistOpenModeWrite));
    EXPECT_FALSE(segment->OpenRecord(kK1, &record, kKWPersistOpenModeRead | kKWPersistOpenModeWrite));
    EXPECT_TRUE(segment->Flush());
    EXPECT_EQ("b1", ReadText(segment, kK1));

    // A removed key is no longer served although its files still hold it; an added one is.
    EXPECT_TRUE(segment->RemovedResource(kK1, nullptr));
    EXPECT_FALSE(segment->TestForRecord(kK1));
    EXPECT_EQ("<missing>", ReadText(segment, kK1));
    EXPECT_TRUE(segment->AddedResource(kK1, segment->GetSegmentByIndex(0)));
    EXPECT_EQ("a1", ReadText(segment, kK1));

    EXPECT_FALSE(segment->SetPath(cJNString("elsewhere"))) << "the folder is fixed while open";
    EXPECT_FALSE(segment->Open(true, false)) << "a second open would take every file again";
    EXPECT_EQ(4u, segment->GetSegmentCount());

    EXPECT_TRUE(segment->Close());
    EXPECT_FALSE(segment->IsOpen());
    EXPECT_EQ(0u, segment->GetSegmentCount());
    EXPECT_EQ(0u, segment->GetRecordCount(nullptr));
    EXPECT_FALSE(segment->TestForRecord(kK3));
    EXPECT_FALSE(segment->FindDBSegment(kK3, &supplier));

    // Another filter serves only the files that match it.
    EXPECT_TRUE(segment->SetPathFilter(cJNString("*.PKG")));
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_EQ(1u, segment->GetSegmentCount());
    EXPECT_EQ("p5", ReadText(segment, kK5));
    EXPECT_FALSE(segment->TestForRecord(kK1));
}

// A link inside the tree to a folder outside it is not followed: a plug-in folder's link to "/"
// would otherwise open every packed file of the disk. A tree that is itself reached through a link
// is listed whole.
TEST_F(MultiPackedFileSegmentTest, ALinkOutOfTheTreeIsNotFollowed) {
    WriteTree();
    WritePacked(folder / "elsewhere/far.dat", {{kK5, "far"}});
    WritePacked(folder / "tree-and-more/near.dat", {{kK5, "near"}});
    std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "tree/sub/away");
    // Shares the tree's name as a prefix, and is still outside it.
    std::filesystem::create_directory_symlink(folder / "tree-and-more", folder / "tree/more");
    std::filesystem::create_directory_symlink(folder / "tree", folder / "linked");

    EXPECT_EQ((std::vector<std::string>{folder / "tree/a.dat", folder / "tree/b.dat", folder / "tree/z.dat",
                                        folder / "tree/sub/c.dat"}),
              ListedPaths(folder / "tree"));
    EXPECT_EQ((std::vector<std::string>{folder / "linked/a.dat", folder / "linked/b.dat",
                                        folder / "linked/z.dat", folder / "linked/sub/c.dat"}),
              ListedPaths(folder / "linked"));

    cKWPersistDBSegmentMultiPackedFiles* segment = Make(folder / "tree");
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_EQ(4u, segment->GetSegmentCount());
    EXPECT_EQ("<missing>", ReadText(segment, kK5));
}

// The tree is searched as deep as the folder lister goes and no further: every folder resolved on
// the way costs a step for each folder above it, and a tree thousands of folders deep held start-up
// for minutes.
TEST_F(MultiPackedFileSegmentTest, ATreeIsSearchedAsDeepAsTheListerGoes) {
    std::string relative = "tree";
    std::vector<std::string> expected;
    for (uint32 depth = 0; depth <= cJNDirectory::kMaxTreeDepth + 1; ++depth) {
        WritePacked(folder / (relative + "/f.dat"), {{cKWPersistResourceKey(1, 1, depth), "x"}});
        if (depth <= cJNDirectory::kMaxTreeDepth)
            expected.push_back(folder / (relative + "/f.dat"));
        relative += "/d";
    }
    EXPECT_EQ(expected, ListedPaths(folder / "tree"));
}

TEST_F(MultiPackedFileSegmentTest, OpenIsRefusedWithoutAReadOnlyRequestOrFiles) {
    WritePacked(folder / "tree/a.dat", {{kK1, "a1"}});
    std::filesystem::create_directories(folder / "empty/sub");
    WritePacked(folder / "empty/sub/ignored.bin", {{kK1, "a1"}});

    cKWPersistDBSegmentMultiPackedFiles* segment = Make(folder / "tree");
    EXPECT_FALSE(segment->Open(true, true));
    EXPECT_FALSE(segment->Open(false, true));
    EXPECT_FALSE(segment->Open(false, false));
    EXPECT_FALSE(segment->IsOpen());

    EXPECT_TRUE(segment->SetPath(cJNString((folder / "empty").c_str())));
    EXPECT_FALSE(segment->Open(true, false)) << "no matching file";
    EXPECT_FALSE(segment->IsOpen());
    EXPECT_TRUE(segment->SetPath(cJNString((folder / "missing").c_str())));
    EXPECT_FALSE(segment->Open(true, false)) << "no such folder";
    EXPECT_TRUE(segment->SetPath(cJNString("")));
    EXPECT_FALSE(segment->Open(true, false)) << "no folder";

    cKWPersistDBSegmentMultiPackedFiles other;
    EXPECT_FALSE(other.Init(1, nullptr, false)) << "a folder must be given";
}

TEST_F(MultiPackedFileSegmentTest, DamagedFilesAreRefusedAndReportedWithoutAffectingTheOthers) {
    WritePacked(folder / "tree/a.dat", {{kK1, "a1"}});
    WritePacked(folder / "tree/e.dat", {{kK2, "e2"}});
    // Not a database at all.
    WriteFileBytes(folder / "tree/b.dat", std::vector<uint8>(200, 'x'));
    // An index entry count far beyond what the file holds.
    DBPFTestImage hugeCount;
    hugeCount.Set(36, 0x7FFFFF0).Set(40, 96).Set(44, 20);
    WriteFileBytes(folder / "tree/c.dat", hugeCount.Bytes());
    // A record that overlaps the header.
    DBPFTestImage overlap;
    overlap.Append(std::vector<uint8>(50, 1));
    overlap.AppendIndex({{kK1.mType, kK1.mGroup, kK1.mInstance, 40, 10}});
    WriteFileBytes(folder / "tree/d.dat", overlap.Bytes());
    // Too short for a header.
    std::filesystem::create_directories(folder / "tree/sub");
    WriteFileBytes(folder / "tree/sub/f.dat", {'D', 'B', 'P', 'F', 1, 0});

    ASSERT_TRUE(platform::SetConsoleLogFile(folder / "console.log"));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    cKWPersistDBSegmentMultiPackedFiles* segment = Make(folder / "tree");
    const bool opened = segment->Open(true, false);
    platform::SetConsoleLogFile("");
    ASSERT_TRUE(opened);

    EXPECT_EQ(2u, segment->GetSegmentCount());
    EXPECT_EQ("a1", ReadText(segment, kK1)) << "the damaged d.dat does not replace a.dat's record";
    EXPECT_EQ("e2", ReadText(segment, kK2));
    EXPECT_EQ(2u, segment->GetRecordCount(nullptr));

    EXPECT_FALSE(segment->AllFilesOpened());
    const auto& failures = segment->GetFileFailures();
    ASSERT_EQ(4u, failures.size());
    const std::vector<std::string> damaged = {folder / "tree/b.dat", folder / "tree/c.dat",
                                              folder / "tree/d.dat", folder / "tree/sub/f.dat"};
    const std::vector<uint8> log = ReadFileBytes(folder / "console.log");
    const std::string logText(log.begin(), log.end());
    for (size_t i = 0; i < damaged.size(); ++i) {
        EXPECT_EQ(damaged[i], failures[i].path.str());
        EXPECT_FALSE(failures[i].reason.empty());
        EXPECT_NE(std::string::npos, logText.find("\"" + damaged[i] + "\" was not opened")) << logText;
    }

    // Only damaged files: nothing to serve.
    std::filesystem::remove(folder / "tree/a.dat");
    std::filesystem::remove(folder / "tree/e.dat");
    segment->Close();
    EXPECT_FALSE(segment->Open(true, false));
    EXPECT_EQ(4u, segment->GetFileFailures().size());
}

namespace {

// Lowers the open-file limit for the length of a test and puts it back afterwards.
class ScopedOpenFileLimit {
public:
    explicit ScopedOpenFileLimit(rlim_t soft) {
        mOk = getrlimit(RLIMIT_NOFILE, &mSaved) == 0;
        if (mOk) {
            struct rlimit lowered = mSaved;
            lowered.rlim_cur = soft;
            mOk = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        }
    }
    ~ScopedOpenFileLimit() {
        if (mOk)
            setrlimit(RLIMIT_NOFILE, &mSaved);
    }
    bool Ok() const { return mOk; }

private:
    struct rlimit mSaved {};
    bool mOk = false;
};

// Descriptors are numbered from the lowest free one and the limit caps the number, so every free
// number below the highest in use is taken first; the result is the highest descriptor in use.
int FillDescriptorGaps(std::vector<int>& fillers) {
    int highest = 2;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    for (;;) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        fillers.push_back(fd);
        if (fd >= highest)
            return fd;
    }
    return highest;
}

} // namespace

TEST_F(MultiPackedFileSegmentTest, FilesThatCannotBeOpenedForWantOfDescriptorsAreReported) {
    constexpr uint32 kFiles = 10;
    for (uint32 i = 0; i < kFiles; ++i)
        WritePacked(folder / ("tree/f" + std::to_string(i) + ".dat"),
                    {{cKWPersistResourceKey(1, 1, i), "x"}});
    // Run the refusal path once while descriptors are plentiful. The undefined-behaviour checker
    // verifies each new dynamic type of a virtual call by probing memory through a pipe, which it
    // cannot make once the limit below is reached; with the types seen here first, it does not
    // need to. The first open of a multi-file segment in the process also raises the open-file
    // limit, so the lowered limit below is not raised again.
    {
        WritePacked(folder / "warm/good.dat", {{cKWPersistResourceKey(2, 2, 2), "y"}});
        std::ofstream(folder / "warm/bad.dat") << "not a packed file";
        cKWPersistDBSegmentMultiPackedFiles* warm = Make(folder / "warm");
        ASSERT_TRUE(warm->Open(true, false));
        ASSERT_EQ(1u, warm->GetFileFailures().size());
        warm->Close();
        warm->Shutdown();
        warm->Release();
        mSegment = nullptr;
    }
    ASSERT_TRUE(platform::SetConsoleLogFile(folder / "console.log"));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });

    cKWPersistDBSegmentMultiPackedFiles* segment = Make(folder / "tree");
    bool opened = false;
    std::vector<int> fillers;
    {
        // Room for three descriptors above the highest in use now.
        ScopedOpenFileLimit limit(rlim_t(FillDescriptorGaps(fillers)) + 4);
        EXPECT_TRUE(limit.Ok());
        opened = segment->Open(true, false);
    }
    for (const int fd : fillers)
        close(fd);
    platform::SetConsoleLogFile("");

    ASSERT_TRUE(opened);
    const uint32 served = segment->GetSegmentCount();
    const auto& failures = segment->GetFileFailures();
    EXPECT_GE(served, 2u);
    ASSERT_GE(failures.size(), 1u) << "the limit leaves no room for every file";
    EXPECT_EQ(kFiles, served + failures.size()) << "every file is either served or reported";
    EXPECT_FALSE(segment->AllFilesOpened());
    const std::vector<uint8> log = ReadFileBytes(folder / "console.log");
    const std::string logText(log.begin(), log.end());
    // Each is named with the system's reason: nothing is wrong with the file itself.
    const std::string noDescriptor = std::strerror(EMFILE);
    for (const auto& failure : failures) {
        EXPECT_NE(std::string::npos, logText.find("\"" + failure.path.str() + "\" was not opened"))
            << logText;
        EXPECT_NE(std::string::npos, failure.reason.str().find(noDescriptor)) << failure.reason.str();
    }
    // The files that did open serve their keys.
    EXPECT_TRUE(segment->TestForRecord(cKWPersistResourceKey(1, 1, 0)));
    EXPECT_FALSE(segment->TestForRecord(cKWPersistResourceKey(1, 1, kFiles - 1)));
}

TEST_F(MultiPackedFileSegmentTest, ConsolidatingWritesEveryFileIntoOneWithTheServedRecords) {
    WriteTree();
    cKWPersistDBSegmentMultiPackedFiles* segment = Make(folder / "tree");
    ASSERT_TRUE(segment->Open(true, false));

    const cJNString target((folder / "out/all.dat").c_str());
    EXPECT_EQ(kJNInvalidSize, segment->ConsolidateDatabaseRecords(target, nullptr)) << "no such folder";
    std::filesystem::create_directories(folder / "out");
    EXPECT_EQ(7u, segment->ConsolidateDatabaseRecords(target, nullptr));

    auto* merged = new cKWDBSegmentPackedFile();
    merged->AddRef();
    ASSERT_TRUE(merged->Init(1, &target, false));
    ASSERT_TRUE(merged->Open(true, false));
    EXPECT_EQ(4u, merged->GetRecordCount(nullptr));
    for (const cKWPersistResourceKey& key : {kK1, kK2, kK3, kK4})
        EXPECT_EQ(ReadText(segment, key), ReadText(merged, key));
    merged->Shutdown();
    merged->Release();
}

TEST_F(MultiPackedFileSegmentTest, TheLastReleaseClosesTheFiles) {
    WritePacked(folder / "tree/a.dat", {{kK1, "a1"}});
    auto* segment = new cKWPersistDBSegmentMultiPackedFiles();
    segment->AddRef();
    const cJNString path((folder / "tree").c_str());
    ASSERT_TRUE(segment->Init(1, &path, false));
    ASSERT_TRUE(segment->Open(true, false));
    cIKWPersistDBSegment* file = nullptr;
    ASSERT_TRUE(segment->FindDBSegment(kK1, &file));
    cIKWDBSegmentMultiPackedFiles* face = nullptr;
    ASSERT_TRUE(segment->QueryInterface(kIKWDBSegmentMultiPackedFilesIID, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(1u, face->GetSegmentCount());
    face->Release();
    segment->Release();
    EXPECT_FALSE(file->IsOpen()) << "released without Close: the files are closed all the same";
    file->Release();
}

// Files that disagree about a key, one storing it compressed and the other plain, in either order:
// the folder serves the later file's bytes, and a consolidated file holds those bytes and only them,
// read back the same after it is opened again.
TEST_F(MultiPackedFileSegmentTest, FilesThatStoreAKeyCompressedAndPlainServeAndMergeTheLaterOne) {
    const std::vector<uint8> packed = CompressibleBytes(3000, 1);
    const std::vector<uint8> plain = PatternBytes(700, 2);
    const auto write = [&](const std::string& path, const std::vector<uint8>& bytes, bool compress) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        cJNAutoRefCount<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
        const cJNString name(path.c_str());
        ASSERT_TRUE(file->Init(1, &name, false));
        ASSERT_TRUE(file->Open(true, true));
        file->EnableCompressionForAllRecords(compress);
        ASSERT_TRUE(file->WriteRecord(kK1, bytes.data(), uint32(bytes.size())));
        ASSERT_EQ(compress, file->GetRecordCompressed(kK1));
        ASSERT_TRUE(file->Close());
        file->Shutdown();
    };
    for (const bool compressedLast : {false, true}) {
        SCOPED_TRACE(compressedLast ? "the compressed record last" : "the plain record last");
        const std::string tree = folder / (compressedLast ? "one/" : "two/");
        write(tree + "a.dat", compressedLast ? plain : packed, !compressedLast);
        write(tree + "b.dat", compressedLast ? packed : plain, compressedLast);
        const std::vector<uint8>& served = compressedLast ? packed : plain;
        const std::string text(served.begin(), served.end());

        auto* segment = new cKWPersistDBSegmentMultiPackedFiles();
        segment->AddRef();
        const cJNString path(tree.c_str());
        ASSERT_TRUE(segment->Init(1, &path, false));
        ASSERT_TRUE(segment->Open(true, false));
        EXPECT_EQ(served.size(), segment->GetRecordSize(kK1));
        EXPECT_EQ(text, ReadText(segment, kK1));

        const std::string out = folder / (compressedLast ? "merged-one.dat" : "merged-two.dat");
        EXPECT_EQ(2u, segment->ConsolidateDatabaseRecords(cJNString(out.c_str()), nullptr));
        segment->Close();
        segment->Shutdown();
        segment->Release();

        cJNAutoRefCount<cKWDBSegmentPackedFile> merged(new cKWDBSegmentPackedFile());
        const cJNString mergedPath(out.c_str());
        ASSERT_TRUE(merged->Init(1, &mergedPath, false));
        ASSERT_TRUE(merged->Open(true, false));
        EXPECT_EQ(1u, merged->GetRecordCount(nullptr));
        EXPECT_EQ(served.size(), merged->GetRecordSize(kK1));
        EXPECT_EQ(text, ReadText(merged.get(), kK1));
        merged->Close();
        merged->Shutdown();
    }
}

// Merging a folder's files into one of those very files: the merged file holds every record the
// folder served, each with the bytes it served, or the merge is refused and the file is left whole.
TEST_F(MultiPackedFileSegmentTest, MergingIntoOneOfTheFoldersOwnFilesKeepsEveryServedRecord) {
    Records a, b;
    for (uint32 i = 0; i < 40; ++i) {
        a[cKWPersistResourceKey(0x10, 1, i)] = std::string(300 + i, char('a' + i % 26));
        b[cKWPersistResourceKey(0x20, 2, i)] = std::string(500 + i, char('A' + i % 26));
    }
    a[kK1] = "from a";
    b[kK1] = "from b";
    WritePacked(folder / "tree/a.dat", a);
    WritePacked(folder / "tree/b.dat", b);
    const std::vector<uint8> before = ReadFileBytes(folder / "tree/b.dat");
    cKWPersistDBSegmentMultiPackedFiles* segment = Make(folder / "tree");
    ASSERT_TRUE(segment->Open(true, false));
    const uint32 copied = segment->ConsolidateDatabaseRecords(cJNString((folder / "tree/b.dat").c_str()), nullptr);
    segment->Close();

    if (copied == kJNInvalidSize) {
        EXPECT_EQ(before, ReadFileBytes(folder / "tree/b.dat")) << "a refused merge leaves the file whole";
        return;
    }
    cJNAutoRefCount<cKWDBSegmentPackedFile> merged(new cKWDBSegmentPackedFile());
    const cJNString path((folder / "tree/b.dat").c_str());
    ASSERT_TRUE(merged->Init(1, &path, false));
    ASSERT_TRUE(merged->Open(true, false));
    Records served = a;
    for (const auto& [key, text] : b)
        served[key] = text;
    EXPECT_EQ(served.size(), merged->GetRecordCount(nullptr));
    for (const auto& [key, text] : served)
        EXPECT_EQ(text, ReadText(merged.get(), key)) << key.mType << "/" << key.mInstance;
    merged->Close();
    merged->Shutdown();
}

// A file that leaves the folder while the segment is open, and one that is replaced by a rename: the
// open segment keeps serving the files it opened, and the next open serves the folder as it is then,
// the key the gone file won falling back to the file before it.
TEST_F(MultiPackedFileSegmentTest, FilesRemovedOrReplacedWhileOpenTakeEffectAtTheNextOpen) {
    WriteTree();
    cKWPersistDBSegmentMultiPackedFiles* segment = Make(folder / "tree");
    ASSERT_TRUE(segment->Open(true, false));
    std::filesystem::remove(folder / "tree/b.dat");
    WritePacked(folder / "tree/new.dat", {{kK3, "n3"}});
    std::filesystem::rename(folder / "tree/new.dat", folder / "tree/a.dat");
    EXPECT_EQ("b1", ReadText(segment, kK1)) << "the open file still serves";
    EXPECT_EQ("a3", ReadText(segment, kK3)) << "the file opened, not its replacement";
    ASSERT_TRUE(segment->Close());

    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_EQ(3u, segment->GetSegmentCount());
    EXPECT_EQ("<missing>", ReadText(segment, kK1)) << "the replaced a.dat has no K1";
    EXPECT_EQ("c2", ReadText(segment, kK2));
    EXPECT_EQ("n3", ReadText(segment, kK3));
    EXPECT_EQ("c4", ReadText(segment, kK4));

    std::filesystem::remove(folder / "tree/sub/c.dat");
    ASSERT_TRUE(segment->Close());
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_EQ("<missing>", ReadText(segment, kK2)) << "only b.dat and c.dat held K2";
    EXPECT_EQ("z4", ReadText(segment, kK4)) << "with c.dat gone z.dat serves K4";
}
