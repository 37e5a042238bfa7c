#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "os/fake_clock.h"
#include "os/main_thread_timers.h"
#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/packed/kw_dbsdf_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/kw_file_name_to_res_key_converter_default.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "util/data/jn_crc.h"
#include "util/io/file_size_limit.h"
#include "util/io/io_test_folder.h"

namespace {

// The default converter leaves reference counting to the class that derives from it.
class cCountedConverter : public cKWFileNameToResKeyConverterDefault, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
};

constexpr uint32 kT = 0x6534284A;
constexpr uint32 kGroup = 0x99;

std::set<std::string> FolderEntries(const std::string& path) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.insert(entry.path().filename().string());
    return names;
}

class FolderSegment : public ::testing::Test {
protected:
    void SetUp() override {
        mSegment = new cKWDBSegmentDirectoryFiles();
        mSegment->AddRef();
        ASSERT_TRUE(mSegment->Init());
        ASSERT_TRUE(mSegment->SetPath(cJNString(mFolder.Path())));
        mSegment->SetDefaultGroupId(kGroup);
        mSegment->AddExtensionAssociation(kT, cJNString("abc"));
    }
    void TearDown() override { mSegment->Release(); }

    std::vector<cKWPersistResourceKey> Keys() {
        std::vector<cKWPersistResourceKey> keys;
        for (const auto& [key, name] : Records())
            keys.push_back(key);
        return keys;
    }
    std::map<cKWPersistResourceKey, std::string> Records() {
        std::map<cKWPersistResourceKey, std::string> out;
        const uint32 count = mSegment->EnumerateRecordFiles(nullptr, 0);
        std::vector<cJNString> names(count);
        std::vector<cIKWString*> pointers;
        for (cJNString& n : names)
            pointers.push_back(&n);
        EXPECT_EQ(mSegment->EnumerateRecordFiles(pointers.data(), count), count);
        cKWPersistResourceKeyList list;
        mSegment->GetResourceKeyList(&list, nullptr);
        for (uint32 i = 0; i < list.Size(); ++i) {
            cJNString name;
            EXPECT_TRUE(mSegment->GetFileNameFromKey(list.GetKey(i), name));
            out[list.GetKey(i)] = name.str();
        }
        EXPECT_EQ(out.size(), count);
        return out;
    }
    std::string ReadAll(const cKWPersistResourceKey& key) {
        uint32 size = 0;
        const uint32 length = mSegment->ReadRecord(key, nullptr, size);
        if (length == kJNInvalidSize)
            return "<fail>";
        std::string text(length, '\0');
        size = length;
        EXPECT_EQ(mSegment->ReadRecord(key, text.data(), size), length);
        return text;
    }

    TestFolder mFolder;
    cKWDBSegmentDirectoryFiles* mSegment = nullptr;
};

} // namespace

