// The zoning tests' world: the resource world with message server 2, a 32 x 32 cell city (its cell
// extent installed for the grids), a started occupant manager, a terrain whose water cells the test
// sets, a budget whose funds it sets, and a started zone manager in QP::spZoneManager.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "city/grid/city_cell_extent.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "develop/zones/vx9_zone_manager.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "occupants/manager/occupant_manager_classes.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/occupant_world.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace devtest {

inline constexpr int32 kCityCells = 32;

template <typename Face> class Owned : public Face {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 refs = 0;
};

class WaterTerrain : public Owned<cILNDTerrain> {
public:
    using cILNDTerrain::GetAltitude;
    using cILNDTerrain::GetWaterLevel;
    using cILNDTerrain::GetAltitudeAtVertex;
    float GetAltitude(float, float) const override { return 10.0f; }
    float GetAltitudeAtVertex(int32, int32) const override { return 10.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    bool CellHasWater(uint32 x, uint32 z) const override { return water.count({x, z}) != 0; }
    bool CellHasLand(uint32 x, uint32 z) const override { return water.count({x, z}) == 0; }
    std::set<std::pair<uint32, uint32>> water;
};

class Budget : public Owned<cIVX9BudgetSimulator> {
public:
    int64 GetTotalFunds() const override { return funds; }
    void SetTotalFunds(int64 f) override { funds = f; }
    bool WithdrawFunds(int64 amount) override {
        if (refuse || funds < amount)
            return false;
        funds -= amount;
        return true;
    }
    int64 funds = 100000;
    bool refuse = false;
};

inline bool DevelopCityExtent(tVX9CityCellExtent& extent) {
    extent = tVX9CityCellExtent{kCityCells, kCityCells, 16.0f, 16.0f};
    return true;
}

class DevelopWorld : public occtest::OccupantWorld {
protected:
    DevelopWorld() {
        VX9SetCityCellExtentSource(&DevelopCityExtent);
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        EXPECT_TRUE(VX9RegisterOccupantManagerClasses());
        occupants = new cVX9OccupantManager;
        occupants->AddRef();
        occupants->SetCitySize(kCityCells * 16.0f, kCityCells * 16.0f);
        occupants->Init();
        QP::spOccupantManager = occupants;
        QP::spTerrain = &terrain;
        QP::spBudgetSim = &budget;
    }
    ~DevelopWorld() override {
        StopZones();
        occupants->Shutdown();
        Deliver();
        occupants->Release();
        QP::ClearCityPointers();
        VX9SetCityCellExtentSource(nullptr);
    }

    void StartZones() {
        zones = new cVX9ZoneManager;
        zones->AddRef();
        zones->Init();
        QP::spZoneManager = zones;
    }
    // The zone developer as lot manager, then the zone manager, both started.
    void StartDevelopment() {
        developer = new cVX9ZoneDeveloper;
        developer->AddRef();
        developer->Init();
        QP::spZoneDeveloper = developer;
        QP::spLotManager = developer;
        StartZones();
    }
    void StopZones() {
        if (developer) {
            QP::spZoneDeveloper = nullptr;
            QP::spLotManager = nullptr;
            developer->Shutdown();
            developer->Release();
            developer = nullptr;
        }
        if (!zones)
            return;
        QP::spZoneManager = nullptr;
        zones->Shutdown();
        zones->Release();
        zones = nullptr;
    }

    // A placed surface piece of the network types on the cell, in the occupant manager.
    cJNAutoRefCount<cVX9NetworkOccupant> PlacePiece(int32 x, int32 z, uint32 networkFlag, int64 demolitionCost = 0) {
        cJNAutoRefCount<cVX9NetworkOccupant> piece(new cVX9NetworkOccupant);
        const float fx = float(x) * 16, fz = float(z) * 16;
        const float corners[4][3] = {{fx, 10, fz}, {fx, 10, fz + 16}, {fx + 16, 10, fz + 16}, {fx + 16, 10, fz}};
        EXPECT_TRUE(piece->Init(corners));
        piece->SetNetworkFlag(networkFlag);
        piece->SetCostOfDemolition(demolitionCost);
        EXPECT_TRUE(occupants->InsertOccupant(piece.get(), 0));
        return piece;
    }

    cVX9OccupantManager* occupants = nullptr;
    cVX9ZoneManager* zones = nullptr;
    cVX9ZoneDeveloper* developer = nullptr;
    WaterTerrain terrain;
    Budget budget;
};

// A region over the rectangle with every cell set.
inline VX9CellRegion<int32> FullRegion(int32 x1, int32 z1, int32 x2, int32 z2) {
    return VX9CellRegion<int32>(VX9Rect<int32>(x1, z1, x2, z2), true);
}

} // namespace devtest
