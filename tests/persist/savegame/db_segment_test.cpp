#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/messages/kw_message2.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/core/qp_pointers.h"
#include "persist/dbpf_test_image.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/resources/kw_persist_binary_resource.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "persist/ram_record.h"
#include "persist/savegame/savegame_fixture.h"
#include "persist/savegame/vx9_db_segment.h"
#include "persist/savegame/vx9_db_segment_streams.h"
#include "persist/savegame/vx9_memory_record.h"
#include "util/data/jn_variant.h"
#include "util/io/file_size_limit.h"
#include "util/io/jn_file.h"

using namespace savetest;

namespace {

constexpr cKWPersistResourceKey kKey{0x11, 0x22, 0x33};

class ProgressTarget final : public cJNUnknown, public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool DoMessage(cIKWMessage2* message) override {
        cJNAutoRefCount<cIKWMessage2Standard> standard;
        if (message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()))
            data.push_back(standard->GetData1());
        return true;
    }
    std::vector<uint32> data;
};

class DBSegmentTest : public SaveGameTest {
protected:
    // A saved-city segment open on a new file, for writing or (after a first write) for reading.
    cJNAutoRefCount<cVX9DBSegment> Open(const char* name, bool write) {
        cJNAutoRefCount<cVX9DBSegment> segment(new cVX9DBSegment);
        segment->Init();
        segment->SetPath(PathOf(name));
        EXPECT_TRUE(segment->Open(!write, write));
        return segment;
    }
    std::vector<uint8> Bytes(cVX9DBSegment& segment, const cKWPersistResourceKey& key) {
        std::vector<uint8> out(segment.GetRecordSize(key));
        uint32 size = static_cast<uint32>(out.size());
        segment.ReadRecord(key, out.data(), size);
        return out;
    }
};

} // namespace

TEST_F(DBSegmentTest, ProgressIsSentAtEveryEvenPercentagePassedAndNeverGoesBack) {
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    cJNAutoRefCount<ProgressTarget> target(new ProgressTarget);
    server->AddNotification(target, kVX9MsgSaveLoadProgress);
    cJNAutoRefCount<cVX9DBSegment> segment = Open("City - Progress.vx9", true);
    segment->SetMessageServer(server);

    struct Step {
        float set;
        float stored;
        std::vector<uint32> sent;
    } steps[] = {
        {0.5f, 0.5f, {}}, {1.9f, 1.9f, {}}, {2.0f, 2.0f, {2}}, {-5.0f, 2.0f, {2}},
        {7.3f, 7.3f, {2, 7}}, {3.0f, 7.3f, {2, 7}}, {150.0f, 100.0f, {2, 7, 100}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.set);
        segment->SetPercentageCompletion(step.set);
        EXPECT_EQ(segment->GetPercentageCompletion(), step.stored);
        EXPECT_EQ(target->data, step.sent);
    }
    server->RemoveNotification(target, kVX9MsgSaveLoadProgress);
    segment->SetMessageServer(nullptr);
    EXPECT_TRUE(segment->Close());
    EXPECT_TRUE(segment->Close()) << "closing a closed segment does nothing";
}

