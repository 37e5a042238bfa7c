// The flora, lot base texture and retaining wall occupants through a real saved-city file: written
// by the serializer, made again by class id and read back, the wall's lot reference resolving to
// the lot read from the same file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/city_fakes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"
#include "occupants/manager/occupant_manager_classes.h"
#include "occupants/occupant_list_stream.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant.h"
#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kRootType = 0x7E57AAA0;
constexpr uint32 kRootGroup = 0x7E57BBB0;

using Entry = cIVX9LotBaseTextureOccupant::LotBaseTextureSpecification;

class OccupantKindsSavedCity : public occtest::CityWorld {
protected:
    cJNString PathOf(const std::string& name) const { return cJNString((folder.Path() + name).c_str()); }

    bool Save(const cJNString& path, const std::vector<cIKWSerializable*>& roots) {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
        if (!segment)
            return false;
        bool written = VX9WriteAppLoadSaveVersion(segment);
        {
            cVX9AutoSaveStream root(segment, kRootType, kRootGroup, 0, 1);
            written = written && root.IsOpen();
            if (written) {
                root.GetStream()->SetUint32(static_cast<uint32>(roots.size()));
                for (cIKWSerializable* object : roots)
                    written &= VX9WriteKWSerializable(*root.GetStream(), object);
                written = written && !root.GetStream()->GetError() && root.Close();
            }
        }
        cJNAutoRefCount<cIVX9DBSegment> city;
        segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
        const bool objects = city && city->SaveClassObjects();
        city = nullptr;
        return VX9CommitSaveGame(segment, temporary, path) && written && objects;
    }

    // The roots read back (empty when the load failed).
    std::vector<cJNAutoRefCount<cIKWSerializable>> Load(const cJNString& path) {
        std::vector<cJNAutoRefCount<cIKWSerializable>> roots;
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
        if (!segment)
            return roots;
        bool ok = false;
        {
            cJNAutoRefCount<cIVX9DBSegment> city;
            segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
            ok = city && city->LoadClassObjects();
            cVX9AutoLoadStream root(segment, kRootType, kRootGroup, 0);
            uint32 count = 0;
            ok = ok && root.IsOpen() && root.GetStream()->GetUint32(count) && root.GetStream()->CheckCount(count, 4);
            for (uint32 i = 0; ok && i < count; ++i) {
                cJNAutoRefCount<cIKWSerializable> object;
                ok = VX9ReadKWSerializable(*root.GetStream(), kIKWSerializableIID, object.AsPPVoidParam(), false);
                roots.push_back(object);
            }
        }
        VX9CloseSaveGame(segment);
        if (!ok)
            roots.clear();
        return roots;
    }

    template <typename T> static T* As(cIKWSerializable* object) { return dynamic_cast<T*>(object); }

    PersistTestFolder folder;
};

