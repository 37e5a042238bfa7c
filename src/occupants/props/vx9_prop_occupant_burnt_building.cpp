#include "occupants/props/vx9_prop_occupant_burnt_building.h"

#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"

cJNFastAllocator<cVX9PropOccupantBurntBuilding> cVX9PropOccupantBurntBuilding::sAllocator;

namespace {

// Depth test, depth write, alpha test, blending, source and destination factors, alpha reference
// and the further switches, in the order PackRenderState takes them.
constexpr int32 kRenderStateArguments[14] = {1, 1, 1, 0, 1, 1, 0, 3, 4, 5, -1, -1, 1, -1};
constexpr int32 kDepthOffset = 5;
constexpr float kTextureRepeat = 16.0f;

} // namespace

// A model the renderer still lists must not outlive its occupant.
cVX9PropOccupantBurntBuilding::~cVX9PropOccupantBurntBuilding() {
    RemoveFromRenderer();
    ReleaseBindings();
}

void cVX9PropOccupantBurntBuilding::SetBoundsFromOccupant(cIVX9Occupant* burnt) {
    if (!burnt)
        return;
    float min[3], max[3];
    burnt->GetBoundingBox(min, max);
    SetBoundingBox(min, max);
    std::copy(min, min + 3, mOwnBox);
    std::copy(max, max + 3, mOwnBox + 3);
    RebuildQuad();
}

void cVX9PropOccupantBurntBuilding::RebuildQuad() {
    if (!mQuad)
        mQuad = std::make_unique<VX9GroundQuad>();
    const float y = mBoxMin[1] + 0.1f;
    const float xs[4] = {mBoxMin[0], mBoxMax[0], mBoxMax[0], mBoxMin[0]};
    const float zs[4] = {mBoxMin[2], mBoxMin[2], mBoxMax[2], mBoxMax[2]};
    for (int i = 0; i < 4; ++i) {
        mQuad->corners[i][0] = xs[i];
        mQuad->corners[i][1] = y;
        mQuad->corners[i][2] = zs[i];
    }
    for (int i = 0; i < 3; ++i)
        mTextureOrigin[i] = mBoxMin[i] * (1.0f / kTextureRepeat);
    std::copy(mTextureOrigin, mTextureOrigin + 3, mQuad->textureOrigin);
    mQuad->repeatLength = kTextureRepeat;
    mQuad->depthOffset = kDepthOffset;
    mQuad->renderState = mRenderState;
}

bool cVX9PropOccupantBurntBuilding::GetSortValue(uint32& value) const {
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    value = !mBindings.empty() && mBindings[0] && factory ? factory->GetBindingSortValue(mBindings[0]) : 0;
    return true;
}

void cVX9PropOccupantBurntBuilding::Draw(VX9DrawContext* context, bool pass) {
    cIVX93DRender* services = QP::spRenderer;
    if (pass || !mQuad || !services)
        return;
    const int32 zoom = services->GetZoomLevel(context);
    if (zoom < 0 || static_cast<uint32>(zoom) >= mBindings.size() || !mBindings[zoom])
        return;
    services->DrawGroundQuad(context, mBindings[zoom], *mQuad, static_cast<cIVX9Occupant*>(this));
}

bool cVX9PropOccupantBurntBuilding::Init() {
    if (IsInitialized())
        return true;
    cIVX93DRender* services = QP::spRenderer;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (mBindings.empty()) {
        mBindings.assign(kVX9BurntBuildingZoomLevels, nullptr);
        const cKWPersistResourceKey key(kVX9BurntBuildingTextureType, kVX9BurntBuildingTextureGroup,
                                        kVX9BurntBuildingTextureInstance);
        for (cY3DTextureBinding*& binding : mBindings)
            if (!factory || !factory->GetBinding(key, &binding))
                binding = nullptr;
    }
    if (services)
        services->PackRenderState(kRenderStateArguments, mRenderState);
    cVX9Occupant::Init();
    if (WasLoaded())
        RebuildQuad();
    else if (mQuad)
        mQuad->renderState = mRenderState;
    return true;
}

void cVX9PropOccupantBurntBuilding::ReleaseBindings() {
    for (cY3DTextureBinding* binding : mBindings)
        if (binding)
            binding->Release();
    mBindings.clear();
}

void cVX9PropOccupantBurntBuilding::RemoveFromRenderer() {
    if (!mInserted)
        return;
    mInserted = false;
    if (cIVX93DRender* services = QP::spRenderer)
        services->RemoveModel(static_cast<cIVX9DirectModel*>(this));
}

bool cVX9PropOccupantBurntBuilding::Shutdown() {
    if (IsInitialized()) {
        RemoveFromRenderer();
        cVX9Occupant::Shutdown();
        ReleaseBindings();
        mQuad.reset();
    }
    return true;
}

void cVX9PropOccupantBurntBuilding::SetAllFlags(uint32 flags) {
    const bool show = (flags & kVX9OccupantFlagModelsInRenderer) != 0;
    if (show != IsFlagSet(kVX9OccupantFlagModelsInRenderer)) {
        cIVX93DRender* services = QP::spRenderer;
        if (show && !mInserted && services)
            mInserted = services->InsertModel(static_cast<cIVX9DirectModel*>(this));
        else if (!show)
            RemoveFromRenderer();
    }
    cVX9PropOccupant::SetAllFlags(flags);
}

bool cVX9PropOccupantBurntBuilding::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9PropOccupant::Write(stream))
        return false;
    for (float v : mOwnBox)
        stream.SetFloat32(v);
    return !stream.GetError();
}

bool cVX9PropOccupantBurntBuilding::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    if (!cVX9PropOccupant::Read(stream))
        return false;
    float box[6];
    for (float& v : box)
        if (!stream.GetFloat32(v))
            return false;
    if (stream.GetError())
        return false;
    std::copy(box, box + 6, mOwnBox);
    return true;
}

cIKWUnknown* KWCOM_CreatecVX9PropOccupantBurntBuilding() {
    return static_cast<cIVX9PropOccupant*>(new cVX9PropOccupantBurntBuilding);
}
