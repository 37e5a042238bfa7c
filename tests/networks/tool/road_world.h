// A city with a terrain, an occupant manager and a network manager, made by the city itself through
// the object model, with the road's tile rules and placement exemplar in the resources; and the
// saved-city round trip of that city. The ground is flat at height 100 until a test shapes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "networks/interfaces/vx9_network_manager_interface.h"
#include "networks/pieces/network_piece_classes.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/tool/data/vx9_network_type_info.h"
#include "networks/tool/preview/vx9_network_preview.h"
#include "networks/tool/vx9_network_tool.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/occupant_saved_city.h"
#include "occupants/occupant_world.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/terrain_classes.h"

namespace roadtest {

using propstest::Key;

inline const char* const kRoadRules =
    "#Transmogrify\n"
    "; end, straight, curve, T, crossing, lone cell\n"
    "1,0,0,0,0\n3,0,0x4B50,0,0\n"
    "1,2,0,0,0\n3,0,0x4B00,0,0\n"
    "1,2,0,2,0\n3,0,0x4B10,0,0\n"
    "1,2,2,0,0\n3,0,0x4B20,0,0\n"
    "1,2,2,2,0\n3,0,0x4B30,0,0\n"
    "1,2,2,2,2\n3,0,0x4B40,0,0\n";

inline constexpr uint32 kEnd = 0x4B00, kStraight = 0x4B10, kCurve = 0x4B20, kTee = 0x4B30, kCross = 0x4B40;

struct Built {
    uint32 x, z, piece;
    uint8 turn;
    uint32 edges;
    float heights[4];
};

class RoadWorld : public occtest::SavedCityWorld<occtest::OccupantWorld> {
protected:
    explicit RoadWorld(std::string placement = DefaultPlacement())
        : SavedCityWorld("City - Roads.vx9", 0x7E57A0AD) {
        EXPECT_TRUE(VX9RegisterTerrainClasses());
        EXPECT_TRUE(VX9RegisterNetworkPieceClasses());
        Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, 0x7), Raw(kRoadRules));
        Store(Key(kVX9TileRuleType, kVX9TileRuleGroup, 0x8), Raw("#\n"));
        StoreExemplar(Key(kVX9ExemplarType, kVX9PlacementExemplarGroup, 0x0781214F), placement);
    }
    ~RoadWorld() override {
        if (city)
            city->Shutdown();
        city = nullptr;
        nVX9NetworkTypes::ClearAll();
    }

    // Slope 25 degrees (6.9 per cell), bend 15 (4.3), ground may move 24, new corners 16, existing 4,
    // plane band 8, 10 a cell, 0.1 per unit of earth.
    static std::string DefaultPlacement() {
        return "0x879D12E7:{\"A\"}=Float32:0:{25}\n0x279D1707:{\"B\"}=Float32:0:{40}\n"
               "0x07B36C71:{\"C\"}=Float32:0:{15}\n0xC7B36CA4:{\"D\"}=Float32:0:{24}\n"
               "0xC7B36CA5:{\"E\"}=Float32:0:{24}\n0xC804DD86:{\"F\"}=Float32:0:{4}\n"
               "0xC804DD89:{\"G\"}=Float32:0:{8}\n0xC804DD93:{\"K\"}=Float32:0:{16}\n"
               "0x4A2D49B9:{\"AA\"}=Uint32:0:{10}\n0x6A2D49F4:{\"AD\"}=Float32:0:{0.1}\n";
    }

    void StoreExemplar(const Key& key, const std::string& properties) {
        uint32 count = 0;
        for (char c : properties)
            count += c == '\n';
        char head[96];
        std::snprintf(head, sizeof head, "EQZT1###\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\nPropCount=0x%08X\n",
                      count);
        std::string text = head + properties;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, "\r");
        Store(key, Raw(text));
        cJNAutoRefCount<cIVXResExemplar> parsed = LoadExemplar(key);
        ASSERT_TRUE(parsed) << properties;
        cJNAutoRefCount<cIKWPersistResource> resource;
        ASSERT_TRUE(parsed->QueryInterface(kIKWPersistResourceIID, resource.AsPPVoidParam()));
        Store(key, Bytes(*resource));
    }

    // A new city of cells x cells, flat at `height`, started; its road tool started.
    void Open(int32 cells = 32, float height = 100.0f) {
        city = NewCity();
        ASSERT_TRUE(city);
        ASSERT_TRUE(city->SetSize(16.0f * float(cells), 16.0f * float(cells)));
        ASSERT_TRUE(city->Init());
        Attach();
        for (int32 v = 0; v < (cells + 1) * (cells + 1); ++v)
            Terrain()->SetAltitude(v, height);
    }
    // The city saved, shut and read back from its file, started again with its road tool.
    void SaveAndReopen() {
        tool->Shutdown();
        ASSERT_TRUE(Save(city.get()));
        city->Shutdown();
        city = nullptr;
        Deliver();
        city = Load();
        ASSERT_TRUE(city);
        ASSERT_TRUE(city->Init());
        Attach();
    }
    void Attach() {
        manager = city->GetNetworkManager();
        ASSERT_NE(manager, nullptr) << "the city makes its network manager";
        tool = manager->GetNetworkTool(0, false);
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->Init());
    }