TEST_F(FolderSegment, FileNamesAndKeys) {
    mFolder.WriteFile("0000002A00001234.abc", "a");
    mFolder.WriteFile("0000002Bhello.ABC", "b");
    mFolder.WriteFile("0000002.abc", "c");  // 7 digits: no key
    mFolder.WriteFile("0000002C.txt", "d"); // no type for the extension
    mFolder.WriteFile("0000002b.abc", "e"); // same key as 0000002Bhello.ABC: listed after it
    mFolder.MakeFolder("0000002D.abc");     // folders are no records
    ASSERT_TRUE(mSegment->Open(true, true));
    EXPECT_EQ(Records(), (std::map<cKWPersistResourceKey, std::string>{
                             {{kT, kGroup, 0x2B}, "0000002Bhello.ABC"},
                             {{kT, 0x1234, 0x2A}, "0000002A00001234.abc"},
                         }));
    EXPECT_EQ(ReadAll({kT, kGroup, 0x2B}), "b");

    struct Case {
        const char* name;
        bool atStart, atEnd, text;
        bool ok;
        cKWPersistResourceKey key;
    } cases[] = {
        {"house0000002A", false, true, false, true, {kT, kGroup, 0x2A}},
        {"house0000002A00001234", false, true, false, true, {kT, 0x1234, 0x2A}},
        {"house0000002A", true, false, false, false, {}},
        {"0000002", true, false, false, false, {}},
        {"0000002", true, false, true, true, {kT, kGroup, nJNHash::CRC24("0000002", false) | 0xFF000000u}},
    };
    for (const Case& c : cases) {
        mSegment->SetAllowedIDPositions(c.atStart, c.atEnd);
        mSegment->SetAllowTextAsKey(c.text);
        cKWPersistResourceKey key;
        EXPECT_EQ(mSegment->GetKeyFromFileName(cJNString(c.name), cJNString("abc"), key), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(key, c.key) << c.name;
        }
    }

    // New records are named from the key: the group only when it is not the segment's.
    mSegment->SetAllowedIDPositions(true, false);
    mSegment->SetAllowTextAsKey(false);
    for (const auto& [key, name] : std::vector<std::pair<cKWPersistResourceKey, std::string>>{
             {{kT, kGroup, 0x3A}, "0000003a.abc"}, {{kT, 0x1234, 0x3A}, "0000003a00001234.abc"}}) {
        cIKWPersistDBRecord* record = nullptr;
        ASSERT_TRUE(mSegment->CreateNewRecord(key, &record));
        EXPECT_TRUE(mSegment->CloseRecord(&record));
        EXPECT_TRUE(std::filesystem::exists(mFolder / name)) << name;
    }

    cCountedConverter converter;
    cKWPersistResourceKey key;
    EXPECT_FALSE(converter.FileNameToKey(cJNString("0000002a.abc"), key)); // no segment yet
    converter.SetDBSegment(mSegment);
    EXPECT_TRUE(converter.FileNameToKey(cJNString("0000002a00001234.abc"), key));
    EXPECT_EQ(key, cKWPersistResourceKey(kT, 0x1234, 0x2A));
    cJNString name;
    ASSERT_TRUE(converter.KeyToFileName({kT, kGroup, 0x2A}, name));
    EXPECT_EQ(name.str(), "0000002a.abc");
    EXPECT_FALSE(converter.IsFileNameValid(cJNString("0000002a")));
}