TEST_F(DBSegmentTest, OutputStreamsAppendOrStartOverAndInputStreamsStayInErrorOnceAReadFails) {
    cJNAutoRefCount<cVX9DBSegment> segment = Open("City - Streams.vx9", true);
    for (bool fromStart : {true, false, false}) {
        cJNAutoRefCount<cIVX9DBSegmentOStream> out;
        ASSERT_TRUE(segment->OpenOStream(kKey, out.AsPPTypeParam(), fromStart));
        out->SetUint16(0xBEEF);
        out->SetKWStr(cJNString("ab"));
        EXPECT_FALSE(out->GetError());
        EXPECT_TRUE(segment->CloseOStream(out));
    }
    const std::vector<uint8> one = {0xEF, 0xBE, 2, 0, 0, 0, 'a', 'b'};
    std::vector<uint8> three;
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), one.begin(), one.end());
    EXPECT_EQ(Bytes(*segment, kKey), three);

    cJNAutoRefCount<cIVX9DBSegmentIStream> in;
    EXPECT_FALSE(segment->OpenIStream(cKWPersistResourceKey(1, 2, 3), in.AsPPTypeParam()));
    EXPECT_EQ(in, nullptr);
    ASSERT_TRUE(segment->OpenIStream(kKey, in.AsPPTypeParam()));
    uint16 word = 0;
    char text[8];
    EXPECT_TRUE(in->GetUint16(word));
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_TRUE(in->GetJNCharStr(text, 1)) << "the buffer has room for one byte and the terminator";
    EXPECT_STREQ(text, "a");
    EXPECT_TRUE(in->Skip(10));
    uint64 tooMuch = 0;
    EXPECT_FALSE(in->GetUint64(tooMuch)) << "only six bytes are left";
    EXPECT_TRUE(in->GetError());
    EXPECT_FALSE(in->GetUint16(word)) << "a stream in error reads nothing more";
    EXPECT_FALSE(in->Skip(0));
    EXPECT_FALSE(in->GetJNCharStr(text, sizeof text - 1));
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(segment->CloseIStream(in));
    EXPECT_FALSE(in->IsOpen());
    EXPECT_TRUE(segment->Close());
}

// Over a record in memory, values are appended at the end or written over the bytes at the
// position after a seek back, and reads stop at the record's end, leaving the value alone.
TEST_F(DBSegmentTest, StreamsOverARecordInMemoryWriteAtThePositionAndReadUpToTheEnd) {
    cJNAutoRefCount<cVX9DBSegment> segment = Open("City - Memory streams.vx9", true);
    auto block = std::make_shared<cVX9RecordBytes>();
    cJNAutoRefCount<cVX9MemoryRecord> record(new cVX9MemoryRecord(block));
    cJNAutoRefCount<cVX9DBSegmentOStream> out(new cVX9DBSegmentOStream);
    ASSERT_TRUE(out->OpenOnRecord(segment, record.get()));
    EXPECT_TRUE(out->SetUint32(0x11223344));
    EXPECT_TRUE(out->SetUint16(0x5566));
    EXPECT_TRUE(out->SetFloat64(0.5));
    ASSERT_TRUE(record->SeekAbsolute(2));
    EXPECT_TRUE(out->SetUint16(0xAABB)) << "over the upper half of the first value";
    EXPECT_TRUE(out->SetUint8(0x77)) << "over the first byte of the second";
    ASSERT_TRUE(record->SeekAbsolute(record->Size()));
    EXPECT_TRUE(out->SetSint8(-1));
    EXPECT_FALSE(out->GetError());
    EXPECT_TRUE(out->Close());
    record->Trim();
    std::vector<uint8> expected = {0x44, 0x33, 0xBB, 0xAA, 0x77, 0x55};
    double half = 0.5;
    uint8 halfBytes[8];
    std::memcpy(halfBytes, &half, 8); // little-endian, as on every machine the game runs on
    expected.insert(expected.end(), halfBytes, halfBytes + 8);
    expected.push_back(0xFF);
    EXPECT_EQ(std::vector<uint8>(block->data(), block->data() + block->size()), expected);

    cJNAutoRefCount<cVX9MemoryRecord> window(new cVX9MemoryRecord(block, 2, 9));
    cJNAutoRefCount<cVX9DBSegmentIStream> in(new cVX9DBSegmentIStream);
    ASSERT_TRUE(in->OpenOnRecord(segment, window.get()));
    uint32 word = 0;
    EXPECT_TRUE(in->GetUint32(word));
    EXPECT_EQ(word, 0x5577AABBu);
    uint32 tooMuch = 7;
    EXPECT_FALSE(in->GetUint32(tooMuch)) << "three bytes are left in the window";
    EXPECT_EQ(tooMuch, 7u);
    EXPECT_TRUE(in->GetError());
    uint8 byte = 9;
    EXPECT_FALSE(in->GetUint8(byte)) << "a stream in error reads nothing more";
    EXPECT_EQ(byte, 9);
    ASSERT_TRUE(in->OpenOnRecord(segment, window.get()));
    EXPECT_FALSE(in->GetError()) << "opening again starts afresh";
    EXPECT_TRUE(segment->Close());
}

