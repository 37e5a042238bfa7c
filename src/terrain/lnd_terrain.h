// cLNDTerrain: the city's height field (class 0xe98f9525, one per city, a component the city makes
// by class id). It owns the vertex array and answers every altitude, water level and normal; it is
// shaped by edits, brushes, erosion and edge reconciliation, covered with ground textures, saved in
// records of its own and made from flat ground, a grey-scale picture or the landscape of an
// obliterated city.
//
// The work is spread over the folders of src/terrain by idea: field/ (queries, edits, redisplay),
// life/ (set-up, creation, messages, commands, tuning), persist/ (records), reconcile/ (edges against
// neighbours), brushes/, erosion/ (ini, wind, water, flood, water proximity), cover/ (textures,
// normals, cliffs), shores/ (shores, sea cliffs, marked regions, flat areas, ash) and water/ (the
// surface water, a component of its own).
//
// Where the terrain's own rules would go wrong it takes the safe course:
// - saved records are refused unless their counts match the city (and each other), so a short or
//   hostile record can neither overflow the vertex array nor leave it half read;
// - altitudes given by commands must be finite; brush strengths and sizes from commands are bounded;
// - GetAltitude interpolates on the diagonal the cell is drawn with, so objects neither float nor
//   sink on cells flipped for cliffs;
// - a picture that cannot be read makes a flat terrain and says so, instead of a terrain at height 0
//   reported as made;
// - a missing brush texture leaves that component out instead of stopping the program;
// - decals and effects per vertex stop at the component's maximum, not one past it.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "terrain/brushes/lnd_brush_description.h"
#include "terrain/field/lnd_terrain_grid_face.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "util/io/kw_stream.h"

class cIKWBuffer;
class cIKWCommandParameterSet;
class cIVX9City;
class cIVX9Simulator;
class cLNDSurfaceWater;
class cJNString;

// The terrain's records in a saved city (group = the class id).
inline constexpr uint32 kLNDTerrainRecordGroup = 0xE98F9525;
inline constexpr uint32 kLNDMiscRecordType = 0x8A91E7E3;
inline constexpr uint32 kLNDAltitudeRecordType = 0xA9DD6FF4;
inline constexpr uint32 kLNDVertexFlagsRecordType = 0x8A91E7E0;
inline constexpr uint32 kLNDEdgeRecordFirstInstance = 100;
// The surface water of the city's vertices (the misc type, beside the sea level).
inline constexpr uint32 kLNDSurfaceWaterRecordInstance = 5;
// The concrete terrain behind its interfaces (asked only by the terrain engine itself).
inline constexpr uint32 kLNDTerrainImplIID = 0x7E4A1D01;
// The largest city side in cells that the terrain takes.
inline constexpr int32 kLNDMaxCellCount = 4096;
// The highest ground either way that the terrain draws, measures and saves: the redisplay tells its
// heights in 16-bit words, ground a billion units high is drawn in torn pieces, and at the top of the
// floats the height between two vertices is minus infinity. Nothing the game does takes the ground
// past it (the tuning's height limits are held within it); a saved altitude past it (from a build
// that let a plug-in's limits go further) is held at it when read.
inline constexpr float kLNDMaxAltitude = 65535.0f;

