#include <gtest/gtest.h>

#include <vector>

#include "develop/develop_world.h"
#include "develop/zones/vx9_network_on_cell.h"
#include "framework/commands/command_set_services.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "props/vx_property_help.h"
#include "props/props_world.h"

namespace {

using devtest::FullRegion;

// Zoning tuning: residential low needs at least 2 × 2 and at most 8 × 8 cells; every type costs 10 a
// cell to zone and 3 a cell to dezone, so a cell that changes costs 13.
class ZoneManagerWorld : public devtest::DevelopWorld {
protected:
    void StoreTuning(std::vector<int32> minimum, std::vector<int32> maximum) {
        auto e = NewExemplar(cKWPersistResourceKey(kExemplarTypeID, kVX9ZoneTuningGroup, kVX9ZoneTuningInstance));
        cIVXPropertyHolder* h = e->AsIVXPropertyHolder();
        cVXPropertyHelp::SetPropertyValue(h, 0xE94825B2, minimum);
        cVXPropertyHelp::SetPropertyValue(h, 0xE94825B3, maximum);
        cVXPropertyHelp::SetPropertyValue(h, 0xE94825B4, std::vector<int64>(16, 10));
        cVXPropertyHelp::SetPropertyValue(h, 0xE94825B5, std::vector<int64>(16, 3));
        std::vector<uint32> textures(16);
        for (uint32 i = 0; i < 16; ++i)
            textures[i] = 0x100 + i;
        cVXPropertyHelp::SetPropertyValue(h, 0xE94825B6, textures);
        cVXPropertyHelp::SetPropertyValue(h, 0xE94825B7, uint8(0x80));
        Store(cKWPersistResourceKey(kExemplarTypeID, kVX9ZoneTuningGroup, kVX9ZoneTuningInstance), Bytes(*e));
    }
    void StartTuned() {
        std::vector<int32> minimum(16, 1), maximum(16, 32);
        minimum[1] = 2;
        maximum[1] = 8;
        StoreTuning(minimum, maximum);
        StartZones();
    }
    int32 Zoned(int32 type) const {
        int32 n = 0;
        for (int32 x = 0; x < devtest::kCityCells; ++x)
            for (int32 z = 0; z < devtest::kCityCells; ++z)
                n += zones->GetZoneType(x, z) == uint32(type);
        return n;
    }
    struct Outcome {
        bool result;
        int32 failure;
        int64 cost;
    };
    Outcome Place(VX9CellRegion<int32>& region, int32 type, bool commit = true, bool free = false) {
        Outcome o{false, -1, -1};
        o.result = zones->PlaceZone(region, type, commit, free, true, false, type != 0, &o.cost, &o.failure, nullptr);
        return o;
    }
};

TEST_F(ZoneManagerWorld, PlacementChecksPricesAndFailureCodes) {
    StartTuned();
    terrain.water.insert({20, 20});
    const struct {
        const char* what;
        VX9Rect<int32> rect;
        int32 type;
        bool commit, free;
        int64 funds;
        bool refuse;
        bool result;
        int32 failure;
        int64 cost;
        int32 zoned; // cells of the type afterwards
    } cases[] = {
        {"depth one below the minimum", {1, 1, 4, 1}, 1, true, false, 1000, false, false, 3, 0, 0},
        {"wider than the maximum", {1, 1, 9, 2}, 1, true, false, 1000, false, false, 4, 0, 0},
        {"within the limits", {1, 1, 2, 3}, 1, true, false, 1000, false, true, 0, 78, 6},
        {"a dry run prices only", {1, 1, 2, 3}, 1, false, false, 1000, false, true, 0, 78, 0},
        {"free costs nothing, even without funds", {1, 1, 2, 3}, 1, true, true, 0, false, true, 0, 0, 6},
        {"funds below the cost", {1, 1, 2, 3}, 1, true, false, 77, false, false, 1, 78, 0},
        {"the budget refuses the withdrawal", {1, 1, 2, 3}, 1, true, false, 1000, true, false, 1, 78, 0},
        {"water cells are left out", {19, 19, 20, 20}, 4, true, false, 1000, false, true, 0, 39, 3},
        {"a seaport may lie on water", {19, 19, 20, 20}, 12, true, false, 1000, false, true, 0, 52, 4},
        // The cells before the water one are priced; nothing is zoned.
        {"landfill over water", {19, 19, 20, 20}, 14, true, false, 1000, false, false, 2, 39, 0},
        {"landfill on dry land is not taken yet", {5, 5, 6, 6}, 14, true, false, 1000, false, false, 5, 52, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopZones();
        StartZones();
        budget.funds = c.funds;
        budget.refuse = c.refuse;
        auto region = FullRegion(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        const Outcome o = Place(region, c.type, c.commit, c.free);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.failure, c.failure);
        EXPECT_EQ(o.cost, c.cost);
        EXPECT_EQ(Zoned(c.type), c.zoned);
        EXPECT_EQ(zones->GetZoneCount(c.type), c.zoned);
        EXPECT_EQ(budget.funds, c.funds - (o.result && c.commit ? o.cost : 0));
    }
}

TEST_F(ZoneManagerWorld, RoadsDropCellsAndDezoningAStreetPaysItsDemolition) {
    StartTuned();
    PlacePiece(3, 3, 0x1);                 // road
    PlacePiece(3, 4, kVX9NetworkStreetBit, 25); // street
    PlacePiece(3, 5, 0x10);                // a pipe is no surface network
    Deliver();
    auto region = FullRegion(2, 2, 4, 6);
    const Outcome zoned = Place(region, 2);
    EXPECT_TRUE(zoned.result);
    EXPECT_EQ(zones->GetZoneType(3, 3), 0u);
    EXPECT_EQ(zones->GetZoneType(3, 4), 0u);
    EXPECT_EQ(zones->GetZoneType(3, 5), 2u);
    EXPECT_FALSE(region.cells.GetValue(1, 1)) << "the road's cell is taken out of the region";
    EXPECT_EQ(zoned.cost, 13 * 13);
    auto dezone = FullRegion(3, 4, 3, 5);
    const Outcome cleared = Place(dezone, 0);
    EXPECT_TRUE(cleared.result);
    EXPECT_EQ(cleared.cost, 25 + 13) << "the street's demolition, and one zoned cell dezoned";
    EXPECT_EQ(zones->GetZoneType(3, 5), 0u);
}

// A dezoned cell under a new network piece; the message tells the changed cells, an unchanged cell
// among them.
TEST_F(ZoneManagerWorld, ChangeMessageCountsAndANewRoadDezonesItsCells) {
    StartTuned();
    struct Catch : cIKWMessageTarget2 {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 2; }
        uint32 Release() override { return 1; }
        bool DoMessage(cIKWMessage2* m) override {
            auto* s = static_cast<cIKWMessage2Standard*>(m);
            const auto* r = static_cast<const VX9CellRegion<int32>*>(s->GetVoid2());
            int32 n = 0;
            for (uint32 a = 0; a < r->cells.FirstSize(); ++a)
                for (uint32 b = 0; b < r->cells.SecondSize(); ++b)
                    n += r->cells.GetValue(a, b);
            seen.push_back({s->GetData3(), s->GetData4(), n});
            return true;
        }
        std::vector<std::tuple<uint32, uint32, int32>> seen;
    } catcher;
    server->AddNotification(&catcher, kVX9MsgZoneChanged);
    auto first = FullRegion(10, 10, 11, 11);
    ASSERT_TRUE(Place(first, 1).result);
    auto again = FullRegion(10, 10, 11, 12);
    ASSERT_TRUE(Place(again, 1).result);
    Deliver();
    ASSERT_EQ(catcher.seen.size(), 2u);
    EXPECT_EQ(catcher.seen[1], std::make_tuple(1u, 1u, 6)) << "unchanged cells are still handed on";
    EXPECT_EQ(zones->GetZoneCount(1), 6);
    EXPECT_EQ(zones->GetZoneCount(0), devtest::kCityCells * devtest::kCityCells - 6);
    catcher.seen.clear();
    PlacePiece(11, 11, 0x1);
    Deliver();
    EXPECT_EQ(zones->GetZoneType(11, 11), 0u);
    EXPECT_EQ(zones->GetZoneCount(1), 5);
    Deliver();
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0], std::make_tuple(0u, 0u, 1));
    server->RemoveNotification(&catcher, kVX9MsgZoneChanged);
}

