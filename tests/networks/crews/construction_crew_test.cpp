// Construction crews: short drags open at once, longer ones open piece by piece in drag order after
// the dwell time, a removed piece moves the crew on, and finishing or a city's shutdown opens all.
#include <gtest/gtest.h>

#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "networks/crews/vx9_network_construction_crew.h"
#include "networks/tool/road_world.h"

using namespace roadtest;

namespace {

uint64 gCrewTestNow = 0;
uint64 CrewTestClock() { return gCrewTestNow; }

class Crews : public RoadWorld {
protected:
    explicit Crews(std::string placement = DefaultPlacement()) : RoadWorld(std::move(placement)) {
        gCrewTestNow = 1000000;
        VX9SetConstructionCrewClock(&CrewTestClock);
    }
    ~Crews() override {
        nVX9ConstructionCrews::FinishAllConstruction();
        VX9SetConstructionCrewClock(nullptr);
    }
    cVX9NetworkOccupant* PieceIn(uint32 x, uint32 z) {
        tVX9OccupantList list;
        const int32 lo[2] = {int32(x), int32(z)}, hi[2] = {int32(x), int32(z)};
        Occupants()->GetOccupantsByStandardCityCells(list, lo, hi, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        cVX9NetworkOccupant* found = nullptr;
        for (cIVX9Occupant* o : list) {
            cJNAutoRefCount<cIVX9NetworkOccupant> face;
            if (o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
                found = dynamic_cast<cVX9NetworkOccupant*>(face.get());
        }
        Occupants()->ReleaseOccupantList(list);
        return found;
    }
    // The cells x of row 6 whose pieces are usable.
    std::vector<uint32> OpenCells(uint32 from, uint32 to) {
        std::vector<uint32> out;
        for (uint32 x = from; x <= to; ++x)
            if (cVX9NetworkOccupant* p = PieceIn(x, 6); p && p->IsUsable())
                out.push_back(x);
        return out;
    }
    void Tick(uint64 atMs) {
        gCrewTestNow = 1000000 + atMs;
        for (size_t i = nVX9ConstructionCrews::RunningCount(); i-- > 0;)
            if (cVX9NetworkConstructionCrew* crew = nVX9ConstructionCrews::RunningCrew(i))
                crew->DoAnimationTick(16000);
    }
};

TEST_F(Crews, FourStepsOpenAtOnceFiveGetACrew) {
    Open(32);
    Drag(4, 6, 7, 6, true);
    EXPECT_EQ(nVX9ConstructionCrews::RunningCount(), 0u);
    EXPECT_EQ(OpenCells(4, 7), (std::vector<uint32>{4, 5, 6, 7})) << "usable at once";
    for (uint32 x = 4; x <= 7; ++x)
        EXPECT_FALSE(PieceIn(x, 6)->HasAnyNetworkFlag(kVX9NetworkPieceTranslucent));
    Drag(4, 9, 8, 9, true);
    ASSERT_EQ(nVX9ConstructionCrews::RunningCount(), 1u);
    const cVX9NetworkConstructionCrew* crew = nVX9ConstructionCrews::RunningCrew(0);
    ASSERT_EQ(crew->Crews().size(), 1u);
    EXPECT_EQ(crew->Crews()[0].pieces.size(), 5u);
    EXPECT_EQ(crew->DwellTime(), 1500u) << "1.5 s by default";
    for (uint32 x = 4; x <= 8; ++x) {
        EXPECT_FALSE(PieceIn(x, 9)->IsUsable()) << x;
        EXPECT_TRUE(PieceIn(x, 9)->HasAnyNetworkFlag(kVX9NetworkPieceTranslucent)) << "seen through until built";
        EXPECT_EQ(PieceIn(x, 9)->IsFlagSet(kVX9OccupantFlagVisible), x == 4) << "hidden until the crew comes";
        EXPECT_EQ(cVX9NetworkConstructionCrew::GetNetworkOccupantCrewCount(*PieceIn(x, 9)), 1u);
    }
}

TEST_F(Crews, ACrewOpensThePiecesInDragOrderEachAfterItsDwell) {
    Open(32);
    Drag(9, 6, 4, 6, true); // towards -x: the crew starts at 9
    ASSERT_EQ(nVX9ConstructionCrews::RunningCount(), 1u);
    const struct {
        uint64 at;
        std::vector<uint32> open;
    } steps[] = {
        {0, {}},         {1499, {}},          {1500, {9}},          {2999, {9}},
        {3000, {8, 9}},  {4500, {7, 8, 9}},   {6000, {6, 7, 8, 9}}, {7499, {6, 7, 8, 9}},
        {7500, {5, 6, 7, 8, 9}}, {8999, {5, 6, 7, 8, 9}}, {9000, {4, 5, 6, 7, 8, 9}},
    };
    for (const auto& s : steps) {
        Tick(s.at);
        EXPECT_EQ(OpenCells(4, 9), s.open) << "at " << s.at << " ms";
    }
    EXPECT_EQ(nVX9ConstructionCrews::RunningCount(), 0u) << "the crew is done";
    for (uint32 x = 4; x <= 9; ++x)
        EXPECT_EQ(cVX9NetworkConstructionCrew::GetNetworkOccupantCrewCount(*PieceIn(x, 6)), 0u);
}

class SlowCrews : public Crews {
protected:
    SlowCrews() : Crews(DefaultPlacement() + "0x4A270DB0:{\"V\"}=Float32:0:{4}\n") {}
};

TEST_F(SlowCrews, TheDwellComesFromThePlacementValues) {
    Open(32);
    Drag(4, 6, 8, 6, true);
    ASSERT_EQ(nVX9ConstructionCrews::RunningCount(), 1u);
    EXPECT_EQ(nVX9ConstructionCrews::RunningCrew(0)->DwellTime(), 4000u);
    Tick(3999);
    EXPECT_TRUE(OpenCells(4, 8).empty());
    Tick(4000);
    EXPECT_EQ(OpenCells(4, 8), (std::vector<uint32>{4}));
}

TEST_F(Crews, ARemovedPieceMovesTheCrewOnAndFinishingOpensEverything) {
    Open(32);
    Drag(4, 6, 10, 6, true);
    ASSERT_EQ(nVX9ConstructionCrews::RunningCount(), 1u);
    cVX9NetworkConstructionCrew* crew = nVX9ConstructionCrews::RunningCrew(0);
    cJNAutoRefCount<cVX9NetworkOccupant> first(PieceIn(4, 6));
    ASSERT_TRUE(Occupants()->RemoveOccupant(first->AsOccupant(), false, 0));
    crew->DoOccupantRemoved(static_cast<cIVX9Occupant*>(first.get()));
    ASSERT_TRUE(crew->Crews()[0].current);
    EXPECT_EQ(crew->Crews()[0].current.get(), PieceIn(5, 6)) << "on to the next piece";
    EXPECT_EQ(crew->Crews()[0].pieces.size(), 6u);
    // The city shutting down finishes the crew: every waiting piece opens.
    cJNAutoRefCount<cJNMessage2Standard> closing(new cJNMessage2Standard);
    closing->SetType(0x26D31EC2);
    crew->DoMessage(closing);
    EXPECT_EQ(nVX9ConstructionCrews::RunningCount(), 0u);
    EXPECT_EQ(OpenCells(4, 10), (std::vector<uint32>{5, 6, 7, 8, 9, 10}));
}

TEST_F(Crews, APlacedPieceOnNoCrewCellOpensWhenItsSegmentIsAdded) {
    Open(32);
    cJNAutoRefCount<cVX9NetworkConstructionCrew> crew(new cVX9NetworkConstructionCrew);
    ASSERT_TRUE(crew->Init(1, 1.5f, 32.0f, 0, 0, 1));
    ASSERT_TRUE(tool->PlaceNetworkOccupantById(20, 20, kStraight, false, 0));
    ASSERT_TRUE(tool->PlaceNetworkOccupantById(3, 3, kStraight, false, 0));
    cVX9NetworkOccupant* on = PieceIn(20, 20);
    cVX9NetworkOccupant* off = PieceIn(3, 3);
    ASSERT_FALSE(on->IsUsable());
    on->AddRef();
    off->AddRef();
    std::vector<cVX9NetworkOccupant*> placed{on, off};
    crew->AddNetworkSegment(placed, {{0, 0, 0}}, {{20, 20}});
    ASSERT_EQ(placed.size(), 1u) << "the piece on the crew's cell went to the crew";
    EXPECT_EQ(placed[0], off);
    EXPECT_TRUE(off->IsUsable());
    EXPECT_FALSE(on->IsUsable());
    EXPECT_EQ(crew->WaitingPieceCount(), 1u);
    off->Release();
    crew->BeginConstruction(); // one step: too short for a crew
    EXPECT_TRUE(on->IsUsable());
    EXPECT_FALSE(crew->IsInitialized());
}

TEST_F(Crews, ATwoWideDragGetsACrewForEachLine) {
    Open(32);
    cJNAutoRefCount<cVX9NetworkConstructionCrew> crew(new cVX9NetworkConstructionCrew);
    ASSERT_TRUE(crew->Init(2, 1.5f, 32.0f, 0, 0, 1));
    std::vector<cVX9NetworkConstructionCrew::tStep> steps;
    std::vector<cVX9NetworkConstructionCrew::tCell> cells;
    std::vector<cVX9NetworkOccupant*> placed;
    for (uint32 x = 4; x <= 8; ++x) {
        steps.push_back({uint32(cells.size()), uint32(cells.size()) + 1, 0});
        for (uint32 z : {6u, 7u}) {
            cells.push_back({x, z});
            ASSERT_TRUE(tool->PlaceNetworkOccupantById(x, z, kStraight, false, 0));
            placed.push_back(PieceIn(x, z));
            placed.back()->AddRef();
        }
    }
    crew->AddNetworkSegment(placed, steps, cells);
    EXPECT_TRUE(placed.empty());
    crew->BeginConstruction();
    ASSERT_EQ(crew->Crews().size(), 2u);
    for (uint32 line = 0; line < 2; ++line) {
        const auto& pieces = crew->Crews()[line].pieces;
        ASSERT_EQ(pieces.size(), 5u) << line;
        for (uint32 i = 0; i < 5; ++i) {
            uint32 x = 0, z = 0;
            pieces[i]->GetOccupiedCell(x, z);
            EXPECT_EQ(x, 4 + i);
            EXPECT_EQ(z, 6 + line) << "one crew a line";
        }
    }
    crew->Shutdown();
    for (uint32 x = 4; x <= 8; ++x)
        EXPECT_TRUE(PieceIn(x, 6)->IsUsable() && PieceIn(x, 7)->IsUsable()) << x;
}

} // namespace
