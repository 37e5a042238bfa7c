#include <gtest/gtest.h>

#include <vector>

#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_factory_base.h"
#include "persist/resources/kw_persist_resource_key_filters.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/ram_record.h"
#include "persist/resources/vx_res_filter_fixed_group_and_type_id.h"

namespace {

using Key = cKWPersistResourceKey;

// A resource holding one number, counting live instances.
class cNumberResource : public cKWPersistResource {
public:
    explicit cNumberResource(int* live) : mLive(live) { ++*mLive; }
    ~cNumberResource() override { --*mLive; }
    uint32 mValue = 0;
    int* mLive;
};

class cNumberFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;
    bool CreateInstance(uint32 type, uint32 iid, void** out) override {
        if (type != 0x1234)
            return false;
        auto* r = new cNumberResource(&live);
        r->AddRef();
        const bool ok = r->QueryInterface(iid, out);
        r->Release();
        return ok;
    }
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override {
        ++serialReads;
        return record.GetFieldUint32(static_cast<cNumberResource&>(resource).mValue);
    }
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override {
        return record.SetFieldUint32(static_cast<cNumberResource&>(resource).mValue);
    }
    int live = 0;
    int serialReads = 0;
};

// A record with no serial face.
class cPlainRecord : public cKWPersistDBRecord {
public:
    cPlainRecord() : cKWPersistDBRecord({0x1234, 1, 2}, nullptr) {}
    bool GetFieldVoid(void*, uint32) override { return false; }
    bool SetFieldVoid(const void*, uint32) override { return false; }
    uint32 GetSize() override { return 0; }
    bool SetSize(uint32) override { return false; }
    uint32 GetPosition() override { return 0; }
    bool SeekAbsolute(uint32) override { return false; }
    bool SeekRelative(int32) override { return false; }
};

TEST(Resource, CountKeyAndRelease) {
    int live = 0;
    auto* r = new cNumberResource(&live);
    EXPECT_EQ(r->GetRefCount(), 0u);
    EXPECT_EQ(r->GetKey(), Key());
    EXPECT_EQ(r->AddRef(), 1u);
    EXPECT_TRUE(r->SetType(1) && r->SetGroup(2) && r->SetInstance(3));
    EXPECT_EQ(r->GetKey(), Key(1, 2, 3));
    EXPECT_TRUE(r->SetKey({4, 5, 6}));
    EXPECT_EQ(r->GetType(), 4u);
    EXPECT_EQ(r->GetGroup(), 5u);
    EXPECT_EQ(r->GetInstance(), 6u);
    cJNString text("kept");
    EXPECT_FALSE(r->DebugTypeTag(text));
    EXPECT_STREQ(text.ToChar(), "kept");
    EXPECT_EQ(r->Release(), 0u);
    EXPECT_EQ(live, 0);
}

struct FactoryFixture : testing::Test {
    FactoryFixture() { factory->AddRef(); }
    ~FactoryFixture() override { factory->Release(); }
    cNumberFactory* factory = new cNumberFactory();
};

TEST_F(FactoryFixture, CreatesFromARecord) {
    auto* rec = new cRamRecord({0x2A, 0, 0, 0}, true, {0x1234, 7, 8});
    rec->AddRef();
    cIKWPersistResource* res = nullptr;
    ASSERT_TRUE(factory->CreateInstance(*rec, kIKWPersistResourceIID, reinterpret_cast<void**>(&res)));
    EXPECT_EQ(res->GetKey(), Key(0x1234, 7, 8));
    EXPECT_EQ(static_cast<cNumberResource*>(res)->mValue, 42u);
    EXPECT_EQ(res->GetRefCount(), 1u);
    res->Release();
    EXPECT_EQ(factory->live, 0);

    // Writing goes through the serial face too.
    auto* out = new cRamRecord();
    out->AddRef();
    cNumberResource n(&factory->live);
    n.mValue = 5;
    EXPECT_TRUE(factory->Write(n, *out));
    EXPECT_EQ(out->mBytes, (std::vector<uint8>{5, 0, 0, 0}));
    out->Release();
    rec->Release();
}

