// The occupant manager as a city component: the city creates it by class id, sizes and starts it,
// saves it with its buildings in a real saved-city file and loads it back; and damaged records, of
// the manager alone and with the references of its occupants.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_foundation_occupant.h"
#include "occupants/manager/manager_fixture.h"
#include "occupants/manager/manager_record.h"
#include "occupants/occupant_saved_city.h"
#include "persist/savegame/reference_streams.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

using namespace mgrtest;

namespace {

constexpr uint32 kRootType = 0x7E57C17F;
constexpr uint32 kBuildingClassID = 0xA9BD882D;
constexpr uint32 kFoundationClassID = 0x49C05C8F;

struct Seen {
    uint32 type;
    uint32 buildingType;
    std::vector<float> box;
    bool operator==(const Seen&) const = default;
};

class OccupantManagerCity : public occtest::SavedCityWorld<occtest::OccupantWorld> {
protected:
    OccupantManagerCity() : SavedCityWorld("City - Occupants.vx9", kRootType) {}

    cJNAutoRefCount<cVX9BuildingOccupant> NewBuilding(uint32 type, float x0, float z0, float x1, float z1) {
        auto face = Make<cIVX9BuildingOccupant>(kBuildingClassID, kIVX9BuildingOccupantIID);
        cJNAutoRefCount<cVX9BuildingOccupant> b(static_cast<cVX9BuildingOccupant*>(face.get()));
        const float lo[3] = {x0, 5, z0}, hi[3] = {x1, 40, z1};
        b->SetBoundingBox(lo, hi);
        b->SetBuildingType(type);
        return b;
    }
    static cVX9OccupantManager* Manager(cVX9City* city) {
        return static_cast<cVX9OccupantManager*>(city->GetOccupantManager());
    }
    static std::vector<Seen> Everything(cVX9OccupantManager* m) {
        tVX9OccupantList list;
        const int32 lo[2] = {0, 0}, hi[2] = {191, 191};
        m->GetOccupantsByOccupantManagerCells(list, lo, hi, 0u, 0xFFFFFFFF);
        std::vector<Seen> out;
        for (cIVX9Occupant* o : list) {
            float a[3], b[3];
            o->GetBoundingBox(a, b);
            cJNAutoRefCount<cIVX9BuildingOccupant> building;
            uint32 type = 0;
            if (o->QueryInterface(kIVX9BuildingOccupantIID, building.AsPPVoidParam()))
                type = building->GetBuildingType();
            out.push_back({o->GetType(), type, {a[0], a[1], a[2], b[0], b[1], b[2]}});
        }
        m->ReleaseOccupantList(list);
        return out;
    }
};

} // namespace