TEST_F(FolderSegment, ReadsWritesCreatesAndDeletesRecords) {
    mFolder.WriteFile("0000002a.abc", "hello");
    ASSERT_TRUE(mSegment->Open(true, true));
    const cKWPersistResourceKey key(kT, kGroup, 0x2A);
    EXPECT_EQ(mSegment->GetRecordSize(key), 5u);
    EXPECT_EQ(ReadAll(key), "hello");
    EXPECT_FALSE(mSegment->WriteRecord(key, "x", 1));

    // Readers share a key; a writer waits for them, and readers wait for a writer.
    cIKWPersistDBRecord* reader = nullptr;
    cIKWPersistDBRecord* second = nullptr;
    cIKWPersistDBRecord* writer = nullptr;
    ASSERT_TRUE(mSegment->OpenRecord(key, &reader, kKWPersistOpenModeRead));
    ASSERT_TRUE(mSegment->OpenRecord(key, &second, kKWPersistOpenModeRead));
    EXPECT_FALSE(mSegment->OpenRecord(key, &writer, kKWPersistOpenModeWrite));
    EXPECT_FALSE(mSegment->DeleteRecord(key));
    char bytes[5] = {};
    EXPECT_TRUE(reader->GetFieldVoid(bytes, 5));
    EXPECT_EQ(std::string(bytes, 5), "hello");
    EXPECT_FALSE(reader->SetFieldVoid("x", 1));
    EXPECT_TRUE(mSegment->CloseRecord(&reader));
    EXPECT_TRUE(second->Close());
    second->Release();

    // A rewrite reaches the file only when the record is closed.
    ASSERT_TRUE(mSegment->OpenRecord(key, &writer, kKWPersistOpenModeRead | kKWPersistOpenModeWrite));
    EXPECT_FALSE(mSegment->OpenRecord(key, &reader, kKWPersistOpenModeRead));
    EXPECT_TRUE(writer->SetFieldVoid("bye!!!", 6));
    EXPECT_FALSE(writer->GetFieldVoid(bytes, 1));
    EXPECT_EQ(mSegment->GetRecordSize(key), 6u);
    EXPECT_EQ(ReadAll(key), "<fail>");
    EXPECT_EQ(ReadWholeFile(mFolder / "0000002a.abc"), "hello");
    EXPECT_TRUE(mSegment->CloseRecord(&writer));
    EXPECT_EQ(ReadWholeFile(mFolder / "0000002a.abc"), "bye!!!");

    // An aborted rewrite leaves the file as it was.
    ASSERT_TRUE(mSegment->OpenRecord(key, &writer, kKWPersistOpenModeWrite));
    EXPECT_TRUE(writer->SetFieldVoid("ruined", 6));
    EXPECT_TRUE(mSegment->AbortRecord(&writer));
    EXPECT_EQ(ReadWholeFile(mFolder / "0000002a.abc"), "bye!!!");

    // A creation: an aborted one leaves neither a file nor a record.
    const cKWPersistResourceKey created(kT, kGroup, 0x7);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(mSegment->CreateNewRecord(created, &record));
    EXPECT_TRUE(mSegment->TestForRecord(created));
    EXPECT_TRUE(record->SetFieldVoid("new", 3));
    EXPECT_TRUE(mSegment->AbortRecord(&record));
    EXPECT_FALSE(mSegment->TestForRecord(created));
    EXPECT_EQ(FolderEntries(mFolder.Path()), (std::set<std::string>{"0000002a.abc"}));

    ASSERT_TRUE(mSegment->CreateNewRecord(created, &record));
    auto* serial = dynamic_cast<cIKWPersistDBSerialRecord*>(record);
    ASSERT_NE(serial, nullptr);
    EXPECT_TRUE(serial->SetFieldUint32(0x01020304));
    EXPECT_TRUE(mSegment->CloseRecord(&record));
    EXPECT_EQ(ReadWholeFile(mFolder / "00000007.abc"), std::string("\x04\x03\x02\x01", 4));
    EXPECT_FALSE(mSegment->CreateNewRecord(created, &record)); // the file exists now

    // Deleting removes file and record.
    EXPECT_TRUE(mSegment->DeleteRecord(created));
    EXPECT_FALSE(mSegment->TestForRecord(created));
    EXPECT_FALSE(mSegment->DeleteRecord(created));
    EXPECT_EQ(FolderEntries(mFolder.Path()), (std::set<std::string>{"0000002a.abc"}));

    cKWPersistResourceKey next;
    ASSERT_TRUE(mSegment->GenerateNewKey(kT, next));
    EXPECT_EQ(next, cKWPersistResourceKey(kT, kGroup, 1));
}

TEST_F(FolderSegment, ClosingTheSegmentFinishesTheRecordsStillOpen) {
    mFolder.WriteFile("0000002a.abc", "hello");
    mFolder.WriteFile("0000002b.abc", "keep");
    ASSERT_TRUE(mSegment->Open(true, true));
    cIKWPersistDBRecord* writer = nullptr;
    cIKWPersistDBRecord* created = nullptr;
    cIKWPersistDBRecord* reader = nullptr;
    ASSERT_TRUE(mSegment->OpenRecord({kT, kGroup, 0x2A}, &writer, kKWPersistOpenModeWrite));
    ASSERT_TRUE(mSegment->CreateNewRecord({kT, kGroup, 0x7}, &created));
    ASSERT_TRUE(mSegment->OpenRecord({kT, kGroup, 0x2B}, &reader, kKWPersistOpenModeRead));
    EXPECT_TRUE(writer->SetFieldVoid("bye!!!", 6));
    EXPECT_TRUE(created->SetFieldVoid("new", 3));

    EXPECT_TRUE(mSegment->Close());
    EXPECT_EQ(ReadWholeFile(mFolder / "0000002a.abc"), "bye!!!");
    EXPECT_EQ(ReadWholeFile(mFolder / "00000007.abc"), "new");
    EXPECT_EQ(ReadWholeFile(mFolder / "0000002b.abc"), "keep");
    // The callers' references outlive the close; the records are finished already.
    for (cIKWPersistDBRecord* record : {writer, created, reader}) {
        EXPECT_FALSE(record->Close());
        record->Release();
    }
    // Closing let go of the extensions too.
    mSegment->AddExtensionAssociation(kT, cJNString("abc"));
    ASSERT_TRUE(mSegment->Open(true, false));
    EXPECT_EQ(Keys(), (std::vector<cKWPersistResourceKey>{{kT, kGroup, 0x7}, {kT, kGroup, 0x2A}, {kT, kGroup, 0x2B}}));
}

