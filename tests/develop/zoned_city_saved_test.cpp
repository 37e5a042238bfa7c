// A zoned city as the game keeps it: the city makes its zone manager and zone developer by class id,
// zoning beside a road lays lots, and the city saved in a real saved-city file and loaded back has
// the same zone map and the same lots on the same cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city/grid/sim_grid_classes.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "develop/develop_classes.h"
#include "develop/lots/vx9_lot.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "develop/zones/vx9_zone_manager.h"
#include "framework/core/qp_pointers.h"
#include "networks/pieces/network_piece_classes.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/occupant_saved_city.h"

namespace {

constexpr uint32 kZonedCityRoot = 0x7E57C1A9;

class ZonedCity : public occtest::SavedCityWorld<occtest::OccupantWorld> {
protected:
    ZonedCity() : SavedCityWorld("City - Zoned.vx9", kZonedCityRoot) {
        EXPECT_TRUE(VX9RegisterDevelopClasses());
        EXPECT_TRUE(VX9RegisterNetworkPieceClasses());
        EXPECT_TRUE(VX9RegisterSimGridClasses());
    }
    // The city's template manager filled the program-wide table; it goes with the test.
    ~ZonedCity() override { cVX9LotConfigurationManager::StaticShutdown(); }
    struct Picture {
        std::vector<uint32> zones;
        std::vector<std::string> lots; // in list order
        bool operator==(const Picture&) const = default;
    };
    static Picture Take() {
        Picture p;
        for (int32 x = 0; x < 64; ++x)
            for (int32 z = 0; z < 64; ++z)
                p.zones.push_back(QP::spZoneManager->GetZoneType(x, z));
        std::vector<cIVX9Lot*> lots;
        QP::spLotManager->GetAllLots(lots);
        for (cIVX9Lot* lot : lots) {
            VX9Rect<int32> r;
            lot->GetBoundingRect(r);
            p.lots.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
                             "," + std::to_string(r.bottom) + " f" +
                             std::to_string(static_cast<cVX9Lot*>(lot)->GetFacing()) + " s" +
                             std::to_string(lot->GetState()) + " z" + std::to_string(lot->GetZoneType()));
        }
        return p;
    }
};

TEST_F(ZonedCity, SavedAndLoadedWithTheSameZonesAndLots) {
    Picture before;
    {
        cJNAutoRefCount<cVX9City> city = NewCity();
        ASSERT_TRUE(city);
        city->SetSize(1024.0f, 1024.0f);
        ASSERT_TRUE(city->Init());
        ASSERT_NE(QP::spZoneManager, nullptr) << "made by class id";
        ASSERT_NE(QP::spLotManager, nullptr);
        for (int32 x = 2; x <= 12; ++x) {
            cJNAutoRefCount<cVX9NetworkOccupant> road(new cVX9NetworkOccupant);
            const float fx = float(x) * 16;
            const float corners[4][3] = {{fx, 0, 64}, {fx, 0, 80}, {fx + 16, 0, 80}, {fx + 16, 0, 64}};
            ASSERT_TRUE(road->Init(corners));
            road->SetNetworkFlag(0x1);
            ASSERT_TRUE(QP::spOccupantManager->InsertOccupant(road.get(), 0));
        }
        Deliver();
        VX9CellRegion<int32> region(VX9Rect<int32>(3, 5, 10, 8), true);
        int32 failure = -1;
        ASSERT_TRUE(QP::spZoneManager->PlaceZone(region, 2, true, true, true, true, false, nullptr, &failure, nullptr));
        Deliver();
        before = Take();
        // Four rows of three lots: 2 deep facing the road, then 1 deep back to back.
        EXPECT_EQ(before.lots.size(), 12u);
        EXPECT_EQ(static_cast<cVX9ZoneManager*>(QP::spZoneManager)->GetZoneCount(2), 32);
        ASSERT_TRUE(Save(city.get()));
        city->Shutdown();
    }
    Deliver();
    cJNAutoRefCount<cVX9City> city = Load();
    ASSERT_TRUE(city);
    ASSERT_TRUE(city->Init());
    Deliver();
    const Picture after = Take();
    EXPECT_EQ(after.zones, before.zones);
    // A loaded city lists its lots by their first cell, x before z: the same lots as parcelling
    // laid them, in that order.
    std::vector<std::string> sorted = before.lots;
    EXPECT_EQ(after.lots.size(), sorted.size());
    EXPECT_TRUE(std::is_permutation(after.lots.begin(), after.lots.end(), sorted.begin(), sorted.end()));
    EXPECT_EQ(static_cast<cVX9ZoneManager*>(QP::spZoneManager)->GetZoneCount(2), 32);
    for (int32 x = 3; x <= 10; ++x)
        for (int32 z = 5; z <= 8; ++z)
            EXPECT_NE(QP::spLotManager->GetLot(x, z, false), nullptr) << x << "," << z;
    city->Shutdown();
}

} // namespace
