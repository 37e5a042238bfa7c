// The neighbours simulator against a small region of its own: the open city on tile (1, 1) with
// cities beside it. What it keeps toward cities that are gone goes as it starts; its deals answer by
// type and city and make their money; its record reads both versions and refuses what breaks a
// rule; a removed network piece or pole takes its connections; the cities it reaches come through
// its own connections and its neighbours' records.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <tuple>

#include "at_scope_end.h"
#include "framework/messages/jn_message2_standard.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "networks/power_pole_stand_in.h"
#include "occupants/vx9_occupant.h"
#include "props/vx_property_holder.h"
#include "region/interfaces/vx9_region_seam.h"
#include "region/model/vx9_regional_city.h"
#include "region/neighbors/vx9_neighbors_simulator.h"
#include "region/vx9_region_host.h"
#include "util/io/jn_mem_stream.h"

namespace {

// Tiles of one cell a side by tile coordinate, each holding a city or blocked; the open city's.
class NeighbourRegion final : public cIVX9RegionSeam {
public:
    NeighbourRegion() { VX9SetRegionSeam(this); }
    ~NeighbourRegion() override { VX9SetRegionSeam(nullptr); }

    cVX9RegionalCity* Put(int32 x, int32 z, uint32 serial, bool established = true,
                          std::vector<sVX9RegionalConnection> connections = {}) {
        cJNAutoRefCount<cVX9RegionalCity> city(new cVX9RegionalCity);
        city->SetTile(x, z, 1);
        city->SetCitySerialNumber(serial);
        city->SetEstablished(established);
        city->SetConnections(std::move(connections));
        mTiles[{x, z}] = city.get();
        return city.get();
    }
    void Empty(int32 x, int32 z) { mTiles[{x, z}] = nullptr; }
    void Block(int32 x, int32 z) {
        Empty(x, z);
        mBlocked.insert({x, z});
    }

    bool SetupCity(cIVX9RegionalCity*, cIVX9City*) override { return false; }
    bool GetCityRectangle(cIVX9RegionalCity*, int32&, int32&, int32&, int32&) override { return false; }
    void GetAllCities(tVX9RegionalCityList&) override {}
    tVX9RegionalCitySlot* GetCity(int32 x, int32 y) override {
        auto found = mTiles.find({x, y});
        return found != mTiles.end() ? &found->second : nullptr;
    }
    bool IsTileBlocked(int32 x, int32 y) override { return mBlocked.count({x, y}) != 0; }
    bool RemoveCity(tVX9RegionalCitySlot*&) override { return false; }
    bool ReloadCity(tVX9RegionalCitySlot*&) override { return false; }
    void GetAdjacentCities(tVX9RegionalCityList& cities) override {
        cities.clear();
        for (const auto& [x, z] : {std::pair{0, 1}, std::pair{2, 1}, std::pair{1, 0}, std::pair{1, 2}})
            if (tVX9RegionalCitySlot* slot = GetCity(x, z); slot != nullptr && *slot)
                cities.push_back(*slot);
    }
    bool GetRegionDirectory(cJNString&) override { return false; }
    cIVX9RegionalCity* GetOpenCity() override { return mOpen.get(); }