// A record opened before the segment closes may still be read or written on another thread: a close
// under way finishes first, and the operation that waited for it finds the record closed. The
// records' operations took no lock, so a close on another thread closed the file under a read.
TEST_F(FolderSegment, ARecordAskedOnAnotherThreadWaitsForACloseUnderWay) {
    mFolder.WriteFile("0000002b.abc", "keep");
    for (const uint32 mode : {kKWPersistOpenModeRead, kKWPersistOpenModeWrite}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(mSegment->Open(true, true));
        cIKWPersistDBRecord* record = nullptr;
        ASSERT_TRUE(mSegment->OpenRecord({kT, kGroup, 0x2B}, &record, mode));
        cIKWPersistDBSerialRecord* serial = nullptr;
        ASSERT_TRUE(record->QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)));
        // The owner's close, under way: it holds the segment's lock until it is done.
        mSegment->Lock();
        std::atomic<bool> done{false};
        bool asked = true;
        std::thread other([&] {
            char bytes[4] = {'k', 'e', 'e', 'p'};
            asked = mode == kKWPersistOpenModeRead ? serial->GetFieldVoid(bytes, 4) : serial->SetFieldVoid(bytes, 4);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(done.load()) << "asked under the close";
        EXPECT_TRUE(mSegment->Close());
        mSegment->Unlock();
        other.join();
        EXPECT_FALSE(asked) << "a closed record reads and writes nothing";
        serial->Release();
        record->Release();
        mSegment->AddExtensionAssociation(kT, cJNString("abc"));
    }
}

TEST_F(FolderSegment, FolderRecordOperations) {
    mFolder.WriteFile("0000002a.abc", "0123456789");
    ASSERT_TRUE(mSegment->Open(true, true));
    const cKWPersistResourceKey key(kT, kGroup, 0x2A);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(mSegment->OpenRecord(key, &record, kKWPersistOpenModeRead));
    auto* file = dynamic_cast<cKWDBSDFRecord*>(record);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Seek(4, cIKWPersistDBSDFRecord::kSeekBegin));
    EXPECT_FALSE(file->Seek(11, cIKWPersistDBSDFRecord::kSeekBegin));
    uint32 position = 0;
    EXPECT_TRUE(file->Tell(position));
    EXPECT_EQ(position, 4u);
    char bytes[16] = {};
    EXPECT_EQ(file->Read(bytes, 16), 6u);
    EXPECT_EQ(std::string(bytes, 6), "456789");
    EXPECT_EQ(file->Write("x", 1), 0u);
    EXPECT_TRUE(file->SeekAbsolute(0));
    EXPECT_FALSE(file->GetFieldVoid(bytes, 11)); // past the end: fails without moving
    EXPECT_EQ(file->GetPosition(), 0u);
    cIKWString* text = nullptr;
    ASSERT_TRUE(file->GetName(&text));
    EXPECT_EQ(std::string(text->ToChar()), "0000002a.abc");
    text->Release();
    ASSERT_TRUE(file->GetExtension(&text));
    EXPECT_EQ(std::string(text->ToChar()), ".abc");
    text->Release();
    EXPECT_FALSE(file->SetSize(3));
    EXPECT_TRUE(mSegment->CloseRecord(&record));

    // A rewrite keeps the permissions the user gave the file.
    namespace fs = std::filesystem;
    const fs::perms shared =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(mFolder / "0000002a.abc", shared);
    ASSERT_TRUE(mSegment->OpenRecord(key, &record, kKWPersistOpenModeWrite));
    file = dynamic_cast<cKWDBSDFRecord*>(record);
    EXPECT_EQ(file->Read(bytes, 1), 0u);
    EXPECT_FALSE(file->SeekAbsolute(0));
    EXPECT_FALSE(file->SeekRelative(0));
    EXPECT_EQ(file->Write("ab", 2), 2u);
    EXPECT_TRUE(file->Flush());
    EXPECT_TRUE(mSegment->CloseRecord(&record));
    EXPECT_EQ(ReadWholeFile(mFolder / "0000002a.abc"), "ab");
    EXPECT_EQ(fs::status(mFolder / "0000002a.abc").permissions(), shared);
}

