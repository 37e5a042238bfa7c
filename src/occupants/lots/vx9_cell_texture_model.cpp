#include "occupants/lots/vx9_cell_texture_model.h"

#include <algorithm>

#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

cJNFastAllocator<cVX9CellTextureModel> cVX9CellTextureModel::sAllocator;

namespace {

constexpr float kCell = 16.0f;

// Texture coordinates of vertices 0-3 for rotations 0-3.
constexpr float kRotationUV[4][4][2] = {
    {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
    {{0, 1}, {0, 0}, {1, 1}, {1, 0}},
    {{1, 1}, {0, 1}, {1, 0}, {0, 0}},
    {{1, 0}, {1, 1}, {0, 0}, {0, 1}},
};

} // namespace

// Five switches, an integer, a switch, four integers, the alpha reference, two integers.
const int32 cVX9CellTextureModel::kOpaqueStateArguments[14] = {1, 1, 1, 0, 0, 1, 0, 3, -1, -1, -1, -1, 1, -1};
const int32 cVX9CellTextureModel::kTranslucentStateArguments[14] = {1, 1, 1, 1, 1, 1, 0,
                                                                    3, 4, 5, 4, 0, 1, -1};
const int32 cVX9CellTextureModel::kCombineStateArguments[14] = {1, 0, 1, 0, 1, 1, 0, 1, 4, 5, -1, -1, -1, -1};

cVX9CellTextureModel::RenderStates& cVX9CellTextureModel::States() {
    static RenderStates states;
    return states;
}

bool cVX9CellTextureModel::SetUpRenderStates() {
    RenderStates& states = States();
    if (states.setUp)
        return true;
    cIVX93DRender* services = QP::spRenderer;
    if (!services)
        return false; // tried again by the next model initialised
    RenderStates packed;
    if (!services->PackRenderState(kOpaqueStateArguments, packed.opaque) ||
        !services->PackRenderState(kTranslucentStateArguments, packed.translucent) ||
        !services->PackRenderState(kCombineStateArguments, packed.combine))
        return false;
    packed.setUp = true;
    states = packed;
    return true;
}

cVX9CellTextureModel::~cVX9CellTextureModel() {
    if (mBinding)
        mBinding->Release();
}

bool cVX9CellTextureModel::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9CellTextureModelIID)
        *out = static_cast<cIVX9CellTextureModel*>(this);
    else if (iid == kIKWUnknownIID || iid == kIY3DModelInstanceIID)
        *out = static_cast<cIY3DModelInstance*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9CellTextureModel::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

cKWPersistResourceKey cVX9CellTextureModel::TextureKey(uint32 textureId, int32 zoom) {
    return {kVX9LotTextureType, kVX9LotTextureGroup,
            zoom < 0 ? textureId : textureId + static_cast<uint32>(zoom)};
}

void cVX9CellTextureModel::Init(const Entry& entry) {
    mValid = true;
    mEntry = entry;
    SetUpRenderStates();
    // The renderer reads these through the model instance: they choose the backing store's layer.
    SetProperties(static_cast<int32>(kModelInstanceProperties));
    SetupVertices(true, false, nullptr, nullptr);
}

void cVX9CellTextureModel::UpdateTextures(int32 zoom, const Entry& entry) {
    mEntry = entry;
    LoadTextures(zoom);
    UpdateTextureRotation();
}

