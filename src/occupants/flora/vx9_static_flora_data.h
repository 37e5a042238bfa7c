// The data that all plants of one flora type share, built once per type from its flora exemplar:
// ages, seeding rules, size, placement rules, the cluster chain, families and a preference map that
// scores how well the type grows at an elevation band (rows) and moisture type (columns), 0..255 for
// scores 0..1. The flora simulator keeps one per type; plants attach to it.
//
// The count is intrusive and plain (main thread only): attaching adds one; detaching destroys the
// data when the count is below 2 (the last holder lets go), else subtracts one. Whoever makes the
// data holds it by attaching it too.
#pragma once

#include <vector>

#include "ground/types.h"

class cIVXPropertyHolder;
class cIVXResExemplar;

// Properties of a flora exemplar.
inline constexpr uint32 kVX9FloraPropertyType = 0x00000021;
inline constexpr uint32 kVX9FloraPropertyValues = 0x083DC35B;
inline constexpr uint32 kVX9FloraPropertyPreferences = 0x083DC487;
inline constexpr uint32 kVX9FloraPropertyExtra = 0x083DE16F;
inline constexpr uint32 kVX9FloraPropertyNextCluster = 0x2A0348BA;
inline constexpr uint32 kVX9FloraPropertyClusterRadius = 0x2A0348BB;
inline constexpr uint32 kVX9FloraPropertyClusterHeight = 0x2A0348BC;
inline constexpr uint32 kVX9FloraPropertyFamilies = 0xA8F149C5;
inline constexpr uint32 kVX9FloraPropertyNotAutoPlanted = 0xE9D117C3;
inline constexpr uint32 kVX9FloraPropertyPropagation = 0x6A37EBB6;
inline constexpr uint32 kVX9FloraPropertyAquatic = 0xEA346888;
inline constexpr uint32 kVX9FloraPropertyExtra64 = 0x49CAC341;

// Maturity states of a plant.
enum eVX9FloraMaturity : int32 { kVX9FloraSeedling, kVX9FloraYoung, kVX9FloraMature, kVX9FloraOld, kVX9FloraDead };

class cVX9StaticFloraData {
public:
    static constexpr int32 kBands = 16;

    // The values of a type, with the defaults of a flora exemplar that sets none of them.
    struct tValues {
        uint32 type = 0;
        uint32 nextClusterType = 0; // 0: does not merge into a cluster
        uint32 seedType = 0;        // the type whose seeds this one drops (set when registered)
        bool aquatic = false;       // scored and placed by depth below the water surface
        float maturityAge = 730.0f, minSeedingAge = 730.0f, seedingInterval = 365.0f, seedsPerSeeding = 2.0f;
        float seedSpread = 128.0f, oldAge = 1460.0f, deathAge = 1560.0f, slopeTolerance = 0.5f;
        float minScore = 0.3f, sproutingFactor = 0.5f, halfWidth = 1.0f, sizeValue = 4.0f;
        float footprintRadius = 3.0f, height = 3.0f;
        float clusterRadius = 0.0f, clusterHeight = 0.0f;
        uint8 preferences[kBands][kBands] = {};
        uint32 extra = 0;
        std::vector<uint32> families;
        int64 extra64 = 0;
        bool notAutoPlanted = false;
        bool dormantWhenNotPropagating = true;
        bool thirdFlag = true;
    };

    // A record with the defaults (type 0, the default preference map); no exemplar.
    cVX9StaticFloraData();
    // Holds one reference to the exemplar (null allowed).
    cVX9StaticFloraData(float halfWidth, float height, cIVXResExemplar* exemplar);
    cVX9StaticFloraData(const cVX9StaticFloraData&) = delete;
    cVX9StaticFloraData& operator=(const cVX9StaticFloraData&) = delete;

    // A record built from a flora exemplar's properties (a missing or unusable property keeps its
    // default), holding the exemplar; its count is 1 (the caller's). Null when out of memory.
    static cVX9StaticFloraData* FromExemplar(cIVXResExemplar* exemplar);
    // Fills the values from the holder's properties.
    void ReadProperties(const cIVXPropertyHolder* holder);

    void Attach() { ++mCount; }
    // May destroy the object.
    void Detach();
    uint32 GetCount() const { return mCount; }

    float GetHalfWidth() const { return mValues.halfWidth; }
    float GetHeight() const { return mValues.height; }
    // No reference added.
    cIVXResExemplar* GetExemplar() const { return mExemplar; }
    const tValues& Values() const { return mValues; }
    tValues& Values() { return mValues; }

    // The preference map byte of a score: truncate(255 x s), scores outside 0..1 (or no number)
    // taken as the nearest bound.
    static uint8 ScoreValueToMapValue(float score);
    static float MapValueToScoreValue(uint32 value) { return float(value) * (1.0f / 255.0f); }
    // The maturity state of a plant of `ageDays`.
    eVX9FloraMaturity MaturityState(float ageDays) const;

private:
    ~cVX9StaticFloraData();
    void SetDefaultPreferences();

    uint32 mCount = 0;
    tValues mValues;
    cIVXResExemplar* mExemplar = nullptr;
};