// A list of occupants saved in a saved city's record comes back in its order, null entries in
// place, each entry holding a reference of its own. A stored count of ten million reads as an empty
// list.
TEST_F(OccupantKindsSavedCity, AnOccupantListComesBackInOrderWithItsNullEntries) {
    cJNAutoRefCount<cVX9FloraOccupant> first(new cVX9FloraOccupant), second(new cVX9FloraOccupant);
    first->SetFloraType(0x11);
    second->SetFloraType(0x22);
    const ilist<cIVX9Occupant*> saved{first.get(), nullptr, second.get()};

    const cJNString path = PathOf("City - List.vx9");
    {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
        ASSERT_NE(segment, nullptr);
        bool written = VX9WriteAppLoadSaveVersion(segment);
        {
            cVX9AutoSaveStream root(segment, kRootType, kRootGroup, 0, 1);
            ASSERT_TRUE(root.IsOpen());
            *root.GetStream() << saved;
            written = written && !root.GetStream()->GetError() && root.Close();
        }
        cJNAutoRefCount<cIVX9DBSegment> city;
        segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
        const bool objects = city && city->SaveClassObjects();
        city = nullptr;
        ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, path) && written && objects);
    }

    ilist<cIVX9Occupant*> loaded{first.get()}; // emptied by the read, not released
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    ASSERT_NE(segment, nullptr);
    {
        cJNAutoRefCount<cIVX9DBSegment> city;
        segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
        ASSERT_TRUE(city && city->LoadClassObjects());
        cVX9AutoLoadStream root(segment, kRootType, kRootGroup, 0);
        ASSERT_TRUE(root.IsOpen());
        *root.GetStream() >> loaded;
        EXPECT_FALSE(root.GetStream()->GetError());
    }
    VX9CloseSaveGame(segment);
    ASSERT_EQ(loaded.size(), 3u);
    std::vector<uint32> types;
    for (cIVX9Occupant* occupant : loaded) {
        auto* plant = dynamic_cast<cVX9FloraOccupant*>(occupant);
        types.push_back(plant ? plant->GetFloraType() : 0);
        EXPECT_TRUE(occupant == nullptr || (occupant != first.get() && occupant != second.get()));
        if (occupant)
            occupant->Release();
    }
    EXPECT_EQ(types, (std::vector<uint32>{0x11, 0, 0x22}));

    const uint8 tenMillion[] = {0x80, 0x96, 0x98, 0x00, 0, 0, 0, 0};
    cJNMemIStream in(tenMillion, sizeof tenMillion);
    in >> loaded;
    EXPECT_TRUE(loaded.empty());
}

TEST_F(OccupantKindsSavedCity, EveryKindComesBackFromASavedCity) {
    cJNAutoRefCount<cVX9FloraOccupant> plant(new cVX9FloraOccupant);
    const float at[3] = {40, 5, 72};
    plant->SetPosition(at);
    plant->SetFloraType(0x1234);
    plant->SetBirthDate(99);
    plant->SetState(2);
    plant->SetLotTag(0x77);

    cJNAutoRefCount<cVX9LotBaseTextureOccupant> ground(new cVX9LotBaseTextureOccupant);
    Entry a, b;
    a.textureId = 0x100;
    a.x = 3;
    a.z = 4;
    a.frame = 0;
    b = a;
    b.x = 4;
    b.alpha = 100;
    b.rotation = 3;
    const Entry entries[] = {a, b};
    ground->SetTextureSpecification(entries, 2, nullptr);
    ground->SetUsage(7);

    terrain.flat = 0.0f;
    occtest::FakeLot& lot = AddLot(10, 20, 11, 22, 100.0f, true);
    ASSERT_TRUE(cVX9LotRetainingWallOccupant::AddRetainingWallOccupant(&lot, true));
    cIVX9Occupant* found = nullptr;
    ASSERT_TRUE(manager->GetFirstOccupantByStandardCityCell(found, 10, 20, kVX9OccupantTypeLotRetainingWall));
    cJNAutoRefCount<cVX9LotRetainingWallOccupant> wall(static_cast<cVX9LotRetainingWallOccupant*>(found));
    found->Release();
    const int32 fingerprints[4] = {0, 5, 0, 7};
    wall->SetEdgeHashArray(fingerprints);
    wall->SetEdgeFlags(0); // reading sets the flag of every edge with a fingerprint
    wall->SetRetainingWallType(3);

    const cJNString path = PathOf("City - Kinds.vx9");
    ASSERT_TRUE(Save(path, {plant.get(), ground.get(), wall.get(), static_cast<cIKWSerializable*>(&lot)}));
    const auto roots = Load(path);
    ASSERT_EQ(roots.size(), 4u);

    auto* plantBack = As<cVX9FloraOccupant>(roots[0].get());
    ASSERT_NE(plantBack, nullptr);
    EXPECT_EQ(plantBack->GetFloraType(), 0x1234u);
    EXPECT_EQ(plantBack->GetBirthDate(), 99u);
    EXPECT_EQ(plantBack->GetState(), 2);
    uint32 tag = 0;
    EXPECT_TRUE(plantBack->GetLotTag(tag));
    EXPECT_EQ(tag, 0x77u);
    float p[3];
    plantBack->GetPosition(p);
    EXPECT_EQ(std::vector<float>(p, p + 3), std::vector<float>(at, at + 3));

    auto* groundBack = As<cVX9LotBaseTextureOccupant>(roots[1].get());
    ASSERT_NE(groundBack, nullptr);
    EXPECT_EQ(groundBack->GetEntries(), ground->GetEntries());
    EXPECT_EQ(groundBack->GetUsage(), 7);

    auto* wallBack = As<cVX9LotRetainingWallOccupant>(roots[2].get());
    ASSERT_NE(wallBack, nullptr);
    int32 f[4];
    wallBack->GetEdgeHashArray(f);
    EXPECT_EQ(std::vector<int32>(f, f + 4), std::vector<int32>(fingerprints, fingerprints + 4));
    EXPECT_EQ(wallBack->GetEdgeFlags(), 0xA);
    EXPECT_EQ(wallBack->GetRetainingWallType(), 3u);
    float min[3], max[3], wmin[3], wmax[3];
    wallBack->GetBoundingBox(min, max);
    wall->GetBoundingBox(wmin, wmax);
    EXPECT_EQ(std::vector<float>(min, min + 3), std::vector<float>(wmin, wmin + 3));
    EXPECT_EQ(std::vector<float>(max, max + 3), std::vector<float>(wmax, wmax + 3));
    auto* lotBack = As<occtest::FakeLot>(roots[3].get());
    ASSERT_NE(lotBack, nullptr);
    EXPECT_EQ(wallBack->GetLot(), static_cast<cIVX9Lot*>(lotBack)) << "the reference resolves to the lot read";
    EXPECT_EQ(lotBack->rect, lot.rect);
    EXPECT_TRUE(wallBack->IsFlagSet(kVX9OccupantFlagInManager)) << "the saved flags come back";
    EXPECT_FALSE(wallBack->IsInitialized());

    // Holding the lot and the wall in the roots makes no cycle: the wall holds the lot, not back.
    manager->RemoveOccupant(wall.get(), true, 0);
}

