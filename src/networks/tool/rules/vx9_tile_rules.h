// Tile rules: which network pieces a cell's neighbourhood of edge connections calls for. A rule
// holds a centre condition (the cell's own edge word), conditions on cells around it (by meta
// position, a place in the 5 x 5 block around the cell) and the result tiles (piece, turns, mirror,
// meta position). The evaluator holds the rules of one rule text indexed by centre word; a text
// that starts with "#Transmogrify" is expanded into every rotated and mirrored variant at load.
//
// Rule text: tokens separated by commas, one record a line by convention; lines that are empty or
// start with ';' are skipped. A rule is an optional "noflip" or "notrans", then "1" and four edge
// numbers (the centre), then any number of "2, meta, e0, e1, e2, e3" neighbour conditions ("?"
// leaves an edge untested) and "3, meta, piece, turns, mirror" result tiles.
//
// Data errors: a meta position outside 0-24 ends reading of the text at that rule (the rules read
// before it stay), so no table is ever indexed out of range.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "networks/tool/rules/vx9_tile_neighborhood_compact.h"

inline constexpr uint8 kVX9MetaPositionCount = 25;

namespace nVX9MetaPos {
// False (and 0, 0) for a meta position outside 0-24.
bool ConvertMetaToRelativePos(uint32 meta, int32& dx, int32& dz);
// 255 for an offset outside -2..2.
uint8 ConvertRelativeToMetaPos(int32 dx, int32 dz);
uint8 GetMirrorImageEquivalentOfMetaPos(uint8 meta);
uint8 GetRotationalEquivalentOfMetaPos(uint8 meta, uint32 turns);
} // namespace nVX9MetaPos

struct cVX9TileInfo {
    uint32 pieceId = 0;
    uint8 metaPos = 0;
    uint8 orientation = 0; // bits 0-1 quarter turns, bit 7 mirrored

    void GetCell(int32 x, int32 z, int32& outX, int32& outZ) const;
    cVX9TileInfo GetMirrorImageEquivalent() const;
    cVX9TileInfo GetRotationalEquivalent(uint32 turns) const;
    // False for a meta position outside 0-24 or a missing token.
    bool Read(cVX9FileTokenizer& tokens);
    bool operator==(const cVX9TileInfo&) const = default;
};

struct tCompactNeighborInfo {
    uint8 metaPos = 0;
    uint32 expected = 0;
    uint32 mask = 0;
    bool operator==(const tCompactNeighborInfo&) const = default;
};

// The cells around one cell as rules see them.
class cVX9TileNeighborhood {
public:
    virtual ~cVX9TileNeighborhood() = default;
    virtual bool IsValidSolutionPos(uint8 metaPos) = 0;
    virtual void ComputeCompactRepresentation(uint8 metaPos, uint32& out) = 0;
    // Cached after the first ask.
    uint32 GetCompactRepresentation(uint8 metaPos);
    uint32 Centre() const { return mCentre; }

protected:
    uint32 mCentre = 0;

private:
    std::vector<std::pair<uint8, uint32>> mCache;
};

class cVX9TileRule {
public:
    cVX9TileNeighborhoodCompact centre;
    std::vector<tCompactNeighborInfo> neighbors;
    std::vector<cVX9TileInfo> tiles;
    uint32 symmetryMask = 255;

    // Reads one rule; false when none could be read (see the file comment).
    bool Read(cVX9FileTokenizer& tokens);
    bool Match(cVX9TileNeighborhood& hood, const std::vector<cVX9TileInfo>*& out) const;
    static bool ConditionIsInArray(const tCompactNeighborInfo& c, const std::vector<tCompactNeighborInfo>& list);
    bool IsEquivalentByCondition(const cVX9TileRule& other) const;
    cVX9TileRule GetMirrorImageEquivalent() const;
    cVX9TileRule GetRotationalEquivalent(uint32 turns) const;
};

// Tokens of a rule text (see the file comment). Tokens are not trimmed.
class cVX9FileTokenizer {
public:
    // The whole text; false when already open.
    bool InitFromText(std::string_view text);
    // The text of a resource (type, group, instance); false when already open or it is missing.
    bool Init(uint32 type, uint32 group, uint32 instance);
    void Shutdown();
    // Null at the end.
    const std::string* GetToken();
    void PushBack() { mPushedBack = true; }

private:
    bool ReadLine(std::string& out);
    bool mOpen = false;
    std::string mText;
    size_t mAt = 0;
    std::string mLine;
    std::string mToken;
    bool mEnd = false;
    bool mPushedBack = false;
};

// Lenient numbers of rule texts: leading blanks, then decimal or (with "0x" or any hex letter)
// hexadecimal; trailing text ignored; anything else 0.
uint32 VX9RuleNumber(const std::string& token, bool allowHex);

class cVX9TileEvaluator {
public:
    using tRuleMap = std::multimap<uint32, cVX9TileRule>;

    virtual ~cVX9TileEvaluator() = default;
    bool AddRulesFromText(std::string_view text);
    bool AddRulesFromResource(uint32 type, uint32 group, uint32 instance);
    // The tiles of the first rule with the neighbourhood's centre word that matches.
    bool Lookup(cVX9TileNeighborhood& hood, const std::vector<cVX9TileInfo>*& out) const;
    static void TransmogrifyRuleSet(tRuleMap& destination, const tRuleMap& source);
    const tRuleMap& Rules() const { return mRules; }

private:
    bool AddRules(cVX9FileTokenizer& tokens);
    tRuleMap mRules;
};
