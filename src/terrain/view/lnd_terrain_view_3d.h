// The terrain view: the city renderer's view object that draws the ground, the cliffs along the city
// edges, the optional cell grid and (through its water part) the water, and that answers terrain
// picks. The terrain makes it (class 0xC9B84E10) once the city is up and starts it with Init.
//
// It keeps, for the size of the city, the vertex records the driver draws (a surface item per vertex
// for the ground and for the water, cliff layers and water box points per edge) and the triangle
// indices of every cell row, and copies heights, water and colours into them only inside the
// rectangles the terrain reports. Each frame it culls by rows (culling/): which vertex rows, and
// which column span of each, can show anything for the region being drawn and for the whole screen;
// the ground is then drawn one texture at a time over all visible rows (surface/), each texture bound
// once per frame, through the driver's vertex buffer when it offers one (lnd_vert_buf_extn.h) or
// through the draw context.
//
// Beside it the view starts the parts that draw on the land (lnd_terrain_view_frame.h): the water
// and plumbing display, four overlay managers, the selection highlight and the ripples. Any of them
// may be missing or fail to start; the ground is drawn all the same.
//
// Unlike a class-wide design with one view per run, every structure here belongs to the object:
// tests and the viewer tool can hold several views, and nothing outlives the view.
//
// Main thread only: the renderer's passes, message delivery and the terrain's calls.
#pragma once

#include <list>
#include <set>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "terrain/view/lnd_terrain_view_frame.h"
#include "terrain/view/lnd_vert_buf_extn.h"
#include "util/io/kw_stream.h"

class cIKWGDriver;
class cIKWBuffer;
class cIY3DTextureBindingFactory;
class cY3DTextureBinding;
struct VX9FrustumData;

inline constexpr uint32 kLNDTerrainView3DIID = 0xC9B84E10;

// The host the view registers itself and its parts with (the city renderer). The game's host reaches
// the renderer through QP::spRenderer; tests install their own.
class cILNDViewObjectHost {
public:
    virtual bool AddViewObject(cIVX9ViewObject3D* object, int32 stage, uint32 priority) = 0;
    virtual bool RemoveViewObject(cIVX9ViewObject3D* object) = 0;

protected:
    ~cILNDViewObjectHost() = default;
};
// Null restores the renderer's host.
void LNDSetViewObjectHost(cILNDViewObjectHost* host);
cILNDViewObjectHost* LNDGetViewObjectHost();

// What a frustum covers of the ground for the culling: the outline (convex, in x, z) of everything
// the frustum sees between the lowest and the highest ground, and the plane a x + b y + c z + d = 0
// that bounds the visible heights from below (b > 0; a point is visible above it). The view builds
// it from the view utilities' record; the side edges of a rotated camera can run along the rows, so
// column spans come from the outline rather than from the two side rays alone.
struct tLNDFrustumFootprint {
    int32 count = 0;
    float outline[8][2] = {};
    float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    // The least and greatest z and x of the outline.
    float minZ = 0.0f, maxZ = 0.0f, minX = 0.0f, maxX = 0.0f;
    // Sets the outline to the convex hull of the points (at most eight).
    void SetOutline(const float (*points)[2], int32 n);
    // The x range of the outline within the band z0 <= z <= z1 (or the z range within x0 <= x <= x1);
    // false when the band misses it.
    bool RangeInZBand(float z0, float z1, float& lo, float& hi) const;
    bool RangeInXBand(float x0, float x1, float& lo, float& hi) const;
};

// One texture's spans of a cell row: columns, both ends inclusive, sorted, never overlapping.
struct tLNDSpan {
    int32 start = 0;
    int32 end = 0;
    bool operator==(const tLNDSpan&) const = default;
};
struct tLNDTextureSpanInfo {
    uint32 texture = 0;
    std::list<tLNDSpan> spans;
};
// The spans of one texture on one row to be drawn this frame.
struct tLNDRenderTexInfo {
    int32 row = 0;
    std::vector<tLNDSpan> spans;
};

// A levelled cell: its column and height, and the four surface items drawn in its place, in the
// order (x, z), (x, z+1), (x+1, z+1), (x+1, z).
struct tLNDLevelCellInfo {
    int32 x = 0;
    float height = 0.0f;
};
struct tLNDCellQuad {
    tLNDSurfaceItem v[4];
};

