#include "terrain/lnd_terrain_tuning.h"

#include <ctime>
#include <optional>

namespace {

tLNDTerrainTuning& TuningStore() {
    static tLNDTerrainTuning tuning;
    return tuning;
}

std::optional<uint32>& GivenSeed() {
    static std::optional<uint32> seed;
    return seed;
}

// Mixed into the time seed so that two terrains made in the same second of two runs still differ
// from the other generators of the game seeded from the same clock.
constexpr uint32 kSeedMix = 0x1C4D3E5Fu;

} // namespace

tLNDTerrainTuning& LNDTuning() { return TuningStore(); }

void LNDResetTuning() { TuningStore() = tLNDTerrainTuning(); }

cJNRandom& LNDTerrainRandom() {
    static cJNRandom random(kSeedMix);
    return random;
}

void LNDSetTerrainSeed(uint32 seed) {
    GivenSeed() = seed;
    LNDTerrainRandom().Seed(seed);
}

void LNDClearTerrainSeed() { GivenSeed().reset(); }

uint32 LNDTerrainStartSeed() {
    if (GivenSeed())
        return *GivenSeed();
    // Seconds since 1 January 2000 in local time; 0 when the local time cannot be formed.
    uint32 seconds = 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        std::tm epoch{};
        epoch.tm_year = 100;
        epoch.tm_mday = 1;
        epoch.tm_isdst = -1;
        const std::time_t start = std::mktime(&epoch);
        const std::time_t here = std::mktime(&local);
        if (start != std::time_t(-1) && here != std::time_t(-1) && here > start)
            seconds = static_cast<uint32>(here - start);
    }
    const uint32 seed = seconds ^ kSeedMix;
    // 0xFFFFFFFF would ask the generator for a clock seed of its own.
    return seed == 0xFFFFFFFFu ? kSeedMix : seed;
}

void LNDDetermineTextureFamilyMembersForGridCells() {
    tLNDTerrainTuning& t = TuningStore();
    for (uint32 zoom = 0; zoom < kLNDZoomCount; ++zoom) {
        t.textureGridCellCountX[zoom] = 0;
        t.textureFamilyMemberForGrid[zoom].clear();
        if (zoom >= t.textureRandomizationGridSize.size() || t.textureRandomizationGridSize[zoom] == 0)
            continue;
        const uint32 count = 257 / t.textureRandomizationGridSize[zoom] + 1;
        t.textureGridCellCountX[zoom] = count;
        std::vector<uint16>& grid = t.textureFamilyMemberForGrid[zoom];
        grid.resize(size_t(count) * count);
        for (uint16& value : grid)
            value = static_cast<uint16>(LNDTerrainRandom().RandomUint32Uniform(65535));
    }
}

void tLNDCurve::Set(const std::vector<float>& pairs) {
    points.clear();
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (!points.empty() && !(pairs[i] >= points.back().first))
            continue;
        points.emplace_back(pairs[i], pairs[i + 1]);
    }
}

float tLNDCurve::Value(float x) const {
    if (points.empty())
        return 0.0f;
    if (!(x >= points.front().first))
        return points.front().second;
    if (x >= points.back().first)
        return points.back().second;
    for (size_t i = 1; i < points.size(); ++i) {
        const auto& [x1, y1] = points[i];
        if (x < x1) {
            const auto& [x0, y0] = points[i - 1];
            return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
        }
    }
    return points.back().second;
}

void LNDAddToTerrainTypeTextureList(uint32 id) { TuningStore().texturesUsed.insert(id); }
