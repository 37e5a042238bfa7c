#include "view/vx9_network_preview_view.h"

#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_transform.h"
#include "networks/pieces/vx9_network_piece_textures.h"
#include "networks/tool/preview/vx9_network_preview.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr int32 kPreviewDepthOffset = 4;
constexpr float kPreviewHiddenOpacity = 0.2f;
constexpr float kPreviewCellWidth = 16.0f;
constexpr uint16 kPreviewIndices[6] = {0, 1, 2, 0, 2, 3};
constexpr int32 kPreviewCornerX[4] = {0, 0, 1, 1};
constexpr int32 kPreviewCornerZ[4] = {0, 1, 1, 0};
constexpr uint32 kPreviewTextureClamp = 2;

// The texture with the selection's colour added; its alpha by the colour's alpha.
cGDCombiner PreviewCombiner() {
    cGDCombiner c;
    c.colorOp = cGDCombiner::kAdd;
    c.colorArg[0] = kGDCombineSourceTexture;
    c.colorArg[1] = kGDCombineSourcePrimaryColor;
    c.colorArg[2] = kGDCombineSourcePrevious;
    c.alphaOp = cGDCombiner::kModulate;
    c.alphaArg[0] = kGDCombineSourceTexture;
    c.alphaArg[1] = kGDCombineSourcePrimaryColor;
    c.alphaArg[2] = kGDCombineSourcePrevious;
    return c;
}

} // namespace

cVX9NetworkPreviewView::cVX9NetworkPreviewView(cVX9NetworkPreview* preview) : mPreview(preview) {
    if (mPreview != nullptr)
        mPreview->AddRef();
}

cVX9NetworkPreviewView::~cVX9NetworkPreviewView() {
    for (auto& [instance, binding] : mTextures)
        if (binding != nullptr)
            binding->Release();
    if (mPreview != nullptr)
        mPreview->Release();
}

bool cVX9NetworkPreviewView::GetPictureStamp(uint32& stamp) {
    stamp = mPreview != nullptr ? mPreview->Changes() : 0;
    return true;
}

cY3DTextureBinding* cVX9NetworkPreviewView::Texture(uint32 instance) {
    auto it = mTextures.find(instance);
    if (it != mTextures.end())
        return it->second;
    cY3DTextureBinding* binding = nullptr;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (factory != nullptr &&
        !factory->GetBinding(cKWPersistResourceKey(kVX9NetworkTextureType, kVX9NetworkTextureGroup, instance),
                             &binding) &&
        binding != nullptr) {
        binding->Release();
        binding = nullptr;
    }
    mTextures.emplace(instance, binding);
    return binding;
}

bool cVX9NetworkPreviewView::MakeQuad(const tVX9PreviewSelection& s, const cILNDTerrain* terrain,
                                      VX9ColouredVertex (&quad)[4]) {
    if (terrain != nullptr && (int64(s.x) >= terrain->CellCountX() || int64(s.z) >= terrain->CellCountZ()))
        return false;
    // The texture as the built piece lays it.
    float u[4], v[4];
    VX9NetworkCornerTextureCoordinates(uint8((s.turns & 3) | (s.mirrored ? 0x80 : 0)), u, v);
    const bool water = terrain != nullptr && terrain->GetWaterSurfaceDisplayState();
    const bool flipped = terrain != nullptr && terrain->IsTriangulationFlipped(s.x, s.z);
    for (int k = 0; k < 4; ++k) {
        const int c = flipped ? (k + 1) % 4 : k;
        const int32 vx = int32(s.x) + kPreviewCornerX[c], vz = int32(s.z) + kPreviewCornerZ[c];
        float y = 0;
        if (!s.connectionNode && terrain != nullptr) {
            y = terrain->GetAltitudeAtVertex(vx, vz);
            if (water)
                y += std::max(terrain->GetWaterDepthAtVertex(vx, vz), 0.0f);
        }
        if (s.hasHeights && s.heights[c] > y)
            y = s.heights[c];
        VX9ColouredVertex& p = quad[k];
        p.x = float(vx) * kPreviewCellWidth;
        p.y = y + s.altitude;
        p.z = float(vz) * kPreviewCellWidth;
        p.r = s.rgba[0], p.g = s.rgba[1], p.b = s.rgba[2], p.a = s.rgba[3];
        p.u = s.textured ? u[c] : float(kPreviewCornerX[c]);
        p.v = s.textured ? v[c] : float(kPreviewCornerZ[c]);
    }
    return true;
}

bool cVX9NetworkPreviewView::Update(VX9DrawContext* context) {
    mTexturedDrawn = mPlainDrawn = 0;
    if (context == nullptr || mPreview == nullptr || mPreview->Size() == 0)
        return true;
    if (!mStatesMade) {
        const cIVX9RenderProperties* properties = context->renderProperties;
        const bool blend = !(properties != nullptr && properties->BoolValue(kRPPreferOpaque));
        auto pack = [&](cVX9PackedRenderState& state, int32 texturing, int32 depth) {
            state.PackRenderState(true, true, true, false, blend, texturing, true, depth, kGDBlendSrcAlpha,
                                  kGDBlendOneMinusSrcAlpha, -1, -1.0f, 1, -1);
        };
        pack(mPlainFront, 0, kGDTestLessEqual);
        pack(mTexturedFront, 1, kGDTestLessEqual);
        pack(mPlainHidden, 0, kGDTestGreater);
        pack(mTexturedHidden, 1, kGDTestGreater);
        mStatesMade = true;
    }
    const int32 savedOffset = context->GetDepthOffset();
    context->SetDepthOffset(kPreviewDepthOffset);
    context->ResetModelViewTransform();
    context->SetModelTransform(cY3DTransform());
    context->ResetTransparency();
    DrawPass(context, false);
    context->SetTransparency(kPreviewHiddenOpacity);
    DrawPass(context, true);
    context->ResetTransparency();
    context->SetDepthOffset(savedOffset);
    return true;
}

void cVX9NetworkPreviewView::DrawPass(VX9DrawContext* context, bool hidden) {
    const cILNDTerrain* terrain = context->terrain != nullptr ? context->terrain : QP::spTerrain;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    // Plain quads first, then the textured ones; a textured one whose texture is missing is plain.
    for (int textured = 0; textured < 2; ++textured) {
        if (textured == 0) {
            context->SetRenderState(hidden ? mPlainHidden : mPlainFront);
        } else {
            context->SetRenderState(hidden ? mTexturedHidden : mTexturedFront);
            context->SetTexWrapModes(kPreviewTextureClamp, kPreviewTextureClamp, 0);
            context->SetTexFiltering(1, 1, 0);
            context->SetTexCombiner(PreviewCombiner(), 0);
        }
        for (const auto& [key, s] : mPreview->Cells()) {
            cY3DTextureBinding* binding = s.textured ? Texture(s.texture) : nullptr;
            const uint32 texture = binding != nullptr && factory != nullptr ? factory->GetBindingSortValue(binding) : 0;
            if ((texture != 0) != (textured == 1))
                continue;
            VX9ColouredVertex quad[4];
            if (!MakeQuad(s, terrain, quad))
                continue;
            if (texture != 0)
                context->SetTexture(texture, 0);
            context->SetVertexBuffer(kGDVertexFormatV3F_C4UB_T2F, 4, quad);
            context->DrawPrimsIndexed(kGDPrimTriangleList, 6, kPreviewIndices);
            if (!hidden)
                ++(texture != 0 ? mTexturedDrawn : mPlainDrawn);
        }
    }
}