TEST_F(FolderSegment, RecordsNeverLeaveTheFolder) {
    TestFolder outside;
    outside.WriteFile("secret.txt", "secret");
    mFolder.WriteFile("inside.txt", "inside");
    namespace fs = std::filesystem;
    fs::create_symlink(outside / "secret.txt", mFolder / "0000002b.abc");
    fs::create_symlink(mFolder / "inside.txt", mFolder / "0000002c.abc");
    mFolder.WriteFile("0000002d.abc", "soon a link");
    ASSERT_TRUE(mSegment->Open(true, true));
    EXPECT_EQ(Keys(), (std::vector<cKWPersistResourceKey>{{kT, kGroup, 0x2C}, {kT, kGroup, 0x2D}}));
    EXPECT_EQ(ReadAll({kT, kGroup, 0x2C}), "inside");

    // A file swapped for a link to the outside after listing is not followed.
    fs::remove(mFolder / "0000002d.abc");
    fs::create_symlink(outside / "secret.txt", mFolder / "0000002d.abc");
    const cKWPersistResourceKey swapped(kT, kGroup, 0x2D);
    cIKWPersistDBRecord* record = nullptr;
    EXPECT_EQ(ReadAll(swapped), "<fail>");
    EXPECT_FALSE(mSegment->OpenRecord(swapped, &record, kKWPersistOpenModeRead));
    EXPECT_FALSE(mSegment->OpenRecord(swapped, &record, kKWPersistOpenModeWrite));
    EXPECT_FALSE(mSegment->DeleteRecord(swapped));
    EXPECT_EQ(ReadWholeFile(outside / "secret.txt"), "secret");

    // Extensions that would make a path.
    for (const char* extension : {"../../escape", "sub/name", "/abs"}) {
        const uint32 type = 0x100;
        mSegment->AddExtensionAssociation(type, cJNString(extension));
        EXPECT_FALSE(mSegment->CreateNewRecord({type, kGroup, 1}, &record)) << extension;
        mSegment->ExtensionMap().EraseAll();
        mSegment->AddExtensionAssociation(kT, cJNString("abc"));
    }
    EXPECT_EQ(FolderEntries(outside.Path()), (std::set<std::string>{"secret.txt"}));
}

TEST_F(FolderSegment, ChangeCheckOnTheMainLoopTimer) {
    FakeMonotonicClock clock;
    mFolder.WriteFile("00000001.abc", "one");
    mFolder.WriteFile("00000002.abc", "two");
    ASSERT_TRUE(mSegment->Open(true, true));
    mSegment->SetRandomSeed(7);
    ASSERT_TRUE(mSegment->SetFileChangeDetection(true, 10));
    EXPECT_EQ(mSegment->GetCheckPeriod(), 15u);
    EXPECT_TRUE(mSegment->IsCheckTimerRunning());

    cIKWPersistDBRecord* open = nullptr;
    ASSERT_TRUE(mSegment->OpenRecord({kT, kGroup, 2}, &open, kKWPersistOpenModeRead));
    mFolder.WriteFile("0000000A.abc", "new");
    std::filesystem::remove(mFolder / "00000001.abc");
    std::filesystem::remove(mFolder / "00000002.abc");
    mFolder.WriteFile("notes.txt", "not a record");

    clock.AdvanceMs(14999);
    platform::FireDueMainThreadTimers();
    EXPECT_EQ(Keys(), (std::vector<cKWPersistResourceKey>{{kT, kGroup, 1}, {kT, kGroup, 2}}));

    clock.AdvanceMs(15001); // 30 s: past the latest first check
    platform::FireDueMainThreadTimers();
    // The open record stays; the vanished closed one goes; the new file keeps its own name.
    EXPECT_EQ(Records(), (std::map<cKWPersistResourceKey, std::string>{{{kT, kGroup, 2}, "00000002.abc"},
                                                                       {{kT, kGroup, 0xA}, "0000000A.abc"}}));
    EXPECT_TRUE(mSegment->IsCheckTimerRunning());
    EXPECT_TRUE(mSegment->CloseRecord(&open));

    // A changed file is read as it is now; the last file going empties the segment.
    mFolder.WriteFile("0000000A.abc", "changed");
    EXPECT_EQ(ReadAll({kT, kGroup, 0xA}), "changed");
    std::filesystem::remove(mFolder / "0000000A.abc");
    clock.AdvanceMs(30000);
    platform::FireDueMainThreadTimers();
    EXPECT_EQ(Keys(), std::vector<cKWPersistResourceKey>{});

    // An empty folder still notices a file that appears.
    mFolder.WriteFile("0000000b.abc", "b");
    clock.AdvanceMs(30000);
    platform::FireDueMainThreadTimers();
    EXPECT_EQ(Keys(), (std::vector<cKWPersistResourceKey>{{kT, kGroup, 0xB}}));

    ASSERT_TRUE(mSegment->SetFileChangeDetection(false, 10));
    EXPECT_FALSE(mSegment->IsCheckTimerRunning());
    mFolder.WriteFile("0000000c.abc", "c");
    clock.AdvanceMs(60000);
    platform::FireDueMainThreadTimers();
    EXPECT_EQ(Keys(), (std::vector<cKWPersistResourceKey>{{kT, kGroup, 0xB}}));
}

