// The terrain's process-wide state: every tuned constant with its built-in default (from the terrain
// tuning exemplar and the terrain ini file), the climate table of ground textures, the texture infos
// with their spread curves, the texture variant grids and the terrain's random generator.
//
// The static set-up of the terrain class (cLNDTerrain::StaticInit) fills this once per run; a value
// the data does not give keeps its default. Values that would divide by zero later (a texture grid
// size of 0, a temperature range factor or an ash lifetime of 0, brush sizes of 0) are refused when
// they are read, with the exemplar named on the console, and the default stays.
//
// The random generator is the terrain's seed seam: LNDSetTerrainSeed makes every later draw of the
// terrain (cliff heights, brush rotations and scatter, texture variants) come from that seed, so that
// the same seed and the same strokes give the same terrain bit for bit. Without it the generator is
// seeded once from the local time, as the game does.
#pragma once

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ground/types.h"
#include "util/system/random/jn_random.h"

inline constexpr uint32 kLNDZoomCount = 5;
// Land type ids: base texture id in bits 0..11, variant number in bits 12..15.
inline constexpr uint32 kLNDMaxBaseTextureId = 0x1000;
inline constexpr uint16 kLNDTextureShallowSeaBed = 20;
inline constexpr uint16 kLNDTextureDeepSeaBed = 19;
inline constexpr uint16 kLNDTextureVolcanicAsh = 224;
// The farthest a ground texture spreads from the vertex that chose it, in vertices, whatever its
// falloff curve reaches.
inline constexpr uint32 kLNDMaxSurfaceTextureSpread = 16;

// A piecewise-linear curve of (input, output) points in ascending input order, as tuning properties
// give them: the first output below the first input, the last output at or beyond the last input,
// linear in between; an empty curve gives 0. (The terrain keeps its own small curve so that its
// headers stay clear of the city's point type.)
struct tLNDCurve {
    std::vector<std::pair<float, float>> points;
    // From a flat array of (input, output) pairs; an odd last value is ignored. Pairs whose input goes
    // backwards are dropped.
    void Set(const std::vector<float>& pairs);
    float Value(float x) const;
    bool Empty() const { return points.empty(); }
};

// How one base texture spreads from the vertex that chose it.
struct tLNDSurfaceCoverInfo {
    float scale = 0.0f;
    std::array<tLNDCurve, kLNDZoomCount> curves;
    std::array<uint32, kLNDZoomCount> spreadRadius{};  // vertices
    std::array<float, kLNDZoomCount> maxDistance{};    // world units
};

struct tLNDTerrainTuning {
    // --- The tuning exemplar ---
    std::vector<uint32> textureRandomizationGridSize;
    std::vector<float> maxNormalTerrainHeight; // by city size type
    float maxTerrainHeight = 200.0f;
    float minTerrainHeight = 5.0f;
    float seaLevel = 0.0f; // raised to the minimum terrain height when read
    float defaultTerrainHeight = 50.0f;
    std::vector<float> minRegularHtFactor, maxRegularHtFactor, minMountainHtFactor, maxMountainHtFactor;
    float imageImportScaleFactor = 1.5f;
    float temperatureRangeFactor = 0.0f;
    float waterProximityRangeFactor = 0.0f;
    uint32 numInitialErosionPasses = 0;
    uint32 numHydraulicIterationsPerInitialErosionPass = 0;
    uint32 numWindIterationsPerInitialErosionPass = 0;
    std::vector<float> seaLevelChangeDueToWaterSlider;
    uint32 minCellsInUsefulFlatArea = 401;
    float maxHtChangeToFlattenFactor = 0.1f;
    float maxTerraceAltitudeFactor = 0.6f;
    float minTerraceAltitudeFactor = 0.1f;
    uint32 autoFlatAreaEdgeSmootheningRadius = 4;
    float minWaterDepthForDeepSeaBedTexture = 15.0f;
    float maxWaterDepthForDeepSeaBedTexture = 30.0f;
    uint32 minShoreCliffSize = 4;
    uint32 maxShoreCliffSize = 70;
    float maxNormalYForCliff = 0.3f;
    float minShoreCliffCandidateHtSum = 90.0f; // the stored 15.0 times 6
    float minShoreCliffHt = 40.1f;
    float maxShoreCliffHt = 50.1f;
    float minSeaLevel = -10.1f;
    float maxSeaLevel = 200.1f;
    float seaRaiseLowerAmount = 20.0f;
    float terrainRaiseLowerAmount = 20.0f;
    uint8 maxBeachWidth = 4;
    float maxBeachAltitude = 7.0f;
    bool autoFlattenUponCreation = false;
    bool shoreCliffsUponCreation = true;
    std::vector<float> typicalBrushAngleIncrement; // radians
    uint32 volcanicAshLifeTime = 10000000;          // microseconds
    uint32 volcanicAshUpdateInterval = 500000;
    std::vector<uint32> numFlowStepsPerWaterErosionBrushApplication; // by zoom
    uint32 numSmoothingIterationsAfterWaterErosion = 1;
    tLNDCurve edgeSmoothingRadiusVsHeightDiff;
    uint32 edgeSmoothingIterations = 5;
    float edgeHtDifferenceThreshold = 1.2f;

