// The water part. See lnd_water_part.h.
#include "terrain/view/water/lnd_water_part.h"

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_property_ids.h"
#include "terrain/lnd_terrain.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/view/lnd_vert_buf_extn.h"
#include "terrain/view/terrain_images.h"
#include "terrain/view/water/lnd_plumbing_display.h"

namespace {

// The water's tunables in the terrain tuning exemplar; a missing exemplar or property, or a value
// that is not a number (or a night share outside 0 to 1), leaves the built-in value.
void ReadWaterTuning(tLNDWaterLook& look) {
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(kLNDTerrainTuningType, kLNDTerrainTuningGroup, kLNDTerrainTuningInstance);
    if (!rm || !rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
        return;
    const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
    float f = 0.0f;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x29AB15C0, f) && std::isfinite(f))
        look.depthForMaxAlpha = f;
    uint8 alpha = 0;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x29AB15C1, alpha))
        look.minAlpha = alpha;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x29AB15C2, f) && std::isfinite(f))
        look.depthToGradientFactor = f;
    // What share of each colour the water keeps at full night: 0 to 1.
    std::vector<float> night;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x29AB15C5, night) && night.size() >= 3 &&
        std::all_of(night.begin(), night.begin() + 3, [](float v) { return v >= 0.0f && v <= 1.0f; }))
        std::copy(night.begin(), night.begin() + 3, look.nightAdjustment);
}

cILNDTerrain* WaterTerrain(const tLNDViewFrame& frame) {
    return frame.terrain != nullptr ? static_cast<cILNDTerrain*>(frame.terrain) : QP::spTerrain;
}

} // namespace

cLNDWaterPart::~cLNDWaterPart() {
    Shutdown();
}

bool cLNDWaterPart::QueryInterface(uint32 iid, void** out) {
    if (iid != kILNDTerrainViewPartIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cILNDTerrainViewPart*>(this);
    AddRef();
    return true;
}

bool cLNDWaterPart::Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) {
    // Started once until shut down: a second start would bind the surface textures over the ones held.
    if (mView != nullptr || view == nullptr || (kind != kLNDPartWaterSurface && kind != kLNDPartPlumbing))
        return false;
    mView = view;
    mKind = kind;
    if (kind == kLNDPartWaterSurface)
        LoadImages();
    return true;
}

void cLNDWaterPart::Shutdown() {
    for (cY3DTextureBinding*& t : mTextures) {
        if (t != nullptr)
            t->Release();
        t = nullptr;
    }
    mView = nullptr;
}

void cLNDWaterPart::LoadImages() {
    constexpr uint32 kColorType8 = 8; // 32-bit pixels, red in bits 16..23
    ReadWaterTuning(mLook);
    mLook.boxGradient = LNDTakeFirstColumn(mView->GetBuffer(kLNDWaterBoxGradient, kColorType8));
    mLook.depthGradient = LNDTakeFirstColumn(mView->GetBuffer(kLNDWaterDepthGradient, kColorType8));
    if (cIKWBuffer* glare = mView->GetBuffer(kLNDWaterGlareMask, kColorType8)) {
        mLook.glareWidth = glare->Width();
        mLook.glareHeight = glare->Height();
        mLook.glare.resize(size_t(mLook.glareWidth) * mLook.glareHeight);
        for (uint32 y = 0; y < mLook.glareHeight; ++y)
            for (uint32 x = 0; x < mLook.glareWidth; ++x)
                mLook.glare[size_t(y) * mLook.glareWidth + x] = glare->GetPixel(int32(x), int32(y));
        glare->Release();
    }
    // The surface textures are terrain textures, in the terrain's texture group (not the factory's own).
    if (cIY3DTextureBindingFactory* f = QP::spTextureBindingFactory)
        for (uint32 zoom = 0; zoom < 5; ++zoom) {
            const cKWPersistResourceKey key(cLNDTerrainView3D::kTerrainTextureType,
                                            cLNDTerrainView3D::kTerrainTextureGroup, kLNDWaterSurfaceTexture + zoom);
            if (!f->GetBinding(key, &mTextures[zoom]))
                mTextures[zoom] = nullptr;
        }
}

