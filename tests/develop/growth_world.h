// The growth tests' world: the zoning world with the lot developer, a tract developer, the
// stand-in building development simulator (building types 0x7001.. of family 0x7000, low-wealth
// residences), a residential growth developer of 8-cell tracts, and lot configurations the test
// adds (2 x 2, residential, taking family 0x7000).
#pragma once

#include <vector>

#include "city/grid/vx9_sim_grid_interface.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "develop/develop_world.h"
#include "develop/development_stand_in.h"
#include "develop/growth/vx9_growth_developer.h"
#include "develop/lot_developer/vx9_lot_developer.h"
#include "develop/lots/vx9_lot.h"
#include "develop/tracts/vx9_tract_developer.h"
#include "occupants/props/prop_occupant_classes.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"

namespace devtest {

inline constexpr uint32 kResidenceFamily = 0x7000;

class GrowthWorld : public DevelopWorld {
protected:
    GrowthWorld() {
        EXPECT_TRUE(VX9RegisterPropOccupantClasses());
        StartDevelopment();
        QP::spBuildingDevelopmentSim = &development;
        cVX9LotDeveloper::SeedRandom(11);
        cVX9TractDeveloper::SeedRandom(11);
        cVX9GrowthDeveloper::SeedRandom(11);
        lots = new cVX9LotDeveloper;
        lots->AddRef();
        EXPECT_TRUE(lots->Init());
        QP::spLotDeveloper = lots;
        tracts = new cVX9TractDeveloper;
        tracts->AddRef();
        EXPECT_TRUE(tracts->Init());
        QP::spTractDeveloper = tracts;
        tuning = new cVXPropertyHolder;
        tuning->AddRef();
        cVXPropertyHelp::SetPropertyValue(tuning, 0x21, uint32(0x1010));
        cVXPropertyHelp::SetPropertyValue(tuning, 0x87CD6300, uint8(1));
        cVXPropertyHelp::SetPropertyValue(tuning, 0x87CD6310, uint8(8));
        cVXPropertyHelp::SetPropertyValue(tuning, 0x87CD6330, uint8(1));
        cVXPropertyHelp::SetPropertyValue(tuning, 0x87CD6332, uint8(1));
        growth = new cVX9GrowthDeveloper;
        growth->AddRef();
        EXPECT_TRUE(growth->Init(tuning));
        development.developers[0x1010] = growth;
    }
    ~GrowthWorld() override {
        for (uint32 id : added)
            cVX9LotConfigurationManager::RemoveLotConfiguration(id);
        development.developers.clear();
        growth->Shutdown();
        growth->Release();
        tuning->Release();
        QP::spTractDeveloper = nullptr;
        tracts->Shutdown();
        tracts->Release();
        QP::spLotDeveloper = nullptr;
        lots->Shutdown();
        lots->Release();
        Deliver();
        QP::spBuildingDevelopmentSim = nullptr;
    }

    // A 2 x 2 residential template of the stage taking the family's buildings; entered in the
    // lot configuration manager until the test ends.
    cVX9LotConfiguration* AddConfiguration(uint32 id, uint8 stage = 1, uint8 width = 2, uint8 depth = 2) {
        cJNAutoRefCount<cVX9LotConfiguration> c(new cVX9LotConfiguration);
        c->SetID(id);
        c->SetSize(width, depth);
        c->SetZoneTypes({1, 2, 3});
        c->SetWealthTypes({1});
        c->SetPurposeTypes({1});
        c->SetGrowthStage(stage);
        cVX9LotConfigurationObject building;
        building.kind = 0;
        building.position[0] = 8.0f * width;
        building.position[2] = 8.0f * depth;
        building.candidates = {kResidenceFamily};
        c->Objects() = {building};
        EXPECT_TRUE(cVX9LotConfigurationManager::AddLotConfiguration(c.get(), true));
        added.push_back(id);
        return c.get();
    }
    // Zones the cells and lays a road along the row before them.
    void ZoneBesideRoad(int32 x1, int32 z1, int32 x2, int32 z2, int8 zone = 1) {
        for (int32 x = x1; x <= x2; ++x) {
            roads.push_back(PlacePiece(x, z1 - 1, 1));
            for (int32 z = z1; z <= z2; ++z)
                zones->GetZoneGrid()->SetTractValue(x, z, zone);
        }
    }
    // A lot on zoned cells facing the road before them.
    cVX9Lot* ZonedLot(int32 x, int32 z, int32 width = 2, int32 depth = 2) {
        cIVX9Lot* lot = nullptr;
        EXPECT_TRUE(developer->CreateLot(x, z, width, depth, 0, lot));
        lot->Release();
        static_cast<cVX9Lot*>(lot)->UpdateZoneType();
        return static_cast<cVX9Lot*>(lot);
    }
    int32 Grow(int32 tx, int32 tz, uint8 stage, std::list<int32>* outcomes = nullptr) {
        std::list<int32> seen;
        bool room = false;
        const int32 built = tracts->Grow({growth, tx, tz, stage}, outcomes ? *outcomes : seen, room);
        Deliver();
        return built;
    }

    StandInDevelopment development;
    cVX9LotDeveloper* lots = nullptr;
    cVX9TractDeveloper* tracts = nullptr;
    cVX9GrowthDeveloper* growth = nullptr;
    cVXPropertyHolder* tuning = nullptr;
    std::vector<uint32> added;
    std::vector<cJNAutoRefCount<cVX9NetworkOccupant>> roads;
};

} // namespace devtest