    // --- The terrain ini file ---
    float vertexHtRaiseLowerAmount = 10.5f;
    bool simulationEnabled = true;
    uint32 numWindErosionIterationsPerUserClick = 5;
    uint32 numWindErosionIterationsPerSimMonth = 1;
    float talusAngle = 0.79f;
    float windErosionFactor = 0.0f;
    uint32 numWaterErosionIterationsPerPlayerClick = 1;
    uint32 numFlowStepsForGlobalWaterErosion = 35;
    float surfaceWaterThreshold = 10.0f;
    float rainFallFactor = 0.01f;
    float waterSourceCapacity = 5.5f;
    float waterSinkCapacity = 5.5f;
    float maxSedimentPerUnitWater = 5.0f;
    float minHydrErosionRate = 0.02f;
    float maxHydrErosionRate = 0.06f;
    float hydrErosionRateRampBegin = 5.128f;
    float hydrErosionRateRampEnd = 38.14f;
    float hydrDepositRate = 0.2f;
    float sedimentSpreadRateUnderSea = 0.0f;
    float hydrDepositRateUnderSea = 0.02f;
    float sedimentInfluenceOnWaterColor = 0.1f;
    float maxSedimentAlpha = 0.5f;
    uint8 sedimentColor[3] = {118, 113, 104};
    // Derived from the talus angle whenever the ini file is read.
    float crossHtDiffThreshold = 16.0f;
    float diagonalHtDiffThreshold = 22.627417f;
    // The region view's erosion counts, used when erosion runs for the region.
    uint32 regionWaterErosionIterations = 1;
    uint32 regionFlowSteps = 35;
    uint32 regionSmoothingIterations = 1;

    // --- Ground textures of the one terrain type ("Tropical") ---
    // Row: temperature class (31 lowest and warmest); column: moisture class.
    uint16 surfaceCoverMap[32][16] = {};
    uint16 lowCliffTexture = 0;
    uint16 highCliffTexture = 0;
    uint16 beachTexture = 0;
    std::set<uint32> texturesUsed;

    // --- Texture infos (exemplars of group 0x89c2a517, by base texture id) ---
    std::map<uint32, tLNDSurfaceCoverInfo> textureInfos;
    std::array<uint32, kLNDZoomCount> maxSurfaceTextureSpread{};
    uint32 maxTextureId = 0;

    // --- Texture variant grids, by zoom ---
    std::array<uint32, kLNDZoomCount> textureGridCellCountX{};
    std::array<std::vector<uint16>, kLNDZoomCount> textureFamilyMemberForGrid;
};

// The process-wide values.
tLNDTerrainTuning& LNDTuning();
// Back to every default (the tests' fresh start; the static shutdown of the terrain class).
void LNDResetTuning();

// The terrain's random generator.
cJNRandom& LNDTerrainRandom();
// Seeds the generator now and for every later static set-up of the terrain class.
void LNDSetTerrainSeed(uint32 seed);
// Forgets a seed given by LNDSetTerrainSeed: the next static set-up seeds from the local time.
void LNDClearTerrainSeed();
// The seed the static set-up uses: the given one, or the local time in seconds since 1 January 2000
// mixed with a constant.
uint32 LNDTerrainStartSeed();

// Fills the texture variant grids from the grid sizes (draws from the terrain's generator).
void LNDDetermineTextureFamilyMembersForGridCells();
// Puts a texture id into the list of textures the terrain type can use.
void LNDAddToTerrainTypeTextureList(uint32 id);
