// The kinds of bridge a network may build over water: one record per bridge type, read from the
// exemplar an entry of the network ini names, with its deck and pylon models, lengths, rises,
// footprints, suspension and cost; and the exact deck of chosen span lengths, read from the type's
// specialization text (see vx9_bridge_specialization_parser.h).
//
// An exemplar is refused (the console names it) when its piece or pylon count times its models per
// piece passes kVX9BridgeMaxModels, or when a footprint holds fewer than its eight values.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ground/types.h"

class cIVXPropertyHolder;
class cJNIniFile;

inline constexpr uint32 kVX9BridgeMaxModels = 4096;

struct cVX9NetworkModelInfo {
    uint32 modelId = 0;
    uint8 flags = 0;
    bool operator==(const cVX9NetworkModelInfo&) const = default;
};

struct cVX9NetworkBridgeSpecialization {
    struct Piece {
        float height = 0;     // the piece's base height
        uint32 modelId = 0;
        uint8 orientation = 0; // bits 0-1 quarter turns
        float value = -1.0f;   // -1 when not given
        uint32 kind = 0;       // 0 ordinary, 1 pylon, 2 end piece
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> pieces;
    std::vector<float> heights; // the deck height at each step boundary; the first is the start
};

struct cVX9NetworkBridgeTypeInfo {
    uint32 bridgeId = 0;
    uint32 minimumLength = 0, maximumLength = 100000;
    uint32 modelsPerPiece = 1, pieceCount = 0;
    std::vector<cVX9NetworkModelInfo> deckModels; // piece count x models per piece
    std::vector<float> pieceValues;               // piece count
    uint32 value45 = 0;
    uint8 value46 = 0;
    uint32 pylonValue1 = 0, pylonValue2 = 0;
    float pylonValue3 = 0;
    uint32 pylonCount = 0;
    std::vector<cVX9NetworkModelInfo> pylonModels;
    std::vector<float> pylonValues;
    float value41 = 0;
    std::vector<float> pieceRiseToEnd; // piece count + 1
    std::vector<float> pieceTopToEnd;  // piece count
    float totalRise = 0;
    uint32 lastNonNegativePiece = 0;
    std::vector<float> footprintA, footprintB; // four points, then the same turned one, two, three quarter turns
    bool flag4F = false, flag50 = false;
    float values55to57[3] = {};
    uint32 pylonSpansMin = 0, pylonSpansMax = 100, hangerTextures[2] = {};
    float value71 = 0;
    float valuesD460to463[4] = {};
    float valueD464 = 10000.0f;
    float value68 = 0, value72 = 0;
    bool suspension = false;
    uint32 cableTexture = 0;
    float cableWidth = 0;
    float suspensionA[2][3] = {}, suspensionB[2][3] = {}, suspensionC[2][3] = {}, suspensionCMirrored[2][3] = {};
    uint32 cablesPerSet = 0;
    uint32 pair6F[2] = {};
    uint32 cost[2] = {}; // a fixed part and a part per step
    std::string name;
    std::map<int32, cVX9NetworkBridgeSpecialization> specializations;
};

// Four points (x, z) extended by the same points turned about the origin by one, two and three
// quarter turns (one turn maps (x, z) to (-z, x)): 32 values, turn k at 8k to 8k + 7.
std::vector<float> VX9TurnedFootprint(const float points[8]);

// Fills `out` from a bridge exemplar's properties (the id and name stay as given). False, with
// `error` saying why, for a refused exemplar.
bool VX9ReadBridgeTypeFromExemplar(const cIVXPropertyHolder* exemplar, cVX9NetworkBridgeTypeInfo& out,
                                   std::string& error);

// One ini entry: the key is the bridge id, the value "type, group, instance, name" names the
// exemplar. Appends the type; false (nothing appended) for a malformed entry or a missing or
// refused exemplar.
bool VX9ReadBridgeTypeInfo(const std::string& key, const std::string& value,
                           std::vector<cVX9NetworkBridgeTypeInfo>& list);
// Every entry of an ini section.
void VX9ReadBridgeTypeInfos(cJNIniFile& ini, const char* section, std::vector<cVX9NetworkBridgeTypeInfo>& list);
// The specialization text of the instance (tile rule type and group), read over the list. A
// missing text leaves the specializations empty; a bad one is named on the console and keeps what
// was read before the fault.
void VX9ReadBridgeTypeSpecializations(uint32 instance, std::vector<cVX9NetworkBridgeTypeInfo>& list,
                                      uint32 piecesPerStep);
