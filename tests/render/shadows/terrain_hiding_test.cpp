// Terrain hiding over an 8 x 8-cell terrain that keeps its cell flags, with the real occupant manager
// holding network pieces (with and without an underground face), foundations, lot base textures and
// connections: the hide bits each leaves, the force, and what is written and redrawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/vx9_occupant.h"
#include "render/shadows/vx9_terrain_hiding.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace hidetest {

class FlagTerrain final : public cILNDTerrain {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    int32 CellCountX() const override { return 8; }
    int32 CellCountZ() const override { return 8; }
    bool SetTerrainCellFlags(uint32 x, uint32 z, uint32 flags) override {
        EXPECT_TRUE(x < 8 && z < 8);
        ++writes;
        const bool changed = flags != cells[z][x];
        cells[z][x] = flags;
        return changed;
    }
    uint32 GetTerrainCellFlags(uint32 x, uint32 z) const override { return x < 8 && z < 8 ? cells[z][x] : 0; }
    void RedisplayTerrain(bool, bool, const LNDRect& r, uint32) override { redrawn.push_back({r.x0, r.z0, r.x1, r.z1}); }
    uint32 cells[8][8] = {};
    int writes = 0;
    std::vector<std::vector<int32>> redrawn;
};

// One occupant covering cells, with the faces the test gives it.
class Cover final : public cVX9Occupant {
public:
    Cover(uint32 type, int32 x0, int32 z0, int32 x1, int32 z1) : mCells{x0, z0, x1, z1} { mType = type; }
    void GetBoundingBox(float min[3], float max[3]) const override {
        min[0] = float(mCells[0]) * 16 + 1, min[1] = 0, min[2] = float(mCells[1]) * 16 + 1;
        max[0] = float(mCells[2] + 1) * 16 - 1, max[1] = 10, max[2] = float(mCells[3] + 1) * 16 - 1;
    }
    void GetPosition(float out[3]) const override {
        out[0] = float(mCells[0]) * 16 + 8, out[1] = 0, out[2] = float(mCells[1]) * 16 + 8;
    }
    bool QueryInterface(uint32 iid, void** out) override;

    template <class Face> struct Faced : Face {
        explicit Faced(Cover* o) : owner(o) {}
        bool QueryInterface(uint32 iid, void** out) override { return owner->QueryInterface(iid, out); }
        uint32 AddRef() override { return owner->AddRef(); }
        uint32 Release() override { return owner->Release(); }
        Cover* owner;
    };
    struct Network : Faced<cIVX9NetworkOccupant> {
        using Faced::Faced;
        uint32 GetNetworkFlag() const override { return 1; }
        uint32 GetNetworkPieceFlags() const override { return owner->pieceFlags; }
    };
    struct Underground : Faced<cIVX9UndergroundNetworkOccupant> {
        using Faced::Faced;
        void GetHiddenTriangles(int32, int32, bool& first, bool& second) const override {
            first = owner->hideFirst;
            second = owner->hideSecond;
        }
    };
    struct Foundation : Faced<cIVX9FoundationOccupant> {
        using Faced::Faced;
        cIVX9Occupant* AsOccupant() override { return owner; }
        uint32 GetFoundationType() const override { return 0; }
        void SetFoundationType(uint32) override {}
        float GetMaxHeight() const override { return 0; }
        void SetMaxHeight(float) override {}
        bool SetSize(const float*) override { return true; }
        int32 GetUsage() const override { return owner->usage; }
        void SetUsage(int32) override {}
        int32 GetOrientation() const override { return 0; }
        bool SetOrientation(int32) override { return true; }
    };
    struct BaseTexture : Faced<cIVX9LotBaseTextureOccupant> {
        using Faced::Faced;
        cIVX9Occupant* AsOccupant() override { return owner; }
        int32 GetUsage() const override { return 0; }
        void SetUsage(int32) override {}
        int32 GetCellCoverage(std::vector<VX9Point<int32>>&, std::vector<bool>*) const override { return 0; }
        bool IsCellCovered(int32 x, int32 z, bool* opaque) const override {
            const bool on = owner->covered.count({x, z}) != 0;
            *opaque = on;
            return on;
        }
        void SetTextureSpecification(const LotBaseTextureSpecification*, uint32, bool*) override {}
        void UpdateVertexAltitudes(bool, bool, bool*) override {}
        void LoadModels(bool) override {}
        void UnloadModels() override {}
    };