TEST_F(DBSegmentTest, VariantsTravelAsValuesOrAsObjectReferences) {
    cNode* node = Make(3, 8, 80);
    const cJNString path = PathOf("City - Variants.vx9");
    {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, true, false);
        ASSERT_NE(segment, nullptr);
        cJNAutoRefCount<cIVX9DBSegment> city;
        ASSERT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()));
        cJNAutoRefCount<cIVX9DBSegmentOStream> out;
        ASSERT_TRUE(city->OpenOStream(kKey, out.AsPPTypeParam(), true));
        cJNVariant number(uint32(1234));
        cJNVariant object;
        object.SetValUnknown(static_cast<cIKWSerializable*>(node));
        cJNVariant plain;
        cJNAutoRefCount<cPlain> notSerialisable(new cPlain);
        plain.SetValUnknown(notSerialisable);
        EXPECT_TRUE(out->WriteVariant(number));
        EXPECT_TRUE(out->WriteVariant(object));
        EXPECT_TRUE(out->WriteVariant(plain));
        EXPECT_TRUE(city->CloseOStream(out));
        object.SetValUnknown(nullptr);
        plain.SetValUnknown(nullptr);
        city = nullptr;
        ASSERT_TRUE(VX9CloseSaveGame(segment));
    }
    {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
        ASSERT_NE(segment, nullptr);
        cJNAutoRefCount<cIVX9DBSegment> city;
        ASSERT_TRUE(segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam()));
        ASSERT_TRUE(city->LoadClassObjects());
        cJNAutoRefCount<cIVX9DBSegmentIStream> in;
        ASSERT_TRUE(city->OpenIStream(kKey, in.AsPPTypeParam()));
        cJNVariant number, object, plain(uint8(7));
        EXPECT_TRUE(in->ReadVariant(number));
        EXPECT_EQ(number.GetValUint32(), 1234u);
        EXPECT_TRUE(in->ReadVariant(object));
        cJNAutoRefCount<cNode> loaded;
        ASSERT_TRUE(object.GetValUnknown(kIKWSerializableIID, loaded.AsPPVoidParam()));
        EXPECT_EQ(loaded->value, 80);
        EXPECT_NE(loaded.get(), node);
        EXPECT_TRUE(in->ReadVariant(plain)) << "marker and a null reference";
        EXPECT_EQ(plain.GetValUint8(), 7) << "the variant is left as it was";
        EXPECT_TRUE(city->CloseIStream(in));
        object.SetValUnknown(nullptr);
        city = nullptr;
        ASSERT_TRUE(VX9CloseSaveGame(segment));
    }
}

TEST_F(DBSegmentTest, ReferenceHelpersRefuseStreamsThatAreNotSavedCityStreams) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    cNode* node = Make(0, 1, 1);
    cIKWOStream& out = *record->AsIKWOStream();
    EXPECT_FALSE(VX9WriteKWSerializable(out, static_cast<cIKWSerializable*>(node)));
    EXPECT_FALSE(VX9WriteKWPersistRef(out, nullptr));
    EXPECT_TRUE(record->mBytes.empty()) << "nothing is written";
    record->mBytes = {1, 0, 0, 0, 2, 0, 0, 0};
    void* got = reinterpret_cast<void*>(1);
    EXPECT_FALSE(VX9ReadKWSerializable(*record->AsIKWIStream(), kIKWSerializableIID, &got, false));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(record->GetPosition(), 0u);
}

