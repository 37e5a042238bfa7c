#include "render/placeable/vx9_3d_placeable_object.h"

#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

cIVX93DPlaceableObject* cVX93DPlaceableObject::Make() {
    auto* object = new cVX93DPlaceableObject;
    object->AddRef();
    return object;
}

void VX9InstallPlaceableObjectMaker() {
    VX9SetPlaceableObjectMaker(&cVX93DPlaceableObject::Make);
}

cVX93DPlaceableObject::~cVX93DPlaceableObject() {
    RemoveAll();
    if (mOverlayManager)
        mOverlayManager->Release();
}

bool cVX93DPlaceableObject::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX93DPlaceableObjectIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIVX93DPlaceableObject*>(this);
    AddRef();
    return true;
}

uint32 cVX93DPlaceableObject::Release() {
    const int32 before = mRefCount.fetch_sub(1);
    if (before <= 1) {
        delete this;
        return 0;
    }
    return static_cast<uint32>(before - 1);
}

uint32 cVX93DPlaceableObject::GetModels(cIKWUnknown** out, uint32 capacity) const {
    const uint32 n = std::min(capacity, GetModelCount());
    if (out)
        std::copy(mModels.begin(), mModels.begin() + n, out);
    return out ? n : 0;
}

bool cVX93DPlaceableObject::AddModel(cIKWUnknown* model) {
    if (!model)
        return false;
    // Held first: with no room for it, the failure leaves the model without a reference from here.
    mModels.push_back(model);
    model->AddRef();
    if (IsVisible() && QP::spRenderer)
        QP::spRenderer->InsertModel(model);
    return true;
}

bool cVX93DPlaceableObject::RemoveModel(cIKWUnknown* model) {
    if (IsVisible() && QP::spRenderer)
        QP::spRenderer->RemoveModel(model);
    const auto it = std::find(mModels.begin(), mModels.end(), model);
    if (it == mModels.end() || !model)
        return false;
    if (it == mModels.begin()) {
        // The last model takes the first one's place.
        mModels.front() = mModels.back();
        mModels.pop_back();
    } else {
        mModels.erase(it);
    }
    if (mModels.empty())
        std::vector<cIKWUnknown*>().swap(mModels);
    model->Release();
    return true;
}

bool cVX93DPlaceableObject::AddOverlay(uint32 id) {
    mOverlays.push_back(id);
    if (!mOverlayManager) {
        if (cILNDTerrainView* view = QP::TerrainView()) {
            mOverlayManager = view->GetOverlayManager(cILNDTerrainView::kStaticOverlay);
            if (mOverlayManager)
                mOverlayManager->AddRef();
        }
    }
    if (mOverlayManager)
        mOverlayManager->SetOverlayEnabled(id, AreOverlaysVisible() && IsVisible());
    return true;
}

void cVX93DPlaceableObject::SetVisibility(bool visible) {
    if (visible == IsVisible())
        return;
    SetFlags(visible ? (Flags() | kFlagVisible) : (Flags() & ~kFlagVisible));
    DoOverlayVisibilityChange();
    if (visible)
        AddModelsToRenderer();
    else
        RemoveModelsFromRenderer();
}

void cVX93DPlaceableObject::SetOverlaysVisible(bool visible) {
    if (visible == AreOverlaysVisible())
        return;
    SetFlags(visible ? (Flags() | kFlagOverlaysVisible) : (Flags() & ~kFlagOverlaysVisible));
    if (IsVisible())
        DoOverlayVisibilityChange();
}

void cVX93DPlaceableObject::DoOverlayVisibilityChange() {
    if (!mOverlayManager)
        return;
    const bool enabled = IsVisible() && AreOverlaysVisible();
    for (uint32 id : mOverlays)
        mOverlayManager->SetOverlayEnabled(id, enabled);
}

bool cVX93DPlaceableObject::AddModelsToRenderer() {
    bool all = true;
    for (cIKWUnknown* model : mModels)
        all = (QP::spRenderer && QP::spRenderer->InsertModel(model)) && all;
    return all;
}

void cVX93DPlaceableObject::RemoveModelsFromRenderer() {
    if (!QP::spRenderer)
        return;
    for (cIKWUnknown* model : mModels)
        QP::spRenderer->RemoveModel(model);
}

void cVX93DPlaceableObject::RemoveAll() {
    if (IsVisible())
        RemoveModelsFromRenderer();
    std::vector<cIKWUnknown*> models;
    models.swap(mModels);
    for (cIKWUnknown* model : models) {
        cJNAutoRefCount<cIY3DModelInstance> instance;
        if (model->QueryInterface(kIY3DModelInstanceIID, instance.AsPPVoidParam()))
            instance->SetOwner(nullptr);
        model->Release();
    }
    RemoveOverlays();
    SetFlags(Flags() & (kFlagVisible | kFlagOverlaysVisible));
}

bool cVX93DPlaceableObject::RemoveOverlays() {
    if (mOverlays.empty())
        return false;
    if (mOverlayManager)
        for (uint32 id : mOverlays)
            mOverlayManager->RemoveOverlay(id);
    mOverlays.clear();
    return true;
}

void cVX93DPlaceableObject::SetZoomLevelsCreatedFor(uint32 mask) {
    SetFlags((Flags() & ~(kZoomMask << kZoomShift)) | ((mask & kZoomMask) << kZoomShift));
}

void cVX93DPlaceableObject::SetRotationsCreatedFor(uint32 mask) {
    SetFlags((Flags() & ~(kRotationMask << kRotationShift)) | ((mask & kRotationMask) << kRotationShift));
}
