// Water colours and the water under a rectangle. See lnd_water_surface.h.
//
// The water is coloured whether or not the glare mask loaded: without the mask it simply shows no
// glare (rather than staying uncoloured and invisible). A depth gradient that did not load is never
// read: the items then keep the colours they have.
#include "terrain/view/water/lnd_water_surface.h"

#include <algorithm>
#include <cmath>

#include "render/context/vx9_draw_context.h"

int32 LNDWaterGradientRow(const tLNDWaterLook& look, float depth) {
    if (look.depthGradient.empty())
        return 0;
    const float f = depth * look.depthToGradientFactor;
    const int32 last = int32(look.depthGradient.size()) - 1;
    if (!(f > 0.0f))
        return 0;
    return f >= float(last) ? last : int32(f);
}

uint8 LNDWaterAlpha(const tLNDWaterLook& look, float d) {
    if (d <= 0.0f)
        return look.minAlpha;
    if (d >= look.depthForMaxAlpha)
        return 255;
    const float slope =
        look.depthForMaxAlpha > 0.0f ? float(255 - look.minAlpha) / look.depthForMaxAlpha : 1.0f;
    return uint8(std::lround(d * slope + float(look.minAlpha)) & 0xFF);
}

bool LNDColorWaterSurface(const tLNDWaterLook& look, const tLNDWaterLight& light, const LNDRect& rect,
                          const float* depths, int32 vertsX, tLNDSurfaceItem* items) {
    if (look.depthGradient.empty() || depths == nullptr || items == nullptr || rect.IsEmpty())
        return false;
    const bool night = light.nightAmount > 0.0f;
    const bool glare = light.glare && !night && !light.snapshot && look.glareWidth > 0 &&
                       look.glareHeight > 0 &&
                       look.glare.size() >= size_t(look.glareWidth) * look.glareHeight;
    float nightFactor[3] = {1, 1, 1};
    if (night)
        for (int c = 0; c < 3; ++c)
            nightFactor[c] = 1.0f - light.nightAmount * (1.0f - look.nightAdjustment[c]);
    const int64 vx = light.cellsX + 1, vz = light.cellsZ + 1;
    for (int32 z = rect.z0; z <= rect.z1; ++z)
        for (int32 x = rect.x0; x <= rect.x1; ++x) {
            const size_t i = size_t(x) + size_t(z) * size_t(vertsX);
            const float d = depths[i];
            const uint32 g = look.depthGradient[size_t(LNDWaterGradientRow(look, d))];
            float ch[3] = {float((g >> 16) & 0xFF), float((g >> 8) & 0xFF), float(g & 0xFF)};
            if (night) {
                for (int c = 0; c < 3; ++c)
                    ch[c] *= nightFactor[c];
            } else if (glare) {
                // The mask stays fixed on the screen while the map turns under it.
                int64 p = x, q = z;
                switch (light.rotation & 3) {
                case 1:
                    p = z, q = light.cellsZ - x;
                    break;
                case 2:
                    p = light.cellsX - x, q = light.cellsZ - z;
                    break;
                case 3:
                    p = light.cellsX - z, q = x;
                    break;
                default:
                    break;
                }
                const int64 w = look.glareWidth, h = look.glareHeight;
                const int64 col = std::clamp<int64>(p * (w - 1) / vx, 0, w - 1);
                const int64 row = std::clamp<int64>(q * (h - 1) / vz, 0, h - 1);
                const float k = float(look.glare[size_t(row * w + col)] & 0xFF) / 255.0f;
                for (int c = 0; c < 3; ++c)
                    ch[c] = 255.0f * k + ch[c] * (1.0f - k);
            }
            tLNDSurfaceItem& item = items[i];
            item.r = uint8(std::clamp(ch[0], 0.0f, 255.0f));
            item.g = uint8(std::clamp(ch[1], 0.0f, 255.0f));
            item.b = uint8(std::clamp(ch[2], 0.0f, 255.0f));
            item.a = light.snapshot ? 255 : LNDWaterAlpha(look, d);
        }
    return true;
}

void LNDDrawWaterSurfaceSubset(const tLNDViewFrame& frame, const tLNDCullingRecord& record,
                               const LNDRect& rect, VX9DrawContext* context) {
    if (context == nullptr || frame.waterPoints == nullptr || frame.rowTriangleIndices == nullptr ||
        record.colStart.size() < size_t(frame.vertsZ) || record.drawWater.size() < size_t(frame.vertsZ))
        return;
    const int32 z0 = std::max({rect.z0, 0, record.firstWaterRow});
    const int32 zEnd = std::min({rect.z1, frame.vertsZ, record.endWaterRow}) - 1;
    const int32 xs = std::max(rect.x0, 0), xe = std::min(rect.x1, frame.vertsX);
    if (z0 >= zEnd || xs >= xe)
        return;
    context->SetIndexBuffer(uint32(6 * frame.cellsX), frame.rowTriangleIndices);
    for (int32 z = z0; z < zEnd; ++z) {
        if (!record.drawWater[size_t(z)] && !record.drawWater[size_t(z + 1)])
            continue;
        const int32 cs = std::max(xs, record.colStart[size_t(z)]);
        const int32 ce = std::min(xe, record.colEnd[size_t(z)]);
        if (ce - cs - 1 <= 0)
            continue;
        context->SetVertexBuffer(kGDVertexFormatV3F_C4UB_2T2F, uint32(2 * frame.vertsX),
                                 frame.waterPoints + size_t(z) * size_t(frame.vertsX));
        context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * cs, 6 * (ce - cs - 1));
    }
}