TEST(FolderSegmentSetUp, RegistryEntriesAndFailedInit) {
    auto* segment = new cKWDBSegmentDirectoryFiles();
    segment->AddRef();
    segment->SetDefaultGroupId(0x99);
    cKWDBSegmentDirectoryFiles::CreateDBSegmentDirectoryFilesCallback(
        cJNString("99"), cJNString(" 6534284A:ABC , 2026960b:txt:filenameasinstanceid,,7:bin"), segment);
    cKWDBSegmentDirectoryFiles::CreateDBSegmentDirectoryFilesCallback(cJNString("98"), cJNString("1:other"),
                                                                      segment);
    uint32 type = 0;
    EXPECT_TRUE(segment->ExtensionMap().ExtensionToRESID(cJNString("abc"), type));
    EXPECT_EQ(type, 0x6534284Au);
    EXPECT_TRUE(segment->ExtensionMap().ExtensionToRESID(cJNString("txt"), type));
    EXPECT_EQ(type, 0x2026960Bu);
    EXPECT_TRUE(segment->ExtensionMap().ExtensionToRESID(cJNString("bin"), type));
    EXPECT_EQ(type, 7u);
    EXPECT_FALSE(segment->ExtensionMap().ExtensionToRESID(cJNString("other"), type));
    cKWPersistResourceKey key;
    EXPECT_TRUE(segment->GetKeyFromFileName(cJNString("readme"), cJNString("txt"), key)); // text as key

    TestFolder folder;
    const cJNString missing(folder.Path() + "missing\\sub");
    EXPECT_FALSE(segment->Init(5, &missing, false));
    EXPECT_FALSE(segment->IsOpen());
    EXPECT_TRUE(segment->Path().empty());
    EXPECT_EQ(segment->GetSegmentID(), 0u);

    const cJNString present(folder.Path());
    ASSERT_TRUE(segment->Init(5, &present, false));
    EXPECT_TRUE(segment->IsOpen());
    EXPECT_EQ(segment->GroupId(), 5u);
    EXPECT_FALSE(segment->SetPath(cJNString("/elsewhere")));
    void* face = nullptr;
    ASSERT_TRUE(segment->QueryInterface(kIKWPersistDBSegmentDirectoryFilesIID, &face));
    EXPECT_EQ(static_cast<cIKWPersistDBSegmentDirectoryFiles*>(face)->AsIDBSegment(),
              static_cast<cIKWPersistDBSegment*>(segment));
    segment->Release();
    segment->Release();
}