void cVX9CellTextureModel::SetupVertices(bool positions, bool lighting, cILNDTerrain* terrain,
                                         cIVX9LightingManager* lightingManager) {
    const int32 x = mEntry.x, z = mEntry.z;
    if (positions) {
        if (!terrain)
            terrain = QP::spTerrain;
        cIVX9Lot* lot = nullptr;
        const bool forceEmpty = QP::spLotDeveloper && QP::spLotDeveloper->GetForceEmptyLotBaseTextures();
        if (!forceEmpty && QP::spLotManager)
            lot = QP::spLotManager->GetLot(x, z, false);
        mFlat = lot && (lot->GetFlags() & kVX9LotFlagLevelled);
        float h[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // no terrain: the ground at 0
        float bottom = 0.0f, top = 0.0f;
        if (mFlat) {
            std::fill(h, h + 4, lot->GetAltitude());
            bottom = top = h[0];
        } else {
            // The terrain gives the corners in the order (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z);
            // the strip below wants (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1).
            float acdb[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (terrain && terrain->GetCellCornerAltitudes(static_cast<uint32>(x), static_cast<uint32>(z), acdb)) {
                h[0] = acdb[0];
                h[1] = acdb[3];
                h[2] = acdb[1];
                h[3] = acdb[2];
            }
            bottom = *std::min_element(h, h + 4);
            top = *std::max_element(h, h + 4);
        }
        const float corners[4][2] = {{x * kCell, z * kCell},
                                     {(x + 1) * kCell, z * kCell},
                                     {x * kCell, (z + 1) * kCell},
                                     {(x + 1) * kCell, (z + 1) * kCell}};
        for (int i = 0; i < 4; ++i) {
            mVertices[i].position[0] = corners[i][0];
            mVertices[i].position[1] = h[i];
            mVertices[i].position[2] = corners[i][1];
            mVertices[i].color[0] = mVertices[i].color[1] = mVertices[i].color[2] = 255;
            mVertices[i].color[3] = mEntry.alpha;
        }
        UpdateTextureRotation();
        bottom -= 2.0f;
        top += 2.0f;
        if (!(top > bottom))
            top = bottom + 0.1f;
        VX9LotCellBox(x, z, x, z, bottom, top, mBoxMin, mBoxMax);
    }
    if (lighting && mFlat) {
        if (!lightingManager)
            lightingManager = QP::spLightingManager;
        if (lightingManager) {
            const cY3DVector3 up(0.0f, 1.0f, 0.0f);
            for (Vertex& v : mVertices) {
                lightingManager->GetColor(cY3DVector3(v.position[0], v.position[1], v.position[2]), up, v.color[0],
                                          v.color[1], v.color[2]);
                v.color[3] = mEntry.alpha;
            }
        }
    }
}

bool cVX9CellTextureModel::LoadTextures(int32 zoom) {
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    cY3DTextureBinding* binding = nullptr;
    if (mEntry.textureId != 0 && factory && !factory->GetBinding(TextureKey(mEntry.textureId, zoom), &binding))
        factory->GetBinding(TextureKey(mEntry.textureId, -1), &binding);
    // The binding held before is let go whatever came back: a texture that is not there leaves the
    // cell with none, never drawn with the texture (and alpha) of the entry it had before.
    if (mBinding)
        mBinding->Release();
    mBinding = binding;
    cY3DTextureBindingInfo info;
    mTextureHasAlpha = binding && factory->GetBindingInfo(binding, &info) && info.hasAlpha;
    return mEntry.textureId == 0 || binding;
}

void cVX9CellTextureModel::UpdateTextureRotation() {
    if (mEntry.rotation >= 4)
        return; // not a quarter turn: the coordinates stay as they are
    for (int i = 0; i < 4; ++i) {
        float u = kRotationUV[mEntry.rotation][i][0];
        const float v = kRotationUV[mEntry.rotation][i][1];
        if (mEntry.mirror)
            u = 1.0f - u;
        mVertices[i].uv[0] = mCornerUV[i][0] = u;
        mVertices[i].uv[1] = mCornerUV[i][1] = v;
    }
}

cVX9CellTextureModel::DrawType cVX9CellTextureModel::GetDrawType() const {
    if (mEntry.combineMode != Entry::kNoCombine)
        return kDrawCombine;
    if (mTextureHasAlpha || mEntry.alpha < 255)
        return kDrawTranslucent;
    return kDrawOpaque;
}

void cVX9CellTextureModel::DoZoomChange(int32 zoom) {
    SetupVertices(mZoom == kUnknown, true, nullptr, nullptr);
    mZoom = static_cast<uint8>(zoom);
    LoadTextures(zoom);
}

void cVX9CellTextureModel::DoRotationChange(int32 rotation) {
    SetupVertices(false, true, nullptr, nullptr);
    mRotation = static_cast<uint8>(rotation);
}

bool cVX9CellTextureModel::PrepareDraw(int32 zoom, int32 rotation, bool pass, bool translucency,
                                       const float light[3], bool halveMode3, DrawSetup& setup,
                                       DrawResult& result) {
    result = kDrawn;
    setup = DrawSetup{};
    if (pass)
        return false;
    if (zoom != mZoom)
        DoZoomChange(zoom);
    if (rotation != mRotation)
        DoRotationChange(rotation);
    if (!mBinding)
        return false;
    const DrawType type = GetDrawType();
    if (type != kDrawOpaque && !translucency) {
        result = kDeferred;
        return false;
    }
    setup.binding = mBinding;
    cY3DTextureBindingInfo info;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    const uint32 frames = factory && factory->GetBindingInfo(mBinding, &info) ? info.frameCount : 1;
    setup.frame = mEntry.frame < frames ? mEntry.frame : 0;
    const RenderStates& states = States();
    if (type == kDrawCombine) {
        setup.combine = true;
        setup.renderState = states.combine;
        std::copy(states.combiner, states.combiner + 7, setup.combiner);
        setup.combiner[0] = mEntry.combineMode;
        const uint8 rgb[3] = {mEntry.red, mEntry.green, mEntry.blue};
        for (int i = 0; i < 3; ++i)
            setup.textureColor[i] = rgb[i] * (light ? light[i] : 1.0f) / 255.0f;
        setup.textureColor[3] = mEntry.alpha / 255.0f;
        if (mEntry.combineMode == kCombineModeNeedingFallback && halveMode3) {
            setup.combiner[0] = 1;
            setup.textureColor[3] *= 0.5f;
        }
    } else {
        setup.renderState = type == kDrawOpaque ? states.opaque : states.translucent;
    }
    setup.flat = mFlat;
    setup.quadAlpha = mEntry.alpha / 255.0f;
    return true;
}

uint32 cVX9CellTextureModel::GetSortValue() const {
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    return mBinding && factory ? factory->GetBindingSortValue(mBinding) : mEntry.textureId;
}

void cVX9CellTextureModel::GetWorldBounds(cY3DBoundingBox& box) const {
    box = cY3DBoundingBox(mBoxMin[0], mBoxMin[1], mBoxMin[2], mBoxMax[0], mBoxMax[1], mBoxMax[2]);
}

void cVX9CellTextureModel::GetWorldBounds(float min[3], float max[3]) const {
    for (int i = 0; i < 3; ++i) {
        min[i] = mBoxMin[i];
        max[i] = mBoxMax[i];
    }
}

bool cVX9CellTextureModel::Draw(VX9DrawContext* context, bool highlightPass) {
    static_assert(sizeof(Vertex) == sizeof(VX9ColouredVertex));
    cIVX93DRender* renderer = QP::spRenderer;
    if (!renderer)
        return true;
    const float light[3] = {1.0f, 1.0f, 1.0f};
    DrawSetup setup;
    DrawResult result = kDrawn;
    if (!PrepareDraw(renderer->GetZoomLevel(context), renderer->GetRotationLevel(context), highlightPass, true, light, false,
                     setup, result) ||
        setup.combine)
        return true;
    // The strip's corners (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1).
    static constexpr uint16 kCellTriangles[6] = {0, 1, 2, 2, 1, 3};
    renderer->SetRenderState(context, setup.renderState);
    renderer->ResetShade(context);
    renderer->DrawTriangles(context, setup.binding, reinterpret_cast<const VX9ColouredVertex*>(mVertices), 4,
                            kCellTriangles, 6, kVX9WrapClamp);
    return true;
}