TEST_F(OccupantManagerCity, TheCitySizesStartsSavesAndLoadsItsManager) {
    std::vector<Seen> before;
    {
        cJNAutoRefCount<cVX9City> city = NewCity();
        ASSERT_TRUE(city);
        city->SetSize(1024.0f, 1024.0f);
        ASSERT_TRUE(city->Init());
        cVX9OccupantManager* manager = Manager(city.get());
        ASSERT_NE(manager, nullptr) << "made by class id";
        EXPECT_EQ(static_cast<cIVX9OccupantManager*>(manager), QP::spOccupantManager);
        EXPECT_TRUE(manager->IsInitialized());
        int32 x = 0, z = 0;
        manager->GetOccupantManagerCellCount(x, z);
        EXPECT_EQ(std::make_pair(x, z), std::make_pair(16, 16));

        auto wide = NewBuilding(0x1001, 10, 10, 140, 190);  // 3 x 3 cells... pulled in: x 64..66, z 64..66
        auto six = NewBuilding(0x1002, 200, 200, 300, 380); // x 67..68, z 67..69: six cells
        auto small = NewBuilding(0x1003, 20, 20, 40, 40);
        six->SetName(cJNString("Six Cell Tower"));
        six->SetLit(true);
        six->SetOrientation(2);
        six->SetCompletionPercent(VX9Percentage(0.25f));
        auto plinth = Make<cIVX9FoundationOccupant>(kFoundationClassID, kIVX9FoundationOccupantIID);
        const float position[3] = {500, 30, 500}, size[3] = {32, 8, 16};
        plinth->AsOccupant()->SetPosition(position);
        plinth->SetSize(size);
        for (cIVX9Occupant* o :
             {wide->AsOccupant(), six->AsOccupant(), small->AsOccupant(), plinth->AsOccupant()})
            ASSERT_TRUE(manager->InsertOccupant(o, 0));
        EXPECT_EQ(BoxOf(six.get()), (std::vector<uint8>{67, 67, 68, 69}));
        before = Everything(manager);
        ASSERT_EQ(before.size(), 4u);
        ASSERT_TRUE(Save(city.get()));
        city->Shutdown();
        EXPECT_FALSE(six->IsFlagSet(kVX9OccupantFlagInManager)) << "a closing city empties its manager";
        EXPECT_FALSE(six->IsInitialized());
    }
    Deliver();

    cJNAutoRefCount<cVX9City> city = Load();
    ASSERT_TRUE(city);
    ASSERT_TRUE(city->Init());
    cVX9OccupantManager* manager = Manager(city.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Everything(manager), before) << "the same occupants, in the same order";
    EXPECT_EQ(manager->GetOccupantCount(), 4u);
    cIVX9Occupant* found = nullptr;
    ASSERT_TRUE(manager->GetFirstOccupantByPosition(found, 250.0f, 300.0f, kVX9OccupantTypeBuilding));
    cJNAutoRefCount<cIVX9BuildingOccupant> six;
    ASSERT_TRUE(found->QueryInterface(kIVX9BuildingOccupantIID, six.AsPPVoidParam()));
    found->Release();
    cJNString name;
    EXPECT_TRUE(six->GetName(name));
    EXPECT_STREQ(name.Data(), "Six Cell Tower");
    EXPECT_TRUE(six->IsLit());
    EXPECT_EQ(six->GetOrientation(), 2);
    EXPECT_EQ(float(six->GetCompletionPercent()), 0.25f);
    EXPECT_TRUE(six->AsOccupant()->IsInitialized()) << "the manager starts what it loaded";
    EXPECT_TRUE(six->AsOccupant()->IsFlagSet(kVX9OccupantFlagInManager));
    Deliver();
    EXPECT_EQ(Refs(six.get()), 2u) << "ours and the manager's one, for six cells";
    // The loaded manager files, moves and removes as before.
    EXPECT_TRUE(manager->RemoveOccupant(six->AsOccupant(), true, 0));
    EXPECT_EQ(manager->GetOccupantCount(), 3u);
    for (int32 x = 67; x <= 68; ++x)
        for (int32 z = 67; z <= 69; ++z)
            EXPECT_TRUE(manager->IsCellEmpty(x, z));
    city->Shutdown();
}

// Cells crowded past the few the read asks for ahead: a dozen one-cell buildings and a dozen that
// span two cells share them.
TEST_F(OccupantManagerCity, CrowdedCellsLoadBackWhole) {
    std::vector<Seen> before;
    {
        cJNAutoRefCount<cVX9City> city = NewCity();
        ASSERT_TRUE(city);
        city->SetSize(1024.0f, 1024.0f);
        ASSERT_TRUE(city->Init());
        cVX9OccupantManager* manager = Manager(city.get());
        ASSERT_NE(manager, nullptr);
        std::vector<cJNAutoRefCount<cVX9BuildingOccupant>> buildings;
        for (uint32 i = 0; i < 12; ++i) {
            const float x = 2.0f + float(i) * 4.0f;
            buildings.push_back(NewBuilding(0x2000 + i, x, 10, x + 2, 20));
            buildings.push_back(NewBuilding(0x3000 + i, x, 30, x + 2, 100)); // two cells in z
        }
        for (auto& b : buildings)
            ASSERT_TRUE(manager->InsertOccupant(b->AsOccupant(), 0));
        EXPECT_EQ(BoxOf(buildings[1].get()), (std::vector<uint8>{64, 64, 64, 65}));
        before = Everything(manager);
        ASSERT_EQ(before.size(), 24u);
        ASSERT_TRUE(Save(city.get()));
        city->Shutdown();
    }
    Deliver();

    cJNAutoRefCount<cVX9City> city = Load();
    ASSERT_TRUE(city);
    ASSERT_TRUE(city->Init());
    cVX9OccupantManager* manager = Manager(city.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Everything(manager), before);
    EXPECT_EQ(manager->GetOccupantCount(), 24u);
    tVX9OccupantList list;
    const int32 lo[2] = {64, 65}, hi[2] = {64, 65};
    manager->GetOccupantsByOccupantManagerCells(list, lo, hi, 0u, 0xFFFFFFFF);
    EXPECT_EQ(list.size(), 12u) << "the second cell holds the twelve that span two";
    for (cIVX9Occupant* o : list)
        EXPECT_EQ(Refs(o), 2u) << "the list's and the manager's one";
    manager->ReleaseOccupantList(list);
    city->Shutdown();
}

