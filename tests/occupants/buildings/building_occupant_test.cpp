// The building and foundation occupants: geometry, orientation, lights, names, their announcements
// and their stored records.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "at_scope_end.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/building_type_source.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_foundation_occupant.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/occupant_world.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

using occtest::OccupantWorld;

namespace {

class BuildingOccupant : public OccupantWorld {
protected:
    cJNAutoRefCount<cVX9BuildingOccupant> building{new cVX9BuildingOccupant};
    cJNAutoRefCount<cVX9FoundationOccupant> foundation{new cVX9FoundationOccupant};
};

std::vector<float> Box(cIVX9Occupant* o) {
    float a[3], b[3];
    o->GetBoundingBox(a, b);
    return {a[0], a[1], a[2], b[0], b[1], b[2]};
}

std::vector<uint8> Stored(const cIKWSerializable& object) {
    cJNMemOStream out;
    EXPECT_TRUE(object.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

uint32 F32(float v) {
    uint32 bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// A field of a record: its offset from the record's end, its size (1 or 4 bytes) and its value,
// little-endian.
struct Field {
    size_t fromEnd, size;
    uint32 value;
};

void ExpectTail(const std::vector<uint8>& record, std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
        const uint8* at = record.data() + record.size() - f.fromEnd;
        EXPECT_EQ(f.size == 4 ? load_le32(at) : at[0], f.value) << "the field at end - " << f.fromEnd;
    }
}

} // namespace

TEST_F(BuildingOccupant, NewOccupantsAndTheirGeometry) {
    EXPECT_EQ(building->GetType(), kVX9OccupantTypeBuilding);
    EXPECT_EQ(float(building->GetCompletionPercent()), 1.0f) << "a new building is complete";
    EXPECT_EQ(building->GetBuildingAge(), 0);
    EXPECT_EQ(foundation->GetType(), kVX9OccupantTypeFoundation);

    const float lo[3] = {0, 0, 0}, hi[3] = {32, 20, 16};
    building->SetBoundingBox(lo, hi);
    const float to[3] = {100, 5, 100};
    building->SetPosition(to);
    EXPECT_EQ(Box(building.get()), (std::vector<float>{84, 5, 92, 116, 25, 108}));
    float p[3];
    building->GetPosition(p);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{100, 5, 100})) << "the centre of the floor";

    const float at[3] = {10, 50, 10}, size[3] = {16, 4, 8};
    foundation->SetPosition(at);
    EXPECT_TRUE(foundation->SetSize(size));
    EXPECT_EQ(Box(foundation.get()), (std::vector<float>{2, 46, 6, 18, 50, 14}))
        << "it hangs below its position";
    foundation->SetUsage(0x1FF);
    EXPECT_EQ(foundation->GetUsage(), -1) << "the low byte, signed";

    for (auto [given, stored] : {std::pair{-1, 0}, {7, 3}, {2, 2}, {3, 3}}) {
        EXPECT_TRUE(building->SetOrientation(given));
        EXPECT_EQ(building->GetOrientation(), stored);
        EXPECT_TRUE(foundation->SetOrientation(given));
        EXPECT_EQ(foundation->GetOrientation(), stored);
    }
    const int32 density[] = {0, 1, 2, 3, 1, 2, 3, 3, 3, 3, 0, 0};
    for (int32 zone = 0; zone < 12; ++zone)
        EXPECT_EQ(cVX9BuildingOccupant::ConvertZoneToDensity(zone), density[zone]) << zone;
    EXPECT_EQ(cVX9BuildingOccupant::ConvertZoneToDensity(-4), 0);

    // Faces: the building answers its own interface and the occupant's.
    cJNAutoRefCount<cIVX9BuildingOccupant> face;
    ASSERT_TRUE(building->AsOccupant()->QueryInterface(kIVX9BuildingOccupantIID, face.AsPPVoidParam()));
    EXPECT_EQ(face->AsOccupant(), building->AsOccupant());
    cJNAutoRefCount<cIVX9FoundationOccupant> plinth;
    EXPECT_FALSE(building->QueryInterface(kIVX9FoundationOccupantIID, plinth.AsPPVoidParam()));
}

TEST_F(BuildingOccupant, LightsAnnounceOnlyAChange) {
    Delivered();
    EXPECT_TRUE(building->SetLit(true));
    EXPECT_TRUE(building->SetLit(true)) << "unchanged: the result is the state asked for";
    EXPECT_TRUE(building->IsLit());
    EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgBuildingLitChanged}));
    EXPECT_TRUE(building->SetLit(false)) << "a change answers true";
    EXPECT_FALSE(building->SetLit(false));
    EXPECT_FALSE(building->IsLit());
    EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgBuildingLitChanged}));
}