    cJNAutoRefCount<cVX9RegionalCity> mOpen = [] {
        cJNAutoRefCount<cVX9RegionalCity> open(new cVX9RegionalCity);
        open->SetTile(1, 1, 1);
        open->SetCitySerialNumber(1);
        return open;
    }();

private:
    std::map<std::pair<int32, int32>, tVX9RegionalCitySlot> mTiles;
    std::set<std::pair<int32, int32>> mBlocked;
};

struct StoredConnection {
    uint32 type;
    int32 x, z;
    uint32 serial;
};

// A neighbours record as the simulator stores it, written field by field.
std::vector<uint8> NeighboursRecord(uint16 version, const std::vector<StoredConnection>& connections,
                                    const std::vector<sVX9NeighborDealTerms>& deals = {}) {
    cJNMemOStream out;
    out.SetUint16(version);
    out.SetUint32(uint32(connections.size()));
    for (const StoredConnection& c : connections) {
        out.SetUint32(c.type);
        out.SetSint32(c.x);
        out.SetSint32(c.z);
        out.SetUint8(1);
        if (version >= 2)
            out.SetUint32(c.serial);
    }
    if (version >= 2) {
        out.SetUint32(uint32(deals.size()));
        for (const sVX9NeighborDealTerms& d : deals)
            VX9WriteNeighborDeal(out, d);
    }
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

cJNAutoRefCount<cVX9NeighborsSimulator> SimulatorFrom(const std::vector<uint8>& record) {
    cJNAutoRefCount<cVX9NeighborsSimulator> sim(new cVX9NeighborsSimulator);
    cJNMemIStream in(record.data(), uint32(record.size()));
    EXPECT_TRUE(sim->Read(in));
    return sim;
}

std::vector<uint8> RecordOf(const cVX9NeighborsSimulator& sim) {
    cJNMemOStream out;
    EXPECT_TRUE(sim.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

std::vector<std::tuple<uint32, int32, int32, uint32>> KeptConnections(const cVX9NeighborsSimulator& sim) {
    std::vector<std::tuple<uint32, int32, int32, uint32>> out;
    tVX9ConnectionList list;
    sim.GetAllConnections(list);
    for (const auto& c : list) {
        int32 x = 0, z = 0;
        c->GetConnectionCell(x, z);
        out.emplace_back(c->GetType(), x, z, sim.FindConnection(int32(c->GetType()), x, z)->GetCitySerial());
    }
    return out;
}

sVX9NeighborDealTerms Deal(uint32 type, int32 x, int32 z, uint32 serial, int64 cost, int32 amount = 100) {
    sVX9NeighborDealTerms t;
    t.type = type;
    t.x = x;
    t.z = z;
    t.citySerial = serial;
    t.amount = amount;
    t.cost = cost;
    return t;
}

std::vector<uint32> DealTypes(const cVX9NeighborsSimulator& sim) {
    std::vector<uint32> out;
    for (uint32 type = kVX9DealBuyPower; type <= kVX9DealImportGarbage; ++type) {
        tVX9DealList deals;
        sim.FindDeals(type, deals);
        for (const auto& d : deals)
            out.push_back(d->GetType());
    }
    return out;
}

TEST(NeighboursSimulator, WhatLeadsToACityThatIsGoneGoesAsTheCityStarts) {
    NeighbourRegion region;
    region.Put(0, 1, 11); // west
    region.Put(2, 1, 12); // east: a new city in place of serial 99
    region.Empty(1, 0);   // north: its city was removed
    region.Block(1, 2);   // south: claimed twice, its city unreadable for now
    cJNAutoRefCount<cVX9NeighborsSimulator> sim = SimulatorFrom(NeighboursRecord(
        2,
        {{2, -1, 10, 11},   // the west city it was made with: kept
         {5, -1, 11, 0},    // made before serials were kept: kept, and takes the west city's
         {2, 64, 10, 99},   // toward the east tile's earlier city: goes
         {2, 10, -1, 7},    // toward the emptied north tile: goes
         {2, 10, 64, 5},    // toward the blocked south tile: kept
         {2, 64, -1, 0},    // a corner: goes
         {2, 128, 10, 12}}, // the side of a larger city: goes
        {Deal(kVX9DealBuyPower, -1, 10, 11, 40), Deal(kVX9DealSellWater, 64, 10, 99, 30),
         Deal(kVX9DealExportGarbage, 10, -1, 7, 20), Deal(kVX9DealSellPower, 10, 64, 5, 10)}));

    ASSERT_TRUE(sim->Init());
    using Kept = std::vector<std::tuple<uint32, int32, int32, uint32>>;
    EXPECT_EQ(KeptConnections(*sim), (Kept{{2, -1, 10, 11}, {5, -1, 11, 11}, {2, 10, 64, 5}}));
    EXPECT_EQ(DealTypes(*sim), (std::vector<uint32>{kVX9DealBuyPower, kVX9DealSellPower}));
    // Started again with the west city's record holding connections into this city: those made
    // toward it (serial 1) or toward no known city are made on this side too, toward the west
    // city's serial; one made toward an earlier city of this tile is not. So is one made now made
    // toward the east city's.
    sim->Shutdown();
    region.Put(0, 1, 11, true, {{7, 64, 30, 0}, {8, 64, 31, 1}, {2, 64, 32, 5}});
    ASSERT_TRUE(sim->Init());
    EXPECT_EQ(KeptConnections(*sim),
              (Kept{{2, -1, 10, 11}, {5, -1, 11, 11}, {2, 10, 64, 5}, {7, -1, 30, 11}, {8, -1, 31, 11}}));
    EXPECT_TRUE(sim->CreateConnection(1, 64, 5, false));
    EXPECT_EQ(sim->FindConnection(1, 64, 5)->GetCitySerial(), 12u);
}

TEST(NeighboursSimulator, WithoutARegionNothingIsJudgedStaleAndNothingIsLost) {
    const std::vector<uint8> record =
        NeighboursRecord(2, {{2, 64, 10, 99}}, {Deal(kVX9DealSellWater, 64, 10, 99, 30)});
    cJNAutoRefCount<cVX9NeighborsSimulator> sim = SimulatorFrom(record);
    ASSERT_TRUE(sim->Init());
    EXPECT_EQ(RecordOf(*sim), record);
}

TEST(NeighboursSimulator, DealsAnswerByTypeAndCityAndMakeTheMoneyOfThoseInForce) {
    NeighbourRegion region;
    cVX9RegionalCity* west = region.Put(0, 1, 11);
    cVX9RegionalCity* east = region.Put(2, 1, 12);
    cJNAutoRefCount<cVX9NeighborsSimulator> sim(new cVX9NeighborsSimulator);
    sVX9NeighborDealTerms idle = Deal(kVX9DealSellPower, 64, 11, 12, 5000);
    idle.flags = 0; // struck but not in force
    for (const sVX9NeighborDealTerms& t :
         {Deal(kVX9DealBuyPower, -1, 10, 11, 400), Deal(kVX9DealBuyPower, 64, 10, 12, 50),
          Deal(kVX9DealSellWater, 64, 12, 12, 300), Deal(kVX9DealImportGarbage, -1, 12, 11, 20),
          Deal(kVX9DealExportGarbage, -1, 13, 11, 7), idle})
        ASSERT_TRUE(sim->AddDeal(t));
    EXPECT_EQ(sim->GetTotalMonthlyNeighborDealIncome(), 300 + 20);
    EXPECT_EQ(sim->GetTotalMonthlyNeighborDealExpense(), 400 + 50 + 7);

    tVX9DealList list;
    sim->FindDeals(kVX9DealBuyPower, list);
    EXPECT_EQ(list.size(), 2u);
    sim->FindDeals(kVX9DealBuyPower, east, list);
    ASSERT_EQ(list.size(), 3u) << "each call appends";
    EXPECT_EQ(list[2]->GetCost(), 50);
    EXPECT_EQ(list[2]->GetCityOnOtherSideOfConnection(), east);
    list.clear();
    sim->FindDeals(kVX9DealSellWater, west, list);
    EXPECT_TRUE(list.empty());
    list.emplace_back(nullptr);
    sim->ProposeDeals(list, false);
    EXPECT_TRUE(list.empty()) << "none is proposed";

    // The used amount stays within the deal; only the deal's own flags are kept.
    sim->FindDeals(kVX9DealSellWater, list);
    ASSERT_EQ(list.size(), 1u);
    cIVX9NeighborDeal* water = list[0];
    for (const auto& [set, kept] : {std::pair{-5, 0}, std::pair{60, 60}, std::pair{500, 100}}) {
        water->SetAmountUsed(set);
        EXPECT_EQ(water->GetAmountUsed(), kept) << set;
    }
    water->SetFlags(kVX9DealFlagShortfall | 0x1, true);
    EXPECT_TRUE(water->CheckFlagsAnd(kVX9DealFlagShortfall | kVX9DealFlagActive));
    EXPECT_FALSE(water->CheckFlagsAnd(0x1));
    water->SetFlags(kVX9DealFlagShortfall, false);
    EXPECT_FALSE(water->CheckFlagsAnd(kVX9DealFlagShortfall));

    // A cancelled deal is out of force at once and gone from the record; a deal whose city was
    // replaced goes when the deals are weighed again.
    water->Cancel();
    EXPECT_EQ(sim->GetTotalMonthlyNeighborDealIncome(), 20);
    list.clear();
    sim->FindDeals(kVX9DealSellWater, list);
    EXPECT_TRUE(list.empty());
    region.Put(0, 1, 77);
    tVX9DealList westDeals;
    sim->FindDeals(kVX9DealBuyPower, westDeals);
    ASSERT_EQ(westDeals.size(), 2u);
    EXPECT_EQ(westDeals[0]->GetCityOnOtherSideOfConnection(), nullptr) << "another city on its tile";
    sim->MarkDealsDirty();
    EXPECT_EQ(DealTypes(*sim), (std::vector<uint32>{kVX9DealBuyPower, kVX9DealSellPower}));
    EXPECT_EQ(sim->GetTotalMonthlyNeighborDealExpense(), 50);
    cJNAutoRefCount<cVX9NeighborsSimulator> back = SimulatorFrom(RecordOf(*sim));
    EXPECT_EQ(RecordOf(*back), RecordOf(*sim));
    EXPECT_EQ(DealTypes(*back), DealTypes(*sim));

    // Money at the end of the range stops there.
    cJNAutoRefCount<cVX9NeighborsSimulator> rich(new cVX9NeighborsSimulator);
    ASSERT_TRUE(rich->AddDeal(Deal(kVX9DealSellPower, 64, 10, 12, INT64_MAX)));
    ASSERT_TRUE(rich->AddDeal(Deal(kVX9DealSellWater, 64, 11, 12, 1)));
    EXPECT_EQ(rich->GetTotalMonthlyNeighborDealIncome(), INT64_MAX);
}

TEST(NeighboursSimulator, TermsNoRecordCouldHoldAreRefused) {
    cJNAutoRefCount<cVX9NeighborsSimulator> sim(new cVX9NeighborsSimulator);
    const auto with = [](auto change) {
        sVX9NeighborDealTerms t = Deal(kVX9DealBuyWater, -1, 10, 11, 40);
        change(t);
        return t;
    };
    const struct {
        const char* what;
        sVX9NeighborDealTerms terms;
    } cases[] = {
        {"a type below the deals", with([](auto& t) { t.type = kVX9DealBuyPower - 1; })},
        {"a type past them", with([](auto& t) { t.type = kVX9DealImportGarbage + 1; })},
        {"a cell inside every city", with([](auto& t) { t.x = 5; })},
        {"the corner outside", with([](auto& t) { t.z = -1; })},
        {"a negative amount", with([](auto& t) { t.amount = -1; })},
        {"more used than the amount", with([](auto& t) { t.amountUsed = 101; })},
        {"a negative cost", with([](auto& t) { t.cost = -1; })},
        {"a flag of no meaning", with([](auto& t) { t.flags = 0x1; })},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(sim->AddDeal(c.terms)) << c.what;
    for (uint32 i = 0; i < kVX9MaxNeighborDeals; ++i)
        ASSERT_TRUE(sim->AddDeal(Deal(kVX9DealBuyWater, -1, 10, 11, 40)));
    EXPECT_FALSE(sim->AddDeal(Deal(kVX9DealBuyWater, -1, 10, 11, 40))) << "past the most a city keeps";
}

TEST(NeighboursSimulator, AnEarlierRecordIsReadAndWhatBreaksARuleIsRefusedWhole) {
    // Version 1: no serials and no deals; written again as version 2.
    cJNAutoRefCount<cVX9NeighborsSimulator> sim =
        SimulatorFrom(NeighboursRecord(1, {{2, -1, 10, 0}, {4, 64, 3, 0}}));
    EXPECT_EQ(RecordOf(*sim), NeighboursRecord(2, {{2, -1, 10, 0}, {4, 64, 3, 0}}));
    EXPECT_TRUE(DealTypes(*sim).empty());

    const std::vector<uint8> good = NeighboursRecord(2, {{2, -1, 10, 5}}, {Deal(kVX9DealBuyPower, -1, 10, 5, 9)});
    std::vector<uint8> cut = good;
    cut.pop_back();
    std::vector<uint8> tooManyDeals = NeighboursRecord(2, {});
    tooManyDeals[6] = uint8(kVX9MaxNeighborDeals + 1), tooManyDeals[7] = uint8((kVX9MaxNeighborDeals + 1) >> 8);
    sVX9NeighborDealTerms badDeal = Deal(kVX9DealBuyPower, -1, 10, 5, 9);
    badDeal.amountUsed = 200;
    const struct {
        const char* what;
        std::vector<uint8> bytes;
    } refused[] = {
        {"version 0", NeighboursRecord(0, {})},
        {"version 3", NeighboursRecord(3, {})},
        {"cut short in its last deal", cut},
        {"cut inside its first connection", std::vector<uint8>(good.begin(), good.begin() + 10)},
        {"too many deals", tooManyDeals},
        {"a deal using more than its amount", NeighboursRecord(2, {}, {badDeal})},
        {"a connection type 13", NeighboursRecord(2, {{13, -1, 10, 5}})},
        {"a connection on no border", NeighboursRecord(2, {{2, 10, 10, 5}})},
    };
    for (const auto& r : refused) {
        cJNAutoRefCount<cVX9NeighborsSimulator> kept = SimulatorFrom(good);
        cJNMemIStream in(r.bytes.data(), uint32(r.bytes.size()));
        EXPECT_FALSE(kept->Read(in)) << r.what;
        EXPECT_EQ(RecordOf(*kept), good) << r.what << ": the simulator keeps what it held";
    }
}

// A network piece of chosen network types whose bounding box covers chosen cells.
class NeighbourPiece final : public cVX9Occupant, public cIVX9NetworkOccupant {
public:
    NeighbourPiece(uint32 networkFlag, int32 x0, int32 z0, int32 x1, int32 z1)
        : mFlag(networkFlag), mBox{x0, z0, x1, z1} {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9NetworkOccupantIID)
            return cVX9Occupant::QueryInterface(iid, out);
        cVX9Occupant::AddRef();
        *out = static_cast<cIVX9NetworkOccupant*>(this);
        return true;
    }
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }
    uint32 GetNetworkFlag() const override { return mFlag; }
    void GetBoundingBox(float min[3], float max[3]) const override {
        min[0] = float(mBox[0]) * 16, min[1] = 0, min[2] = float(mBox[1]) * 16;
        max[0] = float(mBox[2] + 1) * 16, max[1] = 4, max[2] = float(mBox[3] + 1) * 16;
    }

private:
    uint32 mFlag;
    int32 mBox[4];
};

using NeighbourPole = poletest::StandInPole;

TEST(NeighboursSimulator, ARemovedPieceOrPoleTakesTheConnectionsItCarriedOut) {
    NeighbourRegion region;
    region.Put(0, 1, 11);
    region.Put(1, 0, 13);
    constexpr uint32 kRoad = 1u << 0, kStreet = 1u << 3, kPipe = 1u << 4, kRail = 1u << 1;
    const struct {
        const char* what;
        cJNAutoRefCount<cVX9Occupant> occupant;
        std::vector<std::tuple<uint32, int32, int32>> gone;
    } cases[] = {
        {"a road piece at the west edge", new NeighbourPiece(kRoad, 0, 10, 0, 10), {{2, -1, 10}}},
        {"a road and pipe piece", new NeighbourPiece(kRoad | kPipe, 0, 11, 0, 11), {{2, -1, 11}, {5, -1, 11}}},
        {"a street piece (streets never connect)", new NeighbourPiece(kStreet, 0, 10, 0, 10), {}},
        {"a rail piece beside a road connection", new NeighbourPiece(kRail, 0, 10, 0, 10), {}},
        {"a road piece one cell in", new NeighbourPiece(kRoad, 1, 10, 1, 10), {}},
        {"a corner piece: both its sides", new NeighbourPiece(kRoad, 0, 0, 1, 0), {{2, -1, 0}, {2, 0, -1}, {2, 1, -1}}},
        {"a pole at the west edge", new NeighbourPole(0, 12), {{4, -1, 12}}},
        {"an occupant that is neither", new cVX9Occupant, {}},
    };
    for (const auto& c : cases) {
        cJNAutoRefCount<cVX9NeighborsSimulator> sim(new cVX9NeighborsSimulator);
        const std::tuple<uint32, int32, int32> made[] = {{2, -1, 10}, {2, -1, 11}, {5, -1, 11}, {4, -1, 12},
                                                         {2, -1, 0},  {2, 0, -1},  {2, 1, -1}};
        for (const auto& [type, x, z] : made)
            ASSERT_TRUE(sim->CreateConnection(int32(type), x, z, false)) << x << "," << z;
        // Half the cases come as the removal message, the pieces as its object.
        if (&c - cases < 4) {
            EXPECT_EQ(sim->DeleteOccupantConnection(c.occupant.get()), !c.gone.empty()) << c.what;
        } else {
            cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
            message->SetType(kVX9MsgNetworkPieceRemoved);
            message->SetIKWUnknown(static_cast<cIVX9Occupant*>(c.occupant.get()));
            sim->DoMessage(message);
        }
        for (const auto& [type, x, z] : made) {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), std::tuple{type, x, z}) != c.gone.end();
            EXPECT_EQ(sim->HasConnection(int32(type), x, z, false), !gone) << c.what << ": " << type << " at " << x
                                                                           << "," << z;
        }
    }
    // A message whose piece comes only as a bare pointer is not taken on trust.
    cJNAutoRefCount<cVX9NeighborsSimulator> sim(new cVX9NeighborsSimulator);
    ASSERT_TRUE(sim->CreateConnection(4, -1, 12, false));
    cJNAutoRefCount<NeighbourPole> pole(new NeighbourPole(0, 12));
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(kVX9MsgNetworkPieceRemoved);
    message->SetVoid1(pole.get());
    sim->DoMessage(message);
    EXPECT_TRUE(sim->HasConnection(4, -1, 12, false));
    EXPECT_FALSE(sim->DeleteOccupantConnection(nullptr));
}

// Answers every question the same, and keeps what it was asked.
class AskingHost final : public cIVX9RegionHost {
public:
    bool GetRegionsFolder(cJNString&) override { return false; }
    cIVX9RegionalCity* GetOpenRegionalCity() override { return nullptr; }
    bool RequestNewCity(cJNAutoRefCount<cIVX9RegionalCity>*) override { return false; }
    bool LoadCity(const cJNString&, cJNAutoRefCount<cIVX9RegionalCity>*) override { return false; }
    bool RequestQuit() override { return false; }
    bool ShowRegionScreen() override { return false; }
    bool AskYesNo(const cJNString&, const cJNString& text) override {
        asked.push_back(text.str());
        return answer;
    }
    std::vector<std::string> asked;
    bool answer = false;
};

TEST(NeighboursSimulator, TheFaceFindsCitiesThroughItsConnectionsAndTheirRecords) {
    NeighbourRegion region;
    // East is established and its record has a road on to Far East, and one back into this city at
    // the cell beside this city's road.
    cVX9RegionalCity* east = region.Put(2, 1, 12, true, {{2, 64, 20}, {2, -1, 10}});
    cVX9RegionalCity* farEast = region.Put(3, 1, 14, true);
    region.Put(0, 1, 11, false);  // west: not established
    region.Put(1, 0, 13, true);   // north: reached only by power
    cJNAutoRefCount<cVX9NeighborsSimulator> sim(new cVX9NeighborsSimulator);
    for (const auto& [type, x, z] : {std::tuple{2, 64, 10}, std::tuple{2, 64, 11}, std::tuple{2, -1, 10},
                                     std::tuple{4, 10, -1}})
        ASSERT_TRUE(sim->CreateConnection(type, x, z, false));
    cIVX9NeighborsSimulator* face = sim.get();

    tVX9CityList cities{nullptr};
    face->GetConnectedCities(cities, false);
    EXPECT_EQ(cities, (tVX9CityList{east}));
    face->GetAllConnectedCities(cities, false);
    EXPECT_EQ(cities, (tVX9CityList{east, farEast}));
    face->GetAdjacentCities(cities, false);
    EXPECT_EQ(cities.size(), 3u);

    tVX9ConnectionList toEast;
    face->GetConnectionsOfTypeToCity(2, east, toEast);
    ASSERT_EQ(toEast.size(), 2u);
    int32 ix = 0, iz = 0;
    ASSERT_TRUE(toEast[0]->GetConnectionInnerCell(ix, iz));
    EXPECT_EQ(std::pair(ix, iz), std::pair(63, 10));
    EXPECT_EQ(toEast[0]->GetCityOnOtherSideOfConnection(), east);
    EXPECT_EQ(face->FindCityOnOtherSideOfConnection(10, -1)->GetCitySerialNumber(), 13u);
    // The utility pass visits each connection to a city once.
    cIVX9NeighborConnection* first = face->FindUnvisitedConnection(2, east);
    ASSERT_NE(first, nullptr);
    first->SetVisitedThisCycle(true);
    cIVX9NeighborConnection* second = face->FindUnvisitedConnection(2, east);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    second->SetVisitedThisCycle(true);
    EXPECT_EQ(face->FindUnvisitedConnection(2, east), nullptr);

    // East's end of the road at (64, 10) is its own (-1, 10); the one at (64, 11) has none.
    cJNAutoRefCount<cIVX9NeighborConnection> other = face->FindConnectionOnOtherSide(face->FindConnection(2, 64, 10));
    ASSERT_TRUE(other);
    int32 ox = 0, oz = 0;
    other->GetConnectionCell(ox, oz);
    EXPECT_EQ(std::pair(ox, oz), std::pair(-1, 10));
    EXPECT_FALSE(face->FindConnectionOnOtherSide(face->FindConnection(2, 64, 11)));

    // The traffic keeps its figures on the connection; it keeps no trip source on one yet.
    cIVXPropertyHolder* properties = first->AsIVXPropertyHolder();
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->AddProperty(0xCA947077u, 250u, false));
    uint32 allowance = 0;
    EXPECT_TRUE(first->AsIVXPropertyHolder()->GetProperty(0xCA947077u, allowance));
    EXPECT_EQ(allowance, 250u);
    EXPECT_EQ(first->AsTrafficSource(), nullptr);

