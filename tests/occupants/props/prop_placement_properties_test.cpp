#include <gtest/gtest.h>

#include <vector>

#include "occupants/props/vx9_prop_placement_properties.h"
#include "persist/ram_record.h"
#include "props/props_world.h"

namespace {

const cKWPersistResourceKey kPlacementKey(kVX9PropPlacementPropertiesType, 0x10, 0x20);

// A record of the layout whose bytes count up from `first`.
std::vector<uint8> PlacementRecord(uint8 first = 1) {
    std::vector<uint8> bytes(cVX9PropPlacementProperties::kRecordSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8>(first + i);
    return bytes;
}

} // namespace

class PlacementProperties : public propstest::PropsWorld {
protected:
    PlacementProperties() {
        factory = new cVX9PropPlacementPropertiesFactory;
        rm->RegisterObjectFactory(0xA83479EA, kVX9PropPlacementPropertiesType, factory);
    }
    cJNAutoRefCount<cVX9PropPlacementProperties> LoadPlacement() {
        return Load<cVX9PropPlacementProperties>(kPlacementKey, kIVX9PropPlacementPropertiesIID);
    }
    cVX9PropPlacementPropertiesFactory* factory;
};

TEST_F(PlacementProperties, RecordsAreReadWholeAndWrittenBackByteForByte) {
    const std::vector<uint8> bytes = PlacementRecord();
    Store(kPlacementKey, bytes);
    auto properties = LoadPlacement();
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->mHeader[1], 2);
    EXPECT_EQ(properties->mBytes[3], 6);
    EXPECT_EQ(properties->mWords[0], 0x4A494847u) << "words are little-endian";
    cJNAutoRefCount<cRamRecord> out(new cRamRecord());
    ASSERT_TRUE(factory->SerialWrite(*properties, *out));
    EXPECT_EQ(out->mBytes, bytes);

    // The factory makes only its own resource type, with zeroed values.
    cJNAutoRefCount<cVX9PropPlacementProperties> made;
    ASSERT_TRUE(factory->CreateInstance(kVX9PropPlacementPropertiesType, kIVX9PropPlacementPropertiesIID,
                                        made.AsPPVoidParam()));
    EXPECT_EQ(made->mVectors[3][2], 0.0f);
    void* other = nullptr;
    EXPECT_FALSE(factory->CreateInstance(0x6534284A, kIVX9PropPlacementPropertiesIID, &other));
    EXPECT_FALSE(factory->CreateInstance(kVX9PropPlacementPropertiesType, 0x12345678, &other));
}

TEST_F(PlacementProperties, ShortRecordsAreRefusedAndChangeNothing) {
    std::vector<uint8> bytes = PlacementRecord();
    for (size_t n : {size_t(0), size_t(5), bytes.size() - 1}) {
        Store(kPlacementKey, std::vector<uint8>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        EXPECT_FALSE(LoadPlacement()) << n;
    }
    Store(kPlacementKey, bytes);
    auto properties = LoadPlacement();
    ASSERT_TRUE(properties);
    std::vector<uint8> other = PlacementRecord(100);
    other.pop_back();
    cJNAutoRefCount<cRamRecord> shortRecord(new cRamRecord(other));
    EXPECT_FALSE(factory->SerialRead(*properties, *shortRecord));
    EXPECT_EQ(properties->mHeader[0], 1) << "left as it was";
}
