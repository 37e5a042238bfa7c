#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "develop/develop_world.h"
#include "develop/lots/vx9_lot.h"
#include "develop/zones/vx9_network_on_cell.h"
#include "framework/commands/command_set_services.h"
#include "framework/messages/jn_message2_standard.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "persist/savegame/reference_streams.h"

namespace {

using devtest::FullRegion;

// A street tool that lays a placed street piece on every cell of the segment, as the network tool
// would, and remembers the segments.
class StreetWorld;
struct StreetTool : cIKWCommandNetworkTool {
    bool Init() override { return true; }
    void Shutdown() override {}
    bool PlaceNetworkOccupants(int32 x1, int32 z1, int32 x2, int32 z2) override;
    bool BeginUITool() override { return false; }
    void EndUITool() override {}
    StreetWorld* world = nullptr;
    std::vector<VX9Rect<int32>> laid;
};
struct StreetCity : cIKWCommandCity {
    int32 GetCellCountX() const override { return devtest::kCityCells; }
    int32 GetCellCountZ() const override { return devtest::kCityCells; }
    cIKWCommandNetworkTool* GetNetworkTool(int32 type) override { return type == 3 ? &tool : nullptr; }
    bool HasLotConfiguration(uint32) const override { return false; }
    bool PlaceLot(uint32, float, float, float, int32, bool, VX9Rect<int32>&) override { return false; }
    StreetTool tool;
};

class StreetWorld : public devtest::DevelopWorld {
protected:
    StreetWorld() {
        cVX9ZoneDeveloper::SeedRandom(1);
        city.tool.world = this;
    }
    ~StreetWorld() override {
        cKWCommandSetServices services = KWGetCommandSetServices();
        if (services.city == &city) {
            services.city = nullptr;
            KWSetCommandSetServices(services);
        }
    }
    void UseStreets() {
        cKWCommandSetServices services = KWGetCommandSetServices();
        services.city = &city;
        KWSetCommandSetServices(services);
    }
    void Road(int32 x1, int32 z1, int32 x2, int32 z2) {
        for (int32 x = x1; x <= x2; ++x)
            for (int32 z = z1; z <= z2; ++z)
                PlacePiece(x, z, 0x1);
        Deliver();
    }
    bool Zone(int32 x1, int32 z1, int32 x2, int32 z2, int32 type) {
        auto region = FullRegion(x1, z1, x2, z2);
        int32 failure = -1;
        const bool done = zones->PlaceZone(region, type, true, true, true, true, false, nullptr, &failure, nullptr);
        Deliver();
        return done;
    }
    // The lots as "x1,z1-x2,z2 facing" texts, in cell order.
    std::vector<std::string> Lots(int32 x1 = 0, int32 z1 = 0, int32 x2 = 1000, int32 z2 = 1000) {
        tVX9LotRefList lots;
        developer->GetLotsInCellRect(lots, x1, z1, x2, z2, false);
        std::vector<std::string> out;
        for (const auto& lot : lots) {
            VX9Rect<int32> r;
            lot->GetBoundingRect(r);
            out.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
                          std::to_string(r.bottom) + " f" +
                          std::to_string(static_cast<cVX9Lot*>(lot.get())->GetFacing()));
        }
        return out;
    }

    friend struct StreetTool;
    StreetCity city;
};

