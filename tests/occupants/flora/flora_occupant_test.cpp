#include <gtest/gtest.h>

#include <vector>

#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/city_fakes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "props/vx_property_help.h"
#include "util/io/jn_mem_stream.h"

namespace {

class Flora : public occtest::CityWorld {
protected:
    // A plant made through the object model by its class id.
    cJNAutoRefCount<cVX9FloraOccupant> NewPlant() {
        cJNAutoRefCount<cIVX9FloraOccupant> face;
        EXPECT_TRUE(
            KWCOM()->GetClassObject(kVX9FloraOccupantCLSID, kIVX9FloraOccupantIID, face.AsPPVoidParam()));
        return static_cast<cVX9FloraOccupant*>(face.get());
    }
    std::vector<float> Box(cIVX9Occupant& o) {
        float min[3], max[3];
        o.GetBoundingBox(min, max);
        return {min[0], min[1], min[2], max[0], max[1], max[2]};
    }
};

TEST_F(Flora, ANewPlantIsFloraWithoutLotTagAndABoxOfItsTypeOrOfOne) {
    auto plant = NewPlant();
    ASSERT_TRUE(plant);
    EXPECT_EQ(plant->GetType(), kVX9OccupantTypeFlora);
    EXPECT_TRUE(plant->IsFlagSet(kVX9OccupantFlagFlora | kVX9OccupantFlagVisible));
    uint32 tag = 0;
    EXPECT_FALSE(plant->GetLotTag(tag));
    plant->SetLotTag(0x42);
    EXPECT_TRUE(plant->GetLotTag(tag));
    EXPECT_EQ(tag, 0x42u);

    const float at[3] = {100, 20, 200};
    plant->SetPosition(at);
    plant->SetFloraType(7); // unknown to the simulator
    EXPECT_EQ(Box(*plant), (std::vector<float>{99, 20, 199, 101, 21, 201}));

    // A type the simulator knows: its size, and its exemplar behind the plant's properties.
    auto exemplar = NewExemplar(propstest::ExemplarKey(0x77));
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), 0x20, 5u);
    auto* data = new cVX9StaticFloraData(3.0f, 12.0f, exemplar.get());
    data->Attach(); // the simulator's hold
    flora.data[8] = data;
    plant->SetFloraType(8);
    EXPECT_EQ(plant->GetStaticFloraData(), nullptr) << "attached at the first box query";
    EXPECT_EQ(Box(*plant), (std::vector<float>{97, 20, 197, 103, 32, 203}));
    EXPECT_EQ(plant->GetStaticFloraData(), data);
    EXPECT_EQ(propstest::U32Of(*plant, 0x20), 5u);
    EXPECT_EQ(data->GetCount(), 2u);
    plant->SetStaticFloraData(data);
    EXPECT_EQ(data->GetCount(), 2u) << "the same data again changes nothing";
    plant->SetStaticFloraData(nullptr);
    EXPECT_EQ(data->GetCount(), 1u);
    EXPECT_EQ(propstest::U32Of(*plant, 0x20), 0xDEADBEEFu) << "the type's exemplar went with its data";
    flora.data.clear();
    data->Detach(); // the last holder: gone (the sanitizer checks)
}

TEST_F(Flora, TheDataOfAPlantGoesWithTheLastPlant) {
    auto* data = new cVX9StaticFloraData(1.0f, 1.0f, nullptr);
    {
        auto a = NewPlant();
        auto b = NewPlant();
        a->SetStaticFloraData(data);
        b->SetStaticFloraData(data);
        EXPECT_EQ(data->GetCount(), 2u);
    } // both plants destroyed: the data too (a leak or a double free shows under the sanitizer)
}

TEST_F(Flora, TheRecordKeepsEveryFieldAndADamagedOneChangesNothing) {
    auto plant = NewPlant();
    const float at[3] = {1.5f, -2.25f, 3.0f};
    plant->SetPosition(at);
    plant->SetFloraType(0xABCDEF01);
    plant->SetBirthDate(730000);
    plant->SetLastSeedingDate(730123);
    plant->SetState(-3);
    plant->SetOrientation(0x1FE); // kept in a byte
    plant->SetLotTag(0x55);
    cJNMemOStream out;
    ASSERT_TRUE(plant->Write(out));

    auto back = NewPlant();
    cJNMemIStream in(out.GetData(), out.GetSize());
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(in.GetAvailable(), 0u);
    float p[3];
    back->GetPosition(p);
    EXPECT_EQ(std::vector<float>(p, p + 3), std::vector<float>(at, at + 3));
    EXPECT_EQ(back->GetFloraType(), 0xABCDEF01u);
    EXPECT_EQ(back->GetBirthDate(), 730000u);
    EXPECT_EQ(back->GetLastSeedingDate(), 730123u);
    EXPECT_EQ(back->GetState(), -3);
    EXPECT_EQ(back->GetOrientation(), 0xFEu);
    uint32 tag = 0;
    EXPECT_TRUE(back->GetLotTag(tag));
    EXPECT_EQ(tag, 0x55u);
    EXPECT_TRUE(back->IsFlagSet(kVX9OccupantFlagFlora));

    // After the version and the occupant base: type, position, dates, state, orientation, lot tag.
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    const std::vector<uint8> tail{0x01, 0xEF, 0xCD, 0xAB, // flora type
                                  0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x10, 0xC0,
                                  0x00, 0x00, 0x40, 0x40,                         // 1.5, -2.25, 3
                                  0x90, 0x23, 0x0B, 0x00, 0x0B, 0x24, 0x0B, 0x00, // 730000, 730123
                                  0xFD, 0xFE,                                     // -3, 0xFE
                                  0x55, 0x00, 0x00, 0x00};                        // lot tag
    ASSERT_GT(bytes.size(), tail.size() + 2);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(std::vector<uint8>(bytes.end() - tail.size(), bytes.end()), tail);

    // Version 2, and every cut short of the whole record, are refused with the plant unchanged.
    std::vector<uint8> v2 = bytes;
    v2[0] = 2;
    std::vector<std::vector<uint8>> damaged = {v2};
    for (size_t cut : {size_t(1), size_t(10), bytes.size() - 27, bytes.size() - 1})
        damaged.emplace_back(bytes.begin(), bytes.begin() + cut);
    for (const auto& record : damaged) {
        auto fresh = NewPlant();
        fresh->SetFloraType(9);
        cJNMemIStream damagedIn(record.data(), static_cast<uint32>(record.size()));
        EXPECT_FALSE(fresh->Read(damagedIn)) << record.size();
        EXPECT_EQ(fresh->GetFloraType(), 9u) << record.size();
        EXPECT_FALSE(fresh->GetLotTag(tag)) << record.size();
    }
}

} // namespace