TEST_F(OccupantKindsSavedCity, ADamagedWallRecordIsRefused) {
    PersistTestFolder scratch;
    cJNAutoRefCount<cVX9DBSegment> segment(new cVX9DBSegment);
    segment->Init();
    segment->SetPath(cJNString((scratch.Path() + "City - Wall.vx9").c_str()));
    ASSERT_TRUE(segment->Open(false, true));

    cJNAutoRefCount<cVX9LotRetainingWallOccupant> wall(new cVX9LotRetainingWallOccupant);
    const int32 fingerprints[4] = {1, 2, 3, 4};
    wall->SetEdgeHashArray(fingerprints);
    const cKWPersistResourceKey key(0x7E570002, 0, 1);
    {
        cJNAutoRefCount<cIVX9DBSegmentOStream> out;
        ASSERT_TRUE(segment->OpenOStream(key, out.AsPPTypeParam(), true));
        ASSERT_TRUE(wall->Write(*out)) << "a wall without a lot stores a null reference";
        ASSERT_TRUE(segment->CloseOStream(out));
    }
    std::vector<uint8> bytes;
    ASSERT_TRUE(VX9ReadBinaryRecord(segment->AsIKWPersistDBSegment(), key, bytes, 1 << 20));

    // Each damaged copy goes to its own record and must not read.
    std::vector<uint8> v1 = bytes;
    v1[0] = 1;
    std::vector<std::vector<uint8>> damaged = {
        v1, std::vector<uint8>(bytes.begin(), bytes.end() - 1),
        std::vector<uint8>(bytes.begin(), bytes.begin() + bytes.size() / 2)};
    // Cut short anywhere: in the base record, the wall's fields or the lot's reference.
    for (std::size_t length = 0; length + 1 < bytes.size(); ++length)
        damaged.emplace_back(bytes.begin(), bytes.begin() + length);
    uint32 instance = 10;
    for (const auto& record : damaged) {
        const cKWPersistResourceKey damagedKey(0x7E570002, 0, ++instance);
        {
            cJNAutoRefCount<cIVX9DBSegmentOStream> out;
            ASSERT_TRUE(segment->OpenOStream(damagedKey, out.AsPPTypeParam(), true));
            out->SetVoid(record.data(), static_cast<uint32>(record.size()));
            ASSERT_TRUE(segment->CloseOStream(out));
        }
        cJNAutoRefCount<cVX9LotRetainingWallOccupant> fresh(new cVX9LotRetainingWallOccupant);
        cJNAutoRefCount<cIVX9DBSegmentIStream> in;
        ASSERT_TRUE(segment->OpenIStream(damagedKey, in.AsPPTypeParam()));
        EXPECT_FALSE(fresh->Read(*in)) << record.size();
        segment->CloseIStream(in);
        EXPECT_EQ(fresh->GetEdgeFlags(), 0) << "nothing taken from a damaged record";
    }
    // The whole record reads.
    cJNAutoRefCount<cVX9LotRetainingWallOccupant> whole(new cVX9LotRetainingWallOccupant);
    cJNAutoRefCount<cIVX9DBSegmentIStream> in;
    ASSERT_TRUE(segment->OpenIStream(key, in.AsPPTypeParam()));
    EXPECT_TRUE(whole->Read(*in));
    segment->CloseIStream(in);
    EXPECT_EQ(whole->GetEdgeFlags(), 0xF);
    EXPECT_EQ(whole->GetLot(), nullptr);
    EXPECT_TRUE(segment->Close());
}