TEST_F(ZoneManagerWorld, NoBudgetFailsAPricedPlacementAndTheFirstCodeStays) {
    StartTuned();
    QP::spBudgetSim = nullptr;
    auto region = FullRegion(1, 1, 2, 2);
    EXPECT_EQ(Place(region, 1).failure, 1);
    auto free = FullRegion(1, 1, 2, 2);
    EXPECT_TRUE(Place(free, 1, true, true).result);
    terrain.water.insert({5, 5});
    auto fill = FullRegion(5, 5, 6, 6);
    EXPECT_EQ(Place(fill, 14).failure, 2) << "the water comes first, not the missing funds";
}

TEST_F(ZoneManagerWorld, TuningTablesAndTheirFaults) {
    StoreTuning(std::vector<int32>(15, 2), std::vector<int32>(16, 9));
    StartZones();
    EXPECT_NE(zones->GetTuningFault().find("0xe9482490"), std::string::npos) << zones->GetTuningFault();
    EXPECT_NE(zones->GetTuningFault().find("minimum zone size"), std::string::npos);
    EXPECT_EQ(zones->GetMinZoneSize(1), 1) << "a short table is refused whole";
    EXPECT_EQ(zones->GetMaxZoneSize(1), 9);
    EXPECT_EQ(zones->GetZoneDisplayAlpha(), 0x80);
    cKWPersistResourceKey key;
    EXPECT_TRUE(zones->GetTextureForZone(15, key));
    EXPECT_EQ(key, cKWPersistResourceKey(kVX9ZoneOverlayTextureType, kVX9ZoneOverlayTextureGroup, 0x10F));
    EXPECT_FALSE(zones->GetTextureForZone(16, key));
    EXPECT_EQ(zones->GetDevelopmentFailureCount(16, 0), 0u);
    EXPECT_EQ(zones->GetDevelopmentFailureCount(0, 19), 0u);
    EXPECT_EQ(zones->GetDevelopmentFailureCount(3, 4), 0u);
}

TEST_F(ZoneManagerWorld, ThePlaceZoneCommandReachesTheRunningManager) {
    StartTuned();
    cIKWCommandZoneManager* command = KWGetCommandSetServices().zoneManager;
    ASSERT_NE(command, nullptr);
    int64 cost = 0;
    EXPECT_TRUE(command->PlaceZone(FullRegion(4, 4, 5, 5), 5, true, false, true, true, false, cost));
    EXPECT_EQ(cost, 52);
    EXPECT_EQ(zones->GetZoneType(5, 5), 5u);
    StopZones();
    EXPECT_EQ(KWGetCommandSetServices().zoneManager, nullptr);
}

} // namespace
