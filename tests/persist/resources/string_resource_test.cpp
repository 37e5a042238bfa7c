#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persist/resources/jn_string_resource.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "persist/ram_record.h"

namespace {

using Key = cKWPersistResourceKey;
const Key kTextKey{kJNStringResourceType, 0x6A231EAA, 7};

class cCountedStringResource : public cJNStringResource {
public:
    explicit cCountedStringResource(int* deaths) : mDeaths(deaths) {}
    ~cCountedStringResource() override { ++*mDeaths; }
    int* mDeaths;
};

// A string resource read from these record bytes by the factory: whether it was made, and its text.
struct ReadResult {
    bool ok;
    std::string text;
};

ReadResult ReadText(std::vector<uint8> bytes) {
    cJNStringResourceFactory factory;
    factory.AddRef();
    cRamRecord record(std::move(bytes), true, kTextKey);
    record.AddRef();
    cIKWPersistResource* resource = nullptr;
    ReadResult result{false, {}};
    if (factory.CreateInstance(record, kIKWPersistResourceIID, reinterpret_cast<void**>(&resource))) {
        result.ok = true;
        result.text = static_cast<cJNStringResource*>(resource)->str();
        resource->Release();
    }
    return result;
}

} // namespace

TEST(StringResourceTest, ReadsAndWritesTheStoredFormatByteForByte) {
    // "Hello" as 8-bit text, and "Hé" as UTF-16: u32 header (length | mark << 24), then the text.
    const std::vector<uint8> hello = {0x05, 0x00, 0x00, 0x00, 'H', 'e', 'l', 'l', 'o'};
    const std::vector<uint8> wide = {0x02, 0x00, 0x00, 0x10, 'H', 0x00, 0xE9, 0x00};
    EXPECT_EQ(ReadText(hello).text, "Hello");
    EXPECT_EQ(ReadText(wide).text, "H\xC3\xA9");
    EXPECT_TRUE(ReadText({0, 0, 0, 0}).ok);
    EXPECT_EQ(ReadText({0, 0, 0, 0}).text, "");

    cJNStringResourceFactory factory;
    factory.AddRef();
    cIKWPersistResource* resource = nullptr;
    ASSERT_TRUE(factory.CreateInstance(kJNStringResourceType, kIKWPersistResourceIID,
                                       reinterpret_cast<void**>(&resource)));
    EXPECT_EQ(resource->GetRefCount(), 1u);
    resource->SetKey(kTextKey);
    static_cast<cJNStringResource*>(resource)->FromChar("Hello");
    cRamRecord out({}, true, kTextKey);
    out.AddRef();
    ASSERT_TRUE(factory.Write(*resource, out));
    EXPECT_EQ(out.mBytes, hello);
    resource->Release();

    void* none = nullptr;
    EXPECT_FALSE(factory.CreateInstance(0x1234, kIKWPersistResourceIID, &none));
    EXPECT_EQ(none, nullptr);
}

TEST(StringResourceTest, TruncatedOrHostileRecordsAreRefusedAndLeaveTheTextAlone) {
    const struct {
        const char* what;
        std::vector<uint8> bytes;
    } cases[] = {
        {"empty record", {}},
        {"length past the end", {0x10, 0x00, 0x00, 0x00, 'a', 'b', 'c'}},
        {"length far past the end", {0xFF, 0xFF, 0xFF, 0x00, 'a'}},
        {"UTF-16 length past the end", {0x03, 0x00, 0x00, 0x10, 'a', 0x00, 'b', 0x00}},
        {"longer than any allowed string", {0x41, 0x0D, 0x03, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ReadText(c.bytes).ok) << c.what;

        // Read into an existing resource: it keeps its text.
        cJNStringResourceFactory factory;
        factory.AddRef();
        cJNStringResource resource;
        resource.AddRef();
        resource.SetKey(kTextKey);
        resource.FromChar("before");
        cRamRecord record(c.bytes, true, kTextKey);
        record.AddRef();
        EXPECT_FALSE(factory.Read(resource, record)) << c.what;
        EXPECT_EQ(resource.str(), "before") << c.what;
    }

    // A resource whose type was changed is neither read nor written.
    cJNStringResourceFactory factory;
    factory.AddRef();
    cJNStringResource resource;
    resource.AddRef();
    resource.SetKey({0x1234, 0, 0});
    resource.FromChar("kept");
    cRamRecord record({0x01, 0, 0, 0, 'x'}, true, kTextKey);
    record.AddRef();
    EXPECT_FALSE(factory.Read(resource, record));
    EXPECT_EQ(resource.str(), "kept");
    EXPECT_FALSE(factory.Write(resource, record));
}

TEST(StringResourceTest, ACorruptStringRecordFailsThroughTheManagerAndIsNotCached) {
    auto* rm = new cKWPersistResourceManager;
    rm->AddRef();
    auto* segment = new cRamSegment;
    segment->AddRef();
    segment->mRecords[kTextKey] = {0x40, 0x00, 0x00, 0x00, 'o', 'k'};
    rm->RegisterDBSegment(*segment);
    rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, kJNStringResourceType, new cJNStringResourceFactory);
    void* out = nullptr;
    EXPECT_FALSE(rm->GetResource(kTextKey, kIKWStringIID, &out, 0, nullptr));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(rm->HasRegisteredResource(kTextKey));
    EXPECT_EQ(segment->mAborts, 1) << "the record is given back";
    rm->Release();
    segment->Release();
}

TEST(StringResourceTest, OneCountGovernsBothFacesAndTheObjectGoesOnce) {
    int deaths = 0;
    auto* resource = new cCountedStringResource(&deaths);
    cIKWPersistResource* asResource = nullptr;
    resource->AddRef();
    ASSERT_TRUE(resource->QueryInterface(kIKWPersistResourceIID, reinterpret_cast<void**>(&asResource)));
    cIKWString* asString = nullptr;
    ASSERT_TRUE(asResource->QueryInterface(kIKWStringIID, reinterpret_cast<void**>(&asString)));
    EXPECT_EQ(asResource->GetRefCount(), 3u);
    resource->cKWPersistResource::Release();
    asResource->Release();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(asString->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}
