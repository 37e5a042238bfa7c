// The city's terrain as the rest of the game sees it (QP::spTerrain): the height field of vertices 16
// world units apart (see lnd_terrain_types.h for the grid), water levels over it, its edits, brushes
// and notifications. The terrain engine's cLNDTerrain implements it; subsystems that only read heights
// use the first group (the read-only height-map face).
//
// Every operation but the two plain position queries answers a failure value (0, false, null) by
// default, so that a component that only stands in for the terrain (a test's flat ground) overrides
// what it needs. Positions outside the terrain give 0 or false and leave out-parameters as they were.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "terrain/interfaces/lnd_terrain_types.h"

class cIKWPersistDBSegment;
class cILNDTerrainView;

inline constexpr uint32 kILNDTerrainMapIID = 0xAB953253;
inline constexpr uint32 kILNDTerrainIID = 0xC70BD37E;

// Kept for the listeners that still spell them so: height changed and water changed.
inline constexpr uint32 kVX9MsgTerrainChanged = kLNDMessageTerrainHeightChanged;
inline constexpr uint32 kVX9MsgTerrainModified = kLNDMessageTerrainWaterChanged;

class cILNDTerrain : public cIKWUnknown {
public:
    // The colours a view highlights cells in (MarkSelected).
    using eHilightColorType = eLNDHilightColorType;

    // --- The height map ---------------------------------------------------------------------------
    virtual bool IsInitialized() const { return false; }
    virtual float CellWidth() const { return 16.0f; }
    virtual int32 CellCountX() const { return 0; }
    virtual int32 CellCountZ() const { return 0; }
    virtual int32 GetVertIndex(int32 x, int32 z) const { return 0; }
    virtual void GetVertex(int32 index, int32& x, int32& z) const {}
    // 0 <= x <= width and 0 <= z <= depth (far edges included).
    virtual bool LocationIsInBounds(float x, float z) const { return false; }
    // The ground height at a world position, interpolated on the cell's A-D diagonal.
    virtual float GetAltitude(float x, float z) const = 0;
    virtual float GetAltitude(int32 index) const { return 0.0f; }
    virtual float GetAltitudeAtVertex(int32 x, int32 z) const { return 0.0f; }
    // The height of a grid vertex; false outside the grid.
    virtual bool GetAltitudeAtVertex(int32 x, int32 z, float& out) const { return false; }
    // Writes the altitude of vertex (x, z) to out[(z - z0) * rowStep + (x - x0) * columnStep] for the
    // vertices of the rectangle that lie in the grid (an inverted one writes nothing).
    virtual void GetAltitudes(const LNDRect& rect, float* out, int32 rowStep, int32 columnStep) const {}
    virtual void GetWaterDepths(const LNDRect& rect, float* out, int32 rowStep, int32 columnStep) const {}
    // The heights of a cell's corners in the order A, C, D, B: (x, z), (x, z + 1), (x + 1, z + 1),
    // (x + 1, z). False (nothing written) for a cell outside the grid.
    virtual bool GetCellCornerAltitudes(uint32 x, uint32 z, float out[4]) const { return false; }
    // The highest of the cell's corner altitudes plus their water (when positive).
    virtual float GetMaxSurfaceLevel(uint32 x, uint32 z) const { return 0.0f; }
    virtual float GetAltitudeAtNearestGrid(float x, float z) const { return 0.0f; }
    // The sum of the rectangle's altitudes; 0 unless the rectangle lies in the grid.
    virtual float GetAltitudeCheckSum(const LNDRect& rect) const { return 0.0f; }
    virtual float MinHeight() const { return 0.0f; }
    virtual float MaxHeight() const { return 0.0f; }
    virtual float MinAllowedHeight() const { return 0.0f; }
    virtual float MaxAllowedHeight() const { return 0.0f; }
    virtual int32 GetTerrainGridIndex(float x, float z) const { return 0; }
    virtual void GetFaceNormal(float x, float z, tLNDVector3& normal) const {}
    virtual void GetLerpedNormal(float x, float z, tLNDVector3& normal) const {}
    virtual void GetVertexNormal(uint32 x, uint32 z, tLNDVector3& normal) const {}
    virtual float GetSeaLevel() const { return 0.0f; }
    // Altitude plus water depth.
    virtual float GetWaterLevel(int32 index) const { return 0.0f; }
    virtual float GetWaterLevel(float x, float z) const = 0;
    virtual float GetLerpedWaterLevel(float x, float z) const { return 0.0f; }
    // Positive where water stands over the vertex.
    virtual float GetWaterDepthAtVertex(int32 x, int32 z) const { return 0.0f; }
    virtual bool CellHasWater(uint32 x, uint32 z) const { return false; }
    virtual bool CellHasLand(uint32 x, uint32 z) const { return false; }
    virtual bool IsLandVertex(uint32 x, uint32 z) const { return false; }
    virtual bool IsWaterVertex(uint32 x, uint32 z) const { return false; }
    virtual bool IsSeaVertex(uint32 x, uint32 z) const { return false; }
    virtual bool AreSeaVertices(const LNDRect& rect) const { return false; }

