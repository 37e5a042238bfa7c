#include "model3d/instance/y3d_model_instance_animated.h"

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/instance/y3d_animation_steps.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "persist/interfaces/kw_persist_resource_manager.h"

cJNFastAllocator<cY3DModelInstanceAnimated> cY3DModelInstanceAnimated::sModelInstanceAnimatedAllocator;

cY3DModelInstanceAnimated::cY3DModelInstanceAnimated() {
    mProperties = kY3DModelPropertyAnimated;
}

cY3DModelInstanceAnimated::~cY3DModelInstanceAnimated() = default;

bool cY3DModelInstanceAnimated::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DModelInstanceAnimatedIID) {
        *out = static_cast<cIY3DModelInstanceAnimated*>(this);
        AddRef();
        return true;
    }
    return cY3DModelInstance::QueryInterface(iid, out);
}

// ---- Placement ----

int32 cY3DModelInstanceAnimated::SetPosition(const cY3DVector3& position) {
    mTransform.SetTranslation(position);
    return 1;
}

int32 cY3DModelInstanceAnimated::SetOrientation(const cY3DVector3& angles) {
    nY3D::OrientByAngles(mTransform, angles, kAngleNotGiven);
    return 0;
}

int32 cY3DModelInstanceAnimated::SetOrientation(const cY3DVector3& dir, const cY3DVector3& up) {
    // A zero direction names no orientation: the instance stays as it was.
    return mTransform.SetRotation(dir, up) ? 2 : 0;
}

void cY3DModelInstanceAnimated::ModelPointToWorldPoint(cY3DVector3& p) const {
    mTransform.TransformPoint(p);
}

void cY3DModelInstanceAnimated::ModelPointToWorldPoint(float* p) const {
    const cY3DVector3 w = mTransform.Transformed(cY3DVector3(p[0], p[1], p[2]));
    p[0] = w.x, p[1] = w.y, p[2] = w.z;
}

void cY3DModelInstanceAnimated::ModelVectorToWorldVector(cY3DVector3& v) const {
    v = mTransform.TransformVector(v);
}

void cY3DModelInstanceAnimated::ModelVectorToWorldVector(float* v) const {
    const cY3DVector3 w = mTransform.TransformVector(cY3DVector3(v[0], v[1], v[2]));
    v[0] = w.x, v[1] = w.y, v[2] = w.z;
}

// ---- Zoom ----

void cY3DModelInstanceAnimated::SetZoomModelTable(const uint32 (&ids)[kZoomLevels],
                                                  const cKWPersistResourceKey& current) {
    mZoomModels.reset(new uint32[kZoomLevels]);
    for (uint32 i = 0; i < kZoomLevels; ++i)
        mZoomModels[i] = ids[i];
    mZoomKey = current;
}

int32 cY3DModelInstanceAnimated::SetZoomAndRotation(int32 zoom, int32 rotation) {
    mRotation = static_cast<uint8>(rotation);
    if (!mZoomModels || zoom == mZoom || zoom < 0 || zoom >= static_cast<int32>(kZoomLevels))
        return 0;
    mZoom = static_cast<uint8>(zoom);
    const uint32 id = mZoomModels[zoom];
    if (id != mZoomKey.mInstance)
        mZoomKey.mInstance = id;
    cJNAutoRefCount<cIY3DResModel> model;
    if (QP::spRM && QP::spRM->GetResource(mZoomKey, kIY3DResModelIID, model.AsPPVoidParam(), 0, nullptr) && model) {
        // The model of the new zoom may have fewer frames than the frame the instance is on: it
        // shows its last one rather than keep the meshes of the model it replaces.
        uint32 frame = mCurrentFrame;
        if (const cY3DAnimInfo* info = model->GetAnimInfo(); info != nullptr && info->frameCount > 0)
            frame = std::min<uint32>(frame, info->frameCount - 1u);
        if (model->GetModelFrame(frame, &mData))
            mCurrentFrame = static_cast<uint16>(frame);
        SetModelResource(model.get());
        mBoundsDirty = true;
    }
    return 2;
}

// ---- Frames ----

bool cY3DModelInstanceAnimated::SetFrameAbsolute(uint32 f) {
    if (f == mCurrentFrame)
        return true;
    if (!mResModel || f > 0xFFFF || !mResModel->GetModelFrame(f, &mData))
        return false;
    mCurrentFrame = static_cast<uint16>(f);
    // The frame's materials are fresh copies of the model's: an additive first material is set up
    // again as it was when the instance was made.
    PrepareAdditiveMaterial();
    return true;
}

