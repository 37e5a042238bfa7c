// A city founded with the start switches of a player's first minutes (a road dragged, the cells
// beside it zoned for low-wealth homes, the city established) grows: within a few simulated months
// a lot of the zone holds a building site, and later a finished building; and the same city grown
// twice from the same seeds for two years saves the same records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/saved_city_records.h"
#include "develop/buildings/vx9_building_development_simulator.h"
#include "develop/growth/vx9_growth_developer.h"
#include "develop/lot_developer/vx9_lot_developer.h"
#include "develop/lots/vx9_lot.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "develop/tracts/vx9_tract_developer.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "networks/crews/vx9_network_construction_crew.h"
#include "terrain/lnd_terrain_tuning.h"
#include "util/system/random/jn_random_clock.h"

namespace citygrowth {

class CityGrowth : public citylife::CityAppTest {
protected:
    // A road along row 30 and three rows of residential zone under it.
    const char* CommandLine() const override {
        return "-AllowMultipleInstances -backgroundLoader:off -Establish -RoadDrag:20,30,40,30 "
               "-ZoneDrag:1,20,31,40,33";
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

uint32 GrowthFixedSeconds() { return 800000000u; }
uint32 GrowthFixedTicks() { return 4242u; }

// Every generator a growing city draws from, seeded alike.
struct GrowthSeeds {
    GrowthSeeds() {
        JNSetRandomClockSource(sJNRandomClockSource{&GrowthFixedSeconds, &GrowthFixedTicks});
        LNDSetTerrainSeed(7);
        cVX9BuildingDevelopmentSimulator::SetRandomSeed(11);
        cVX9GrowthDeveloper::SeedRandom(12);
        cVX9TractDeveloper::SeedRandom(13);
        cVX9LotDeveloper::SeedRandom(14);
        cVX9Lot::SeedRandom(15);
        cVX9ZoneDeveloper::SeedRandom(16);
    }
    ~GrowthSeeds() {
        LNDClearTerrainSeed();
        JNResetRandomClockSource();
    }
};

TEST_F(CityGrowth, TheSameCityGrownTwiceForTwoYearsSavesTheSameRecords) {
    std::vector<citylife::SavedRecords> grown;
    uint32 serial = 0;
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            StartGameAgain();
        const GrowthSeeds seeds;
        app->GetNewCitySpecification()->citySize = 1024.0f;
        cIVX9City* city = MakeCity();
        ASSERT_NE(city, nullptr);
        // A road crew opens its pieces by the clock on the wall, not by the city's days: the road
        // is opened at once, so that how fast the machine draws cannot show in the records.
        nVX9ConstructionCrews::FinishAllConstruction();
        RunDays(2 * 365);
        city->GetSimulator()->Pause();
        EXPECT_GT(CountLots().occupied, 0) << "round " << round << " grew nothing";
        // The serial number tells cities apart by the second they were founded in.
        if (round == 0)
            serial = city->GetCitySerialNumber();
        else
            city->SetCitySerialNumber(serial);
        ASSERT_TRUE(app->SaveCity(false));
        const std::string copy = regionsFolder + "grown" + std::to_string(round) + ".vx9";
        std::filesystem::copy_file(SavePathOfCity(), copy, std::filesystem::copy_options::overwrite_existing);
        grown.push_back(citylife::SavedRecordsOf(copy));
        ASSERT_TRUE(app->CloseCity());
    }
    citylife::ExpectSameRecords(grown[0], grown[1]);
}

} // namespace citygrowth