bool cLNDWaterPart::Draw(const tLNDViewFrame& frame) {
    if (frame.context == nullptr)
        return false;
    if (mKind == kLNDPartPlumbing) {
        LNDDrawPlumbingInfo(frame);
        return true;
    }
    if (mView != nullptr && !mView->IsWaterColorValid())
        ColorWaterSurface(frame);
    DrawWaterBox(frame);
    DrawWaterSurface(frame);
    return true;
}

bool cLNDWaterPart::ColorWaterSurface(const tLNDViewFrame& frame) {
    cILNDTerrain* terrain = WaterTerrain(frame);
    if (mView == nullptr || terrain == nullptr || frame.waterPoints == nullptr || mLook.depthGradient.empty())
        return false;
    const LNDRect taken = mView->TakeWaterColorUpdateRect();
    const LNDRect r(std::max(taken.x0, 0), std::max(taken.z0, 0), std::min(taken.x1, frame.cellsX),
                    std::min(taken.z1, frame.cellsZ));
    if (r.IsEmpty())
        return false;
    mDepths.assign(size_t(frame.vertsX) * size_t(frame.vertsZ), 0.0f);
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x)
            mDepths[size_t(x + z * frame.vertsX)] = terrain->GetWaterDepthAtVertex(x, z);
    tLNDWaterLight light;
    light.nightAmount = frame.nightAmount;
    light.glare = frame.waterGlare;
    light.snapshot =
        QP::spRenderProperties != nullptr && QP::spRenderProperties->BoolValue(kRPRenderSnapshot);
    light.rotation = frame.rotation;
    light.cellsX = frame.cellsX;
    light.cellsZ = frame.cellsZ;
    return LNDColorWaterSurface(mLook, light, r, mDepths.data(), frame.vertsX, frame.waterPoints);
}

void cLNDWaterPart::WaterChanged(const LNDRect&) {
    if (mView != nullptr)
        UpdateWaterBox(mView->Frame());
}

void cLNDWaterPart::UpdateWaterBox(const tLNDViewFrame& frame) {
    if (frame.waterPoints == nullptr || frame.points == nullptr)
        return;
    for (int32 s = 0; s < kLNDSideCount; ++s) {
        tLNDColorPoint* box = frame.waterBoxPoints[s];
        const int32 count = frame.sideCount[s];
        if (box == nullptr || count <= 0)
            continue;
        const uint32 surfaceColour = mLook.boxGradient.empty() ? 0x003060A0u : mLook.boxGradient[0];
        for (int32 i = 0; i < count; ++i) {
            const int32 vertex = mView->SideStart(s) + i * mView->SideIncrement(s);
            if (vertex < 0 || vertex >= frame.vertsX * frame.vertsZ)
                continue;
            tLNDColorPoint& top = box[i];
            tLNDColorPoint& ground = box[count + i];
            top.y = frame.waterPoints[vertex].y;
            ground.y = LNDWaterBoxGround(frame.points[vertex].y, top.y);
            top.r = uint8(surfaceColour >> 16), top.g = uint8(surfaceColour >> 8),
            top.b = uint8(surfaceColour);
            const float d = top.y - ground.y;
            if (d > 0.0f && !mLook.depthGradient.empty()) {
                const uint32 c = mLook.depthGradient[size_t(LNDWaterGradientRow(mLook, d))];
                ground.r = uint8(c >> 16), ground.g = uint8(c >> 8), ground.b = uint8(c);
            }
        }
    }
}

