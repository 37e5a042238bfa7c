#include <gtest/gtest.h>

#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_binary_resource.h"
#include "persist/resources/kw_persist_binary_resource_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"

namespace {

const cKWPersistResourceKey kScriptKey(kKWPersistScriptResourceType, 0x4A5E8EF6, 0xFF123456);

} // namespace

TEST(BinaryResource, KeepsItsLargerBufferAndEmptiesOnNull) {
    cJNAutoRefCount<cKWPersistBinaryResource> resource(new cKWPersistBinaryResource);
    EXPECT_EQ(resource->GetData(), nullptr);
    const char longer[] = "print('hello')";
    EXPECT_TRUE(resource->SetData(longer, 14));
    EXPECT_EQ(resource->GetDataLength(), 14u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource->GetData()), 14), "print('hello')");
    EXPECT_TRUE(resource->SetData("x=1", 3));
    EXPECT_EQ(resource->GetDataLength(), 3u);
    EXPECT_EQ(resource->GetCapacity(), 14u) << "a shorter copy keeps the allocation";
    EXPECT_TRUE(resource->SetData(nullptr, 5));
    EXPECT_EQ(resource->GetDataLength(), 0u);
    EXPECT_EQ(resource->GetCapacity(), 0u);
    EXPECT_EQ(resource->GetData(), nullptr);

    void* face = nullptr;
    ASSERT_TRUE(resource->QueryInterface(kIKWPersistBinaryResourceIID, &face));
    static_cast<cIKWPersistBinaryResource*>(face)->Release();
    ASSERT_TRUE(resource->QueryInterface(kIKWPersistResourceIID, &face));
    static_cast<cIKWPersistResource*>(face)->Release();
}

TEST(BinaryResourceFactory, ReadsAndWritesScriptRecordsOnly) {
    cJNAutoRefCount<cKWPersistBinaryResourceFactory> factory(new cKWPersistBinaryResourceFactory);
    cJNAutoRefCount<cIKWPersistResource> resource;
    EXPECT_FALSE(factory->CreateInstance(0x2026960B, kIKWPersistResourceIID, resource.AsPPVoidParam()));
    ASSERT_TRUE(factory->CreateInstance(kKWPersistScriptResourceType, kIKWPersistResourceIID,
                                        resource.AsPPVoidParam()));
    resource->SetKey(kScriptKey);

    cJNAutoRefCount<cRamRecord> record(new cRamRecord({'-', '-', '#', 0, 0xFF}));
    ASSERT_TRUE(factory->SerialRead(*resource, *record));
    cJNAutoRefCount<cIKWPersistBinaryResource> binary;
    ASSERT_TRUE(resource->QueryInterface(kIKWPersistBinaryResourceIID, binary.AsPPVoidParam()));
    ASSERT_EQ(binary->GetDataLength(), 5u);
    EXPECT_EQ(binary->GetData()[4], 0xFF);

    cJNAutoRefCount<cRamRecord> out(new cRamRecord);
    EXPECT_TRUE(factory->SerialWrite(*resource, *out));
    EXPECT_EQ(out->mBytes, record->mBytes);

    // An empty record empties the resource; an empty resource writes nothing and succeeds.
    cJNAutoRefCount<cRamRecord> empty(new cRamRecord);
    EXPECT_TRUE(factory->SerialRead(*resource, *empty));
    EXPECT_EQ(binary->GetDataLength(), 0u);
    cJNAutoRefCount<cRamRecord> none(new cRamRecord);
    EXPECT_TRUE(factory->SerialWrite(*resource, *none));
    EXPECT_TRUE(none->mBytes.empty());

    // A failed write is reported.
    binary->SetData("abc", 3);
    cJNAutoRefCount<cRamRecord> readOnly(new cRamRecord);
    readOnly->mReadOnly = true;
    EXPECT_FALSE(factory->SerialWrite(*resource, *readOnly));

    // Another type is refused both ways.
    resource->SetType(0x1234);
    EXPECT_FALSE(factory->SerialRead(*resource, *record));
    EXPECT_FALSE(factory->SerialWrite(*resource, *out));
}

TEST(BinaryResourceFactory, ServesScriptRecordsThroughTheResourceManager) {
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    cJNAutoRefCount<cRamSegment> segment(new cRamSegment);
    segment->mRecords[kScriptKey] = {'r', 'e', 't', 'u', 'r', 'n'};
    rm->RegisterDBSegment(*segment);
    rm->RegisterObjectFactory(kKWPersistBinaryResourceFactoryCLSID, kKWPersistScriptResourceType,
                              new cKWPersistBinaryResourceFactory);
    cJNAutoRefCount<cIKWPersistBinaryResource> script;
    ASSERT_TRUE(
        rm->GetResource(kScriptKey, kIKWPersistBinaryResourceIID, script.AsPPVoidParam(), 0, nullptr));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(script->GetData()), script->GetDataLength()),
              "return");
}
