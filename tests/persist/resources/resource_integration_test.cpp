// The resource manager over real files: a packed file, a folder of loose files, a folder tree of
// packed files served as one segment, and a packed file registered at the back, with the string
// factory and a number factory. These tests check what only shows when the pieces run together:
// which segment answers a key, that cached resources no longer need any segment, what collection
// drops, that text records read the same from a packed file and from a loose file, and that the
// folder segment's change check reaches the manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "persist/resources/jn_string_resource.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/resources/kw_persist_cache_strategy_basic.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/packed/multi_packed_file_segment.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/resource_manager_support.h"
#include "persist/persist_test_folder.h"
#include "persist/write_packed.h"

using namespace rmtest;

namespace {

constexpr uint32 kResourceGroup = 1;
constexpr uint32 kText = kJNStringResourceType;

// Number keys and where they are stored (value = segment digit * 1000 + instance, so a value names
// the segment that served it: 1 base.dat, 2 packs/, 3 loose/, 4 city.dat).
const Key kEverywhere{kNumberType, kResourceGroup, 1};   // base, packs, loose, city: loose wins
const Key kBaseAndPacks{kNumberType, kResourceGroup, 2}; // base, packs (a.dat and b.dat): packs/b.dat wins
const Key kBaseAndCity{kNumberType, kResourceGroup, 3};  // base, city: the back segment loses
const Key kCityOnly{kNumberType, kResourceGroup, 4};     // only the back segment has it
const Key kPacksSubfolder{kNumberType, kResourceGroup, 5};
const Key kTextInBase{kText, kResourceGroup, 0x10};
const Key kTextLoose{kText, kResourceGroup, 0x11};
const Key kNoFactory{0x5151, kResourceGroup, 7}; // in base.dat; no factory makes its type

using PackedRecords = std::map<Key, std::vector<uint8>>;

// A string field as stored: u32 header (length | mark << 24), then the text.
std::vector<uint8> Text8(const std::string& text) {
    std::vector<uint8> bytes = U32(uint32(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// The file name the folder segment gives a key of its own group.
std::string LooseName(const Key& key) {
    char name[16];
    std::snprintf(name, sizeof(name), "%08x", key.mInstance);
    return std::string(name) + (key.mType == kText ? ".txt" : ".num");
}

class ResourceIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePacked(folder / "base.dat", {{kEverywhere, U32(1001)},
                                          {kBaseAndPacks, U32(1002)},
                                          {kBaseAndCity, U32(1003)},
                                          {kTextInBase, Text8("Hello from a packed file")},
                                          {kNoFactory, U32(7)}});
        // b.dat comes after a.dat, sub/c.dat after both.
        WritePacked(folder / "packs/a.dat", {{kEverywhere, U32(2001)}, {kBaseAndPacks, U32(2102)}});
        WritePacked(folder / "packs/b.dat", {{kBaseAndPacks, U32(2002)}});
        WritePacked(folder / "packs/sub/c.dat", {{kPacksSubfolder, U32(2005)}});
        WritePacked(folder / "city.dat",
                    {{kEverywhere, U32(4001)}, {kBaseAndCity, U32(4003)}, {kCityOnly, U32(4004)}});
        std::filesystem::create_directories(folder / "loose");
        WriteLoose(kEverywhere, U32(3001));
        WriteLoose(kTextLoose, Text8("Hello from a loose file"));

        rm = new cKWPersistResourceManager;
        rm->AddRef();
        numbers = new cNumberFactory;
        numbers->AddRef();
        ASSERT_TRUE(rm->RegisterObjectFactory(kNumberFactoryClass, kNumberType, numbers));
        ASSERT_TRUE(
            rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, kText, new cJNStringResourceFactory));

        base = OpenPacked(10, folder / "base.dat");
        packs = new cKWPersistDBSegmentMultiPackedFiles;
        packs->AddRef();
        const cJNString packsPath((folder / "packs").c_str());
        ASSERT_TRUE(packs->Init(20, &packsPath, false));
        ASSERT_TRUE(packs->Open(true, false));
        ASSERT_EQ(packs->GetSegmentCount(), 3u);
        loose = new cKWDBSegmentDirectoryFiles;
        loose->AddRef();
        ASSERT_TRUE(loose->Init());
        ASSERT_TRUE(loose->SetPath(cJNString((folder / "loose").c_str())));
        ASSERT_TRUE(loose->SetSegmentID(30));
        loose->SetDefaultGroupId(kResourceGroup);
        ASSERT_TRUE(loose->AddExtensionAssociation(kNumberType, cJNString("num")));
        ASSERT_TRUE(loose->AddExtensionAssociation(kText, cJNString("txt")));
        ASSERT_TRUE(loose->Open(true, true));
        city = OpenPacked(40, folder / "city.dat");

        // Search order: loose, packs, base, then city at the back although registered last.
        ASSERT_TRUE(rm->RegisterDBSegment(*base));
        ASSERT_TRUE(rm->RegisterDBSegment(*packs));
        ASSERT_TRUE(rm->RegisterDBSegment(*loose));
        ASSERT_TRUE(rm->RegisterDBSegmentBack(*city));
    }

    void TearDown() override {
        if (rm)
            rm->Release();
        for (cIKWPersistDBSegment* segment :
             std::initializer_list<cIKWPersistDBSegment*>{base, packs, loose, city})
            if (segment) {
                segment->Shutdown();
                segment->Release();
            }
        if (numbers) {
            EXPECT_EQ(numbers->live, 0) << "every number resource went with the manager";
            numbers->Release();
        }
    }

    cKWDBSegmentPackedFile* OpenPacked(uint32 id, const std::string& path) {
        auto* segment = new cKWDBSegmentPackedFile;
        segment->AddRef();
        const cJNString name(path.c_str());
        EXPECT_TRUE(segment->Init(id, &name, false));
        EXPECT_TRUE(segment->Open(true, false)) << path;
        return segment;
    }

    void WriteLoose(const Key& key, const std::vector<uint8>& bytes) {
        WriteFileBytes(folder / ("loose/" + LooseName(key)), bytes);
    }

    cNumberResource* Number(const Key& key) {
        cIKWPersistResource* r = nullptr;
        if (!rm->GetResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&r), 0, nullptr))
            return nullptr;
        return static_cast<cNumberResource*>(r);
    }
    // The value of a fresh, uncached read; 0 when it fails.
    uint32 PrivateNumber(const Key& key) {
        cIKWPersistResource* r = nullptr;
        if (!rm->GetPrivateResource(key, kIKWPersistResourceIID, reinterpret_cast<void**>(&r), 0, nullptr))
            return 0;
        const uint32 value = static_cast<cNumberResource*>(r)->mValue;
        r->Release();
        return value;
    }
    cIKWString* Text(const Key& key) {
        cIKWString* text = nullptr;
        if (!rm->GetResource(key, kIKWStringIID, reinterpret_cast<void**>(&text), 0, nullptr))
            return nullptr;
        return text;
    }

    PersistTestFolder folder;
    cKWPersistResourceManager* rm = nullptr;
    cNumberFactory* numbers = nullptr;
    cKWDBSegmentPackedFile* base = nullptr;
    cKWPersistDBSegmentMultiPackedFiles* packs = nullptr;
    cKWDBSegmentDirectoryFiles* loose = nullptr;
    cKWDBSegmentPackedFile* city = nullptr;
};

} // namespace