    // Asking to connect: refused where the type is there already or nobody can be asked; else the
    // player is asked, naming the city beyond, and the answer decides.
    EXPECT_FALSE(face->RequestCreateConnection(2, 64, 10, false));
    EXPECT_FALSE(face->RequestCreateConnection(2, 64, 12, false)) << "no host to ask";
    AskingHost host;
    VX9SetRegionHost(&host);
    const AtScopeEnd noHost([] { VX9SetRegionHost(nullptr); });
    east->SetCityName("East");
    EXPECT_FALSE(face->RequestCreateConnection(2, 64, 10, false));
    EXPECT_TRUE(host.asked.empty()) << "a connection there already asks nothing";
    EXPECT_FALSE(face->RequestCreateConnection(2, 64, 12, false));
    EXPECT_EQ(host.asked, (std::vector<std::string>{"Connect to East?"}));
    EXPECT_FALSE(face->HasConnection(2, 64, 12, false)) << "the player said no";
    host.answer = true;
    EXPECT_TRUE(face->RequestCreateConnection(2, 64, 12, false));
    EXPECT_TRUE(face->HasConnection(2, 64, 12, false));
    EXPECT_FALSE(face->RequestCreateConnection(2, 20, 64, false)) << "no city beyond: nobody is asked";
    EXPECT_EQ(host.asked.size(), 2u);
}

} // namespace
