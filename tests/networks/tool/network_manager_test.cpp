// The network manager: its record, its removal queue, its list of pieces managed as a whole, the
// ground check after terrain edits; and the player's side of a drag paying for what it builds.
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include "at_scope_end.h"

#include "framework/messages/jn_message2_standard.h"
#include "networks/manager/vx9_network_manager.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "networks/tool/road_world.h"
#include "networks/tool/ui/vx9_network_sounds.h"
#include "networks/tool/ui/vx9_network_tool_ui.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_cmd_line.h"

using namespace roadtest;

namespace {

class NetworkManagerCity : public RoadWorld {
protected:
    cVX9NetworkManager* Manager() { return static_cast<cVX9NetworkManager*>(manager); }
    void Send(uint32 type, void* object, uint32 d1 = 0, uint32 d2 = 0, uint32 d4 = 0) {
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(type);
        if (object)
            m->SetVoid1(object); // the first word holds the pointer or the number
        else
            m->SetData1(d1);
        m->SetData2(d2);
        m->SetData4(d4);
        Manager()->DoMessage(m.get());
    }
    cJNAutoRefCount<cVX9NetworkOccupant> Floating(uint32 x, uint32 z, float above, float ground) {
        cJNAutoRefCount<cVX9NetworkOccupant> p(new cVX9NetworkOccupant);
        p->SetNetworkFlag(0x1);
        const float fx = 16.0f * float(x), fz = 16.0f * float(z), h = ground + above;
        const float c[4][3] = {{fx, h, fz}, {fx, h, fz + 16}, {fx + 16, h, fz + 16}, {fx + 16, h, fz}};
        p->Init(c);
        EXPECT_TRUE(Occupants()->InsertOccupant(p->AsOccupant(), 0));
        return p;
    }
};

TEST_F(NetworkManagerCity, TheRecordHoldsVersionOneAndRefusesOthers) {
    Open(16);
    cJNMemOStream out;
    ASSERT_TRUE(Manager()->Write(out));
    ASSERT_EQ(out.GetSize(), 6u) << "u16 version, u32 count 0";
    {
        cJNMemIStream in(out.GetData(), out.GetSize());
        EXPECT_TRUE(Manager()->Read(in));
    }
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    bytes[0] = 2;
    {
        cJNMemIStream in(bytes.data(), uint32(bytes.size()));
        EXPECT_FALSE(Manager()->Read(in)) << "version 2";
    }
    bytes = {1, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    {
        cJNMemIStream in(bytes.data(), uint32(bytes.size()));
        EXPECT_FALSE(Manager()->Read(in)) << "a count beyond the bytes left";
    }
    EXPECT_TRUE(Manager()->ManagedPieces().empty());
    EXPECT_EQ(Manager()->GetEnglishNetworkName(10), std::string("OneWayRoad"));
    EXPECT_EQ(Manager()->GetEnglishNetworkName(13), nullptr);
    EXPECT_EQ(Manager()->GetNetworkTool(13, false), nullptr);
    EXPECT_EQ(Manager()->GetNetworkTool(4, false), nullptr) << "pipes wait for their own tool";
    cVX9NetworkTool* made = Manager()->GetNetworkTool(6, true);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, Manager()->GetNetworkTool(6, false)) << "a new tool the caller owns";
    made->Release();
}

TEST_F(NetworkManagerCity, ManagedPiecesAreListedOnceAndQueuedRemovalsRunOnce) {
    Open(16);
    cJNAutoRefCount<cVX9NetworkOccupantWithPreBuiltModel> bridge(new cVX9NetworkOccupantWithPreBuiltModel);
    Send(cVX9NetworkManager::kMsgOccupantInserted, bridge->AsOccupant());
    Send(cVX9NetworkManager::kMsgOccupantInserted, bridge->AsOccupant());
    EXPECT_EQ(Manager()->ManagedPieces().size(), 1u);
    Send(cVX9NetworkManager::kMsgOccupantRemoved, bridge->AsOccupant());
    EXPECT_TRUE(Manager()->ManagedPieces().empty());

    Drag(3, 3, 8, 3, true);
    ASSERT_EQ(Pieces().size(), 6u);
    cIVX9Occupant* found = nullptr;
    ASSERT_TRUE(Occupants()->GetFirstOccupantByStandardCityCell(found, 8, 3, kVX9OccupantTypeNetwork));
    cJNAutoRefCount<cIVX9Occupant> end(found);
    found->Release();
    Manager()->QueueRemovals(true);
    Manager()->DestroyNetworkOccupants({end.get(), end.get()});
    EXPECT_EQ(Manager()->QueuedRemovals(), 1u) << "queued once";
    EXPECT_EQ(Pieces().size(), 6u);
    Manager()->QueueRemovals(true);
    EXPECT_EQ(Manager()->QueuedRemovals(), 1u) << "switching on again changes nothing";
    Manager()->QueueRemovals(false);
    EXPECT_EQ(Manager()->QueuedRemovals(), 0u);
    EXPECT_TRUE(tool->IsInitialized() && tool->GetPreview() != nullptr) << "the tool in use keeps its preview";
    const std::vector<Built> left = Pieces();
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(PieceAt(left, 7, 3)->piece, kEnd) << "the neighbour lost its edge and was solved again";
    EXPECT_EQ(PieceAt(left, 7, 3)->edges, 0x00000002u);
}

TEST_F(NetworkManagerCity, TerrainEditsRemoveSurfacePiecesThatLeftTheGround) {
    const struct {
        float above;
        uint32 kind;
        bool kept;
    } cases[] = {{0.01f, 0, true}, {0.0101f, 0, false}, {-0.5f, 0, false}, {3.0f, 4, true}, {3.0f, 5, true}, {3.0f, 3, false}};
    for (const auto& c : cases) {
        Open(16, 0.0f);
        auto piece = Floating(5, 5, c.above, 0.0f);
        Send(cVX9NetworkManager::kMsgTerrainRedisplay, nullptr, (5u << 16) | 7u, (5u << 16) | 7u, c.kind);
        EXPECT_EQ(piece->IsPlaced(), c.kept) << c.above << " kind " << c.kind;
        city->Shutdown();
        city = nullptr;
    }
}

class Budget final : public cIVX9BudgetSimulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    int64 GetTotalFunds() const override { return funds; }
    void SetTotalFunds(int64 f) override { funds = f; }
    bool WithdrawFunds(int64 amount) override {
        if (funds < amount)
            return false;
        funds -= amount;
        return true;
    }
    int64 funds = 0;
};