// A rewrite or a creation that the disk cuts short (the file cannot take all its bytes) never
// leaves a cut file under the record's name: a rewritten file keeps its previous content, and a
// record is not reported committed when its bytes are not all there.
TEST_F(FolderSegment, ARewriteTheDiskCutsShortKeepsThePreviousFile) {
    mFolder.WriteFile("0000002a.abc", "hello");
    ASSERT_TRUE(mSegment->Open(true, true));
    const cKWPersistResourceKey key(kT, kGroup, 0x2A);
    const std::string longer(10000, 'n');
    for (const bool creation : {false, true}) {
        SCOPED_TRACE(creation ? "creation" : "rewrite");
        const cKWPersistResourceKey target = creation ? cKWPersistResourceKey(kT, kGroup, 0x7) : key;
        cIKWPersistDBRecord* writer = nullptr;
        ASSERT_TRUE(creation ? mSegment->CreateNewRecord(target, &writer)
                             : mSegment->OpenRecord(target, &writer, kKWPersistOpenModeWrite));
        bool closed = true;
        {
            FileSizeLimit full(rlim_t(100));
            writer->SetFieldVoid(longer.data(), uint32(longer.size()));
            closed = mSegment->CloseRecord(writer);
        }
        writer->Release();
        EXPECT_FALSE(closed) << "the bytes did not all reach the disk";
        if (creation) {
            const std::string path = mFolder / "00000007.abc";
            if (std::filesystem::exists(path))
                EXPECT_TRUE(!closed || ReadWholeFile(path) == longer) << "a cut file reported committed";
        } else {
            EXPECT_EQ(ReadWholeFile(mFolder / "0000002a.abc"), closed ? longer : "hello");
        }
    }
}

TEST_F(FolderSegment, EmptyOddlyNamedAndVanishedFiles) {
    mFolder.WriteFile("0000002a.abc", "");
    mFolder.WriteFile("0000002b.abc", "gone soon");
    mFolder.WriteFile(".abc", "x");
    mFolder.WriteFile("0000002c.", "x");
    mFolder.WriteFile("0000002d.abc.abc", "dd");
    mFolder.WriteFile("0000002e \xff\xfe.abc", "ee"); // not UTF-8
    ASSERT_TRUE(mSegment->Open(true, true));
    EXPECT_EQ(Records(), (std::map<cKWPersistResourceKey, std::string>{
                             {{kT, kGroup, 0x2A}, "0000002a.abc"},
                             {{kT, kGroup, 0x2B}, "0000002b.abc"},
                             {{kT, kGroup, 0x2D}, "0000002d.abc.abc"},
                             {{kT, kGroup, 0x2E}, "0000002e \xff\xfe.abc"},
                         }));
    EXPECT_EQ(ReadAll({kT, kGroup, 0x2D}), "dd");
    EXPECT_EQ(ReadAll({kT, kGroup, 0x2E}), "ee");

    // An empty file is a record of no bytes.
    const cKWPersistResourceKey empty(kT, kGroup, 0x2A);
    EXPECT_EQ(mSegment->GetRecordSize(empty), 0u);
    EXPECT_EQ(ReadAll(empty), "");
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(mSegment->OpenRecord(empty, &record, kKWPersistOpenModeRead));
    char bytes[4];
    EXPECT_FALSE(record->GetFieldVoid(bytes, 1));
    EXPECT_TRUE(mSegment->CloseRecord(&record));

    // A file removed after the folder was listed: every access fails plainly, and its key can go.
    const cKWPersistResourceKey gone(kT, kGroup, 0x2B);
    std::filesystem::remove(mFolder / "0000002b.abc");
    EXPECT_EQ(mSegment->GetRecordSize(gone), kJNInvalidSize);
    EXPECT_EQ(ReadAll(gone), "<fail>");
    EXPECT_FALSE(mSegment->OpenRecord(gone, &record, kKWPersistOpenModeRead));
    EXPECT_FALSE(mSegment->OpenRecord(gone, &record, kKWPersistOpenModeWrite));
    EXPECT_TRUE(mSegment->DeleteRecord(gone));
    EXPECT_FALSE(mSegment->TestForRecord(gone));
}