TEST_F(BuildingOccupant, NamesComeFromThePlayerThenTheExemplar) {
    auto exemplar = NewExemplar(propstest::ExemplarKey(0x42));
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyExemplarName,
                                      cJNString("Tower"));
    // A localised-name key that names no text: the exemplar's name is next.
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyBuildingLocalisedName,
                                      std::vector<uint32>{0x2026960B, 0x77, 0x99});
    cJNAutoRefCount<cVX9BuildingOccupant> twin(new cVX9BuildingOccupant);
    building->SetDefaultExemplar(exemplar.get());
    twin->SetDefaultExemplar(exemplar.get());

    cJNString name;
    EXPECT_FALSE(cJNAutoRefCount<cVX9BuildingOccupant>(new cVX9BuildingOccupant)->GetName(name));
    EXPECT_TRUE(building->GetName(name));
    EXPECT_STREQ(name.Data(), "Tower");
    building->Init();
    Delivered();
    building->SetName(cJNString("Town Hall"));
    EXPECT_EQ(Delivered(), (std::vector<uint32>{kVX9MsgOccupantChanged}));
    EXPECT_TRUE(building->GetName(name));
    EXPECT_STREQ(name.Data(), "Town Hall");
    building->SetName(cJNString("City Hall"));
    EXPECT_TRUE(building->GetName(name));
    EXPECT_STREQ(name.Data(), "City Hall");
    EXPECT_TRUE(twin->GetName(name));
    EXPECT_STREQ(name.Data(), "Tower") << "the exemplar both share is not renamed";
    EXPECT_FALSE(exemplar->AsIVXPropertyHolder()->HasProperty(kVX9PropertyBuildingUserName));
}

TEST_F(BuildingOccupant, ALocalisedNameComesBeforeTheExemplarsAndAfterThePlayers) {
    rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, 0x2026960B, new cJNStringResourceFactory);
    const std::string text = "Grand Library";
    std::vector<uint8> record(4);
    store_le32(record.data(), static_cast<uint32>(text.size()));
    record.insert(record.end(), text.begin(), text.end());
    Store(cKWPersistResourceKey(0x2026960B, 0x77, 0x99), record);
    auto exemplar = NewExemplar(propstest::ExemplarKey(0x43));
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyExemplarName,
                                      cJNString("Library"));
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyBuildingLocalisedName,
                                      std::vector<uint32>{0x2026960B, 0x77, 0x99});
    building->SetDefaultExemplar(exemplar.get());

    cJNString name;
    EXPECT_TRUE(building->GetName(name));
    EXPECT_STREQ(name.Data(), "Grand Library") << "the localised name before the exemplar's";
    building->SetName(cJNString("Old Stacks"));
    EXPECT_TRUE(building->GetName(name));
    EXPECT_STREQ(name.Data(), "Old Stacks") << "the player's name before the localised one";
}

TEST_F(BuildingOccupant, FilingIsAnnouncedTwiceWithTheOccupantsWords) {
    cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
    manager->SetCitySize(1024.0f, 1024.0f);
    manager->Init();
    const float lo[3] = {10, 0, 10}, hi[3] = {40, 20, 40};
    building->SetBoundingBox(lo, hi);
    building->SetFlag(kVX9OccupantFlagVisible);
    building->Init();
    Delivered();
    ASSERT_TRUE(manager->InsertOccupant(building->AsOccupant(), 0x55));
    ASSERT_TRUE(manager->RemoveOccupant(building->AsOccupant(), false, 0x66));
    building->SetLit(true);
    Deliver();
    void* face = building->AsOccupant();
    const uint32 type = kVX9OccupantTypeBuilding;
    EXPECT_EQ(messages.seen, (std::vector<occtest::Seen>{
                                 {kVX9MsgOccupantInserted, face, 1, type, 0x55},
                                 {kVX9MsgBuildingInserted, face, 1, type, 0x55},
                                 {kVX9MsgOccupantRemoved, face, 1, type, 0x66},
                                 {kVX9MsgBuildingRemoved, face, 1, type, 0x66},
                                 {kVX9MsgBuildingLitChanged, nullptr, 0, 0, 0},
                             }));
    manager->Shutdown();
}

TEST_F(BuildingOccupant, TypeQuestionsGoToTheDevelopmentSimulator) {
    building->SetBuildingType(0x5000);
    EXPECT_STREQ(building->GetBuildingName().Data(), "") << "no simulator";
    EXPECT_EQ(building->GetBuildingProfile().capacity, 0);

    static const cJNString kName("Corner Shop");
    static cVX9BuildingProfile profile;
    profile.capacity = 40;
    profile.constructionDays = 12;
    tVX9BuildingTypeSource source;
    source.buildingName = [](uint32 type) -> const cJNString* { return type == 0x5000 ? &kName : nullptr; };
    source.profile = [](uint32 type) -> const cVX9BuildingProfile* {
        return type == 0x5000 ? &profile : nullptr;
    };
    VX9SetBuildingTypeSource(&source);
    const AtScopeEnd undoBuildingTypeSource([] { VX9SetBuildingTypeSource(nullptr); });
    EXPECT_STREQ(building->GetBuildingName().Data(), "Corner Shop");
    EXPECT_EQ(building->GetBuildingProfile().constructionDays, 12);
    EXPECT_STREQ(building->GetExemplarName().Data(), "") << "that question has no answer here";
    building->SetBuildingType(0x5001);
    EXPECT_STREQ(building->GetBuildingName().Data(), "");
}