TEST_F(ResourceIntegrationTest, EachSegmentKindServesTypedResourcesInPriorityOrder) {
    const struct {
        Key key;
        uint32 value;
        const char* why;
    } cases[] = {
        {kEverywhere, 3001, "the folder segment was registered last"},
        {kBaseAndPacks, 2002, "the multi-file segment beats base.dat, and b.dat beats a.dat inside it"},
        {kBaseAndCity, 1003, "a segment registered at the back answers only keys nobody else holds"},
        {kCityOnly, 4004, "which it does"},
        {kPacksSubfolder, 2005, "a packed file in a subfolder of the multi-file segment"},
    };
    for (const auto& c : cases) {
        cNumberResource* r = Number(c.key);
        ASSERT_NE(r, nullptr) << c.why;
        EXPECT_EQ(r->mValue, c.value) << c.why;
        EXPECT_EQ(r->GetKey(), c.key) << c.why;
        r->Release();
    }
    EXPECT_EQ(numbers->serialReads, 5);

    // The string factory's type comes back through its string face, from a packed and a loose file.
    for (const auto& [key, expected] : {std::pair{kTextInBase, "Hello from a packed file"},
                                        std::pair{kTextLoose, "Hello from a loose file"}}) {
        cIKWString* text = Text(key);
        ASSERT_NE(text, nullptr) << expected;
        EXPECT_STREQ(text->ToChar(), expected);
        text->Release();
    }

    cIKWPersistDBSegment* found = nullptr;
    ASSERT_TRUE(rm->FindDBSegment(kEverywhere, &found));
    EXPECT_EQ(found->GetSegmentID(), 30u);
    found->Release();
    ASSERT_TRUE(rm->FindDBSegment(kCityOnly, &found));
    EXPECT_EQ(found->GetSegmentID(), 40u);
    found->Release();

    // Unknown keys, and a type no factory makes although base.dat holds it, fail cleanly.
    void* out = nullptr;
    EXPECT_FALSE(rm->GetResource({kNumberType, kResourceGroup, 99}, kIKWPersistResourceIID, &out, 0, nullptr));
    EXPECT_TRUE(rm->TestForKey(kNoFactory));
    EXPECT_FALSE(rm->GetResource(kNoFactory, kIKWPersistResourceIID, &out, 0, nullptr));
    EXPECT_FALSE(rm->GetResource({kText, kResourceGroup, 0x99}, kIKWStringIID, &out, 0, nullptr));
    EXPECT_EQ(out, nullptr);
    // A number asked for as a string: false, and it stays cached (the interface is the caller's
    // mistake, not the record's).
    EXPECT_FALSE(rm->GetResource(kCityOnly, kIKWStringIID, &out, 0, nullptr));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(rm->HasRegisteredResource(kCityOnly));
}