// Names keyed by their text, with blanks and letters outside ASCII, serve and write their own files;
// a file another program rewrites under an open reader gives its reads the bytes that are there or
// a plain failure; files whose extension the map does not know are no records, and a key of such a
// type gets no file.
TEST_F(FolderSegment, TextNamesFilesChangedUnderAReaderAndUnknownExtensions) {
    mSegment->SetAllowTextAsKey(true);
    const std::string names[] = {"Main Street", "Ærøskøbing Hall", "市 庁舎", " padded "};
    for (const std::string& name : names)
        mFolder.WriteFile(name + ".abc", "<" + name + ">");
    mFolder.WriteFile("0000002a.xyz", "unknown extension");
    mFolder.WriteFile("Main Street.ABCD", "another extension");
    ASSERT_TRUE(mSegment->Open(true, true));

    std::map<cKWPersistResourceKey, std::string> expected;
    for (const std::string& name : names)
        expected[{kT, kGroup, nJNHash::CRC24(name.c_str(), false) | 0xFF000000u}] = name + ".abc";
    ASSERT_EQ(Records(), expected);
    for (const auto& [key, file] : expected)
        EXPECT_EQ(ReadAll(key), "<" + file.substr(0, file.size() - 4) + ">") << file;

    // Rewriting a text-named record goes to its own file, whatever its name holds.
    const cKWPersistResourceKey hall(kT, kGroup, nJNHash::CRC24(names[1].c_str(), false) | 0xFF000000u);
    cIKWPersistDBRecord* record = nullptr;
    ASSERT_TRUE(mSegment->OpenRecord(hall, &record, kKWPersistOpenModeWrite));
    ASSERT_TRUE(record->SetFieldVoid("new", 3));
    ASSERT_TRUE(mSegment->CloseRecord(&record));
    EXPECT_EQ(ReadWholeFile(mFolder / names[1] + ".abc"), "new");
    EXPECT_EQ(Records(), expected) << "no second file or key";

    // A reader open while another program cuts the file short in place: what the reader's buffer
    // holds reads as it was, what is gone fails plainly; a reader open while the file is replaced by
    // a new one (as a rename does) reads the old file whole.
    const cKWPersistResourceKey street(kT, kGroup, nJNHash::CRC24(names[0].c_str(), false) | 0xFF000000u);
    const std::string large(20000, 'L');
    mFolder.WriteFile(names[0] + ".abc", large);
    ASSERT_TRUE(mSegment->OpenRecord(street, &record, kKWPersistOpenModeRead));
    std::vector<char> bytes(large.size());
    ASSERT_TRUE(record->GetFieldVoid(bytes.data(), 3));
    mFolder.WriteFile(names[0] + ".abc", "<M");
    EXPECT_FALSE(record->GetFieldVoid(bytes.data(), 10000)) << "bytes that are no longer there";
    EXPECT_TRUE(mSegment->CloseRecord(&record));
    EXPECT_EQ(ReadAll(street), "<M");

    mFolder.WriteFile(names[0] + ".abc", large);
    ASSERT_TRUE(mSegment->OpenRecord(street, &record, kKWPersistOpenModeRead));
    ASSERT_TRUE(record->GetFieldVoid(bytes.data(), 3));
    mFolder.WriteFile("replacement", "0123456789");
    std::filesystem::rename(mFolder / "replacement", mFolder / (names[0] + ".abc"));
    ASSERT_TRUE(record->GetFieldVoid(bytes.data() + 3, uint32(large.size() - 3)));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), large);
    EXPECT_FALSE(record->GetFieldVoid(bytes.data(), 1));
    EXPECT_TRUE(mSegment->CloseRecord(&record));
    EXPECT_EQ(ReadAll(street), "0123456789");

    // A type the map has no extension for.
    const cKWPersistResourceKey unknown(0x1234, kGroup, 0x2A);
    EXPECT_FALSE(mSegment->TestForRecord(unknown));
    EXPECT_FALSE(mSegment->CreateNewRecord(unknown, &record));
    EXPECT_FALSE(mSegment->OpenRecord(unknown, &record, kKWPersistOpenModeWrite));
    EXPECT_EQ(ReadAll(unknown), "<fail>");
    EXPECT_EQ(ReadWholeFile(mFolder / "0000002a.xyz"), "unknown extension");
    EXPECT_EQ(Records(), expected);
}