TEST_F(BuildingOccupant, StoredFormsRoundTripAndRefuseDamage) {
    const float lo[3] = {1, 2, 3}, hi[3] = {40, 50, 60};
    building->SetBoundingBox(lo, hi);
    building->SetBuildingType(0xABCD);
    building->SetLit(true);
    building->SetOrientation(3);
    building->SetCompletionPercent(VX9Percentage(0.5f));
    const std::vector<uint8> bytes = Stored(*building);
    ASSERT_GE(bytes.size(), 2u + 34);
    EXPECT_EQ(bytes[0], 2) << "version 2";
    // The building's own fields close the record: type, lit, box, orientation, completion.
    const uint8* own = bytes.data() + bytes.size() - 34;
    EXPECT_EQ(load_le32(own), 0xABCDu);
    EXPECT_EQ(own[4], 1);
    EXPECT_EQ(own[29], 3);

    ExpectTail(bytes, {{34, 4, 0xABCD},
                       {30, 1, 1},
                       {29, 4, F32(1)},
                       {25, 4, F32(2)},
                       {21, 4, F32(3)},
                       {17, 4, F32(40)},
                       {13, 4, F32(50)},
                       {9, 4, F32(60)},
                       {5, 1, 3},
                       {4, 4, F32(0.5f)}});

    cJNAutoRefCount<cVX9BuildingOccupant> back(new cVX9BuildingOccupant);
    cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(Box(back.get()), Box(building.get()));
    EXPECT_EQ(back->GetBuildingType(), 0xABCDu);
    EXPECT_TRUE(back->IsLit());
    EXPECT_EQ(back->GetOrientation(), 3);
    EXPECT_EQ(float(back->GetCompletionPercent()), 0.5f);
    EXPECT_EQ(Stored(*back), bytes);

    // Other lit bits are kept; an orientation out of range is clamped on reading.
    std::vector<uint8> odd = bytes;
    odd[odd.size() - 34 + 4] = 0x06;
    odd[odd.size() - 34 + 29] = 9;
    cJNMemIStream oddIn(odd.data(), static_cast<uint32>(odd.size()));
    ASSERT_TRUE(back->Read(oddIn));
    EXPECT_FALSE(back->IsLit());
    EXPECT_EQ(back->GetOrientation(), 3);
    back->SetLit(true);
    EXPECT_EQ(Stored(*back)[odd.size() - 34 + 4], 0x07);

    std::vector<uint8> version = bytes;
    version[0] = 1;
    cJNMemIStream versionIn(version.data(), static_cast<uint32>(version.size()));
    EXPECT_FALSE(back->Read(versionIn));
    cJNMemIStream shortIn(bytes.data(), static_cast<uint32>(bytes.size() - 1));
    EXPECT_FALSE(back->Read(shortIn));

    const float at[3] = {7, 8, 9}, size[3] = {10, 11, 12};
    foundation->SetPosition(at);
    foundation->SetSize(size);
    foundation->SetFoundationType(77);
    foundation->SetMaxHeight(30.5f);
    foundation->SetUsage(5);
    foundation->SetOrientation(1);
    const std::vector<uint8> plinth = Stored(*foundation);
    EXPECT_EQ(plinth[0], 2) << "version 2";
    // type, maximum height, position, size, usage, orientation close the record.
    ExpectTail(plinth, {{34, 4, 77},
                        {30, 4, F32(30.5f)},
                        {26, 4, F32(7)},
                        {22, 4, F32(8)},
                        {18, 4, F32(9)},
                        {14, 4, F32(10)},
                        {10, 4, F32(11)},
                        {6, 4, F32(12)},
                        {2, 1, 5},
                        {1, 1, 1}});
    cJNAutoRefCount<cVX9FoundationOccupant> copy(new cVX9FoundationOccupant);
    cJNMemIStream plinthIn(plinth.data(), static_cast<uint32>(plinth.size()));
    ASSERT_TRUE(copy->Read(plinthIn));
    EXPECT_EQ(Stored(*copy), plinth);
    EXPECT_EQ(copy->GetMaxHeight(), 30.5f);
    EXPECT_EQ(Box(copy.get()), Box(foundation.get()));
    // A damaged occupant record fails the foundation's read (it used to report success).
    std::vector<uint8> damaged = plinth;
    damaged[2] = 9; // the occupant record's version
    cJNMemIStream damagedIn(damaged.data(), static_cast<uint32>(damaged.size()));
    EXPECT_FALSE(copy->Read(damagedIn));
}