TEST_F(OccupantManagerCity, AnOccupantOutsideTheCellsOfItsBoxRefusesTheCity) {
    {
        cJNAutoRefCount<cVX9City> city = NewCity();
        city->SetSize(1024.0f, 1024.0f);
        ASSERT_TRUE(city->Init());
        auto b = NewBuilding(0x1001, 10, 10, 40, 40);
        ASSERT_TRUE(Manager(city.get())->InsertOccupant(b->AsOccupant(), 0));
        // The occupant's own record now names another cell than the one it is saved in.
        const uint8 elsewhere[4] = {100, 100, 100, 100};
        b->SetOccupantManagerBBox(elsewhere);
        ASSERT_TRUE(Save(city.get()));
        const uint8 back[4] = {64, 64, 64, 64};
        b->SetOccupantManagerBBox(back);
        city->Shutdown();
    }
    EXPECT_FALSE(Load()) << "refused, not filed where the grid cannot find it again";
}

TEST(OccupantManagerRecord, DamagedRecordsAreRefusedAndLeaveTheManagerEmpty) {
    // A record without occupants, as a manager writes it.
    cVX9OccupantManager source;
    source.SetCitySize(1024.0f, 1024.0f);
    source.Init();
    cJNMemOStream out;
    ASSERT_TRUE(source.Write(out));
    const std::vector<uint8> good(out.GetData(), out.GetData() + out.GetSize());
    ASSERT_EQ(good.size(), 2u + 24 + 4 + 192 * 4 + 192 * 192 * 4);
    {
        cVX9OccupantManager m;
        cJNMemIStream in(good.data(), static_cast<uint32>(good.size()));
        EXPECT_TRUE(m.Read(in));
        EXPECT_TRUE(m.Init());
        int32 x = 0, z = 0;
        m.GetOccupantManagerCellCount(x, z);
        EXPECT_EQ(x, 16);
    }
    // Each damage: the byte offset and the little-endian u32 written there.
    const size_t rows = 26, firstRow = 30, firstCell = 34;
    const struct {
        const char* what;
        size_t at;
        uint32 value;
    } damage[] = {
        {"version", 0, 2},
        {"size not finite", 2, 0x7FC00000},
        {"size beyond the grid", 2, 0x46800000}, // 16384
        {"negative cell count", 10, 0xFFFFFFFF},
        {"standard cell count beyond the grid", 18, 100000},
        {"191 rows", rows, 191},
        {"a row of 193 cells", firstRow, 193},
        {"more occupants than bytes", firstCell, 0x40000000},
        {"occupants but no references", firstCell + 4 * 100, 1},
    };
    for (const auto& d : damage) {
        std::vector<uint8> bytes = good;
        for (int i = 0; i < 4 && d.at + i < bytes.size(); ++i)
            bytes[d.at + i] = static_cast<uint8>(d.value >> (8 * i));
        if (d.at == 0)
            bytes[0] = 2, bytes[1] = 0;
        cVX9OccupantManager m;
        cJNMemIStream in(bytes.data(), static_cast<uint32>(bytes.size()));
        EXPECT_FALSE(m.Read(in)) << d.what;
        EXPECT_TRUE(m.Init());
        EXPECT_EQ(m.GetOccupantCount(), 0u) << d.what;
    }
    // Truncated anywhere.
    for (size_t length : {size_t(0), size_t(1), size_t(20), rows + 2, good.size() / 2, good.size() - 1}) {
        cVX9OccupantManager m;
        cJNMemIStream in(good.data(), static_cast<uint32>(length));
        EXPECT_FALSE(m.Read(in)) << length;
    }
    // A manager saved before it started has no rows and reads back as such.
    cVX9OccupantManager unstarted;
    cJNMemOStream early;
    ASSERT_TRUE(unstarted.Write(early));
    EXPECT_EQ(early.GetSize(), 30u);
    cVX9OccupantManager m;
    cJNMemIStream in(early.GetData(), early.GetSize());
    EXPECT_TRUE(m.Read(in));
    EXPECT_TRUE(m.Init());
    auto o = Make(10, 10, 20, 20);
    EXPECT_TRUE(m.InsertOccupant(o.get(), 0));
    EXPECT_TRUE(m.RemoveOccupant(o.get(), false, 0));
}