void cLNDWaterPart::DrawWaterBox(const tLNDViewFrame& frame) {
    VX9DrawContext* context = frame.context;
    cILNDTerrain* terrain = WaterTerrain(frame);
    if (context == nullptr || terrain == nullptr || frame.rowTriangleIndices == nullptr ||
        terrain->MinHeight() > terrain->GetSeaLevel())
        return;
    const int32 savedOffset = context->GetDepthOffset();
    context->EnableCullFaceFlag(false);
    context->EnableTextureStateFlag(false, 0);
    context->SetIndexBuffer(uint32(6 * frame.cellsX), frame.rowTriangleIndices);
    context->SetDepthFunc(kGDTestLess);
    for (int32 s = 0; s < kLNDSideCount; ++s) {
        const tLNDColorPoint* box = frame.waterBoxPoints[s];
        const int32 count = frame.sideCount[s];
        // The row template covers vertsX points: a side drawn with it must not be longer.
        if (box == nullptr || count < 2 || count > frame.vertsX)
            continue;
        const bool facing = s == frame.facingSides[0] || s == frame.facingSides[1];
        context->SetDepthOffset(facing ? -1 : -5);
        context->SetVertexBuffer(kGDVertexFormatV3F_C4UB, uint32(2 * count), box);
        int32 run = -1;
        int32 i = 0;
        for (; i < count; ++i) {
            const bool wet = box[i].y > box[count + i].y;
            if (wet && run < 0)
                run = std::max(i - 1, 0);
            else if (!wet && run >= 0) {
                if (i > run)
                    context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * run, 6 * (i - run));
                run = -1;
            }
        }
        if (run >= 0) {
            const int32 end = std::min(i, count - 1);
            if (end > run)
                context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * run, 6 * (end - run));
        }
    }
    context->SetDepthOffset(savedOffset);
    context->SetDepthFunc(kGDTestLessEqual);
    context->EnableTextureStateFlag(true, 0);
    context->EnableCullFaceFlag(true);
}

void cLNDWaterPart::DrawWaterSurface(const tLNDViewFrame& frame) {
    VX9DrawContext* context = frame.context;
    const tLNDCullingRecord* record = frame.drawRecord;
    if (context == nullptr || record == nullptr || frame.waterPoints == nullptr ||
        frame.allTriangleIndices == nullptr || record->colStart.size() < size_t(frame.vertsZ) ||
        record->drawWater.size() < size_t(frame.vertsZ))
        return;
    context->EnableBlendStateFlag(true);
    context->SetBlendFunc(kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha);
    context->SetTexEnvMode(1, 0);
    const int32 zoom = std::clamp(frame.zoom, 0, 4);
    const uint32 texture = mTextures[zoom] != nullptr && QP::spTextureBindingFactory != nullptr
                               ? QP::spTextureBindingFactory->GetBindingSortValue(mTextures[zoom])
                               : 0;
    context->SetTexture(texture, 0);
    context->SetDepthFunc(kGDTestLess);
    const int32 z0 = std::max(record->firstWaterRow, 0);
    const int32 zEnd = std::min(record->lastWaterRow, frame.cellsZ);
    cLNDVertBufExtn* extension = frame.extension;
    if (extension != nullptr) {
        extension->SetVertexData(frame.waterPoints);
        extension->SetIndexBuffer(frame.allTriangleIndices, true);
        if (extension->CreateBuffer()) {
            for (int32 z = z0; z < zEnd; ++z)
                if ((record->drawWater[size_t(z)] || record->drawWater[size_t(z + 1)]) &&
                    record->colEnd[size_t(z)] - 1 > record->colStart[size_t(z)])
                    extension->DrawPrimsIndexedUsingVertBuf(z, record->colStart[size_t(z)],
                                                            record->colEnd[size_t(z)] - 1);
            extension->FlushBuffer();
        }
    } else {
        for (int32 z = z0; z < zEnd; ++z) {
            if (!record->drawWater[size_t(z)] && !record->drawWater[size_t(z + 1)])
                continue;
            const int32 cells = record->colEnd[size_t(z)] - record->colStart[size_t(z)] - 1;
            if (cells <= 0)
                continue;
            context->SetIndexBuffer(uint32(6 * frame.cellsX),
                                    frame.allTriangleIndices + size_t(6 * frame.cellsX) * size_t(z));
            context->SetVertexBuffer(kGDVertexFormatV3F_C4UB_2T2F, uint32(2 * frame.vertsX),
                                     frame.waterPoints + size_t(z) * size_t(frame.vertsX));
            context->DrawPrimsIndexed(kGDPrimTriangleList, 6 * record->colStart[size_t(z)], 6 * cells);
        }
    }
    context->SetDepthFunc(kGDTestLessEqual);
    context->EnableBlendStateFlag(false);
}
