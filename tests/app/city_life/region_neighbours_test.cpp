// Cities of the default region side by side: one founded beside a saved city connects across their
// shared edge (and only there: not at a corner, not toward a tile without a city, not with a type of
// no connection), the save writes the connection into both files' records, and the neighbour opened
// again has the matching connection on its own side. A fresh start finds both cities on their tiles.
// A power pole removed at the edge takes its connection; a city founded in place of a neighbour takes
// none of what was made toward the one before, and the neighbour, opened again, lets those go. A
// city's deals are saved with it and booked by its budget until one is cancelled.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/city_life/city_app_fixture.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "networks/power_pole_stand_in.h"
#include "region/model/vx9_nation.h"
#include "region/model/vx9_region.h"
#include "region/model/vx9_regional_city.h"
#include "region/neighbors/vx9_neighbors_simulator.h"
#include "sim/services/vx9_budget_simulator_interface.h"

using namespace citylife;

namespace {

class RegionNeighbours : public CityAppTest {
protected:
    cVX9Region* Region() {
        auto* nation = static_cast<cVX9Nation*>(app->GetNation());
        return nation != nullptr ? nation->ActiveRegion() : nullptr;
    }
    // Founds a city named `name` on the empty tile at (x, z); its slot.
    cJNAutoRefCount<cIVX9RegionalCity>* Found(int32 x, int32 z, const char* name) {
        cVX9Region* region = Region();
        sVX9RegionTileEntry* entry = region != nullptr ? region->TileAt(x, z) : nullptr;
        cJNAutoRefCount<cIVX9RegionalCity>* slot =
            entry != nullptr ? region->PrepareNewCity(*entry) : nullptr;
        if (slot == nullptr || !app->RequestNewCity(slot))
            return nullptr;
        app->GetCity()->SetCityName(cJNString(name));
        Run(1);
        return slot;
    }
    cVX9NeighborsSimulator* Neighbours() {
        return app->GetCity() != nullptr
                   ? dynamic_cast<cVX9NeighborsSimulator*>(app->GetCity()->GetNeighborsSimulator())
                   : nullptr;
    }
    std::vector<std::tuple<uint32, int32, int32>> Connections() {
        std::vector<std::tuple<uint32, int32, int32>> out;
        tVX9ConnectionList list;
        if (cVX9NeighborsSimulator* sim = Neighbours())
            sim->GetAllConnections(list);
        for (const auto& c : list) {
            int32 x = 0, z = 0;
            c->GetConnectionCell(x, z);
            out.emplace_back(c->GetType(), x, z);
        }
        return out;
    }
};

TEST_F(RegionNeighbours, AConnectionAtTheSharedEdgeIsOnTheNeighboursSideWhenItOpens) {
    ASSERT_NE(Region(), nullptr) << "the default region in the fresh Regions folder";
    // Two small tiles side by side in the bottom row: West at (0, 4), East at (1, 4).
    cJNAutoRefCount<cIVX9RegionalCity>* west = Found(0, 4, "West");
    ASSERT_NE(west, nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    cJNString westPath;
    (*west)->GetCitySaveFilePath(westPath);
    ASSERT_NE(westPath.Strlen(), 0u);
    ASSERT_TRUE(app->CloseCity());

    cJNAutoRefCount<cIVX9RegionalCity>* east = Found(1, 4, "East");
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(app->GetCity()->CellCountX(), 64);
    cVX9NeighborsSimulator* sim = Neighbours();
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(QP::spNeighborsSim, static_cast<cIVX9NeighborsSimulator*>(sim));
    const struct {
        const char* what;
        int32 type, x, z;
        bool made;
    } cases[] = {
        {"a road at the west edge", 2, -1, 10, true},
        {"the same road again", 2, -1, 10, false},
        {"a pipe beside it", 5, -1, 11, true},
        {"the north-west corner", 2, -1, -1, false},
        {"the south-west corner", 2, -1, 64, false},
        {"type 0", 0, -1, 12, false},
        {"type 13", 13, -1, 12, false},
        {"a cell inside the city", 2, 0, 12, false},
        {"two cells out", 2, -2, 12, false},
        {"the east edge, an empty tile beyond", 2, 64, 10, false},
        {"the north edge, the empty large tile beyond", 2, 10, -1, false},
        {"the south edge, off the region", 2, 10, 64, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim->CreateConnection(c.type, c.x, c.z, false), c.made) << c.what;
    ASSERT_NE(sim->FindCityOnOtherSideOfConnection(-1, 10), nullptr);
    EXPECT_EQ(sim->FindCityOnOtherSideOfConnection(-1, 10)->GetCitySerialNumber(),
              (*west)->GetCitySerialNumber());
    EXPECT_EQ(sim->FindCityOnOtherSideOfConnection(64, 10), nullptr);
    EXPECT_TRUE(sim->DeleteConnection(5, -1, 11, false));
    EXPECT_FALSE(sim->DeleteConnection(5, -1, 11, false));
    tVX9CityList adjacent;
    sim->GetAdjacentCities(adjacent, true);
    ASSERT_EQ(adjacent.size(), 1u);
    EXPECT_EQ(adjacent[0].get(), west->get());

    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());

    // West opened again from its file: the road arrives at its east edge, beside East's cell.
    ASSERT_TRUE(app->LoadCity(westPath, west));
    cJNString loadedPath;
    (*west)->GetCitySaveFilePath(loadedPath);
    EXPECT_EQ(loadedPath.str(), westPath.str()) << "the record read from the file names it: a close keeps the tile";
    EXPECT_EQ(Connections(), (std::vector<std::tuple<uint32, int32, int32>>{{2, 64, 10}}));
    ASSERT_NE(Neighbours(), nullptr);
    tVX9ConnectionList roads;
    Neighbours()->GetConnectionsOfType(2, roads);
    ASSERT_EQ(roads.size(), 1u);
    cJNAutoRefCount<cIVX9NeighborConnection> other = Neighbours()->FindConnectionOnOtherSide(roads[0].get());
    ASSERT_TRUE(other);
    int32 ox = 0, oz = 0;
    other->GetConnectionCell(ox, oz);
    EXPECT_EQ(std::make_pair(ox, oz), std::make_pair(-1, 10)) << "East's end of it";
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());

    // A fresh start: the same tiles hold the same cities.
    const uint32 westSerial = (*west)->GetCitySerialNumber(), eastSerial = (*east)->GetCitySerialNumber();
    started.reset();
    started.emplace(folder, CommandLine());
    fw = started->fw;
    app = started->app;
    ASSERT_TRUE(started->started);
    ASSERT_NE(Region(), nullptr);
    for (const auto& [x, serial] : {std::pair{0, westSerial}, std::pair{1, eastSerial}}) {
        const sVX9RegionTileEntry* entry = Region()->TileAt(x, 4);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->state, eVX9TileState::kCity) << x;
        ASSERT_TRUE(entry->slot);
        EXPECT_EQ(entry->slot->GetCitySerialNumber(), serial);
    }
    EXPECT_TRUE(Region()->Problems().empty());
}