// Buildings part-way through construction, lit, with the names their players typed: bytes that are
// no UTF-8, a name of 100,000 characters, and one cleared to nothing, which still stands before the
// exemplar's name. Each comes back from the saved city as it was.
TEST_F(OccupantKindsSavedCity, BuildingsComeBackWithTheirNamesAndConstructionAsTheyWere) {
    ASSERT_TRUE(VX9RegisterOccupantManagerClasses());
    auto exemplar = NewExemplar(propstest::ExemplarKey(0x43));
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), kVX9PropertyExemplarName,
                                      cJNString("Tower"));
    const std::vector<std::string> names = {std::string("Caf\xE9 \xFF\xFE\x80 end", 13),
                                            std::string(100000, 'n') + "\xC3", std::string()};
    std::vector<cJNAutoRefCount<cVX9BuildingOccupant>> buildings;
    std::vector<cIKWSerializable*> roots;
    for (size_t i = 0; i < names.size(); ++i) {
        buildings.emplace_back(new cVX9BuildingOccupant);
        cVX9BuildingOccupant* b = buildings.back().get();
        b->SetDefaultExemplar(exemplar.get());
        cJNString given(names[i].data(), static_cast<uint32>(names[i].size()));
        b->SetName(given);
        b->SetCompletionPercent(VX9Percentage(0.25f * float(i + 1)));
        b->SetLit(i != 1);
        b->SetOrientation(long(i));
        roots.push_back(b);
    }
    const cJNString path = PathOf("City - Names.vx9");
    ASSERT_TRUE(Save(path, roots));
    const auto back = Load(path);
    ASSERT_EQ(back.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        auto* b = As<cVX9BuildingOccupant>(back[i].get());
        ASSERT_NE(b, nullptr) << i;
        cJNString name;
        ASSERT_TRUE(b->GetName(name)) << i;
        EXPECT_EQ(std::string(name.Data(), name.Strlen()), names[i]) << i;
        EXPECT_EQ(float(b->GetCompletionPercent()), 0.25f * float(i + 1));
        EXPECT_EQ(b->IsLit(), i != 1);
        EXPECT_EQ(b->GetOrientation(), long(i));
    }
}

} // namespace
