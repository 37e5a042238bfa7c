// Reading the brush exemplars into descriptions (see lnd_brush_description.h).
#include <cmath>

#include "os/alerts.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "terrain/brushes/lnd_brush_description.h"
#include "terrain/interfaces/lnd_terrain_types.h"
#include "terrain/lnd_terrain_exemplars.h"

namespace {

constexpr uint32 kBrushExemplarIds[7] = {0xEA312EF9, 0xCA313035, 0xEA312F77, 0x2A312F97,
                                         0xEA313BB9, 0x8A31301C, 0x2A31304E};

// Which of the optional component properties each function needs: texture, reference value, decal
// texture, maximum rotation, maximum per vertex, effect id.
constexpr bool kRequired[kBrushFunctionCount][6] = {
    {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 0},
    {1, 1, 0, 0, 1, 1}, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0},
    {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0},
};

constexpr float kTwoPi = 6.2831855f;

void Refuse(uint32 brush, uint32 property, const char* why) {
    MacDebug::MessageToConsole("cLNDTerrain: brush exemplar 0x6534284A,0x6A01FC2A,0x%08X refused: property 0x%08X %s",
                               brush, property, why);
}

// A pair of ids from a u32 vector of exactly two values.
bool EffectIdProperty(const cIVXPropertyHolder& h, uint32 id, uint32 out[2]) {
    std::vector<uint32> values;
    if (!cVXPropertyHelp::GetPropertyValue(&h, id, values) || values.size() != 2)
        return false;
    out[0] = values[0];
    out[1] = values[1];
    return true;
}

// At least five finite values; with `positive` every one of the first five above 0.
bool ZoomVector(const cIVXPropertyHolder& h, uint32 id, std::vector<float>& out, bool positive, uint32 brush) {
    if (!cVXPropertyHelp::GetPropertyValue(&h, id, out)) {
        Refuse(brush, id, "is missing");
        return false;
    }
    if (out.size() < kLNDZoomCount) {
        Refuse(brush, id, "has fewer than five values");
        return false;
    }
    for (uint32 z = 0; z < kLNDZoomCount; ++z)
        if (!std::isfinite(out[z]) || (positive && !(out[z] > 0.0f))) {
            Refuse(brush, id, positive ? "has a value that is not above 0" : "has a value that is not a number");
            return false;
        }
    return true;
}

bool ReadComponents(const cIVXPropertyHolder& h, tLNDBrushDescription& d) {
    bool any = false;
    for (uint32 slot = 0; slot < 4; ++slot) {
        const uint32 o = 0x100 * slot;
        uint32 type = 0;
        if (!cVXPropertyHelp::GetPropertyValue(&h, 0x8A020205 + o, type))
            continue;
        any = true;
        if (type >= kBrushFunctionCount) {
            Refuse(d.id, 0x8A020205 + o, "names no brush function");
            return false;
        }
        tLNDBrushComponent c;
        c.functionType = type;
        if (!ZoomVector(h, 0x8A020202 + o, c.sizes, true, d.id))
            return false;
        for (uint32 z = 0; z < kLNDZoomCount; ++z)
            d.footprintSize[z] = std::max(d.footprintSize[z], c.sizes[z]);
        if (!ZoomVector(h, 0x8A020203 + o, c.strengths, false, d.id))
            return false;
        cVXPropertyHelp::GetPropertyValue(&h, 0x8A020201 + o, c.useDragDirection);
        const bool* need = kRequired[type];
        const auto require = [&](int column, uint32 id, auto&& read) {
            if (!need[column])
                return true;
            if (read(id))
                return true;
            Refuse(d.id, id, "is required by its brush function and missing");
            return false;
        };
        const bool ok =
            require(0, 0x8A020200 + o,
                    [&](uint32 id) { return cVXPropertyHelp::GetPropertyValue(&h, id, c.textureInstance); }) &&
            require(1, 0x8A020204 + o,
                    [&](uint32 id) { return cVXPropertyHelp::GetPropertyValue(&h, id, c.referenceValue); }) &&
            require(2, 0x8A020206 + o,
                    [&](uint32 id) { return cVXPropertyHelp::GetPropertyValue(&h, id, c.decalTexture); }) &&
            require(3, 0x8A020207 + o,
                    [&](uint32 id) {
                        float degrees = 0.0f;
                        if (!cVXPropertyHelp::GetPropertyValue(&h, id, degrees) || !std::isfinite(degrees))
                            return false;
                        c.maxRotation = degrees / 360.0f;
                        return true;
                    }) &&
            require(4, 0x8A020208 + o,
                    [&](uint32 id) { return cVXPropertyHelp::GetPropertyValue(&h, id, c.maxPerVertex); }) &&
            require(5, 0x8A020209 + o, [&](uint32 id) { return EffectIdProperty(h, id, c.effectId); });
        if (!ok)
            return false;
        d.components.push_back(std::move(c));
    }
    if (!any)
        MacDebug::MessageToConsole("cLNDTerrain: brush exemplar 0x%08X has no component; refused", d.id);
    return any;
}

} // namespace