    bool isNetwork = false, isUnderground = false;
    uint32 pieceFlags = 0;
    bool hideFirst = false, hideSecond = false;
    int32 usage = 0;
    std::set<std::pair<int32, int32>> covered;
    Network network{this};
    Underground underground{this};
    Foundation foundation{this};
    BaseTexture baseTexture{this};

private:
    int32 mCells[4];
};

bool Cover::QueryInterface(uint32 iid, void** out) {
    void* face = nullptr;
    if (iid == kIVX9NetworkOccupantIID && isNetwork)
        face = static_cast<cIVX9NetworkOccupant*>(&network);
    else if (iid == kIVX9UndergroundNetworkOccupantIID && isUnderground)
        face = static_cast<cIVX9UndergroundNetworkOccupant*>(&underground);
    else if (iid == kIVX9FoundationOccupantIID && GetType() == kVX9OccupantTypeFoundation)
        face = static_cast<cIVX9FoundationOccupant*>(&foundation);
    else if (iid == kIVX9LotBaseTextureOccupantIID && GetType() == kVX9OccupantTypeLotBaseTexture)
        face = static_cast<cIVX9LotBaseTextureOccupant*>(&baseTexture);
    else
        return cVX9Occupant::QueryInterface(iid, out);
    AddRef();
    *out = face;
    return true;
}

class FlaggedLot final : public cIVX9Lot {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    void GetLocation(int32& x, int32& z) const override { x = z = 0; }
    void GetSize(int32& w, int32& d) const override { w = d = 1; }
    uint32 GetState() const override { return kVX9LotStateOccupied; }
    bool IsInLivableState() const override { return true; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 1; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    uint32 GetFlags() const override { return flags; }
    uint32 flags = 0;
};

class Lots final : public cIVX9LotManager {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cIVX9Lot* GetLot(int32, int32, bool) const override { return const_cast<FlaggedLot*>(&lot); }
    FlaggedLot lot;
};

class TerrainHiding : public ::testing::Test {
protected:
    TerrainHiding() {
        manager->SetCitySize(128.0f, 128.0f);
        manager->Init();
        QP::spTerrain = &terrain;
        QP::spOccupantManager = manager;
        QP::spLotManager = &lots;
    }
    ~TerrainHiding() override {
        for (auto& o : placed)
            manager->RemoveOccupant(o.get(), false, 0);
        manager->Shutdown();
        QP::spTerrain = nullptr;
        QP::spOccupantManager = nullptr;
        QP::spLotManager = nullptr;
    }
    Cover* Place(uint32 type, int32 x0, int32 z0, int32 x1, int32 z1) {
        placed.emplace_back(new Cover(type, x0, z0, x1, z1));
        return placed.back().get();
    }
    void Insert() {
        for (auto& o : placed)
            EXPECT_TRUE(manager->InsertOccupant(o.get(), 0));
    }
    bool Hide(bool force = false) { return VX9DoTerrainHidingForCells({0, 0, 7, 7}, force, nullptr); }