TEST_F(ResourceIntegrationTest, CachedResourcesNeedNoSegment) {
    cNumberResource* number = Number(kEverywhere);
    cIKWString* text = Text(kTextInBase);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(text, nullptr);
    cNumberResource* again = Number(kEverywhere);
    EXPECT_EQ(again, number);
    again->Release();
    EXPECT_EQ(numbers->serialReads, 1);

    // A later segment holding the key changes where it would be read, not what the cache serves.
    WritePacked(folder / "late.dat", {{kEverywhere, U32(5001)}});
    cKWDBSegmentPackedFile* late = OpenPacked(50, folder / "late.dat");
    ASSERT_TRUE(rm->RegisterDBSegment(*late));
    again = Number(kEverywhere);
    EXPECT_EQ(again, number);
    again->Release();
    EXPECT_EQ(PrivateNumber(kEverywhere), 5001u);
    EXPECT_EQ(numbers->serialReads, 2);

    // Every segment closed, unregistered and its files deleted: the cache still answers.
    for (cIKWPersistDBSegment* segment :
         std::initializer_list<cIKWPersistDBSegment*>{late, base, packs, loose, city}) {
        EXPECT_TRUE(segment->Close());
        EXPECT_TRUE(rm->UnregisterDBSegment(*segment));
    }
    late->Release();
    EXPECT_EQ(rm->GetSegmentCount(), 0u);
    std::filesystem::remove_all(folder / "loose");
    std::filesystem::remove_all(folder / "packs");
    for (const char* name : {"base.dat", "city.dat", "late.dat"})
        std::filesystem::remove(folder / name);

    again = Number(kEverywhere);
    ASSERT_EQ(again, number);
    EXPECT_EQ(again->mValue, 3001u);
    again->Release();
    cIKWString* textAgain = Text(kTextInBase);
    EXPECT_EQ(textAgain, text);
    ASSERT_NE(textAgain, nullptr);
    EXPECT_STREQ(textAgain->ToChar(), "Hello from a packed file");
    textAgain->Release();
    EXPECT_EQ(numbers->serialReads, 2) << "no factory read either";
    EXPECT_FALSE(rm->TestForKey(kEverywhere));
    EXPECT_EQ(PrivateNumber(kEverywhere), 0u) << "only the cache could answer";

    number->Release();
    text->Release();
}