TEST_F(RegionNeighbours, WhatWasMadeTowardAReplacedCityGoesAndThePolesConnectionGoesWithIt) {
    ASSERT_NE(Region(), nullptr);
    cJNAutoRefCount<cIVX9RegionalCity>* west = Found(0, 4, "West");
    ASSERT_NE(west, nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    cJNString westPath;
    (*west)->GetCitySaveFilePath(westPath);
    const uint32 westSerial = (*west)->GetCitySerialNumber();
    ASSERT_TRUE(app->CloseCity());

    cJNAutoRefCount<cIVX9RegionalCity>* east = Found(1, 4, "East");
    ASSERT_NE(east, nullptr);
    ASSERT_TRUE(Neighbours()->CreateConnection(2, -1, 10, false));
    ASSERT_TRUE(Neighbours()->CreateConnection(4, -1, 20, false));
    // The pole at the power connection's inner cell is removed: the message takes the connection.
    cJNAutoRefCount<poletest::StandInPole> pole(new poletest::StandInPole(0, 20));
    cJNAutoRefCount<cJNMessage2Standard> removing(new cJNMessage2Standard());
    removing->SetType(kVX9MsgNetworkPieceRemoved);
    removing->SetVoid1(static_cast<cIVX9Occupant*>(pole.get()));
    removing->SetIKWUnknown(static_cast<cIVX9Occupant*>(pole.get()));
    ASSERT_NE(QP::spMS2, nullptr);
    QP::spMS2->MessageSend(removing);
    EXPECT_EQ(Connections(), (std::vector<std::tuple<uint32, int32, int32>>{{2, -1, 10}}));
    ASSERT_TRUE(app->SaveCity(false));
    cJNString eastPath;
    (*east)->GetCitySaveFilePath(eastPath);
    ASSERT_TRUE(app->CloseCity());

    // West is bulldozed from the region and a new city founded on its tile.
    std::filesystem::remove(westPath.str());
    ASSERT_TRUE(Region()->RemoveCity(west));
    // Founded within the same second as West, the new city still takes a serial of its own.
    cJNAutoRefCount<cIVX9RegionalCity>* newWest = Found(0, 4, "New West");
    ASSERT_NE(newWest, nullptr);
    EXPECT_NE((*newWest)->GetCitySerialNumber(), westSerial);
    EXPECT_TRUE(Connections().empty()) << "East's road was made toward the city before";
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());

    // East opened again: its road led to a city that is gone.
    ASSERT_TRUE(app->LoadCity(eastPath, east));
    EXPECT_TRUE(Connections().empty());
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    const cVX9RegionalCity* eastRecord = VX9AsRegionalCity(east->get());
    ASSERT_NE(eastRecord, nullptr);
    EXPECT_TRUE(eastRecord->Connections().empty()) << "nor does its record hold it any longer";
}