TEST_F(FactoryFixture, FailedReadHandsOutNothing) {
    struct Case {
        const char* name;
        std::vector<uint8> bytes;
        Key key;
        uint32 iid;
    };
    const Case cases[] = {
        {"truncated record", {1, 2}, {0x1234, 0, 0}, kIKWPersistResourceIID},
        {"unknown type", {1, 2, 3, 4}, {0x9999, 0, 0}, kIKWPersistResourceIID},
        {"missing interface", {1, 2, 3, 4}, {0x1234, 0, 0}, 0x77777777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* rec = new cRamRecord(c.bytes, true, c.key);
        rec->AddRef();
        void* out = reinterpret_cast<void*>(uintptr_t(0xABC));
        EXPECT_FALSE(factory->CreateInstance(*rec, c.iid, &out, 0, nullptr));
        EXPECT_EQ(out, reinterpret_cast<void*>(uintptr_t(0xABC)));
        EXPECT_EQ(factory->live, 0); // nothing half-read survives
        rec->Release();
    }
}

TEST_F(FactoryFixture, RecordWithoutSerialFaceIsRefused) {
    auto* rec = new cPlainRecord();
    rec->AddRef();
    cNumberResource n(&factory->live);
    EXPECT_FALSE(factory->Read(n, *rec));
    EXPECT_FALSE(factory->Write(n, *rec));
    EXPECT_EQ(factory->serialReads, 0);
    rec->Release();
}

TEST(KeyList, InsertEraseAndOrder) {
    cKWPersistResourceKeyList list;
    const Key a(1, 2, 3), b(4, 5, 6), absent(7, 7, 7);
    EXPECT_TRUE(list.Insert(a) && list.Insert(b) && list.Insert(a));
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_TRUE(list.Erase(a)); // the first of the two
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.GetKey(0), b);
    EXPECT_EQ(list.GetKey(1), a);
    EXPECT_TRUE(list.Erase(absent));
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_TRUE(list.IsPresent(a));
    EXPECT_FALSE(list.IsPresent(absent));
    EXPECT_EQ(list.GetKey(99), Key()); // past the end: an all-zero key, not a stray read

    cKWPersistResourceKeyList copy;
    EXPECT_TRUE(copy.Insert(list));
    std::vector<Key> seen;
    copy.EnumKeys([](const Key& k, void* ctx) { static_cast<std::vector<Key>*>(ctx)->push_back(k); }, &seen);
    EXPECT_EQ(seen, (std::vector<Key>{b, a}));
    EXPECT_TRUE(copy.Insert(copy)); // into itself: doubled once, not endlessly
    EXPECT_EQ(copy.Size(), 4u);
    EXPECT_TRUE(copy.EraseAll());
    EXPECT_EQ(copy.Size(), 0u);
}

TEST(KeyList, CountedObject) {
    auto* list = new cKWPersistResourceKeyList();
    list->AddRef();
    void* face = nullptr;
    ASSERT_TRUE(list->QueryInterface(kIKWPersistResourceKeyListIID, &face));
    EXPECT_EQ(list->Release(), 1u);
    EXPECT_EQ(list->Release(), 0u);
}

TEST(KeyFilters, Table) {
    const uint32 T = 0x6534284A, G = 0x10;
    cKWPersistResourceKeyFilter all;
    cKWPersistResourceKeyFilterByType byType(T);
    cKWPersistResourceKeyFilterByGroup byGroup(G);
    cKWPersistResourceKeyFilterByTypeAndGroup both(T, G);
    cVXResFilterFixedGroupAndTypeId fixed(T, G);
    struct Case {
        Key key;
        bool all, type, group, both;
    };
    const Case cases[] = {
        {{T, G, 0}, true, true, true, true},      {{T, G, 0xFFFFFFFF}, true, true, true, true},
        {{T, 0x11, 5}, true, true, false, false}, {{0x1, G, 5}, true, false, true, false},
        {{G, T, 5}, true, false, false, false}, // type and group swapped
        {{0, 0, 0}, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.key.mType << "," << c.key.mGroup << "," << c.key.mInstance);
        EXPECT_EQ(all.IsKeyIncluded(c.key), c.all);
        EXPECT_EQ(byType.IsKeyIncluded(c.key), c.type);
        EXPECT_EQ(byGroup.IsKeyIncluded(c.key), c.group);
        EXPECT_EQ(both.IsKeyIncluded(c.key), c.both);
        EXPECT_EQ(fixed.IsKeyIncluded(c.key), c.both);
    }
}

TEST(KeyFilters, FilterFacesAndCounts) {
    auto* fixed = new cVXResFilterFixedGroupAndTypeId(1, 2);
    fixed->AddRef();
    cIKWPersistResourceKeyFilter* face = nullptr;
    ASSERT_TRUE(fixed->QueryInterface(kIKWPersistResourceKeyFilterIID, reinterpret_cast<void**>(&face)));
    EXPECT_TRUE(face->IsKeyIncluded({1, 2, 3}));
    EXPECT_EQ(face->Release(), 1u);
    void* unknown = nullptr;
    ASSERT_TRUE(fixed->QueryInterface(kIKWUnknownIID, &unknown));
    EXPECT_EQ(fixed->Release(), 1u);
    EXPECT_EQ(fixed->Release(), 0u);

    auto* byType = new cKWPersistResourceKeyFilterByType(5);
    byType->AddRef();
    ASSERT_TRUE(byType->QueryInterface(kIKWPersistResourceKeyFilterIID, reinterpret_cast<void**>(&face)));
    EXPECT_TRUE(face->IsKeyIncluded({5, 0, 0}));
    EXPECT_EQ(face->Release(), 1u);
    EXPECT_EQ(byType->Release(), 0u);
}

} // namespace