TEST_F(ResourceIntegrationTest, CollectionDropsWhatOnlyTheCacheHolds) {
    cNumberResource* held = Number(kBaseAndPacks);
    cNumberResource* dropped = Number(kCityOnly);
    cIKWString* text = Text(kTextLoose);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(dropped, nullptr);
    ASSERT_NE(text, nullptr);
    dropped->Release();
    text->Release();
    EXPECT_EQ(numbers->live, 2);

    EXPECT_FALSE(rm->IsGarbageCollectionActive()) << "a forced collection runs regardless";
    EXPECT_TRUE(rm->ForceGarbageCollection());
    EXPECT_EQ(numbers->live, 1);
    EXPECT_TRUE(rm->HasRegisteredResource(kBaseAndPacks));
    EXPECT_FALSE(rm->HasRegisteredResource(kCityOnly));
    EXPECT_FALSE(rm->HasRegisteredResource(kTextLoose));
    EXPECT_FALSE(rm->ForceGarbageCollection()) << "what is left is held by the test";
    EXPECT_EQ(numbers->live, 1);

    // A dropped text is read again, as its file is now.
    WriteLoose(kTextLoose, Text8("Rewritten"));
    text = Text(kTextLoose);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->ToChar(), "Rewritten");
    text->Release();

    // With idle collection on, the manager's idle pass drops a resource once its caller lets go.
    held->Release();
    EXPECT_TRUE(rm->SetGarbageCollectionActive(true));
    EXPECT_TRUE(rm->IsGarbageCollectionActive());
    for (int i = 0; i < cKWPersistCacheStrategyBasic::kIdleCallsPerPass; ++i)
        rm->OnIdle(16);
    EXPECT_EQ(numbers->live, 1) << "no pass before the 129th idle call";
    rm->OnIdle(16);
    EXPECT_EQ(numbers->live, 0);
    EXPECT_FALSE(rm->HasRegisteredResource(kBaseAndPacks));
    EXPECT_FALSE(rm->HasRegisteredResource(kTextLoose));
    cNumberResource* reread = Number(kBaseAndPacks);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->mValue, 2002u);
    reread->Release();
    EXPECT_EQ(numbers->serialReads, 3);
}