tLNDBrushDescriptionMap& LNDBrushDescriptions() {
    static tLNDBrushDescriptionMap descriptions;
    return descriptions;
}

uint32 LNDBrushExemplarID(int32 type) {
    return type >= 0 && type < kBrushTypeCount ? kBrushExemplarIds[type] : 0;
}

void LNDReleaseBrushDescriptions() { LNDBrushDescriptions().clear(); }

void LNDReadBrushDescriptions() {
    LNDReleaseBrushDescriptions();
    tLNDBrushDescriptionMap& map = LNDBrushDescriptions();
    LNDForEachExemplar(kLNDBrushGroup, [&map](const cKWPersistResourceKey& key, const cIVXPropertyHolder& h) {
        if (map.count(key.mInstance))
            return; // the first one read wins
        tLNDBrushDescription d;
        d.id = key.mInstance;
        float degrees = 0.5f;
        if (cVXPropertyHelp::GetPropertyValue(&h, 0x8A020102, degrees) && !std::isfinite(degrees))
            degrees = 0.5f;
        d.rotationStep = degrees * 0.017453292f;
        d.rotates = d.rotationStep != 0.0f;
        std::vector<float> costs;
        if (cVXPropertyHelp::GetPropertyValue(&h, 0x8A020101, costs))
            for (uint32 z = 0; z < kLNDZoomCount && z < costs.size(); ++z)
                d.costs[z] = std::isfinite(costs[z]) ? costs[z] : 0.0f;
        cVXPropertyHelp::GetPropertyValue(&h, 0x8A020103, d.scrubSound);
        cVXPropertyHelp::GetPropertyValue(&h, 0x8A020104, d.endSound);
        if (!ReadComponents(h, d))
            return;
        const uint32 defaults[4][2] = {{0xEA3169E6, 2}, {0xEA3169E6, 1}, {0xEA3169E6, 4}, {0xEA3169E6, 3}};
        for (uint32 i = 0; i < 4; ++i)
            if (!EffectIdProperty(h, 0xAA2ED800 + i, d.uiElements[i])) {
                d.uiElements[i][0] = defaults[i][0];
                d.uiElements[i][1] = defaults[i][1];
            }
        d.uiIds[0] = 0x071E5700;
        d.uiIds[1] = 0x071E5705;
        cVXPropertyHelp::GetPropertyValue(&h, 0xAA2ED804, d.uiIds[0]);
        cVXPropertyHelp::GetPropertyValue(&h, 0xAA2ED805, d.uiIds[1]);
        if (d.rotates)
            d.rotationAngle = static_cast<float>(LNDTerrainRandom().RandomDoubleRangeUniform(0.0, kTwoPi));
        map.emplace(d.id, std::move(d));
    });
}
