// The plumbing display. See lnd_plumbing_display.h.
#include "terrain/view/water/lnd_plumbing_display.h"

#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/context/vx9_draw_context.h"
#include "terrain/lnd_terrain.h"
#include "terrain/view/lnd_terrain_view_frame.h"

namespace {

cILNDPlumbingSource* gPlumbingSource = nullptr;

constexpr uint32 kPlumbingColorProperty[4] = {0x497f42a4, 0xe97f42b0, 0xa97f42ce, 0x097f4c4e};
constexpr uint32 kPlumbingShowDryProperty = 0x297f42b7;
constexpr float kPlumbingLift = 0.2f;
constexpr int32 kPlumbingDepthOffset = -2;

} // namespace

void LNDSetPlumbingSource(cILNDPlumbingSource* source) {
    gPlumbingSource = source;
}

cILNDPlumbingSource* LNDGetPlumbingSource() {
    return gPlumbingSource;
}

void LNDReadPlumbingColors(const cIVXPropertyHolder* h, tLNDPlumbingColors& c) {
    if (h == nullptr)
        return;
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8> bytes;
        if (cVXPropertyHelp::GetPropertyValue(h, kPlumbingColorProperty[i], bytes) && bytes.size() == 4)
            for (int k = 0; k < 4; ++k)
                c.rgba[i][k] = bytes[size_t(k)];
    }
    bool show = c.showDry;
    if (cVXPropertyHelp::GetPropertyValue(h, kPlumbingShowDryProperty, show))
        c.showDry = show;
}

tLNDPlumbingColors LNDReadPlumbingColors() {
    tLNDPlumbingColors c;
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(0x6534284A, 0x88CD66E9, 1);
    if (rm != nullptr && rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) &&
        exemplar)
        LNDReadPlumbingColors(exemplar->AsIVXPropertyHolder(), c);
    return c;
}

tLNDPlumbingCell LNDDecidePlumbingCell(cILNDPlumbingSource& source, int32 x, int32 z, bool flipped,
                                       bool showDry) {
    tLNDPlumbingCell cell;
    uint32 bits = 0;
    if (!source.GetWateredBits(x, z, bits))
        return cell;
    if (bits & 8) {
        bool first = false, second = false;
        if (source.GetPipeHiddenTriangles(x, z, flipped, first, second)) {
            if (first && second)
                return cell;
            if (first != second) {
                const bool building = source.IsBuildingInCell(x, z);
                const bool watered =
                    building ? source.AreWateredBuildingsInCell(x, z) : source.IsCellWatered(x, z);
                if (!building && !watered && !showDry)
                    return cell;
                static constexpr int32 kByKind[4] = {3, 2, 0, 1};
                cell.color = kByKind[2 * int(building) + int(watered)];
                cell.hideFirst = first;
                cell.hideSecond = second;
                return cell;
            }
        }
    }
    if (bits & 1)
        cell.color = (bits & 2) ? 1 : 2;
    else if (bits & 2)
        cell.color = 0;
    else if (showDry)
        cell.color = 3;
    return cell;
}

void LNDDrawPlumbingInfo(const tLNDViewFrame& frame) {
    VX9DrawContext* context = frame.context;
    cILNDPlumbingSource* source = gPlumbingSource;
    const tLNDCullingRecord* record = frame.drawRecord;
    cILNDTerrain* terrain =
        frame.terrain != nullptr ? static_cast<cILNDTerrain*>(frame.terrain) : QP::spTerrain;
    if (context == nullptr || source == nullptr || record == nullptr || frame.points == nullptr ||
        terrain == nullptr || record->colStart.size() < size_t(frame.vertsZ) ||
        record->drawTerrain.size() < size_t(frame.vertsZ))
        return;
    const tLNDPlumbingColors colors = LNDReadPlumbingColors();
    const int32 savedOffset = context->GetDepthOffset();
    context->EnableBlendStateFlag(true);
    context->SetBlendFunc(kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha);
    context->EnableDepthMaskFlag(false);
    context->EnableTextureStateFlag(false, 0);
    context->SetDepthOffset(kPlumbingDepthOffset);
    for (int32 z = std::max(record->firstRow, 0); z < std::min(record->lastRow, frame.cellsZ); ++z) {
        if (!record->drawTerrain[size_t(z)] && !record->drawTerrain[size_t(z + 1)])
            continue;
        for (int32 x = std::max(record->colStart[size_t(z)], 0);
             x < std::min(record->colEnd[size_t(z)] - 1, frame.cellsX); ++x) {
            if (terrain->IsWholeCellHidden(uint32(x), uint32(z)))
                continue;
            const bool flipped = terrain->IsTriangulationFlipped(uint32(x), uint32(z));
            const tLNDPlumbingCell cell = LNDDecidePlumbingCell(*source, x, z, flipped, colors.showDry);
            if (cell.color < 0)
                continue;
            const int32 cx[4] = {x, x, x + 1, x + 1}, cz[4] = {z, z + 1, z + 1, z};
            static constexpr int32 kPlain[6] = {0, 1, 2, 0, 2, 3};
            static constexpr int32 kFlipped[6] = {0, 1, 3, 3, 1, 2};
            const int32* corners = flipped ? kFlipped : kPlain;
            int32 first = 0, count = 6;
            if (cell.hideFirst)
                first = 3, count = 3;
            else if (cell.hideSecond)
                count = 3;
            tLNDColorPoint v[6];
            const uint8* rgba = colors.rgba[cell.color];
            for (int32 k = 0; k < count; ++k) {
                const int32 c = corners[first + k];
                const tLNDSurfaceItem& p = frame.points[size_t(cx[c] + cz[c] * frame.vertsX)];
                v[k] = tLNDColorPoint{p.x, p.y + kPlumbingLift, p.z, rgba[0], rgba[1], rgba[2], rgba[3]};
            }
            context->DrawPrims(kGDPrimTriangleList, kGDVertexFormatV3F_C4UB, uint32(count), v);
        }
    }
    context->SetDepthOffset(savedOffset);
    context->EnableBlendStateFlag(false);
    context->EnableDepthMaskFlag(true);
}