TEST_F(ResourceIntegrationTest, TextRecordsReadAlikeFromAPackedFileAndALooseFile) {
    const struct {
        const char* what;
        std::vector<uint8> bytes;
        const char* text; // null: the record must be refused
    } cases[] = {
        {"8-bit text", Text8("Zoning: residential"), "Zoning: residential"},
        {"UTF-16 text", {0x03, 0, 0, 0x10, 'H', 0, 0xE9, 0, '!', 0}, "H\xC3\xA9!"},
        {"empty text", {0, 0, 0, 0}, ""},
        {"length past the record", {0x20, 0, 0, 0, 'a', 'b'}, nullptr},
        {"UTF-16 length past the record", {0x02, 0, 0, 0x10, 'a', 0}, nullptr},
        {"older bare text without a header", {'O', 'l', 'd', ' ', 'l', 'o', 't'}, "Old lot"},
        {"shorter than a header: bare text", {'H', 'i'}, "Hi"},
        {"longer than any allowed string", {0x41, 0x0D, 0x03, 0x00}, nullptr},
        {"empty record", {}, nullptr},
    };
    PackedRecords packed;
    for (uint32 i = 0; i < std::size(cases); ++i) {
        packed[{kText, kResourceGroup, 0x100 + i}] = cases[i].bytes;
        WriteLoose({kText, kResourceGroup, 0x200 + i}, cases[i].bytes);
    }
    WritePacked(folder / "texts.dat", packed);
    cKWDBSegmentPackedFile* texts = OpenPacked(60, folder / "texts.dat");
    ASSERT_TRUE(rm->RegisterDBSegment(*texts));
    ASSERT_TRUE(loose->DoFileChangeCheck());

    for (uint32 i = 0; i < std::size(cases); ++i) {
        for (const Key& key : {Key{kText, kResourceGroup, 0x100 + i}, Key{kText, kResourceGroup, 0x200 + i}}) {
            const std::string where =
                std::string(cases[i].what) + (key.mInstance < 0x200 ? " (packed)" : " (loose)");
            cIKWString* text = Text(key);
            if (cases[i].text) {
                ASSERT_NE(text, nullptr) << where;
                EXPECT_STREQ(text->ToChar(), cases[i].text) << where;
                text->Release();
            } else {
                EXPECT_EQ(text, nullptr) << where;
                if (text)
                    text->Release();
                EXPECT_FALSE(rm->HasRegisteredResource(key)) << where << ": a refused record is not cached";
            }
        }
        // A refused read gives its record back: none stays open in either segment.
        EXPECT_FALSE(texts->IsRecordOpen({kText, kResourceGroup, 0x100 + i})) << cases[i].what;
        cIKWPersistDBRecord* writer = nullptr;
        ASSERT_TRUE(loose->OpenRecord({kText, kResourceGroup, 0x200 + i}, &writer, kKWPersistOpenModeWrite))
            << cases[i].what << ": a reader was left open";
        EXPECT_TRUE(loose->AbortRecord(&writer));
    }
    EXPECT_TRUE(rm->UnregisterDBSegment(*texts));
    texts->Shutdown();
    texts->Release();
}

TEST_F(ResourceIntegrationTest, TheFolderCheckBringsNewChangedAndVanishedFilesToTheManager) {
    // A file that appears is a record only after the segment's next check.
    const Key fresh{kNumberType, kResourceGroup, 6};
    WriteLoose(fresh, U32(3006));
    EXPECT_FALSE(rm->TestForKey(fresh));
    EXPECT_EQ(Number(fresh), nullptr);
    EXPECT_TRUE(loose->DoFileChangeCheck());
    cNumberResource* r = Number(fresh);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mValue, 3006u);
    r->Release();

    // A changed file: the key set is the same; the cache keeps serving what it read until the
    // resource is collected, and a fresh read sees the new content at once.
    cNumberResource* before = Number(kEverywhere);
    ASSERT_NE(before, nullptr);
    WriteLoose(kEverywhere, U32(3101));
    EXPECT_FALSE(loose->DoFileChangeCheck());
    cNumberResource* cached = Number(kEverywhere);
    EXPECT_EQ(cached, before);
    EXPECT_EQ(cached->mValue, 3001u);
    cached->Release();
    EXPECT_EQ(PrivateNumber(kEverywhere), 3101u);
    before->Release();
    EXPECT_TRUE(rm->ForceGarbageCollection());
    r = Number(kEverywhere);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mValue, 3101u);
    r->Release();
    EXPECT_TRUE(rm->ForceGarbageCollection());

    // A vanished file: until the check the folder still claims the key and the read fails cleanly
    // and nothing is cached; after it the next segment in order answers.
    std::filesystem::remove(folder / ("loose/" + LooseName(kEverywhere)));
    EXPECT_EQ(Number(kEverywhere), nullptr);
    EXPECT_FALSE(rm->HasRegisteredResource(kEverywhere));
    EXPECT_TRUE(loose->DoFileChangeCheck());
    r = Number(kEverywhere);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mValue, 2001u) << "from packs/a.dat, next in search order";
    r->Release();
    cIKWPersistDBSegment* found = nullptr;
    ASSERT_TRUE(rm->FindDBSegment(kEverywhere, &found));
    EXPECT_EQ(found->GetSegmentID(), 20u);
    found->Release();
}