class cLNDTerrainView3D final : public cVX9ViewObject3D,
                                public cILNDTerrainView,
                                public cIKWMessageTarget2,
                                public cIKWSerializable {
public:
    static constexpr uint16 kRecordVersion = 1;
    static constexpr uint32 kGridTextureInstance = 0xA990B2F0;
    static constexpr int32 kZoomCount = 5;
    static constexpr uint32 kMaxTextureId = 4096; // land type ids keep 12 bits for the texture
    static constexpr uint32 kTerrainTextureType = 0x7AB50E44;
    static constexpr uint32 kTerrainTextureGroup = 0x891B0E1A;
    // Land types the cliff layers are textured with, top to bottom.
    static constexpr uint16 kEdgeLayerTextures[kLNDEdgeLayerCount] = {17, 16, 21};

    cLNDTerrainView3D();
    ~cLNDTerrainView3D();
    cLNDTerrainView3D(const cLNDTerrainView3D&) = delete;
    cLNDTerrainView3D& operator=(const cLNDTerrainView3D&) = delete;

    // ---- Object model ----
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // ---- Life ----
    // False when started already. Takes the terrain's sizes, makes the structures, starts the parts,
    // subscribes to its messages and registers with the renderer.
    bool Init(cILNDTerrain* terrain) override;
    bool Shutdown() override;
    bool IsInitialized() const { return mInitialized; }
    // Nothing when the counts are the current ones; else every size-dependent structure is made anew.
    void SetTerrainSize(int32 cellsX, int32 cellsZ);

    // ---- The renderer's view object ----
    // Pass 0: the ground; other passes: the water. Always true.
    bool Update(VX9DrawContext* context) override;
    bool Pick(const cY3DVector3& origin, const cY3DVector3& direction, VX9DrawContext* context,
              float* point) override;
    // Walks the cells under the ray; the distance along the ray where it meets the ground (or the
    // water surface with includeWater).
    bool PickTerrain(const cY3DVector3& origin, const cY3DVector3& direction, float* distance,
                     bool includeWater);

    // ---- Messages and the saved record ----
    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kLNDTerrainView3DIID; }

    // ---- The terrain's view ----
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType type) const override;
    cILNDOverlayManager* GetOverlayManager(int32 index) const;
    void SetTriangleIndicesForCell(uint32 cellZ, uint32 cellX) override;
    void SetLightingUpdateRect(const LNDRect& rect) override;
    void SetLightingUpdateRect(const LNDRect* rect) override {
        SetLightingUpdateRect(rect != nullptr ? *rect : LNDRect(0, 0, mCellsX, mCellsZ));
    }
    bool Pick(const cY3DVector3& origin, const cY3DVector3& direction, VX9DrawContext*, float* distance,
              bool includeWater) override {
        return PickTerrain(origin, direction, distance, includeWater);
    }
    void SetLightingUpdateRectForCity();
    float GetHighestDrawnAltitude() const override;
    float GetLowestDrawnAltitude() const override;
    float GetHighestDrawnAltitudeIn(const LNDRect& rect) const override;
    void InvalidateTextureSpans(int32 firstRow, int32 lastRow) override { MarkTextureSpanInfoDirty(firstRow, lastRow); }
    void SetTerrainType(int32 type) override { ChangeTerrainType(type); }
    void SetUpTexturesForCurrentTerrainTypeAndZoom() override { SetUpTexturesForZoom(mCurZoom); }
    uint32 GetTextureVariantCount(uint32 baseTexture, uint32 zoom) const override;
    bool MarkSelected(const std::vector<std::pair<int32, int32>>& cells, int32 colorType,
                      bool clear) override;
    bool MarkSelected(const std::vector<VX9Point<int32>>& cells, eHilightColorType color,
                      bool clear) override;
    bool MarkSelected(const VX9Rect<int32>& rect, eHilightColorType color, bool clear) override;
    bool MarkSelected(const VX9Point<int32>& cell, eHilightColorType color, bool clear) override;
    bool MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture, uint8 rotation,
                      bool mirror, eHilightColorType color, uint8 opacity, bool clear) override;
    bool MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture, uint8 rotation,
                      bool mirror, uint32 colour, uint32 op, bool clear) override;
    void ClearCurrentSelections() override;

    bool SetAutomaticCellCursorUpdateStatus(bool on) override;
    bool IsWaterGlareEnabled() const override { return mWaterGlare; }
    void SetWaterGlareStatus(bool on) override;
    void SetWaterColorUpdateRect(const LNDRect* rect);
    bool IsWaterColorValid() const { return mWaterColorValid; }
    // The rectangle whose water colours are due; marks them valid.
    LNDRect TakeWaterColorUpdateRect();
    bool GetDisplayGridFlag() const override { return mDisplayGrid; }
    void SetDisplayGridFlag(bool on) override;
    // "level x z height" and "unlevel x z"; false for anything else.
    bool HandleCheatCommand(const char* commandLine);
    bool HandleCheatCommand(cJNCmdLine& commandLine) override;
    float NightAmount() const { return mNightAmount; }
    // Copies heights (and the edges' cliff and water box heights), or water heights, from the terrain
    // for an inclusive vertex rectangle (clipped to the grid).
    void ObtainHeightFieldInfo(const LNDRect& rect);
    void ObtainWaterSurfaceInfo(const LNDRect& rect);

    // ---- For the parts that draw beside the view ----
    // The frame being drawn (context and extension null outside the view's own drawing).
    const tLNDViewFrame& Frame() const { return mFrame; }
    void GetCullingInfo(int32* firstRow, int32* endRow, const int32** colStart, const int32** colEnd) const;
    const tLNDCullingRecord& DrawRecord() const { return mDraw; }
    const tLNDCullingRecord& ViewRecord() const { return mView; }
    // Geometry of a rectangle of vertices (x0, z0, x1, z1; x1 and z1 exclusive) for the overlays: the
    // ground's cells (levelled cells included) in the draw or the view frustum; the caller sets
    // textures and state.
    void DrawTerrainMeshSubsetInDrawFrustum(const LNDRect& rect, VX9DrawContext* context);
    void DrawTerrainMeshSubsetInViewFrustum(const LNDRect& rect, VX9DrawContext* context);
    void DrawTerrainMeshSubsetWithVertBufExtension(VX9DrawContext* context, cLNDVertBufExtn* extension,
                                                   const LNDRect& rect, bool viewFrustum);
    // The same cells with each corner at the higher of ground and water.
    void DrawMixedMeshSubsetInDrawFrustum(const LNDRect& rect, VX9DrawContext* context);
    void DrawMixedMeshSubsetInViewFrustum(const LNDRect& rect, VX9DrawContext* context);
    // One cell of the ground: plain, or with the caller's texture coordinates and alpha.
    void DrawTerrainQuad(VX9DrawContext* context, uint32 x, uint32 z) override;
    void DrawTexturedTerrainQuad(VX9DrawContext* context, uint32 x, uint32 z, const float uv[4][2], float alpha,
                                 bool force);
    void DrawTexturedTerrainQuad(VX9DrawContext* context, uint32 x, uint32 z, cY3DVector2* uv, float alpha,
                                 bool force) override;
    // The image resource (terrain texture type and group) decoded to a colour type; null without it.
    cIKWBuffer* GetBuffer(uint32 instance, uint32 colorType);

    // ---- Culling and texture spans (culling/) ----
    // A frustum's footprint from the view utilities' record, for ground between the two heights.
    static tLNDFrustumFootprint FootprintOf(const VX9FrustumData& frustum, float lowest, float highest);
    void ComputeDrawRects(const tLNDFrustumFootprint& f, tLNDCullingRecord& record) const;
    void ComputeMinimumVisibleHeights(const tLNDFrustumFootprint& f, const tLNDCullingRecord& record,
                                      float* heights) const;
    void ComputeHeightBasedCulling(const tLNDFrustumFootprint& f, tLNDCullingRecord& record) const;
    // The draw record every frame (with the facing sides), the view record after a change.
    void ComputeDrawFrustumOptimizationInfo(const tLNDFrustumFootprint& f, int32 edgeA, int32 edgeB);
    void ComputeViewFrustumOptimizationInfo(const tLNDFrustumFootprint& f);
    void MarkTextureSpanInfoDirty(int32 firstRow, int32 lastRow);
    bool IsTextureSpanInfoDirty(int32 row) const;
    void ComputeTextureSpansForRow(int32 z);
    const std::list<tLNDTextureSpanInfo>& TextureSpans(int32 row) const { return mTextureSpans[size_t(row)]; }
    static void AddTextureSpan(std::list<tLNDTextureSpanInfo>& list, uint32 texture, int32 start, int32 end,
                               int32 cellsX);
    static void MergeTextureSpan(tLNDTextureSpanInfo& info, tLNDSpan span);
    // The next texture of the rows not yet in `drawn`, with its visible spans on every row from
    // `index` on; an empty list when none is left.
    void GetNextTextureToDraw(const std::vector<int32>& rows, size_t& index, const std::set<uint32>& drawn,
                              uint32& texture, std::vector<tLNDRenderTexInfo>& out) const;

    // ---- Surface drawing (surface/) ----
    void SetTriangleIndicesForAllRows();
    const uint16* RowTriangleIndices(int32 z) const { return &mAllTriangleIndices[size_t(z) * size_t(6 * mCellsX)]; }
    void SetUpTexturesForZoom(int32 zoom);
    void ReleaseLoadedTerrainTextures();
    void AssignTerrainAndWaterTextureCoordinates(int32 zoom, int32 rotation);
    void DoLighting();
    void LightBorderCliffs();
    void UpdateBorderHeight(int32 side, int32 index, float altitude, float waterLevel);
    void DrawTerrainSurface(VX9DrawContext* context, cLNDVertBufExtn* extension);
    void DrawTextureLessTerrainSurface(VX9DrawContext* context, cLNDVertBufExtn* extension);
    void DrawTexturedTerrainSurface(VX9DrawContext* context, cLNDVertBufExtn* extension);
    void DrawSideCliffs(VX9DrawContext* context, const tLNDFrustumFootprint& f);
    void DrawGrid(VX9DrawContext* context, cLNDVertBufExtn* extension);
    void LevelCell(int32 x, int32 z, float height) override;
    void RemoveCellLevelling(int32 x, int32 z) override;
    bool IsCellLevelled(int32 x, int32 z) const;
    // The texture weight of vertex i for texture t: the first slot holding t, up to an empty slot.
    uint8 TextureWeightAt(int32 index, uint32 texture) const;

    // ---- Read-only views for tests and tools ----
    int32 CellsX() const { return mCellsX; }
    int32 CellsZ() const { return mCellsZ; }
    int32 SideStart(int32 side) const { return mVertStart[side]; }
    int32 SideIncrement(int32 side) const { return mVertIncrement[side]; }
    const std::vector<tLNDSurfaceItem>& Points() const { return mPoints; }
    const std::vector<tLNDSurfaceItem>& WaterPoints() const { return mWaterPoints; }
    const std::vector<uint16>& AllTriangleIndices() const { return mAllTriangleIndices; }
    const std::vector<uint16>& LevelCellCounters() const { return mLevelCellCounters; }
    const std::vector<tLNDCellQuad>& LevelCellQuads(int32 z) const { return mLevelCellQuads[size_t(z)]; }
    const tLNDBorderPoint* BorderPoints(int32 side, int32 layer) const { return mBorderPoints[side][layer].data(); }
    const int32* FacingSides() const { return mFacingSides; }
    bool IsLightingValid() const { return mLightingValid; }
    const LNDRect& LightingUpdateRect() const { return mLightingRect; }
    bool HasPart(eLNDTerrainViewPart kind) const { return mParts[kind] != nullptr; }
    int32 CurrentZoom() const { return mCurZoom; }
    int32 CurrentRotation() const { return mCurRotation; }
    float TextureTilingFactor() const { return mTexTilingFactor; }
    // Edge cliff thickness tables (two layers, 257 entries each).
    float* EdgeLayerHeights(int32 layer) { return mEdgeLayerHeights[layer]; }
    // Footprints used in place of the camera's (tests, the benchmark).
    void SetFootprints(const tLNDFrustumFootprint& draw, const tLNDFrustumFootprint& view);
    // The render option that sends rows through the driver's vertex buffer (on by default).
    void SetUseVertexBuffers(bool on) { mUseVertexBuffers = on; }