TEST_F(RegionNeighbours, ADealIsSavedWithTheCityAndBookedUntilItIsCancelled) {
    ASSERT_NE(Region(), nullptr);
    cJNAutoRefCount<cIVX9RegionalCity>* west = Found(0, 4, "West");
    ASSERT_NE(west, nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());

    cJNAutoRefCount<cIVX9RegionalCity>* east = Found(1, 4, "East");
    ASSERT_NE(east, nullptr);
    ASSERT_NE(QP::spBudgetSim, nullptr);
    const int64 expenseBefore = QP::spBudgetSim->GetTotalMonthlyExpense();
    sVX9NeighborDealTerms power;
    power.type = kVX9DealBuyPower;
    power.x = -1;
    power.z = 10;
    power.citySerial = (*west)->GetCitySerialNumber();
    power.amount = 500;
    power.cost = 1200;
    ASSERT_TRUE(Neighbours()->AddDeal(power));
    EXPECT_EQ(QP::spBudgetSim->GetTotalMonthlyExpense(), expenseBefore + 1200);
    ASSERT_TRUE(app->SaveCity(false));
    cJNString eastPath;
    (*east)->GetCitySaveFilePath(eastPath);
    ASSERT_TRUE(app->CloseCity());

    ASSERT_TRUE(app->LoadCity(eastPath, east));
    tVX9DealList deals;
    QP::spNeighborsSim->FindDeals(kVX9DealBuyPower, deals);
    ASSERT_EQ(deals.size(), 1u);
    EXPECT_EQ(deals[0]->GetCityOnOtherSideOfConnection(), Neighbours()->FindCityOnOtherSideOfConnection(-1, 10));
    EXPECT_EQ(deals[0]->GetCost(), 1200);
    EXPECT_EQ(QP::spNeighborsSim->GetTotalMonthlyNeighborDealExpense(), 1200);
    EXPECT_EQ(QP::spBudgetSim->GetTotalMonthlyExpense(), expenseBefore + 1200);

    // Cancelled: its status is told, the simulator lets it go and the budget books it no more.
    deals[0]->Cancel();
    deals.clear();
    QP::spNeighborsSim->FindDeals(kVX9DealBuyPower, deals);
    EXPECT_TRUE(deals.empty());
    EXPECT_EQ(QP::spBudgetSim->GetTotalMonthlyExpense(), expenseBefore);
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(eastPath, east));
    QP::spNeighborsSim->FindDeals(kVX9DealBuyPower, deals);
    EXPECT_TRUE(deals.empty());
}

} // namespace
