// Arbitrary bytes as the tuning values a plug-in exemplar can give the drawers on the land: the lava,
// the shore ripples and the plumbing display. The bytes are read as a list of properties, each
// [u8 which][u8 kind][u8 count][values], which name one of the tuning properties and give it a float,
// 32-bit, byte or boolean value or array. The three readers take what they accept; then a small lava
// flow runs and a straight shore is laid with ribbons under the tuning, and the lava's colours and
// alphas are asked for odd depths. Nothing may crash, hang or overflow a conversion.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ground/auto_ref_count.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/view/lava/lnd_volcano_lava.h"
#include "terrain/view/water/lnd_plumbing_display.h"
#include "terrain/view/water/lnd_water_ripple.h"

namespace {

constexpr uint32 kIds[] = {
    // lava
    0x69987e60, 0x69987e61, 0x69987e62, 0x69987e63, 0x69987e64, 0x69987e65, 0x69987e66, 0x69987e67,
    0x69987e68, 0x69987e69, 0x69987e6a, 0x69987e6b, 0x69987e6c, 0x69987e6d, 0x69987e6e, 0x69987e6f,
    // ripples
    0x491c9c00, 0x491c9c01, 0x491c9c02, 0x491c9c03, 0x491c9c04, 0x491c9c05, 0x491c9c06, 0x491c9c07,
    0x491c9c08, 0x491c9c09, 0x491c9c0a, 0x491c9c0b, 0x491c9c0c, 0x491c9c0d,
    // plumbing
    0x497f42a4, 0xe97f42b0, 0xa97f42ce, 0x097f4c4e, 0x297f42b7};

// A flat 8 x 8 terrain with a pond.
class FuzzTerrain final : public cILNDTerrain {
public:
    FuzzTerrain() : heights(81, 0.0f) {
        for (int32 i = 0; i < 81; ++i)
            heights[size_t(i)] = float((i % 9) + (i / 9));
    }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    int32 CellCountX() const override { return 8; }
    int32 CellCountZ() const override { return 8; }
    float GetAltitude(float, float) const override { return 0.0f; }
    float GetAltitude(int32 i) const override { return i >= 0 && i < 81 ? heights[size_t(i)] : 0.0f; }
    void SetAltitude(int32 i, float a) override {
        if (i >= 0 && i < 81)
            heights[size_t(i)] = a;
    }
    // Where solidified lava raises the ground.
    void SetAltitudeAtVertex(int32 x, int32 z, float a) override {
        if (x >= 0 && x <= 8 && z >= 0 && z <= 8)
            heights[size_t(x + 9 * z)] = a;
    }
    float GetWaterLevel(float, float) const override { return 3.0f; }
    float GetWaterLevel(int32 i) const override { return std::max(GetAltitude(i), 3.0f); }
    bool IsWaterVertex(uint32 x, uint32 z) const override { return x + z < 3; }
    float GetSeaLevel() const override { return 3.0f; }
    std::vector<float> heights;
};

// One value or an array of `count` values of T copied from the bytes at `from`.
template <typename T>
void SetValues(cVXPropertyHolder& holder, uint32 id, const uint8_t* from, size_t count) {
    std::vector<T> v(count);
    std::memcpy(v.data(), from, count * sizeof(T));
    if (count == 1)
        cVXPropertyHelp::SetPropertyValue(&holder, id, v[0]);
    else
        cVXPropertyHelp::SetPropertyValue(&holder, id, v);
}

void Read(const uint8_t* data, size_t size, cVXPropertyHolder& holder) {
    size_t at = 0;
    while (at + 3 <= size) {
        const uint32 id = kIds[data[at] % (sizeof kIds / sizeof kIds[0])];
        const uint8_t kind = data[at + 1] % 4;
        const size_t count = data[at + 2] % 9;
        at += 3;
        const size_t width = kind == 0 || kind == 1 ? 4 : 1;
        if (at + count * width > size)
            break;
        if (count == 0 && kind != 3)
            continue;
        switch (kind) {
        case 0: SetValues<float>(holder, id, data + at, count); break;
        case 1: SetValues<uint32>(holder, id, data + at, count); break;
        case 2: SetValues<uint8>(holder, id, data + at, count); break;
        default: cVXPropertyHelp::SetPropertyValue(&holder, id, count % 2 == 1); break;
        }
        at += count * width;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cVXPropertyHolder holder;
    Read(data, size, holder);

    tLNDLavaTuning lavaTuning;
    LNDReadLavaTuning(&holder, lavaTuning);
    tLNDRippleTuning rippleTuning;
    LNDReadRippleTuning(&holder, rippleTuning);
    tLNDPlumbingColors colors;
    LNDReadPlumbingColors(&holder, colors);

    FuzzTerrain terrain;
    cJNAutoRefCount<cLNDVolcanoLava> lava(new cLNDVolcanoLava);
    if (lava->Init(&terrain, nullptr, lavaTuning)) {
        lava->SetColorGradient({0x00FF0000, 0x00FF8000, 0x00FFFF00});
        lava->SetLavaProductionRate(1e-6f);
        lava->SetSolidificationRate(1e-8f);
        lava->StartLavaFlow(64.0f, 64.0f, 20.0f, false);
        for (int tick = 0; tick < 5; ++tick)
            lava->Tick(200000);
        for (float depth : {-1.0f, 0.0f, 0.3f, 1.0f, 2.5f, 1e30f, INFINITY, NAN}) {
            (void)lava->AlphaForDepth(depth);
            (void)lava->ColorForDepth(depth);
        }
        lava->Shutdown();
    }

    cJNAutoRefCount<cLNDWaterRipple> ripple(new cLNDWaterRipple);
    ripple->SetSeed(1);
    std::vector<std::vector<int32>> chain(1);
    for (int32 x = 0; x <= 8; ++x)
        chain[0].push_back(x + 4 * 9);
    if (ripple->Init(
            &terrain, rippleTuning, [&](std::vector<std::vector<int32>>& out) { out = chain; }, 2)) {
        ripple->DetectShores();
        ripple->CreateRipples();
        ripple->Tick(1000);
        ripple->Shutdown();
    }
    return 0;
}