namespace {

// Records with object references, written and read on the streams of reference_streams.h: id 1
// is a one-cell occupant, id 2 one of 2 x 3 cells, filed after it in the same cell and five more.
class OccupantManagerReferences : public ManagerWorld {
protected:
    OccupantManagerReferences() {
        one->SetBox(270, 270, 290, 290); // world cell (68, 68)
        six->SetBox(200, 200, 300, 380); // x 67..68, z 67..69
        EXPECT_TRUE(manager->InsertOccupant(one.get(), 0));
        EXPECT_TRUE(manager->InsertOccupant(six.get(), 0));
    }
    using Cells = CellLists; // ids, as stored
    Cells Saved() const {
        Cells cells;
        for (int32 x = 67; x <= 68; ++x)
            for (int32 z = 67; z <= 69; ++z)
                cells[{x, z}] = {2};
        cells[{68, 68}] = {2, 1}; // newest first
        return cells;
    }
    // The record of the fixture's manager with these lists in its cells.
    static std::vector<uint8> Record(const Cells& cells) { return ManagerRecord(cells); }
    bool Read(cVX9OccupantManager& into, const std::vector<uint8>& bytes) {
        const std::vector<cIKWSerializable*> objects{one.get(), six.get()};
        cMemReferenceIStream in(bytes.data(), static_cast<uint32>(bytes.size()), objects);
        return into.Read(in);
    }

    cJNAutoRefCount<BoxOccupant> one{new BoxOccupant}, six{new BoxOccupant};
};

} // namespace

TEST_F(OccupantManagerReferences, EachOccupantMustLieOnceInEveryCellOfItsBox) {
    const std::vector<const void*> ids{static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(one.get())),
                                       static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(six.get()))};
    cMemReferenceOStream written(ids);
    ASSERT_TRUE(manager->Write(written));
    const std::vector<uint8> good = Record(Saved());
    ASSERT_EQ(std::vector<uint8>(written.GetData(), written.GetData() + written.GetSize()), good);
    Deliver();
    const uint32 oneRefs = Refs(one.get()), sixRefs = Refs(six.get());
    {
        cVX9OccupantManager loaded;
        ASSERT_TRUE(Read(loaded, good));
        EXPECT_EQ(loaded.GetOccupantCount(), 2u);
        EXPECT_EQ(Refs(one.get()), oneRefs + 1);
        EXPECT_EQ(Refs(six.get()), sixRefs + 1) << "one reference for six cells";
        // The places of the six entries were read right: taking it out empties every cell but the
        // one it shares, which keeps the other occupant.
        ASSERT_TRUE(loaded.Init());
        EXPECT_TRUE(loaded.RemoveOccupant(six.get(), false, 0));
        for (int32 x = 67; x <= 68; ++x)
            for (int32 z = 67; z <= 69; ++z)
                EXPECT_EQ(loaded.IsCellEmpty(x, z), x != 68 || z != 68) << x << ", " << z;
        tVX9OccupantList list;
        const int32 shared[2] = {68, 68};
        loaded.GetOccupantsByOccupantManagerCells(list, shared, shared, 0u, 0xFFFFFFFF);
        EXPECT_EQ(std::vector<cIVX9Occupant*>(list.begin(), list.end()),
                  std::vector<cIVX9Occupant*>{one.get()});
        loaded.ReleaseOccupantList(list);
        loaded.Shutdown();
    }
    Deliver(); // the messages of the removals hold their occupants
    ASSERT_EQ(Refs(one.get()), oneRefs);
    ASSERT_EQ(Refs(six.get()), sixRefs);

    const struct {
        const char* what;
        std::pair<int32, int32> cell;
        std::vector<uint32> ids; // the cell's list instead of the saved one
        bool reads;
    } changes[] = {
        {"a null reference is skipped", {68, 68}, {2, 0, 1}, true},
        {"missing from a cell of its box", {68, 69}, {}, false},
        {"missing from the first cell of its box", {67, 67}, {}, false},
        {"twice in one cell", {68, 68}, {2, 1, 1}, false},
        {"in a cell outside its box", {69, 68}, {1}, false},
        {"an unknown object", {10, 10}, {99}, false},
    };
    for (const auto& change : changes) {
        Cells cells = Saved();
        cells[change.cell] = change.ids;
        cVX9OccupantManager loaded;
        EXPECT_EQ(Read(loaded, Record(cells)), change.reads) << change.what;
        EXPECT_EQ(loaded.GetOccupantCount(), change.reads ? 2u : 0u) << change.what;
        EXPECT_EQ(Refs(one.get()), oneRefs + (change.reads ? 1 : 0)) << change.what;
        EXPECT_EQ(Refs(six.get()), sixRefs + (change.reads ? 1 : 0)) << change.what;
    }
    // As many entries as its box has cells, but twice in one of them: in its first cell, or in
    // another.
    for (const std::pair<int32, int32>& twice : {std::pair(67, 67), std::pair(68, 68)}) {
        Cells cells = Saved();
        cells[twice] = {2, 2};
        cells.erase({68, 69});
        cVX9OccupantManager loaded;
        EXPECT_FALSE(Read(loaded, Record(cells))) << twice.first << ", " << twice.second;
        EXPECT_EQ(Refs(six.get()), sixRefs);
    }
}