public:
    cILNDTerrain* Terrain() const { return city->GetTerrain(); }
    // The cell's corners sunk far below the sea.
    void Flood(int32 x, int32 z) {
        for (int32 dz = 0; dz <= 1; ++dz)
            for (int32 dx = 0; dx <= 1; ++dx)
                Terrain()->SetAltitude(Vertex(x + dx, z + dz), Terrain()->GetSeaLevel() - 40.0f);
        ASSERT_TRUE(Terrain()->CellHasWater(uint32(x), uint32(z))) << "sea level " << Terrain()->GetSeaLevel();
    }
    int32 Vertex(int32 x, int32 z) const { return x + z * (Terrain()->CellCountX() + 1); }
    cIVX9OccupantManager* Occupants() const { return city->GetOccupantManager(); }

protected:
    // One drag from a to b: a preview pass, then (when `build`) the build.
    // Each pass starts from a reset tool, as the player's side runs them.
    void Pass(bool build, uint32 x1, uint32 z1, uint32 x2, uint32 z2, cVX9NetworkTool* t = nullptr, uint32 type = 0) {
        t = t ? t : tool;
        t->Reset();
        t->SetAnchorPoints({{x1, z1}, {x2, z2}});
        t->PlaceAllSegments(build, true, false, type);
    }
    void Drag(uint32 x1, uint32 z1, uint32 x2, uint32 z2, bool build) {
        Pass(false, x1, z1, x2, z2);
        if (build && tool->GetValidStepCount() > 0)
            Pass(true, x1, z1, x2, z2);
    }

    // Every network piece of the city, by cell.
    std::vector<Built> Pieces() {
        std::vector<Built> out;
        tVX9OccupantList list;
        Occupants()->GetOccupantsByStandardCityCells(list, nullptr, nullptr, kVX9OccupantTypeNetwork, 0xFFFFFFFF);
        for (cIVX9Occupant* o : list) {
            cJNAutoRefCount<cIVX9NetworkOccupant> face;
            if (!o->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
                continue;
            auto* p = dynamic_cast<cVX9NetworkOccupant*>(face.get());
            Built b{};
            p->GetOccupiedCell(b.x, b.z);
            b.piece = p->PieceId();
            b.turn = p->GetRotationAndFlip();
            b.edges = p->GetEdgeTypesFlag(0);
            p->GetVertexHeights(b.heights);
            out.push_back(b);
        }
        Occupants()->ReleaseOccupantList(list);
        std::sort(out.begin(), out.end(), [](const Built& a, const Built& b) { return a.z != b.z ? a.z < b.z : a.x < b.x; });
        return out;
    }
    const Built* PieceAt(const std::vector<Built>& pieces, uint32 x, uint32 z) {
        for (const Built& b : pieces)
            if (b.x == x && b.z == z)
                return &b;
        return nullptr;
    }

    cJNAutoRefCount<cVX9City> city;
    cIVX9NetworkManager* manager = nullptr;
    cVX9NetworkTool* tool = nullptr;
};

} // namespace roadtest