TEST_F(DBSegmentTest, ASaveStreamThatFailedCommitsNothingAndLeavesTheRecordFree) {
    cJNAutoRefCount<cVX9DBSegment> segment = Open("City - Failed stream.vx9", true);
    {
        cVX9AutoSaveRecord save(segment, 5, 6, 7, 3);
        ASSERT_TRUE(save.IsOpen());
    }
    {
        cVX9AutoSaveStream save(segment, 5, 6, 7, 4);
        ASSERT_TRUE(save.IsOpen());
        save.GetStream()->SetUint32(0xA1B2C3D4);
        EXPECT_FALSE(save.GetStream()->SetJNCharStr(nullptr));
        EXPECT_TRUE(save.GetStream()->GetError());
        EXPECT_FALSE(save.Close());
    }
    EXPECT_FALSE(segment->IsRecordOpen(cKWPersistResourceKey(5, 6, 7))) << "the record is given back";
    EXPECT_EQ(Bytes(*segment, cKWPersistResourceKey(5, 6, 7)), (std::vector<uint8>{3, 0}));
    EXPECT_TRUE(segment->Close());
    cJNAutoRefCount<cVX9DBSegment> again = Open("City - Failed stream.vx9", false);
    EXPECT_EQ(Bytes(*again, cKWPersistResourceKey(5, 6, 7)), (std::vector<uint8>{3, 0}))
        << "closing the segment did not commit the failed stream's bytes";
}