bool cY3DModelInstanceAnimated::SetFramesets(const std::vector<uint16>& starts) {
    auto sets = std::make_unique<cFramesetInfo>();
    if (!sets->SetStarts(starts))
        return false;
    sets->SetPlayMode(mPlayMode);
    sets->SetDirection(mDirection);
    mFramesets = std::move(sets);
    return true;
}

int32 cY3DModelInstanceAnimated::SetFrame(int32 frame) {
    if (!mFramesets)
        return frame >= 0 && SetFrameAbsolute(static_cast<uint32>(frame)) ? 2 : 0;
    mFramesets->SetFrame(frame);
    SetFrameAbsolute(mFramesets->GetCurrentFrame());
    return 2;
}

int32 cY3DModelInstanceAnimated::SetFrameset(int32 set) {
    if (!mFramesets || set < 0 || set == mFramesets->GetCurrentSet() || !mFramesets->SetFrameset(set))
        return 0;
    SetFrameAbsolute(mFramesets->GetCurrentFrame());
    return 2;
}

int32 cY3DModelInstanceAnimated::GetFrame() const {
    if (mFramesets)
        return mFramesets->GetCurrentFrame() - mFramesets->GetSetStart();
    return mCurrentFrame;
}

int32 cY3DModelInstanceAnimated::GetFrameCount() const {
    if (mFramesets)
        return mFramesets->GetFramesInSet();
    const cY3DAnimInfo* info = GetAnimInfo();
    return info ? info->frameCount : 0;
}

void cY3DModelInstanceAnimated::SetDirection(int8 direction) {
    mDirection = direction;
    if (mFramesets)
        mFramesets->SetDirection(direction);
}

int32 cY3DModelInstanceAnimated::IncrementFrame() {
    if (mFramesets) {
        mFramesets->IncrementFrame();
        mDirection = mFramesets->GetDirection();
        SetFrameAbsolute(mFramesets->GetCurrentFrame());
    } else {
        const int32 n = GetFrameCount();
        if (n > 1) {
            int32 c = mCurrentFrame;
            Y3DStepFrame(0, static_cast<uint32>(n), mPlayMode, c, mDirection);
            SetFrameAbsolute(static_cast<uint32>(c));
        }
    }
    if (mDirection == 0)
        mAccumulator = 0.0f;
    return 2;
}

int32 cY3DModelInstanceAnimated::SetPlayMode(int32 mode) {
    mPlayMode = static_cast<uint8>(mode);
    if (mFramesets)
        mFramesets->SetPlayMode(mPlayMode);
    return 0;
}

const cY3DAnimInfo* cY3DModelInstanceAnimated::GetAnimInfo() const {
    return mResModel ? mResModel->GetAnimInfo() : nullptr;
}

int32 cY3DModelInstanceAnimated::SetAutoFrameRate(float rate) {
    if (rate != kUseModelRate) {
        mRate = rate;
    } else {
        const cY3DAnimInfo* info = GetAnimInfo();
        mRate = info ? 0.001f * info->frameRate : 0.0f;
    }
    return 0;
}

int32 cY3DModelInstanceAnimated::DoAutoFrameUpdate(float elapsed) {
    if (mRate == kRateNotSet)
        SetAutoFrameRate(kUseModelRate);
    return nY3D::AdvanceFrames(
        mAccumulator, elapsed, mRate, mCatchUp, [this] { IncrementFrame(); }, [this] { return GetDirection(); });
}

// ---- Appearance ----

int32 cY3DModelInstanceAnimated::SetOpacity(bool enable, float opacity) {
    mDrawAttributes.flags &= ~VX9DrawAttributes::kTranslucent;
    mDrawAttributes.alpha = 1.0f;
    if (mProperties & kY3DModelPropertyTransparent)
        mDrawAttributes.flags |= VX9DrawAttributes::kTranslucent;
    if (enable && opacity != kRateNotSet && opacity != kUseModelRate && opacity <= 0.99f) {
        mDrawAttributes.flags |= VX9DrawAttributes::kTranslucent;
        mDrawAttributes.alpha = opacity;
    }
    return 2;
}

int32 cY3DModelInstanceAnimated::SetHighlight(int32 highlight) {
    return nY3D::SetHighlight(mDrawAttributes, highlight);
}

int32 cY3DModelInstanceAnimated::SetSelfIlluminated(bool on) {
    return nY3D::SetSelfIlluminated(mDrawAttributes, on);
}