class SoundsHeard final : public cIVX9NetworkSoundEvents {
public:
    void PostEvent(uint32 event, uint32 data1, uint32 data2, uint32 data3, uint32 data4) override {
        EXPECT_EQ(event, 1u) << "a sound is played by id";
        EXPECT_EQ(data2 | data3 | data4, 0u);
        heard.push_back(data1);
    }
    std::vector<uint32> TakeHeard() { return std::exchange(heard, {}); }
    std::vector<uint32> heard;
};

TEST_F(NetworkManagerCity, ADragPlaysItsSoundsThroughTheSoundSystemWhenThereIsOne) {
    Open(32);
    Budget budget;
    QP::spBudgetSim = &budget;
    SoundsHeard sounds;
    VX9SetNetworkSoundEvents(&sounds);
    const AtScopeEnd noSounds([] { VX9SetNetworkSoundEvents(nullptr); });
    constexpr uint32 kDrag = 0x495A6C6E, kError = 0x495A6D86, kRefused = 0xAA62C9D5, kRoadBuilt = 0x6A5EC1D8;
    cVX9NetworkToolUI ui(tool, 0);

    budget.funds = 1000;
    ui.OnPress(4, 6);
    EXPECT_EQ(sounds.TakeHeard(), (std::vector<uint32>{kDrag, kDrag})) << "the press, then its first preview";
    ui.OnMove(11, 6);
    ui.OnMove(11, 6);
    EXPECT_EQ(sounds.TakeHeard(), (std::vector<uint32>{kDrag})) << "only a new cell previews";
    EXPECT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::Built);
    EXPECT_EQ(sounds.TakeHeard(), (std::vector<uint32>{kRoadBuilt}));

    budget.funds = 10;
    ui.OnPress(4, 8);
    ui.OnMove(11, 8);
    EXPECT_EQ(sounds.TakeHeard(), (std::vector<uint32>{kDrag, kDrag, kError})) << "beyond the funds";
    EXPECT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::TooExpensive);
    EXPECT_TRUE(sounds.TakeHeard().empty()) << "nothing paid, nothing built";

    budget.funds = 1000;
    ui.OnPress(4, 12);
    ui.OnMove(10, 12);
    Terrain()->SetAltitude(Vertex(7, 13), 300.0f);
    ui.OnMove(9, 12);
    EXPECT_EQ(sounds.TakeHeard(), (std::vector<uint32>{kDrag, kDrag, kDrag, kError}));
    EXPECT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::Failed);
    EXPECT_EQ(sounds.TakeHeard(), (std::vector<uint32>{kRefused}));
    ui.Cancel();
    EXPECT_TRUE(sounds.TakeHeard().empty()) << "a cancel is silent";
    QP::spBudgetSim = nullptr;
}

