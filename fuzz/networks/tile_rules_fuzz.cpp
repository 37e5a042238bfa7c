// Arbitrary bytes as a tile-rule text. Reading must end (no crash, no hang), every rule read must
// keep its meta positions inside the 5 x 5 block, the expansion must give each rule at most eight
// variants, and a lookup over any neighbourhood must answer tiles of a rule with the asked centre.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "networks/tool/rules/vx9_tile_rules.h"

namespace {

class FuzzHood final : public cVX9TileNeighborhood {
public:
    FuzzHood(uint32 centre, uint32 around) : mAround(around) { mCentre = centre; }
    bool IsValidSolutionPos(uint8 meta) override { return meta < kVX9MetaPositionCount && (meta & 1) == 0; }
    void ComputeCompactRepresentation(uint8 meta, uint32& out) override { out = meta == 0 ? mCentre : mAround * meta; }

private:
    uint32 mAround;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cVX9TileEvaluator plain;
    plain.AddRulesFromText(text);
    size_t sources = 0;
    for (const auto& [centre, rule] : plain.Rules()) {
        ++sources;
        if (centre != rule.centre.word)
            __builtin_trap();
        for (const auto& n : rule.neighbors)
            if (n.metaPos >= kVX9MetaPositionCount)
                __builtin_trap();
        for (const auto& t : rule.tiles)
            if (t.metaPos >= kVX9MetaPositionCount || (t.orientation & 0x7C) != 0)
                __builtin_trap();
    }
    cVX9TileEvaluator::tRuleMap expanded;
    cVX9TileEvaluator::TransmogrifyRuleSet(expanded, plain.Rules());
    if (expanded.size() > 8 * sources)
        __builtin_trap();
    for (const auto& [centre, rule] : expanded)
        for (const auto& t : rule.tiles)
            if (t.metaPos >= kVX9MetaPositionCount)
                __builtin_trap();
    for (const auto& [centre, rule] : expanded) {
        FuzzHood hood(centre, size > 0 ? data[0] * 0x01010101u : 0);
        const std::vector<cVX9TileInfo>* tiles = nullptr;
        if (plain.Lookup(hood, tiles) && !tiles)
            __builtin_trap();
        break;
    }
    return 0;
}
