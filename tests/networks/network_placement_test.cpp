#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "networks/network_record.h"
#include "networks/placement/vx9_network_filters.h"
#include "networks/placement/vx9_network_routines.h"

namespace {

using nettest::NewPiece;

TEST(NetworkRoutines, DirectionClassOfASegment) {
    const struct {
        uint32 x1, z1, x2, z2;
        uint8 direction;
    } cases[] = {
        {3, 4, 3, 4, 0}, {3, 4, 9, 4, 0}, {3, 4, 3, 9, 2}, {3, 4, 5, 6, 1},
        {3, 4, 5, 2, 3}, {5, 6, 3, 4, 1}, {5, 2, 3, 4, 3}, {0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cVX9NetworkRoutines::Get0To3Direction(c.x1, c.z1, c.x2, c.z2), c.direction)
            << c.x1 << "," << c.z1 << " to " << c.x2 << "," << c.z2;
}

TEST(NetworkFilters, PiecesByTypePlacedPiecesAndEverythingButPieces) {
    auto road = NewPiece();
    road->SetNetworkFlag(0x1);
    auto rail = NewPiece();
    rail->SetNetworkFlag(0x2);
    rail->SetFlag(0x1); // placed
    cJNAutoRefCount<cVX9Occupant> plain(new cVX9Occupant);

    cJNAutoRefCount<cVX9NetworkORFilter> roads(new cVX9NetworkORFilter(0x1));
    EXPECT_TRUE(roads->IsOccupantIncluded(road.get()));
    EXPECT_FALSE(roads->IsOccupantIncluded(rail.get()));
    EXPECT_FALSE(roads->IsOccupantIncluded(plain.get()));
    EXPECT_FALSE(roads->IsOccupantIncluded(nullptr));
    roads->mNetworkMask = 0x3;
    EXPECT_TRUE(roads->IsOccupantIncluded(rail.get()));

    cJNAutoRefCount<cVX9PlacedNetworkOccupantFilter> placed(new cVX9PlacedNetworkOccupantFilter(roads.get()));
    EXPECT_FALSE(placed->IsOccupantIncluded(road.get())) << "not placed";
    EXPECT_TRUE(placed->IsOccupantIncluded(rail.get()));
    cJNAutoRefCount<cVX9PlacedNetworkOccupantFilter> empty(new cVX9PlacedNetworkOccupantFilter(nullptr));
    EXPECT_FALSE(empty->IsOccupantIncluded(rail.get()));

    cJNAutoRefCount<cVX9DemolishByNetworksOccupantFilter> spare(new cVX9DemolishByNetworksOccupantFilter);
    EXPECT_FALSE(spare->IsOccupantIncluded(road.get()));
    EXPECT_TRUE(spare->IsOccupantIncluded(plain.get()));
}

TEST(NetworkRoutines, HighlightsMoveFromTheOldSetToTheNew) {
    auto a = NewPiece(), b = NewPiece(), c = NewPiece();
    for (auto* p : {a.get(), b.get(), c.get()})
        p->SetHighlight(3, false);
    tVX9OccupantRefSet before{a.get(), b.get()}, after{b.get(), c.get()};
    cVX9NetworkRoutines::UpdateHighlights(before, after);
    EXPECT_EQ(a->GetHighlight(), 0);
    EXPECT_EQ(b->GetHighlight(), 3) << "in both: left alone";
    EXPECT_EQ(c->GetHighlight(), 5);
}

class TestLot final : public cIVX9Lot {
public:
    explicit TestLot(VX9Rect<int32> r) : rect(r) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    void GetLocation(int32& x, int32& z) const override { x = rect.left, z = rect.top; }
    void GetSize(int32& w, int32& d) const override { w = rect.right - rect.left + 1, d = rect.bottom - rect.top + 1; }
    uint32 GetState() const override { return 0; }
    bool IsInLivableState() const override { return true; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 0; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override {
        cells = rect;
        return true;
    }
    VX9Rect<int32> rect;
};

// One lot with one zone over it; the lot and zone managers of the city while alive.
class ZonedCity : public cIVX9LotManager, public cIVX9ZoneManager {
public:
    ZonedCity(VX9Rect<int32> rect, uint32 zone) : lot(rect), zone(zone) {
        QP::spLotManager = this;
        QP::spZoneManager = this;
    }
    ~ZonedCity() {
        QP::spLotManager = nullptr;
        QP::spZoneManager = nullptr;
    }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cIVX9Lot* GetLot(int32 x, int32 z, bool) const override { return Inside(x, z) ? const_cast<TestLot*>(&lot) : nullptr; }
    uint32 GetZoneType(int32 x, int32 z) const override { return Inside(x, z) ? zone : 0; }
    bool Inside(int32 x, int32 z) const {
        return x >= lot.rect.left && x <= lot.rect.right && z >= lot.rect.top && z <= lot.rect.bottom;
    }
    TestLot lot;
    uint32 zone;
};

int gDemolitionCalls = 0;
bool PricedDemolition(const tVX9DemolishRegionRequest& request, int64& cost, tVX9OccupantRefSet&) {
    ++gDemolitionCalls;
    EXPECT_FALSE(request.demolish);
    EXPECT_EQ(request.flags, 0x2001u);
    cost = 500;
    return true;
}

TEST(NetworkRoutines, DemolitionRegionsOfPlacements) {
    constexpr uint32 kResidential = 1, kAirport = 11;
    const std::vector<VX9Point<int32>> across{{4, 5}, {5, 5}, {6, 5}};
    const struct {
        const char* what;
        std::vector<VX9Point<int32>> cells;
        uint32 zone;
        bool priced; // a demolition service present
        bool result;
        bool region;
        int64 cost;
        int calls;
    } cases[] = {
        {"no cells", {}, kResidential, true, true, false, -1, 0},
        {"unzoned lot", across, 0, false, true, true, 0, 0},
        {"residential, no service yet", across, kResidential, false, false, true, 0, 0},
        {"residential", across, kResidential, true, true, true, 500, 1},
        {"airport", across, kAirport, true, false, true, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZonedCity city({5, 4, 6, 6}, c.zone);
        VX9SetNetworkDemolishRegion(c.priced ? &PricedDemolition : nullptr);
        gDemolitionCalls = 0;
        std::unique_ptr<VX9CellRegion<int32>> region;
        int64 cost = -1;
        tVX9OccupantRefSet occupants;
        EXPECT_EQ(cVX9NetworkRoutines::ComputeDemolitionRegionForPlacementCells(c.cells, region, cost, occupants,
                                                                                nullptr),
                  c.result);
        VX9SetNetworkDemolishRegion(nullptr);
        EXPECT_EQ(cost, c.cost);
        EXPECT_EQ(gDemolitionCalls, c.calls);
        ASSERT_EQ(region != nullptr, c.region);
        if (!region)
            continue;
        EXPECT_EQ(region->rect.left, 4);
        EXPECT_EQ(region->rect.top, 4);
        EXPECT_EQ(region->rect.right, 6);
        EXPECT_EQ(region->rect.bottom, 6);
        // The lot's cells are set when zoned; the placement cell beside the lot never is.
        EXPECT_EQ(region->cells.GetValue(1, 0), c.zone != 0);
        EXPECT_EQ(region->cells.GetValue(2, 2), c.zone != 0);
        EXPECT_FALSE(region->cells.GetValue(0, 1));
    }
}

} // namespace