    FlagTerrain terrain;
    Lots lots;
    cJNAutoRefCount<cVX9OccupantManager> manager{new cVX9OccupantManager};
    std::vector<cJNAutoRefCount<Cover>> placed;
};

TEST_F(TerrainHiding, NetworkPiecesHideByTheirFlagsAndTheirUndergroundFace) {
    const struct {
        uint32 pieceFlags;
        bool underground, first, second;
        uint32 before, after;
    } cases[] = {
        {0, false, false, false, 0x8, 0x3},                           // both triangles; the mark cleared
        {kVX9NetworkPieceMarksCell, false, false, false, 0, 0xB},      // and the mark set
        {kVX9NetworkPieceShowsFirst, false, false, false, 0, 0x2},
        {kVX9NetworkPieceShowsSecond | kVX9NetworkPieceShowsFirst, false, false, false, 0, 0},
        {kVX9NetworkPieceHidesNothing, true, true, false, 0, 0x1},     // only what lies below asks
        {kVX9NetworkPieceKeepsCellMark, true, false, true, 0x8, 0xA},  // the mark left alone
        {kVX9NetworkPieceKeepsCellMark, false, false, false, 0x8 | 0x3, 0x8},
    };
    for (const auto& c : cases) {
        for (auto& o : placed)
            manager->RemoveOccupant(o.get(), false, 0);
        placed.clear();
        Cover* piece = Place(0xC772BF98, 2, 2, 2, 2);
        piece->isNetwork = true;
        piece->pieceFlags = c.pieceFlags;
        piece->isUnderground = c.underground;
        piece->hideFirst = c.first;
        piece->hideSecond = c.second;
        Insert();
        terrain.cells[2][2] = c.before;
        Hide();
        EXPECT_EQ(terrain.cells[2][2], c.after) << std::hex << c.pieceFlags;
    }
}

TEST_F(TerrainHiding, FoundationsLotTexturesAndConnections) {
    Cover* foundation = Place(kVX9OccupantTypeFoundation, 0, 0, 1, 0);
    foundation->usage = 2;
    Cover* texture = Place(kVX9OccupantTypeLotBaseTexture, 4, 4, 5, 5);
    texture->covered = {{4, 4}, {5, 5}};
    Place(kVX9OccupantTypePipeConnection, 7, 7, 7, 7);
    Insert();

    lots.lot.flags = 0x1; // levelled only: the foundation hides nothing
    Hide();
    EXPECT_EQ(terrain.cells[0][0], 0u);
    lots.lot.flags = 0x1 | 0x4; // levelled with a wall
    EXPECT_TRUE(Hide());
    EXPECT_EQ(terrain.cells[0][0], 0x3u);
    EXPECT_EQ(terrain.cells[0][1], 0x3u);
    EXPECT_EQ(terrain.cells[4][4], 0x4u);
    EXPECT_EQ(terrain.cells[5][5], 0x4u);
    EXPECT_EQ(terrain.cells[5][4], 0u) << "a cell of the texture that it does not cover";
    EXPECT_EQ(terrain.cells[7][7], 0x3u);

    const int writes = terrain.writes;
    EXPECT_FALSE(Hide()) << "nothing changed";
    EXPECT_EQ(terrain.writes, writes) << "only changed cells are written";
}

TEST_F(TerrainHiding, AForcedRectangleEndsWithItsRecomputedBitsAndReportsTheChange) {
    terrain.cells[3][3] = 0x3 | 0x10;
    EXPECT_TRUE(Hide(true));
    EXPECT_EQ(terrain.cells[3][3], 0x10u) << "recomputed: nothing hides it; other bits kept";
    EXPECT_EQ(terrain.cells[0][0], 0u);
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            terrain.cells[z][x] = 0x3;
    Place(kVX9OccupantTypeSubwayConnection, 0, 0, 7, 7);
    Insert();
    EXPECT_FALSE(Hide(true)) << "every cell already forced and recomputed the same";
}

TEST_F(TerrainHiding, AnOccupantsCellsAreRedrawnOnlyWhenTheyChanged) {
    Cover* piece = Place(0xC772BF98, 6, 6, 9, 9); // reaches past the terrain
    piece->isNetwork = true;
    Insert();
    EXPECT_TRUE(VX9DoTerrainHidingForOccupantCells(piece, piece->GetType(), true, nullptr));
    ASSERT_EQ(terrain.redrawn.size(), 1u);
    EXPECT_EQ(terrain.redrawn[0], (std::vector<int32>{6, 6, 8, 8})) << "clipped, widened by one";
    EXPECT_EQ(terrain.cells[7][7], 0x3u);
    EXPECT_FALSE(VX9DoTerrainHidingForOccupantCells(piece, piece->GetType(), true, nullptr));
    EXPECT_EQ(terrain.redrawn.size(), 1u);

    Cover* outside = Place(kVX9OccupantTypeProp, 20, 20, 21, 21);
    EXPECT_FALSE(VX9DoTerrainHidingForOccupantCells(outside, outside->GetType(), true, nullptr));
    QP::spTerrain = nullptr;
    EXPECT_FALSE(Hide());
}

} // namespace hidetest