TEST(NetworkSounds, EachNetworkTypeHasTheSoundOfItsKindWhenBuilt) {
    const uint32 expected[] = {0x6A5EC1D8, 0x6A5EC1AE, 0x6A5EC1D8, 0x6A5EC1D8, 0x8A5EC185, 0x0A5EC4F2, 0x6A5EC1D8,
                               0x0A5EC22A, 0x6A5EC1AE, 0x6A5EC1AE, 0x6A5EC1D8, 0x6A5EC1D8, 0x6A5EC1D8};
    for (uint32 type = 0; type < 13; ++type)
        EXPECT_EQ(VX9NetworkPlopSound(type), expected[type]) << "type " << type;
    EXPECT_EQ(VX9NetworkPlopSound(13), 0u);
    VX9PostNetworkSound(0x495A6C6E); // no sound system: nothing to reach, nothing breaks
}

TEST_F(NetworkManagerCity, TheCityPaysForWhatItBuildsAndBuildsFreeWithoutABudget) {
    Open(32);
    Budget budget;
    QP::spBudgetSim = &budget;
    cVX9NetworkToolUI ui(tool, 0);
    budget.funds = 50;
    ui.OnPress(4, 6);
    EXPECT_TRUE(ui.OnMove(11, 6));
    EXPECT_FALSE(ui.OnMove(11, 6)) << "the same cell makes no new preview";
    EXPECT_EQ(ui.GetShownCost(), 80u);
    EXPECT_EQ(ui.GetCursorText(), "\xC2\xA7" "80");
    EXPECT_EQ(ui.GetCursorText(+[](int64 v) { return "$" + std::to_string(v) + ".00"; }), "$80.00")
        << "written as the caller writes money";
    EXPECT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::TooExpensive);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(budget.funds, 50);

    budget.funds = 1000;
    ui.OnPress(4, 6);
    ui.OnMove(11, 6);
    EXPECT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::Built);
    EXPECT_EQ(Pieces().size(), 8u);
    EXPECT_EQ(budget.funds, 920) << "the built cost taken after the build";
    EXPECT_EQ(tool->GetPreview()->Size(), 0u) << "the preview goes with the drag";

    ui.OnPress(4, 12);
    ui.OnMove(10, 12);
    Terrain()->SetAltitude(Vertex(7, 13), 300.0f);
    ui.OnMove(9, 12);
    EXPECT_NE(ui.GetCursorText().find("##"), std::string::npos) << "the failure shown by the cursor";
    ui.Cancel();
    EXPECT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::NoDrag);

    QP::spBudgetSim = nullptr;
    ui.OnPress(4, 20);
    ui.OnMove(6, 20);
    EXPECT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::Built);
    EXPECT_EQ(Pieces().size(), 11u) << "built free";
}