bool StreetTool::PlaceNetworkOccupants(int32 x1, int32 z1, int32 x2, int32 z2) {
    laid.push_back(VX9Rect<int32>(x1, z1, x2, z2));
    for (int32 x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        for (int32 z = std::min(z1, z2); z <= std::max(z1, z2); ++z)
            if (!VX9FindNetworkOnCell(x, z, kVX9SurfaceNetworkMask))
                world->PlacePiece(x, z, kVX9NetworkStreetBit);
    return true;
}

TEST_F(StreetWorld, LotMapQueries) {
    StartDevelopment();
    cIVX9Lot* a = nullptr;
    cIVX9Lot* b = nullptr;
    ASSERT_TRUE(developer->CreateLot(2, 2, 2, 2, 0, a));
    ASSERT_TRUE(developer->CreateLot(4, 2, 3, 2, 2, b));
    tVX9LotRefList all;
    EXPECT_EQ(developer->GetLotsInCellRect(all, -5, -5, 1000, 1000, false), 2);
    EXPECT_EQ(developer->GetLotsInCellRect(all, -5, -5, 1000, 1000, true), 2);
    for (int32 x = 2; x <= 3; ++x)
        for (int32 z = 2; z <= 3; ++z) {
            EXPECT_EQ(developer->GetLot(x, z, false), a);
            EXPECT_EQ(developer->GetLot(x, z, true), x == 3 && z == 2 ? a : nullptr) << x << "," << z;
        }
    EXPECT_EQ(developer->GetLot(-1, 0, false), nullptr);
    std::vector<cIVX9Lot*> around;
    EXPECT_EQ(developer->GetLotsSurroundingRect(VX9Rect<int32>(2, 2, 3, 3), around, 0xF), 1);
    EXPECT_EQ(around, std::vector<cIVX9Lot*>{b});
    around.clear();
    EXPECT_EQ(developer->GetLotsSurroundingRect(VX9Rect<int32>(2, 2, 3, 3), around, 1), 0) << "b lies toward +x";
    EXPECT_EQ(developer->GetLotsSurroundingRect(VX9Rect<int32>(2, 2, 4, 3), around, 0xF), 0) << "overlapping lots never";
    VX9Rect<int32> out;
    EXPECT_FALSE(developer->GetNeighborCellsAtEdgeOfLot(VX9Rect<int32>(0, 0, 1, 1), 1, out));
    EXPECT_EQ(out, VX9Rect<int32>(0, 0, -1, -1));
    EXPECT_TRUE(developer->GetNeighborCellsAtEdgeOfLot(VX9Rect<int32>(0, 0, 1, 1), 2, out));
    EXPECT_EQ(out, VX9Rect<int32>(2, 0, 2, 1));
    developer->GetVerticesAtEdgeOfLot(VX9Rect<int32>(2, 2, 3, 3), 4, out);
    EXPECT_EQ(out, VX9Rect<int32>(2, 4, 4, 4));
    float lower = 0, upper = 0;
    developer->GetLotVertexAltitudeAdjustmentRange(4, 3, lower, upper);
    EXPECT_EQ(lower, std::numeric_limits<float>::max()) << "empty lots only";
    static_cast<cVX9Lot*>(b)->SetState(kVX9LotStateConstructing, 0, 0);
    developer->GetLotVertexAltitudeAdjustmentRange(4, 3, lower, upper);
    EXPECT_EQ(upper, 32.0f);
    // Heights see levelled lots only; the excluded lot is looked past.
    auto* levelled = static_cast<cVX9Lot*>(b);
    levelled->SetAltitude(25.0f);
    bool onLot = true;
    EXPECT_EQ(developer->GetLotSavvyTerrainVertexAltitude(5, 3, nullptr, &onLot), 10.0f);
    EXPECT_FALSE(onLot);
    levelled->SetFlags(kVX9LotFlagLevelled);
    EXPECT_EQ(developer->GetLotSavvyTerrainVertexAltitude(5, 3, nullptr, &onLot), 25.0f);
    EXPECT_TRUE(onLot);
    EXPECT_EQ(developer->GetLotSavvyTerrainVertexAltitude(5, 3, levelled, &onLot), 10.0f);
    EXPECT_EQ(developer->GetLotSavvyCellAltitude(4, 2, nullptr), 25.0f);
    EXPECT_EQ(developer->GetLotSavvyTerrainAltitude(4 * 16 + 8, 2 * 16 + 8, &onLot), 25.0f);
    EXPECT_NE(developer->GetRandomLot(), nullptr);
    // A lot added while a walk runs is visited by it, right after the walk's place.
    std::unique_ptr<cVX9ZoneDeveloper::tLotList::tIterator> walk(developer->GetSafeLotIterator());
    cIVX9Lot* seen = nullptr;
    ASSERT_TRUE(walk->Next(seen));
    developer->SetLotInsertionPoint(walk.get());
    cIVX9Lot* c = nullptr;
    ASSERT_TRUE(developer->CreateLot(10, 10, 1, 1, 0, c));
    developer->SetLotInsertionPoint(nullptr);
    ASSERT_TRUE(walk->Next(seen));
    EXPECT_EQ(seen, c);
    developer->DeleteLot(c);
    EXPECT_EQ(c->GetState(), kVX9LotStateEmpty) << "the caller's reference keeps the lot";
    EXPECT_EQ(developer->GetLot(10, 10, false), nullptr);
    for (cIVX9Lot* lot : {a, b, c})
        lot->Release();
}

TEST_F(StreetWorld, ParcelsFaceTheirRoads) {
    StartDevelopment();
    const struct {
        const char* what;
        std::vector<VX9Rect<int32>> roads;
        VX9Rect<int32> zone;
        int32 type;
        std::vector<std::string> lots;
    } cases[] = {
        {"a one-deep strip along a road", {{2, 4, 9, 4}}, {2, 5, 5, 5}, 1, {"2,5-3,5 f0", "4,5-5,5 f0"}},
        {"four deep between two roads: back to back", {{2, 4, 9, 4}, {2, 9, 9, 9}}, {2, 5, 3, 8}, 3,
         {"2,5-3,6 f0", "2,7-3,8 f2"}},
        {"five deep between two roads: 2 then 3", {{2, 4, 9, 4}, {2, 10, 9, 10}}, {2, 5, 3, 9}, 3,
         {"2,5-3,6 f0", "2,7-3,9 f2"}},
        {"agriculture: one-cell lots", {{2, 4, 9, 4}}, {2, 5, 3, 5}, 7, {"2,5-2,5 f0", "3,5-3,5 f0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopZones();
        occupants->RemoveOccupants(kVX9OccupantTypeNetwork, true, 0);
        Deliver();
        StartDevelopment();
        for (const auto& r : c.roads)
            Road(r.left, r.top, r.right, r.bottom);
        ASSERT_TRUE(Zone(c.zone.left, c.zone.top, c.zone.right, c.zone.bottom, c.type));
        EXPECT_EQ(Lots(), c.lots);
        for (int32 x = c.zone.left; x <= c.zone.right; ++x)
            for (int32 z = c.zone.top; z <= c.zone.bottom; ++z)
                EXPECT_EQ(zones->GetZoneType(x, z), uint32(c.type)) << "every cell carries a lot";
    }
}

TEST_F(StreetWorld, CellsThatTakeNoLotAreDezonedAndDezoningLeavesStrips) {
    StartDevelopment();
    Road(2, 4, 9, 4);
    // Three cells deep and one wide: a lot of 2 × 2 does not fit, strips do.
    ASSERT_TRUE(Zone(2, 5, 4, 6, 2));
    EXPECT_EQ(Lots(), (std::vector<std::string>{"2,5-3,6 f0", "4,5-4,6 f0"}));
    // Dezoning one cell of the first lot: the lot goes; the cells still zoned get strips.
    ASSERT_TRUE(Zone(2, 6, 2, 6, 0));
    EXPECT_EQ(Lots(), (std::vector<std::string>{"2,5-2,5 f0", "3,5-3,6 f0", "4,5-4,6 f0"}));
    // A road across a lot splits it the same way.
    PlacePiece(4, 6, 0x1);
    Deliver();
    EXPECT_EQ(zones->GetZoneType(4, 6), 0u);
    EXPECT_EQ(Lots(4, 5, 4, 6), (std::vector<std::string>{"4,5-4,5 f0"}));
}

TEST_F(StreetWorld, StreetsAreLaidBehindEverySecondLotAcrossTheRows) {
    UseStreets();
    StartDevelopment();
    Road(2, 4, 13, 4);
    ASSERT_TRUE(Zone(2, 5, 5, 12, 3));
    ASSERT_FALSE(city.tool.laid.empty());
    // The first street runs across the whole zone right behind the second lot (rows 5..8).
    EXPECT_EQ(city.tool.laid.front(), VX9Rect<int32>(2, 9, 5, 9));
    for (int32 x = 2; x <= 5; ++x)
        EXPECT_TRUE(VX9FindNetworkOnCell(x, 9, kVX9NetworkStreetBit)) << x;
    for (const std::string& lot : Lots())
        EXPECT_EQ(lot.find(",9-"), std::string::npos) << lot << " on the street";
}

// A street ending just outside the zone, open away from it, makes the zone's first row a street;
// a road running along that side keeps it from being laid.
TEST_F(StreetWorld, JogStreetsAtDeadEndsOutsideTheZone) {
    UseStreets();
    for (bool roadAlong : {false, true}) {
        SCOPED_TRACE(roadAlong);
        StopZones();
        occupants->RemoveOccupants(kVX9OccupantTypeNetwork, true, 0);
        Deliver();
        city.tool.laid.clear();
        StartDevelopment();
        auto stub = PlacePiece(4, 4, kVX9NetworkStreetBit);
        stub->SetEdgeTypesFlag(3, 0x00000100); // open toward -z only (network edge 1)
        if (roadAlong) {
            auto road = PlacePiece(5, 4, 0x1);
            road->SetEdgeTypesFlag(0, 0x00010001); // along x: edges 0 and 2
        }
        Deliver();
        ASSERT_TRUE(Zone(2, 5, 7, 10, 4));
        const bool jog = std::any_of(city.tool.laid.begin(), city.tool.laid.end(),
                                     [](const VX9Rect<int32>& r) { return r == VX9Rect<int32>(2, 5, 2, 5); });
        EXPECT_EQ(jog, !roadAlong);
        for (int32 x = 2; x <= 7 && !roadAlong; ++x)
            EXPECT_TRUE(VX9FindNetworkOnCell(x, 5, kVX9NetworkStreetBit)) << x;
    }
}

TEST_F(StreetWorld, TheLotMapRoundTripsAndRefusesAForeignMap) {
    StartDevelopment();
    cIVX9Lot* lot = nullptr;
    ASSERT_TRUE(developer->CreateLot(5, 6, 3, 2, 1, lot));
    std::vector<const void*> addresses{static_cast<const cIKWUnknown*>(lot)};
    std::vector<cIKWSerializable*> objects{static_cast<cVX9Lot*>(lot)};
    cMemReferenceOStream out(addresses);
    ASSERT_TRUE(developer->Write(out));
    cJNAutoRefCount<cVX9ZoneDeveloper> back(new cVX9ZoneDeveloper);
    cMemReferenceIStream in(out.GetData(), out.GetSize(), objects);
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(back->GetLotCount(), 1);
    for (int32 x = 5; x <= 7; ++x)
        for (int32 z = 6; z <= 7; ++z)
            EXPECT_EQ(back->GetLot(x, z, false), lot);
    // A map of another size is not this city's.
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    bytes[2] = 31;
    cJNAutoRefCount<cVX9ZoneDeveloper> other(new cVX9ZoneDeveloper);
    cMemReferenceIStream wrong(bytes.data(), uint32(bytes.size()), objects);
    EXPECT_TRUE(other->Read(wrong) && !other->FitsCitySize(devtest::kCityCells, devtest::kCityCells));
    EXPECT_TRUE(back->FitsCitySize(devtest::kCityCells, devtest::kCityCells));
    lot->Release();
}

} // namespace
