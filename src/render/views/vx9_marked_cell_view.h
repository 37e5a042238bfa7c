// The marked-cell view: translucent coloured quads laid over a set of cells of the city grid,
// following the ground. The demolition tool shows its selected area with it (optionally with a
// second, additive colour for the parts hidden behind buildings), the map view its data overlays
// (a colour per cell, cells of other sizes than the terrain's, optionally lifted onto roads and
// rails).
//
// With 16-unit cells (one terrain cell) a marked cell outside the terrain is skipped, a cell whose
// diagonal corners are both out of view is culled, and the quad follows the terrain's own split of
// the cell into triangles. With any other size the cell's grid corners are clamped to the grid, and
// each corner takes the height of the terrain vertex at or below it (clamped to the terrain).
//
// Vertices go to the driver in batches of at most 1,024 (four per cell) with six indices per cell.
// Without a terrain grid, or without the view utilities (no point is then in view), nothing is
// drawn. A per-cell colour list shorter than the cells gives the remaining cells the cell colour.
#pragma once

#include <vector>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "render/context/vx9_packed_render_state.h"
#include "render/interfaces/vx9_view_object_interface.h"

class cIVX9NetworkOccupant;
class cIVX9TerrainGrid;
class cVX9NetworkOccupantFilter;

class VX9MarkedCellView : public cVX9ViewObject3D {
public:
    // Network types whose pieces lift the quads: road, rail, highway, street, avenue, light rail,
    // monorail, one-way road, dirt road, ground highway.
    static constexpr uint32 kNetworkMask = 0x1F4F;
    // The default cell colour, red 128, green 192, blue 0, alpha 192 (bytes in memory order).
    static constexpr uint32 kDefaultColor = 0xC000C080u;

    VX9MarkedCellView() = default;

    // Packs the render state and makes the network filter; once (later calls answer true at once).
    bool Init();
    void Shutdown();
    bool IsInitialized() const { return mInitialized; }

    // The depth flag takes effect at Init.
    void SetShouldIgnoreDepthBuffer(bool on) { mIgnoreDepth = on; }
    void SetShouldUseWaterAltitude(bool on) { mUseWaterAltitude = on; }
    void SetShouldUseNetworkAltitude(bool on) { mUseNetworkAltitude = on; }

    // Four reals 0..1 (red, green, blue, alpha); empties the per-cell colours. Reals outside 0..1
    // count as the nearer end.
    void SetCellColor(const float* rgba);
    // The colour of the parts hidden behind other geometry, drawn additively.
    void SetCellColorDepthInvert(const float* rgba);
    // One colour per marked cell, in the order of the cells.
    void SetCellColors(const std::vector<uint32>& colours) { mCellColors = colours; }
    void SetCellSize(float x, float z);
    void AddMarkedCell(int32 x, int32 z) { mCells.push_back({x, z}); }
    // Empties the cells; the colours list stays.
    void ClearMarkedCells() { mCells.clear(); }

    bool Update(VX9DrawContext* context) override;

    uint32 GetCellColor() const { return mCellColor; }
    const std::vector<uint32>& GetCellColors() const { return mCellColors; }
    const cVX9PackedRenderState& GetRenderState() const { return mState; }
    size_t MarkedCellCount() const { return mCells.size(); }

    // Lays a quad onto a network piece: its surface (the ground where it cannot tell), 15.5 units
    // above it for raised pieces. False when the piece shows no mark (it needs active edges and has
    // none).
    static bool LiftOntoPiece(const cIVX9NetworkOccupant& piece, sVF_V3F_C4UB (&quad)[4]);

    // A real 0..1 as a colour byte: n = the real x 256 rounded, then n - n / 256 (1.0 gives 255).
    static uint8 ColorByte(float real);

protected:
    ~VX9MarkedCellView() override;

private:
    struct sCell {
        int32 x, z;
    };
    struct sBatch;

    void DrawCells(VX9DrawContext* context, cIVX9TerrainGrid* terrain, bool hiddenPass);
    void DrawTerrainCells(VX9DrawContext* context, cIVX9TerrainGrid* terrain, sBatch& batch, bool hiddenPass);
    void DrawSizedCells(VX9DrawContext* context, cIVX9TerrainGrid* terrain, sBatch& batch, bool hiddenPass);
    uint32 ColorOf(size_t cell, bool hiddenPass) const;
    static uint32 PackColor(const float* rgba);

    bool mInitialized = false;
    bool mIgnoreDepth = true;
    bool mUseWaterAltitude = false;
    bool mUseNetworkAltitude = false;
    std::vector<sCell> mCells;
    float mCellSizeX = 16.0f;
    float mCellSizeZ = 16.0f;
    float mInvCellSizeX = 0.0625f;
    float mInvCellSizeZ = 0.0625f;
    uint32 mCellColor = kDefaultColor;
    std::vector<uint32> mCellColors;
    cVX9PackedRenderState mState;
    bool mHasHiddenColor = false;
    uint32 mHiddenColor = 0;
    cVX9NetworkOccupantFilter* mNetworkFilter = nullptr;
};