TEST_F(DBSegmentTest, LoadAndSaveRecordsCarryTheVersionWord) {
    cJNAutoRefCount<cVX9DBSegment> segment = Open("City - Records.vx9", true);
    {
        cVX9AutoLoadStream missing(segment, 9, 9, 9);
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(missing.GetVersion(), kVX9NoVersion);
    }
    {
        cVX9AutoSaveRecord save(segment, 5, 6, 7, 3);
        ASSERT_TRUE(save.IsOpen());
        save.GetRecord()->SetFieldUint32(0xA1B2C3D4);
    }
    EXPECT_EQ(Bytes(*segment, cKWPersistResourceKey(5, 6, 7)), (std::vector<uint8>{3, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
    {
        cVX9AutoSaveStream save(segment, 5, 6, 7, 4);
        ASSERT_TRUE(save.IsOpen());
    }
    {
        cVX9AutoLoadRecord load(segment, 5, 6, 7);
        ASSERT_TRUE(load.IsOpen());
        EXPECT_EQ(load.GetVersion(), 4) << "a save stream writes its version at offset 0";
        uint32 rest = 0;
        EXPECT_TRUE(load.GetRecord()->GetFieldUint32(rest));
        load.Close();
        EXPECT_FALSE(load.IsOpen());
    }
    {
        cVX9AutoLoadStream load(segment, 5, 6, 7);
        ASSERT_TRUE(load.IsOpen());
        EXPECT_EQ(load.GetVersion(), 4);
    }
    EXPECT_TRUE(segment->Close());
}

TEST_F(DBSegmentTest, ResourceReferencesAreTheirKeysAndComeBackThroughTheResourceManager) {
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    cJNAutoRefCount<cKWPersistBinaryResource> resource(new cKWPersistBinaryResource);
    const cKWPersistResourceKey key(0x6534284A, 0x10, 0x99);
    resource->SetKey(key);
    rm->RegisterResource(resource.get());
    QP::spRM = rm;
    cJNAutoRefCount<cVX9DBSegment> segment = Open("City - Resources.vx9", true);
    {
        cVX9AutoSaveStream save(segment, 5, 6, 7, 1);
        ASSERT_TRUE(save.IsOpen());
        EXPECT_TRUE(VX9WriteKWPersistRef(*save.GetStream(), static_cast<cIKWPersistResource*>(resource.get())));
        EXPECT_FALSE(VX9WriteKWPersistRef(*save.GetStream(), nullptr)) << "no resource: three zero words";
        cJNAutoRefCount<cNode> node(new cNode(kNodeClassBase));
        EXPECT_FALSE(VX9WriteKWPersistRef(*save.GetStream(), static_cast<cIKWSerializable*>(node.get())))
            << "not a resource: three zero words";
        EXPECT_FALSE(save.GetStream()->GetError());
        EXPECT_TRUE(save.Close());
    }
    EXPECT_EQ(Bytes(*segment, cKWPersistResourceKey(5, 6, 7)),
              (std::vector<uint8>{1, 0, 0x4A, 0x28, 0x34, 0x65, 0x10, 0, 0, 0, 0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    {
        cVX9AutoLoadStream load(segment, 5, 6, 7);
        ASSERT_TRUE(load.IsOpen());
        cIKWIStream& in = *load.GetStream();
        void* got = nullptr;
        ASSERT_TRUE(VX9ReadKWPersistRef(in, kIKWPersistResourceIID, &got));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(static_cast<cIKWPersistResource*>(got)->GetKey(), key);
        static_cast<cIKWPersistResource*>(got)->Release();
        got = reinterpret_cast<void*>(1);
        EXPECT_FALSE(VX9ReadKWPersistRef(in, kIKWPersistResourceIID, &got)) << "the zero key names no resource";
        EXPECT_EQ(got, nullptr);
        EXPECT_FALSE(VX9ReadKWPersistRef(in, kIKWPersistResourceIID, &got));
        got = reinterpret_cast<void*>(1);
        EXPECT_FALSE(VX9ReadKWPersistRef(in, kIKWPersistResourceIID, &got)) << "the record is used up";
        EXPECT_EQ(got, nullptr);
        EXPECT_TRUE(in.GetError());
    }
    EXPECT_TRUE(segment->Close());
    QP::spRM = nullptr;
    rm->UnregisterResource(key);
}

// A component record too large to stay in memory while it is written (a large city's ground) spills
// to a temporary file. Without a temporary folder to spill into, or with a disk too full for the
// spill file and the saved file, the save either holds the whole record or fails: a saved file never
// holds the record cut.
TEST_F(DBSegmentTest, ALargeRecordThatCannotSpillIsSavedWholeOrNotAtAll) {
    const std::vector<uint8> ground = PatternBytes(3000000, 4);
    for (const bool noFolder : {true, false}) {
        SCOPED_TRACE(noFolder ? "no temporary folder" : "the spill file cannot grow");
        const cJNString target = PathOf(noFolder ? "City - A.vx9" : "City - B.vx9");
        std::filesystem::remove_all(folder.Path() + "temp");
        if (noFolder)
            std::ofstream(folder.Path() + "temp") << "a file";
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(target, temporary);
        ASSERT_NE(segment, nullptr);
        bool written = true;
        {
            std::unique_ptr<FileSizeLimit> full;
            if (!noFolder)
                full = std::make_unique<FileSizeLimit>(rlim_t(1000000));
            cVX9AutoSaveStream save(segment, kKey.mType, kKey.mGroup, kKey.mInstance, 1);
            ASSERT_TRUE(save.IsOpen());
            save.GetStream()->SetVoid(ground.data(), uint32(ground.size()));
            written = !save.GetStream()->GetError() && save.Close();
        }
        const bool committed = written ? VX9CommitSaveGame(segment, temporary, target)
                                       : (VX9CloseSaveGame(segment), cJNFile::Remove(temporary), false);
        if (!noFolder)
            EXPECT_FALSE(written && committed) << "the disk had no room for the record";
        EXPECT_EQ(committed && written, std::filesystem::exists(target.str()));
        if (std::filesystem::exists(target.str())) {
            cJNAutoRefCount<cVX9DBSegment> reader(new cVX9DBSegment);
            reader->Init();
            reader->SetPath(target);
            ASSERT_TRUE(reader->Open(true, false));
            const uint32 size = reader->GetRecordSize(kKey);
            ASSERT_EQ(size, ground.size() + 2) << "a cut record was saved";
            const std::vector<uint8> stored = Bytes(*reader, kKey);
            EXPECT_TRUE(std::equal(ground.begin(), ground.end(), stored.begin() + 2));
            reader->Close();
        }
        std::filesystem::remove(folder.Path() + "temp");
    }
}
