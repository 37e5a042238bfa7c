// cLNDSurfaceWater (class 0x0b8da7db): the water of a city, one record per terrain vertex (depth
// above the ground, spring output, and the working values of the terrain's water erosion), the bodies
// of navigable water, the water connections to neighbouring cities along the edges, and the rain and
// spring brushes. It is a city component of its own; the terrain holds it too.
//
// The water is saved by the terrain, in a record beside its own ground: the object itself refuses
// the serialisable face, and nothing writes a reference to it. At its start every vertex is reset to
// the sea level and then takes the water a load brought, if any.
//
// Records are addressed only through checked indices: a vertex outside the grid reads as dry and
// writes nothing, and the water velocity of a vertex outside it is the zero vector.
#pragma once

#include <vector>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "terrain/lnd_surface_water_interface.h"
#include "terrain/lnd_terrain.h"

template <typename T> class cVX9SimGrid;
class cIVX9Simulator;

// The concrete surface water behind its interfaces (asked only by the terrain engine).
inline constexpr uint32 kLNDSurfaceWaterImplIID = 0x7E4A1D02;

class cLNDSurfaceWater final : public cILNDSurfaceWater, public cIKWMessageTarget2, public cIVX9CityComponent {
public:
    struct tWaterInfo {
        float depth = -1.0f;
        float springFlow = 0.0f;
        float flow[2] = {0.0f, 0.0f};
        tLNDVector3 velocity;
        float sediment = 0.0f;
    };

    cLNDSurfaceWater();
    ~cLNDSurfaceWater();
    cLNDSurfaceWater(const cLNDSurfaceWater&) = delete;
    cLNDSurfaceWater& operator=(const cLNDSurfaceWater&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialized() const { return mInitialized; }
    float GetWaterDepthAtVertex(int32 index) const override;
    float GetWaterDepthForCell(int32 x, int32 z) const override;
    bool IsNavigable(int32 x, int32 z, int32 radius, cIVX9Lot* lot) const override;
    bool IsNavigable(const tLNDVector3& position, int32 radius, cIVX9Lot* lot) const override;
    cIVX9SimGrid<uint16>* GetBodyOfWaterMap() const override;
    float AltitudeAtWhichFloodingWillOccur(int32 x, int32 z) const override;
    tLNDVector3 GetWaterVelocity(int32 x, int32 z) const override;
    int32 GetWaterType(int32 x, int32 z) const override;
    bool HasDraftClearance(int32 x, int32 z) const override;
    bool DoMessage(cIKWMessage2* message) override;

    // What the terrain calls directly.
    void ResetWaterToSeaLevel(const LNDRect& rect);
    // Fills the basin under the vertex from the brush; `changed` gets the vertices raised.
    void Rain(int32 vertex, cLNDTerrain::tBrushContext& context, LNDRect& changed, float amount);
    void CreateSpring(int32 vertex);
    void SetWaterHeight(int32 vertex, float level);
    void EndBrushScrub(uint32 brushId, uint32 extra);
    void UpdateBodiesOfWater();
    void UpdateNeighborConnections();
    bool IsFlatWater(int32 vertex) const;
    int32 FindLocalMinimumOrWater(int32 vertex) const;
    // True when (x, z) lies inside the brush's shape (its falloff texel is not the empty value).
    bool InsideBrush(int32 x, int32 z, cLNDTerrain::tBrushContext& context) const;
    // True when (x, z) lies within the square along the grid's axes that holds the brush's footprint,
    // as it is turned, around its cell.
    static bool WithinBrushReach(int32 x, int32 z, const cLNDTerrain::tBrushContext& context);
    // With a brush, the walk stops at the first vertex that would hold water past the brush's reach
    // and answers false: that basin spreads past the brush. Without one it answers true.
    bool GetBasinVertices(int32 v, float target, std::vector<int32>& basin, std::vector<int32>& above,
                          std::vector<int32>& rim, cLNDTerrain::tBrushContext* brush = nullptr) const;

    // The records, for the terrain's erosion (its working storage) and the tests.
    std::vector<tWaterInfo>& Records() { return mRecords; }
    const std::vector<tWaterInfo>& Records() const { return mRecords; }
    // Makes the record count match the terrain's vertices (new records are dry).
    void MatchTerrain(const cLNDTerrain& terrain);
    void SetTerrain(cLNDTerrain* terrain);

private:
    bool IsNavigableCell(int32 x, int32 z, cIVX9Lot* lot, bool& decided) const;
    void FloodFillBodyOfWater(int32 x, int32 z, uint16 id);
    void Subscribe(bool on);

    uint32 mRefCount = 0;
    bool mInitialized = false;
    bool mBodiesDirty = false;
    cLNDTerrain* mTerrain = nullptr;
    std::vector<tWaterInfo> mRecords;
    cVX9SimGrid<uint16>* mBodies = nullptr;
    cIVX9Simulator* mSimulator = nullptr;
};