    // --- Changes ----------------------------------------------------------------------------------
    virtual int32 TerrainType() const { return 0; }
    virtual bool SetTerrainType(int32 type) { return false; }
    virtual bool CreateFlatAreas(bool redisplay) { return false; }
    virtual bool CreateShoreCliffs(bool redisplay) { return false; }
    // False (and nothing changed) outside the allowed sea levels.
    virtual bool SetSeaLevel(float level) { return false; }
    virtual bool ChangeSeaLevel(bool raise) { return false; }
    virtual float GetDefaultTerrainRaiseLowerAmount() const { return 0.0f; }
    virtual void ChangeTerrainLevel(bool raise, float amount) {}
    virtual void SetAltitude(int32 index, float altitude) {}
    // Clamped to the allowed range; the water is reset from the sea level.
    virtual void SetAltitudeAtVertex(int32 x, int32 z, float altitude) {}
    virtual void SetAltitude(const LNDRect& rect, float altitude, bool redisplay, uint32 userData) {}
    virtual void LockAltitude(const LNDRect& rect, bool lock) {}
    virtual uint32 NumberOfWaterVertices() const { return 0; }
    virtual uint32 NumberOfWaterVertices(const LNDRect& rect) const { return 0; }
    virtual float GetSedimentValue(float x, float z) const { return 0.0f; }
    virtual void StartFlood() {}
    virtual bool ApplyBrush(uint32 brushId, tLNDBrushParameters& parameters) { return false; }
    virtual bool GetBrushExemplarID(eLNDBrushType type, uint32& id) const { return false; }
    virtual void BeginBrushScrub(uint32 brushId, uint32 extra) {}
    virtual void EndBrushScrub(uint32 brushId, uint32 extra) {}
    virtual float BrushRadius(uint32 brushId) const { return 0.0f; }
    virtual uint64 GetCostPerBrushApplication(uint32 brushId) const { return 0; }
    virtual bool GetUIElementsForBrush(uint32 brushId, tLNDBrushUIElements& out) const { return false; }
    virtual void UpdateWaveProducers() {}
    virtual bool IsGoodWaveProducerLocation(float x, float z, float radius) const { return false; }
    // The terrain's view (no reference added); null while it has none.
    virtual cILNDTerrainView* GetView() const { return nullptr; }
    virtual void DoLighting(const LNDRect& rect) {}
    virtual void RedisplayTerrain(bool heightChanged, bool waterChanged, const LNDRect& rect, uint32 userData) {}
    virtual bool IsTriangulationFlipped(uint32 x, uint32 z) const { return false; }
    virtual void HideTerrainCell(uint32 x, uint32 z, bool hide) {}
    virtual void HideEvenTriangle(uint32 x, uint32 z, bool hide) {}
    virtual void HideOddTriangle(uint32 x, uint32 z, bool hide) {}
    virtual bool IsEvenTriangleHidden(uint32 x, uint32 z) const { return false; }
    virtual bool IsOddTriangleHidden(uint32 x, uint32 z) const { return false; }
    virtual bool IsWholeCellHidden(uint32 x, uint32 z) const { return false; }
    virtual bool IsPointHidden(float x, float z) const { return false; }
    virtual void StartAccumulatingTextureUpdates() {}
    virtual void StopAccumulatingTextureUpdates() {}
    virtual bool IsAccumulatingTextureUpdates() const { return false; }
    // True when the cell's flags changed.
    virtual bool SetTerrainCellFlags(uint32 x, uint32 z, uint32 flags) { return false; }
    virtual uint32 GetTerrainCellFlags(uint32 x, uint32 z) const { return 0; }
    virtual bool GetWaterSurfaceDisplayState() const { return false; }
    virtual void SetWaterSurfaceDisplayState(bool on) {}
    virtual bool GetPlumbingInfoDisplayState() const { return false; }
    virtual void SetPlumbingInfoDisplayState(bool on) {}
    virtual void BeginLongTerrainOperation() {}
    virtual void EndLongTerrainOperation() {}
    // The three flags: tell the player when nothing differs; ask before matching; match edges that
    // face empty region tiles to the region's base height.
    virtual void ReconcileEdgesWithNeighboringCities(bool inform, bool ask, bool assumeDefault) {}
    virtual bool SaveObliterated(cIKWPersistDBSegment* segment) { return false; }

protected:
    ~cILNDTerrain() = default;
};

// The read-only height-map face (interface id kILNDTerrainMapIID) is the terrain's own interface;
// its height-map operations open it.
using cILNDTerrainMap = cILNDTerrain;
