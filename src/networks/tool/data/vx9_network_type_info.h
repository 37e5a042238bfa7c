// The network type table: one row per network type with the fixed words of the type (view
// control, cursor, pens, rule resources), its tile evaluators, its placement parameters read from
// the type's placement exemplar, the types it may absorb in a shared cell, and the mixed-type
// solutions of cells shared by two types, all loaded from the game's resources by ReloadRules.
//
// Placement exemplars are checked as they are read: an angle of 90 degrees or more, or a negative
// earth cost, refuses the exemplar (the console names it) and the row keeps its defaults. Angles
// an exemplar leaves out default to 32 degrees (A and C) and 51.34 degrees (B): slopes of 10, 10
// and 20 units per cell.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ground/types.h"
#include "networks/tool/rules/vx9_tile_rules.h"

class cIVXPropertyHolder;
class cJNIniFile;

inline constexpr uint32 kVX9NetworkTypeTotal = 13;
inline constexpr uint32 kVX9SurfaceNetworkMask = 0x1F4F;
inline constexpr uint32 kVX9TileRuleType = 0x0A5BCF4B;
inline constexpr uint32 kVX9TileRuleGroup = 0xAA5BCF57;
inline constexpr uint32 kVX9NetworkIniGroup = 0x8A5971C5;
inline constexpr uint32 kVX9NetworkIniInstance = 0x8A5993B9;
inline constexpr uint32 kVX9MixedTypeRulesInstance = 0x10000001;
inline constexpr uint32 kVX9ExemplarType = 0x6534284A;
inline constexpr uint32 kVX9PlacementExemplarGroup = 0x084344E0;

struct tVX9PlacementParams {
    // Radians; the defaults give slopes of 10 (A, C) and 20 (B) units per 16-unit cell.
    float angleA = std::atan(0.625f), angleB = std::atan(1.25f), angleC = std::atan(0.625f);
    float valueD = 0, valueE = 0, valueF = 0;
    float tunnelRiseAngle = 0, tunnelEndSlopeAngle = 0;
    float valueG = 0;
    bool flagH = false;
    uint8 flagI = 0; // orthogonal-only drags
    std::vector<uint32> listJ;
    float valueK = 0, valueL = 0, valueM = 0, valueN = 0;
    bool flagO = false;
    uint32 valueP = 0, valueQ = 0, valueR = 1000;
    std::vector<uint32> listS, listT;
    std::vector<float> listU;
    float valueV = 1.5f, valueW = 32.0f;
    uint32 valueX = 0, valueY = 0, valueZ = 1;
    uint32 valueAA = 1, valueAB = 10, valueAC = 20;
    float valueAD = 0.1f;
    uint32 valueAE = 1;
    std::vector<uint32> listAF;
};

// Reads the exemplar's values into `params` (values it lacks keep theirs). False, with `params`
// unchanged and `error` saying why, for an angle outside 0-90 degrees or a negative value AD.
bool VX9ReadPlacementParams(const cIVXPropertyHolder* exemplar, tVX9PlacementParams& params, std::string& error);

struct tVX9MixedTypeSolution {
    uint32 pieceId = 0;
    uint8 orientation = 0;
};

class cVX9NetworkTypeInfo {
public:
    int32 subtypeKind = 0;
    bool loaded = false;
    uint32 viewInputControlId = 0, exemplarGroup = 0, toolViewId = 0, cursorId = 0, directionalCursorBase = 0;
    int32 straightPenWidth = 1, diagonalPenWidth = 1;
    std::vector<std::unique_ptr<cVX9TileEvaluator>> evaluators;
    tVX9PlacementParams params;
    uint32 overrideMask = 0;
    float slopeLimit = 10.0f, diagonalSlopeLimit = 7.0710678f; // d1, d2
    float bendLimit = 10.0f, diagonalBendLimit = 7.0710678f;    // d3, d4
    float slopeB = 20.0f;                                      // d5

    void Clear();
    void ComputeDerivedValues();
};

namespace nVX9NetworkTypes {

extern const char* const kNetworkTypeNames[kVX9NetworkTypeTotal];
extern const uint32 kNetworkPlacementExemplarIDs[kVX9NetworkTypeTotal];
// -1 for an unknown name (letter case ignored).
int32 NetworkNameToID(const std::string& name);

// The shared table, filled by ReloadRules.
cVX9NetworkTypeInfo& TypeInfo(uint32 type);
// Mixed-type solutions by (lower type, higher type), keyed by (lower type's word, higher type's word).
using tMixedTypeMap = std::map<std::pair<uint32, uint32>, tVX9MixedTypeSolution>;
const tMixedTypeMap* MixedTypeSolutions(uint32 lowType, uint32 highType);

// Reloads every row and the shared rule data from the resources (each step only when its resource
// exists). Returns the number of rows whose placement exemplar was refused.
uint32 ReloadRules();
// The same from given texts, for the readers' own checks: the network ini and the multitype rules.
void ReadMixedTypeRules(cJNIniFile& ini);
// The rules of one type from rule texts (complex first, then simple).
void LoadEvaluatorsFromText(uint32 type, const std::string& complex, const std::string& simple);
// Empties every row and the shared data.
void ClearAll();

} // namespace nVX9NetworkTypes