TEST_F(NetworkManagerCity, PiecesSavedUnfinishedAreFinishedOnceTheLoadedCityHasStarted) {
    {
        Open(32);
        Drag(4, 6, 9, 6, true);
        ASSERT_EQ(Pieces().size(), 6u);
        // Saved while being built: not usable, see-through.
        tVX9OccupantList list;
        Occupants()->GetOccupantsByStandardCityCells(list, nullptr, nullptr, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        for (cIVX9Occupant* o : list)
            if (auto* p = dynamic_cast<cVX9NetworkOccupant*>(o)) {
                p->SetUsable(false);
                p->SetNetworkFlag(kVX9NetworkPieceTranslucent);
            }
        Occupants()->ReleaseOccupantList(list);
    }
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    auto usable = [&] {
        uint32 n = 0;
        tVX9OccupantList list;
        Occupants()->GetOccupantsByStandardCityCells(list, nullptr, nullptr, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        for (cIVX9Occupant* o : list)
            if (auto* p = dynamic_cast<cVX9NetworkOccupant*>(o))
                n += p->IsUsable() && p->GetCorner(0).a == 255;
        Occupants()->ReleaseOccupantList(list);
        return n;
    };
    ASSERT_EQ(Pieces().size(), 6u);
    EXPECT_EQ(usable(), 0u) << "read as they were saved";
    Send(cVX9NetworkManager::kMsgCityInited, nullptr, 1);
    EXPECT_EQ(usable(), 0u) << "a new city's start finishes nothing";
    Send(cVX9NetworkManager::kMsgCityInited, nullptr, 0);
    EXPECT_EQ(usable(), 6u) << "finished, opaque";
    EXPECT_EQ(Manager()->FinishLoadedConstruction(), 0u) << "once";
}

TEST_F(NetworkManagerCity, APressWithShiftDragsAtAnyAngle) {
    Open(32);
    cVX9NetworkToolUI ui(tool, 0);
    // Snapped, a drag seven across and two down runs straight along its longer side.
    ui.OnPress(4, 6);
    EXPECT_TRUE(ui.IsSnapping());
    ui.OnMove(11, 8);
    ASSERT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::Built);
    std::vector<Built> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 8u);
    for (const Built& b : pieces)
        EXPECT_EQ(b.z, 6u) << b.x;
    // Free, the same drag goes where the pointer went, ending in the cell it was released over.
    ui.OnPress(4, 16, false);
    EXPECT_FALSE(ui.IsSnapping());
    ui.OnMove(11, 18);
    ASSERT_EQ(ui.OnRelease(), cVX9NetworkToolUI::eRelease::Built);
    pieces = Pieces();
    EXPECT_NE(PieceAt(pieces, 4, 16), nullptr);
    EXPECT_NE(PieceAt(pieces, 11, 18), nullptr) << "the drag's own end";
    EXPECT_NE(PieceAt(pieces, 10, 17), nullptr) << "straight, then down at 45 degrees";
    // The next press snaps again.
    ui.OnPress(4, 24);
    EXPECT_TRUE(ui.IsSnapping());
    ui.Cancel();
}

} // namespace

namespace {

TEST_F(NetworkManagerCity, TheStartSwitchReplaysADragOnceTheCityHasStarted) {
    Open(32);
    cIKWCmdLine* cmd = fw->CommandLine();
    ASSERT_NE(cmd, nullptr);
    const int32 at = cmd->argc();
    ASSERT_TRUE(cmd->InsertArgument(cJNString("-RoadDrag:4,6,11,6"), at));
    Send(cVX9NetworkManager::kMsgCityInited, nullptr);
    EXPECT_EQ(Pieces().size(), 8u);
    cmd->EraseArgument(at);
    ASSERT_TRUE(cmd->InsertArgument(cJNString("-RoadDrag:4,6,11"), at));
    Send(cVX9NetworkManager::kMsgCityInited, nullptr);
    EXPECT_EQ(Pieces().size(), 8u) << "three numbers are refused";
    cmd->EraseArgument(at);
    ASSERT_TRUE(cmd->InsertArgument(cJNString("-RoadDrag:4,9,11,9,Boat"), at));
    Send(cVX9NetworkManager::kMsgCityInited, nullptr);
    EXPECT_EQ(Pieces().size(), 8u) << "a network without a name is refused";
    cmd->EraseArgument(at);
    ASSERT_TRUE(cmd->InsertArgument(cJNString("-RoadDrag:4,9,11,9,road"), at));
    Send(cVX9NetworkManager::kMsgCityInited, nullptr);
    EXPECT_EQ(Pieces().size(), 16u) << "the network named (letter case aside)";
    cmd->EraseArgument(at);
}

} // namespace
