// A city founded with the start switches of a player's first minutes (a road dragged, the cells
// beside it zoned for low-wealth homes, the city established) grows: within a few simulated months
// a lot of the zone holds a building site, and later a finished building.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"

namespace citygrowth {

class CityGrowth : public citylife::CityAppTest {
protected:
    // A road along row 30 and three rows of residential zone under it.
    const char* CommandLine() const override {
        return "-AllowMultipleInstances -Establish -RoadDrag:20,30,40,30 -ZoneDrag:1,20,31,40,33";
    }
    void SetUp() override {
        for (const char* name : {"Development.dat", "Simulation.dat", "Networks.dat", "Occupants.dat", "Terrain.dat"})
            folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/" + name, folder.DataDirectory() + name);
        CityAppTest::SetUp();
    }

    struct LotCount {
        int zoned = 0, constructing = 0, occupied = 0;
    };
    static LotCount CountLots() {
        LotCount count;
        std::vector<cIVX9Lot*> lots;
        if (QP::spLotManager != nullptr)
            QP::spLotManager->GetAllLots(lots);
        for (cIVX9Lot* lot : lots) {
            if (lot->GetZoneType() != 1)
                continue;
            ++count.zoned;
            if (lot->GetState() == kVX9LotStateConstructing)
                ++count.constructing;
            else if (lot->GetState() == kVX9LotStateOccupied && lot->GetBuilding() != nullptr)
                ++count.occupied;
        }
        return count;
    }
};

TEST_F(CityGrowth, AZonedLotBesideARoadGetsASiteAndThenABuilding) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    ASSERT_TRUE(citylife::AsCity(city)->GetEstablished());
    ASSERT_GT(CountLots().zoned, 0) << "the zone drag laid out no lots";

    bool siteSeen = false;
    LotCount count;
    for (int day = 0; day < 150 && count.occupied == 0; ++day) {
        RunDays(1);
        count = CountLots();
        siteSeen = siteSeen || count.constructing > 0;
    }
    EXPECT_TRUE(siteSeen) << "no building site rose in 150 days";
    EXPECT_GT(count.occupied, 0) << "no building stood in 150 days";
}

} // namespace citygrowth