class cLNDTerrain final : public cILNDTerrain,
                          public cIKWMessageTarget2,
                          public cIKWSerializable,
                          public cIVX9CityComponent,
                          public cIVX9ObliterationSource,
                          public cIVX9SavedSizeCheck {
public:
    static constexpr uint16 kBodyVersion = 2;

    cLNDTerrain();
    ~cLNDTerrain();
    cLNDTerrain(const cLNDTerrain&) = delete;
    cLNDTerrain& operator=(const cLNDTerrain&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    uint32 Release() override;

    // --- Life cycle (life/) ---
    static bool StaticInit();
    static bool StaticShutdown(void* = nullptr);
    static void ReadTuningParameters();
    bool Init() override;
    bool Shutdown() override;
    bool IsInitialized() const override { return mInitialized; }
    bool Create();
    bool CreateFromGrayScaleImage(const cJNString& path);
    bool CreateFromGrayScaleImage(cIKWBuffer* buffer);
    bool CreateFlatAreas(bool redisplay) override;
    void DoPostCityInit();
    void DoAnimationTick(uint32 elapsedMicroseconds);
    void DoMonthlySimulation() {}
    bool DoMessage(cIKWMessage2* message) override;
    bool SetTerrainType(int32 type) override;
    int32 TerrainType() const override { return mTerrainType; }
    bool WasCreatedFromImage() const { return mCreatedFromImage; }
    bool IsLoaded() const { return mLoaded; }
    // Whether the ground came from a saved city (rather than being made at Init).
    bool CameFromSave() const { return mFromSave; }
    // Whether the ground a load read (if any) is the ground of a city of that many cells a side.
    bool FitsCitySize(int32 cellsX, int32 cellsZ) const override;
    uint32 CitySizeType() const { return mCitySizeType; }
    float HighestNormalAltitude() const { return mMaxNormalHeight; }
    // The zoom index the per-zoom tunables are read with (0..4).
    uint32 ZoomIndex() const { return mZoom; }
    void SetZoomIndex(uint32 zoom) { mZoom = zoom < kLNDZoomCount ? zoom : kLNDZoomCount - 1; }

    // --- The height field (field/) ---
    float CellWidth() const override { return 16.0f; }
    int32 CellCountX() const override { return mCellCountX; }
    int32 CellCountZ() const override { return mCellCountZ; }
    int32 VertexCountX() const { return mVertexCountX; }
    int32 VertexCountZ() const { return mVertexCountZ; }
    int32 VertexTotal() const { return mVertexTotal; }
    float Width() const { return mWidth; }
    float Depth() const { return mDepth; }
    LNDRect CityRect() const { return {0, 0, mCellCountX, mCellCountZ}; }
    void GetCityRectInTerrainGridUnits(LNDRect& rect) const { rect = CityRect(); }
    int32 GetVertIndex(int32 x, int32 z) const override { return x + z * mVertexCountX; }
    void GetVertex(int32 index, int32& x, int32& z) const override;
    bool LocationIsInBounds(float x, float z) const override;
    float GetAltitude(float x, float z) const override;
    float GetAltitude(int32 index) const override;
    float GetAltitudeAtVertex(int32 x, int32 z) const override;
    bool GetAltitudeAtVertex(int32 x, int32 z, float& out) const override;
    void GetAltitudes(const LNDRect& rect, float* out, int32 rowStep, int32 columnStep) const override;
    void GetWaterDepths(const LNDRect& rect, float* out, int32 rowStep, int32 columnStep) const override;
    bool GetCellCornerAltitudes(uint32 x, uint32 z, float out[4]) const override;
    float GetMaxSurfaceLevel(uint32 x, uint32 z) const override;
    float GetAltitudeAtNearestGrid(float x, float z) const override;
    float GetAltitudeCheckSum(const LNDRect& rect) const override;
    float MinHeight() const override { return mMinHeight; }
    float MaxHeight() const override { return mMaxHeight; }
    float MinAllowedHeight() const override;
    float MaxAllowedHeight() const override;
    int32 GetTerrainGridIndex(float x, float z) const override;
    void GetFaceNormal(float x, float z, tLNDVector3& normal) const override;
    void GetLerpedNormal(float x, float z, tLNDVector3& normal) const override;
    void GetVertexNormal(uint32 x, uint32 z, tLNDVector3& normal) const override;
    float GetSeaLevel() const override { return mSeaLevel; }
    float GetWaterLevel(int32 index) const override;
    float GetWaterLevel(float x, float z) const override;
    float GetLerpedWaterLevel(float x, float z) const override;
    float GetWaterDepthAtVertex(int32 x, int32 z) const override;
    float GetWaterDepthAtVertex(int32 index) const;
    bool CellHasWater(uint32 x, uint32 z) const override;
    bool CellHasLand(uint32 x, uint32 z) const override;
    bool IsLandVertex(uint32 x, uint32 z) const override;
    bool IsWaterVertex(uint32 x, uint32 z) const override;
    bool IsSeaVertex(uint32 x, uint32 z) const override;
    bool IsLandVertex(int32 index) const { return Depth(index) <= 0.0f; }
    bool IsWaterVertex(int32 index) const { return Depth(index) > 0.0f; }
    bool IsSeaVertex(int32 index) const { return mVertices[index].altitude < mSeaLevel; }
    bool AreSeaVertices(const LNDRect& rect) const override;
    int32 GetNeighboringSeaVertex(int32 index) const;
    // Bit d set when direction d (0 (-1, 0), 1 (-1, -1), 2 (0, -1), ... 7 (-1, +1)) stays in the grid.
    uint8 GetNeighbors(int32 x, int32 z) const;
    int32 GetNeighborWithLowestWaterLevel(int32 index) const;
    void RecomputeWaterLevel(const LNDRect& rect);
    void SaveWaterLevelsInTempArray(const LNDRect& rect);
    void RestoreWaterLevelsFromTempArray(const LNDRect& rect);
    // The lowest and highest altitude of the whole grid, kept per block of 16 x 16 vertices so that
    // an edit finds them again at the cost of the blocks it touched (RefreshMinAndMaxHeights).
    void FindMinAndMaxHeights();
    // After altitudes changed inside `rect` only (vertex rectangle).
    void RefreshMinAndMaxHeights(const LNDRect& rect);
    void FindMinAndMaxHeights(const LNDRect& rect, float& min, float& max) const;
    // The same over `rect`, taking the blocks that RefreshMinAndMaxHeights(refreshed) has just found
    // again, where they lie wholly inside `rect`, from their kept values: an edit's redisplay then
    // reads the ground it touched once, not twice.
    void FindMinAndMaxHeights(const LNDRect& rect, const LNDRect& refreshed, float& min, float& max) const;
    void EnsureMinAllowedHeight();
    void SetAltitude(int32 index, float altitude) override;
    void RaiseVertex(int32 index, float amount);
    void LowerVertex(int32 index, float amount);
    void SetAltitudeAtVertex(int32 x, int32 z, float altitude) override;
    void SetAltitude(const LNDRect& rect, float altitude, bool redisplay, uint32 userData) override;
    void LockAltitude(const LNDRect& rect, bool lock) override;
    void ChangeTerrainLevel(bool raise, float amount) override;
    bool SetSeaLevel(float level) override;
    bool ChangeSeaLevel(bool raise) override;
    float GetDefaultTerrainRaiseLowerAmount() const override;
    uint32 NumberOfWaterVertices() const override { return mWaterVertexCount; }
    uint32 NumberOfWaterVertices(const LNDRect& rect) const override;
    void FlipInternalTriangulation(uint32 x, uint32 z, bool on);
    void FlipExternalTriangulation(uint32 x, uint32 z, bool on);
    bool IsTriangulationFlipped(uint32 x, uint32 z) const override;
    void HideTerrainCell(uint32 x, uint32 z, bool hide) override;
    void HideEvenTriangle(uint32 x, uint32 z, bool hide) override;
    void HideOddTriangle(uint32 x, uint32 z, bool hide) override;
    bool IsEvenTriangleHidden(uint32 x, uint32 z) const override;
    bool IsOddTriangleHidden(uint32 x, uint32 z) const override;
    bool IsWholeCellHidden(uint32 x, uint32 z) const override;
    bool IsPointHidden(float x, float z) const override;
    bool SetTerrainCellFlags(uint32 x, uint32 z, uint32 flags) override;
    uint32 GetTerrainCellFlags(uint32 x, uint32 z) const override;
    void ClearVertexPropertyFlags(uint16 mask);
    void ClearVertexPropertyFlags(const LNDRect& rect, uint16 mask);
    void ClearVertexCliffFlipTriangulationFlags(const LNDRect& rect);
    void RedisplayTerrain(bool heightChanged, bool waterChanged, const LNDRect& rect, uint32 userData) override;
    void RedisplayTerrain(bool heightChanged, bool waterChanged, int32 x0, int32 z0, int32 x1, int32 z1,
                          uint32 userData);
    // `refreshed`: the rectangle whose blocks of heights were just found again (empty: none).
    void ComputeMinAndMaxAltitudeForTerrainRedisplay(const LNDRect& rect, float& lo, float& hi,
                                                     const LNDRect& refreshed = LNDRect::Empty()) const;
    void StartAccumulatingTextureUpdates() override;
    void StopAccumulatingTextureUpdates() override;
    bool IsAccumulatingTextureUpdates() const override { return mAccumulating; }
    void BeginLongTerrainOperation() override;
    void EndLongTerrainOperation() override;
    bool GetWaterSurfaceDisplayState() const override { return mWaterSurfaceDisplay; }
    void SetWaterSurfaceDisplayState(bool on) override;
    bool GetPlumbingInfoDisplayState() const override;
    void SetPlumbingInfoDisplayState(bool on) override;
    cILNDTerrainView* GetView() const override { return mViewPresent ? mView : nullptr; }
    // Grows the rectangle by n on every side, limited to the grid.
    void PadRectangle(LNDRect& rect, int32 n) const;
    LNDRect CreateVertRectAroundVertex(int32 x, int32 z, int32 r) const;
    // The rotated square of a brush: four corners (x, z).
    static void ComputeRectAroundPt(float pts[4][2], float cx, float cz, float width, float depth, float angle);
    bool RectIsInCityBounds(const float pts[4][2]) const;
    // Rows zMin..zMax of vertices under the rotated rectangle; minX/maxX are indexed by row.
    void ComputeSpansForRectangle(const float pts[4][2], std::vector<int32>& minX, std::vector<int32>& maxX,
                                  int32& zMin, int32& zMax) const;
    bool ComputeBooleanFnForRect(const float pts[4][2], bool (cLNDTerrain::*test)(int32) const,
                                 float fraction) const;
    const tLNDVertexInfo& Vertex(int32 index) const { return mVertices[index]; }
    tLNDVertexInfo& Vertex(int32 index) { return mVertices[index]; }
    const std::vector<tLNDVertexInfo>& Vertices() const { return mVertices; }
    // The water depth of a vertex (0 while the surface water holds no record for it).
    float Depth(int32 index) const;
    void SetView(cILNDTerrainView* view);

    // --- Commands and reconciliation (life/, reconcile/) ---
    void ReconcileEdgesWithNeighboringCities(bool inform, bool ask, bool assumeDefault) override;
    void ComputeEdgeVerticesToReconcile(std::map<int32, float>& map, bool assumeDefault);
    // The edge of a neighbour whose region vertex rectangle is `nb` (inclusive, region vertices),
    // read from its saved edge list, against our rectangle `own`.
    void ComputeMaxHeightsForEdgeVertices(const LNDRect& own, const LNDRect& nb, const std::vector<float>& edge,
                                          std::map<int32, float>& map) const;
    void UpdateMaxHeightsForEdgeVerticesAssumingDefaultNeighborHt(int32 edge, int32 tx, int32 tz, int32 tileX,
                                                                  int32 tileZ, float h,
                                                                  std::map<int32, float>& map) const;
    static bool GetEdgeSharedWithNeighboringCity(const LNDRect& own, const LNDRect& nb, int32& p1x, int32& p1z,
                                                 int32& p2x, int32& p2z);
    void ComputeCellsAndVertsAffectedByReconcilliation(const std::map<int32, float>& map,
                                                       std::vector<int32>& cells, std::vector<int32>& verts) const;
    void LockEdgeVerticesAndSmoothen(const std::map<int32, float>& map, const std::vector<int32>& verts);

    // --- Persistence (persist/) ---
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;
    bool Save(cIKWPersistDBSegment* segment) const;
    bool Load(cIKWPersistDBSegment* segment);
    bool SaveObliterated(cIKWPersistDBSegment* segment) override;
    // An obliterated city's landscape comes without its water (none is saved with it).
    bool LoadObliterated(cIKWPersistDBSegment* segment);
    // The water a load read, given to the surface water once it has reset itself to the sea level
    // (its start after the terrain's): true when there was water for this grid and the records took it.
    bool RestoreLoadedWater(cLNDSurfaceWater& water);
    // A saved edge list of any saved city, for reconciliation: checked against `expected` values.
    static bool LoadEdgeAltitudes(int32 edge, cIKWPersistDBSegment* segment, std::vector<float>& out,
                                  uint32 expected);

    // --- Brushes (brushes/) ---
    bool ApplyBrush(uint32 brushId, tLNDBrushParameters& parameters) override;
    // The same, saying in `reason` why it failed: no brush of that id, or a falloff texture that
    // could not be loaded (what the components before it changed stays changed and redisplayed).
    bool ApplyBrushOrSayWhy(uint32 brushId, tLNDBrushParameters& parameters, std::string& reason);
    bool GetBrushExemplarID(eLNDBrushType type, uint32& id) const override;
    void BeginBrushScrub(uint32 brushId, uint32 extra) override;
    void EndBrushScrub(uint32 brushId, uint32 extra) override;
    float BrushRadius(uint32 brushId) const override;
    uint64 GetCostPerBrushApplication(uint32 brushId) const override;
    bool GetUIElementsForBrush(uint32 brushId, tLNDBrushUIElements& out) const override;

    // The context each brush function sees.
    struct tBrushContext {
        float currentX = 0, currentZ = 0, previousX = 0, previousZ = 0;
        int32 zoom = 0;
        uint8 texel = 0;
        float strength = 0;
        float targetAltitude = 0;
        tLNDBrushComponent* component = nullptr;
        tLNDBrushParameters* parameters = nullptr;
        tLNDBrushDescription* description = nullptr;
        int32 brushCellX = 0, brushCellZ = 0;
        float size = 0;
        float angle = 0;
    };
    using tBrushFn = bool (cLNDTerrain::*)(int32, const tBrushContext&);
    // The texel of the context's falloff texture under vertex (x, z); false outside the texture.
    bool GetTextureValue(int32 x, int32 z, tBrushContext& context) const;

    // --- Erosion, hydrology (erosion/) ---
    static void ReadTerrainIniFile();
    // Parses ini text as the terrain ini file (the tests' and the tools' way in).
    static void ReadTerrainIniText(const char* text, size_t size);
    void DoErosion(uint32 kind, bool regionTunables);
    void DoWaterErosion(const LNDRect& rect, int32 flowSteps);
    void DoWindErosion(int32 iterations);
    void StartFlood() override;
    void DoFloodFlowStep();
    bool IsFlooding() const { return mFlooding; }
    // Recomputes the distances to water once at least 100 vertices' worth of change has gathered:
    // around the gathered rectangle only, or over the whole map when asked for it (or when the
    // grid is new).
    void ComputeWaterProximityValues(const LNDRect& rect);
    // Distances from the water inside `sources`, written over the vertices of `region` (inside it).
    void SpreadWaterProximity(const LNDRect& sources, const LNDRect& region);
    void UpdateMoistureValues(const LNDRect& rect);
    float GetSedimentValue(float x, float z) const override;
    uint8 WaterProximity(int32 x, int32 z) const { return mWaterProximity[size_t(z) * mVertexCountX + x]; }

    // --- Surface cover (cover/) ---
    static void ReadTextureInfos();
    // Lays the textures and colours of the rectangle (grown by the textures' spread, the rectangle
    // given back grown). Only ground whose heights changed has the weather's moisture brought up
    // to date first: moisture is the weather's own state, saved with it, and a start, a zoom or a
    // change of terrain type moves no ground.
    void AssignSurfaceTexturesAndColors(LNDRect& rect, bool heightsChanged = false);
    void DecideSurfaceCover(const LNDRect& rect);
    void ClearSurfaceTextures(const LNDRect& rect);
    void AdjustLandTypeRatios(const LNDRect& rect);
    void AddLandTypeAtVertex(int32 index, uint16 id, float amount);
    uint32 GetTextureFamilyMember(int32 index, uint32 base) const;
    void CalculateNormalsAndAssignCliffTextures(const LNDRect& rect);
    void MarkCliff(int32 index, bool firstSteep, bool secondSteep);
    void DoLighting(const LNDRect& rect) override;

    // --- Shores, cliffs, marks, ash (shores/) ---
    bool IsShoreVertex(int32 index) const;
    void DetectShoreVertices();
    void GetShoreStartingAtVert(int32 start, std::deque<int32>& list, uint16 flag);
    bool CreateShoreCliffs(bool redisplay) override;
    bool AnalyzeShoreAndCreateCliffs(const std::deque<int32>& list);
    struct tCliffVertInfo {
        int32 sea = 0;
        int32 shore = 0;
        int32 inland[5] = {};
    };
    void CreateShoreCliff(const std::vector<tCliffVertInfo>& run);
    using tVertexTest = bool (cLNDTerrain::*)(int32) const;
    void MarkRegion(tVertexTest test, uint16 flag);
    void MarkRegion(int32 radius, tVertexTest seed, tVertexTest fill, uint16 flag);
    LNDRect ComputeBoundsOfMarkedRegion(uint16 flag) const;
    void SmoothenMarkedRegion(const LNDRect& rect, int32 iterations, uint16 flag);
    bool LevelAreaStartingAt(int32 start, float maxDifference, uint16 flag);
    bool IsVertexWithMark1(int32 index) const { return (mVertices[index].flags & kVertexFlagMark1) != 0; }
    bool IsVertexWithMark3(int32 index) const { return (mVertices[index].flags & kVertexFlagMark3) != 0; }
    bool IsLandAndNotMark1(int32 index) const;
    bool IsLandAndNotMark3(int32 index) const;
    bool IsShoreFlagged(int32 index) const { return (mVertices[index].flags & kVertexFlagShore) != 0; }
    struct tVolcanicAshRegion {
        LNDRect rect;
        uint32 age = 0;
        uint32 sinceUpdate = 0;
    };
    void AddVolcanicAshRegion(const LNDRect& rect);
    void TickVolcanicAshRegions(uint32 elapsed);
    void SprayVolcanicAsh(const LNDRect& rect);
    const std::vector<tVolcanicAshRegion>& VolcanicAshRegions() const { return mAshRegions; }
    void UpdateWaveProducers() override {}
    bool IsGoodWaveProducerLocation(float, float, float) const override { return false; }

    cLNDSurfaceWater* SurfaceWater() const { return mSurfaceWater; }
    // The surface water to use when the city has none to give (tools and tests that make a terrain
    // without a whole city); before Init. The terrain holds a reference.
    void AttachSurfaceWater(cLNDSurfaceWater* water);

private:
    // Life cycle helpers.
    void TakeCityServices();
    void ReleaseCityServices();
    void Subscribe();
    void Unsubscribe();
    void RunCommand(uint32 id, cIKWCommandParameterSet* in, cIKWCommandParameterSet* out);
    void AllocateVertices();
    void ResetWaterToSeaLevel(const LNDRect& rect);
    void Post(uint32 type, uint32 d1 = 0, uint32 d2 = 0, uint32 d3 = 0, uint32 d4 = 0) const;
    void PostToSelf(uint32 type);
    void PostRect(uint32 type, const LNDRect& rect, uint32 userData) const;
    void TellViewCellChanged(uint32 x, uint32 z);
    void StoreAltitude(int32 index, float altitude);

    // Persistence helpers.
    bool SaveMiscTerrainData(cIKWPersistDBSegment* segment) const;
    bool SaveSeaLevel(cIKWPersistDBSegment* segment) const;
    bool SaveAltitudes(cIKWPersistDBSegment* segment) const;
    bool SaveVertexProperties(cIKWPersistDBSegment* segment) const;
    bool SaveEdgeAltitudes(int32 edge, cIKWPersistDBSegment* segment) const;
    bool SaveSurfaceWater(cIKWPersistDBSegment* segment) const;
    bool SaveGround(cIKWPersistDBSegment* segment) const;

    // Brush helpers.
    // False when the brush cell is off the grid or a falloff texture cannot be loaded; the texture's
    // instance then in `missingFalloff` (0 otherwise).
    bool ApplyBrushComponents(tLNDBrushDescription& description, tLNDBrushParameters& parameters,
                              uint32& missingFalloff);
    void ApplyBrushAtLocation(tBrushFn fn, tBrushContext& context, LNDRect& rect, bool textured);
    void ApplyWaterErosionBrush(tBrushContext& context, int32 radius, LNDRect& rect);
    void InitFloraBrushInfo();
    bool BrushFnRaiseLower(int32 v, const tBrushContext& c);
    bool BrushFnSmoothen(int32 v, const tBrushContext& c);
    bool BrushFnLevel(int32 v, const tBrushContext& c);
    bool BrushFnLakeBed(int32 v, const tBrushContext& c);
    bool BrushFnVolcanoAsh(int32 v, const tBrushContext& c);
    bool BrushFnPaint(int32 v, const tBrushContext& c);
    bool BrushFnPlaceEffect(int32 v, const tBrushContext& c);
    bool BrushFnFlora(int32 v, const tBrushContext& c);
    bool CountDecalAtVertex(int32 v, const tBrushContext& c);
    void RandomPointInCell(int32 v, float& x, float& z);

    // Counts and sizes.
    uint32 mRefCount = 0;
    bool mInitialized = false;
    bool mPostCityInitDone = false;
    int32 mTerrainType = 0;
    int32 mCellCountX = 0;
    int32 mCellCountZ = 0;
    int32 mVertexCountX = 0;
    int32 mVertexCountZ = 0;
    int32 mVertexTotal = 0;
    float mWidth = 0.0f;
    float mDepth = 0.0f;
    uint32 mCitySizeType = 0;
    std::vector<tLNDVertexInfo> mVertices;
    float mMinHeight = 0.0f;
    float mMaxHeight = 0.0f;
    static constexpr int32 kMinMaxBlock = 16;
    int32 mBlocksX = 0;
    int32 mBlocksZ = 0;
    std::vector<float> mBlockMin;
    std::vector<float> mBlockMax;
    float mMaxNormalHeight = 0.0f;
    float mSeaLevel = 0.0f;
    int32 mNeighborOffsets[8] = {};
    bool mLoaded = false;
    bool mFromSave = false;
    bool mCreatedFromImage = false;
    uint32 mZoom = 0;
    uint32 mStartupTicks = 0;

    // What a load read, held until Init can check it against the city.
    struct tLoadedGrid {
        uint32 vertexCountX = 0;
        uint32 vertexCountZ = 0;
        int32 terrainType = 0;
        float minHeight = 0, maxHeight = 0, maxNormalHeight = 0;
        std::vector<float> altitudes;
        std::vector<uint16> flags;
        bool hasFlags = false;
        // The sea level saved with the ground (none in files of earlier builds).
        float seaLevel = 0;
        bool hasSeaLevel = false;
        // The surface water saved with the ground, eight values a vertex (none in files of earlier
        // builds).
        std::vector<float> water;
    };
    // The water of the adopted grid, until the surface water takes it.
    std::vector<float> mLoadedWater;
    tLoadedGrid mLoadedGrid;
    bool mHasLoadedGrid = false;
    bool AdoptLoadedGrid();

    // Redisplay and accumulation.
    bool mAccumulating = false;
    LNDRect mAccumulated = LNDRect::Empty();
    bool mWaterSurfaceDisplay = true;
    std::vector<float> mSavedDepths;
    uint32 mWaterVertexCount = 0;

    // Water proximity, flood, ash.
    uint8 mWaterProximityRange = 0;
    uint32 mWaterProximityTimer = 0;
    LNDRect mPendingProximity = LNDRect::Empty();
    std::vector<uint8> mWaterProximity;
    uint8 mWaterProximityCap = 0; // the cap the grid was computed with
    bool mFlooding = false;
    uint32 mFloodSteps = 0;
    int32 mFloodRect[4] = {}; // x0, z0 inclusive; x1, z1 exclusive
    std::vector<float> mFloodSavedWater;
    std::vector<tVolcanicAshRegion> mAshRegions;

    // Brushes.
    std::map<uint32, uint32> mDecalCounts;
    bool mFloraListBuilt = false;
    std::vector<uint32> mFloraTypes;
    std::vector<tLNDVector3> mNormalRows;

    // Collaborators.
    cIVX9City* mCity = nullptr;
    cIVX9Simulator* mSimulator = nullptr;
    cLNDSurfaceWater* mSurfaceWater = nullptr;
    cILNDTerrainView* mView = nullptr;
    bool mViewPresent = false;
    cIKWMessageTarget2* mTarget = nullptr; // this, as a message target
    cLNDTerrainGridFace mGridFace{*this};
};