private:
    void CreateSizeSpecificStructures();
    void InitBorderPoints();
    void ChangeTerrainType(int32 type);
    void StartParts();
    void StopParts();
    void Subscribe(bool on);
    void RegisterWithHost(bool on);
    void FillFrame(VX9DrawContext* context, cLNDVertBufExtn* extension);
    void DrawTerrainLayers(VX9DrawContext* context, cLNDVertBufExtn* extension);
    void DrawWaterLayers(VX9DrawContext* context);
    bool FootprintsFor(VX9DrawContext* context, tLNDFrustumFootprint& draw, tLNDFrustumFootprint& view,
                       int32& edgeA, int32& edgeB) const;
    void ApplyViewRenderState(VX9DrawContext* context);
    void DrawSurfaceRows(VX9DrawContext* context, cLNDVertBufExtn* extension, const std::vector<int32>& rows);
    void DrawMeshSubset(const LNDRect& rect, VX9DrawContext* context, const tLNDCullingRecord& record);
    void DrawMixedMeshSubset(const LNDRect& rect, VX9DrawContext* context, const tLNDCullingRecord& record);
    void UpdateLevelCellsFromTerrain(int32 z, size_t first, size_t end);
    void UpdateLevelCellLighting(int32 z, size_t first, size_t end);
    uint32 TextureForId(uint32 id) const;
    void ReadTuning();
    void InitializeCityEdgeLayerHeights();
    cILNDSelectionArea* Selection() const;

    // Started state, the terrain and the parts.
    bool mInitialized = false;
    bool mLoadedFromSave = false;
    cILNDTerrain* mTerrain = nullptr;   // one reference while started
    cLNDTerrain* mTerrainImpl = nullptr; // the same object, when it is the engine's terrain
    cIKWUnknown* mParts[kLNDPartCount] = {};
    bool mRegistered = false;
    bool mSubscribed = false;
    bool mAutoCellCursor = false;

    // Lighting and water colour update rectangles.
    bool mLightingValid = true;
    LNDRect mLightingRect;
    float mNightAmount = 0.0f;
    bool mWaterColorValid = true;
    bool mWaterGlare = true;
    LNDRect mWaterColorRect;
    int32 mFacingSides[2] = {0, 0};

    // Culling.
    tLNDCullingRecord mDraw;
    bool mViewChanged = true;
    tLNDCullingRecord mView;

    // Sizes and sides.
    int32 mCellsX = 0, mCellsZ = 0, mVertsX = 0, mVertsZ = 0;
    float mCityWidth = 0.0f, mCityDepth = 0.0f;
    int32 mVertStart[kLNDSideCount] = {};
    int32 mVertIncrement[kLNDSideCount] = {};
    int32 mSideCount[kLNDSideCount] = {};

    // Size-dependent structures.
    std::vector<tLNDSurfaceItem> mPoints;
    std::vector<tLNDSurfaceItem> mWaterPoints;
    std::vector<uint16> mTriangleIndices;        // one row, plain cells
    std::vector<uint16> mFlippedTriangleIndices; // one row, flipped cells
    std::vector<uint16> mLevelCellQuadTriIndices;
    std::vector<uint16> mAllTriangleIndices;
    std::vector<uint16> mLevelCellCounters; // (cellsX + 1) per cell row
    std::vector<std::vector<tLNDCellQuad>> mLevelCellQuads;
    std::vector<std::vector<tLNDLevelCellInfo>> mLevelCellInfos;
    std::vector<tLNDBorderPoint> mBorderPoints[kLNDSideCount][kLNDEdgeLayerCount];
    std::vector<tLNDColorPoint> mWaterBoxPoints[kLNDSideCount];
    // Per side: the cliff cells' indices (cell i from top i, top i + 1 and their bottoms).
    std::vector<uint16> mSideTriangleIndices[kLNDSideCount];

    // Texture spans per cell row and their dirty bits.
    std::vector<std::list<tLNDTextureSpanInfo>> mTextureSpans;
    std::vector<bool> mTexSpanDirty;

    // Textures and their coordinates.
    int32 mCurTerrainType = 1;
    int32 mCurZoom = 5;
    int32 mCurRotation = 4;
    int32 mTextureZoom = 5;
    int32 mTextureRotation = 4;
    std::vector<cY3DTextureBinding*> mTerrainTextures[kZoomCount]; // kMaxTextureId each, one reference
    bool mTexturesLoaded[kZoomCount] = {};
    cY3DTextureBinding* mGridTexture = nullptr;
    cIY3DTextureBindingFactory* mBindings = nullptr; // as it was at Init (no reference)

    // Tuning.
    float mTexTilingFactor = 0.0017578125f;
    bool mDisplayWaterSurface = true;
    bool mDisplayTerrainSurface = true;
    float mMeanEdgeLayerHeights[2] = {0.0f, 0.0f};
    float mEdgeTexTilingFactors[3] = {0.0f, 0.0f, 0.015625f};
    float mEdgeBrightnessFactor = 0.7f;
    float mEdgeLayerHeights[2][257] = {};

    // Drawing state.
    bool mDisplayGrid = false;
    bool mUseVertexBuffers = true;
    bool mRenderStatePacked = false;
    tLNDViewFrame mFrame;
    std::vector<int32> mRowScratch;
    cLNDVertBufExtn mExtension;
    bool mFixedFootprints = false;
    tLNDFrustumFootprint mFixedDraw, mFixedView;
};

cIKWUnknown* KWCOM_CreatecLNDTerrainView3D();
