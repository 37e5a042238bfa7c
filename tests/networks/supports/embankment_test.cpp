// A road dragged over a sharp dip: where the ground may not rise far enough to meet it, the road
// stands on an embankment with its walls, and keeps them when the city is saved and loaded while
// the road's crew is still at work; the unfinished pieces open when the city starts.
#include <gtest/gtest.h>

#include <map>

#include "framework/messages/jn_message2_standard.h"

#include "networks/supports/vx9_network_support_structures.h"
#include "networks/tool/road_world.h"

using namespace roadtest;

namespace {

// The ground may rise 2 under the road; a support may stand 12 above it; walls below 6.
std::string LowGroundPlacement() {
    return "0x879D12E7:{\"A\"}=Float32:0:{25}\n0x279D1707:{\"B\"}=Float32:0:{40}\n"
           "0x07B36C71:{\"C\"}=Float32:0:{15}\n0xC7B36CA4:{\"D\"}=Float32:0:{2}\n"
           "0xC7B36CA5:{\"E\"}=Float32:0:{24}\n0xC804DD86:{\"F\"}=Float32:0:{4}\n"
           "0xC804DD89:{\"G\"}=Float32:0:{8}\n0xC804DD93:{\"K\"}=Float32:0:{16}\n"
           "0xC804DD94:{\"L\"}=Float32:0:{6}\n0xC804DD95:{\"M\"}=Float32:0:{12}\n"
           "0x4A2D49B9:{\"AA\"}=Uint32:0:{10}\n0x6A2D49F4:{\"AD\"}=Float32:0:{0.1}\n";
}

class Embankment : public RoadWorld {
protected:
    Embankment() : RoadWorld(LowGroundPlacement()) {
        uint32 instance = 1;
        for (uint32 piece : {kEnd, kStraight, kCurve, kTee, kCross, 0x4B50u}) {
            char id[16];
            std::snprintf(id, sizeof id, "0x%08X", piece);
            StoreExemplar(Key(kVX9ExemplarType, kVX9SupportExemplarGroup, instance++),
                          std::string("0xE974EAA1:{\"Id\"}=Uint32:0:{") + id + "}\n"
                          "0xE974EAA2:{\"S\"}=Uint32:8:{0,1,1,2,2,3,3,0}\n"
                          "0xE974EAA3:{\"F\"}=Float32:8:{-3,-3,-3,3,3,3,3,-3}\n");
        }
    }
    // Wall and lip parts of every piece, by cell x along row 6; `usable` counts the open pieces.
    std::map<uint32, std::map<uint32, size_t>> Dressing(size_t& usable) {
        usable = 0;
        std::map<uint32, std::map<uint32, size_t>> out;
        tVX9OccupantList list;
        Occupants()->GetOccupantsByStandardCityCells(list, nullptr, nullptr, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        for (cIVX9Occupant* o : list) {
            cJNAutoRefCount<cIVX9NetworkOccupant> face;
            if (!o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
                continue;
            auto* p = dynamic_cast<cVX9NetworkOccupant*>(face.get());
            uint32 x = 0, z = 0;
            p->GetOccupiedCell(x, z);
            for (const auto& part : p->GetParts())
                ++out[x][part.texture];
            usable += p->IsUsable();
        }
        Occupants()->ReleaseOccupantList(list);
        return out;
    }
};

TEST_F(Embankment, ARoadOverADipStandsOnWallsThatASavedCityKeeps) {
    std::map<uint32, std::map<uint32, size_t>> before;
    {
        Open(32);
        for (int32 z = 0; z <= 32; ++z)
            Terrain()->SetAltitude(Vertex(11, z), 92.0f); // a trench one vertex wide, 8 deep
        Drag(4, 6, 18, 6, true);
        ASSERT_EQ(tool->GetFailureCode(), 0u) << tool->GetFailureReasonString();
        size_t open = 99;
        before = Dressing(open);
        EXPECT_EQ(open, 0u) << "every piece waits for the crew";
        ASSERT_FALSE(before.empty()) << "some piece stands above the ground";
        size_t walls = 0;
        for (const auto& [x, parts] : before) {
            EXPECT_TRUE(x == 10 || x == 11) << "only the pieces over the trench, not " << x;
            walls += parts.count(kVX9RetainingWallTexture) ? parts.at(kVX9RetainingWallTexture) : 0;
            EXPECT_GT(parts.count(kVX9SideLipTexture), 0u) << "lips on the open sides, " << x;
        }
        EXPECT_GT(walls, 0u);
        EXPECT_LT(Terrain()->GetAltitude(Vertex(11, 6)), PieceAt(Pieces(), 11, 6)->heights[0] - 0.01f)
            << "the ground under the embankment stays below the road";
        tool->Shutdown();
        ASSERT_TRUE(Save(city.get()));
        city->Shutdown();
        city = nullptr;
    }
    Deliver();
    city = Load();
    ASSERT_TRUE(city);
    ASSERT_TRUE(city->Init());
    Attach();
    // As the game announces a started city.
    cJNAutoRefCount<cJNMessage2Standard> started(new cJNMessage2Standard);
    started->SetType(0x26D31EC1);
    server->MessageSend(started);
    size_t open = 0;
    EXPECT_EQ(Dressing(open), before) << "every wall and lip comes back with its piece";
    EXPECT_EQ(open, Pieces().size()) << "what the crew had not finished opens when the city starts";
    EXPECT_EQ(Pieces().size(), 15u);
}

} // namespace
