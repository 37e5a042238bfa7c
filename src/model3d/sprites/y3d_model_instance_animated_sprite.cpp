#include "model3d/sprites/y3d_model_instance_animated_sprite.h"

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "model3d/instance/y3d_animation_steps.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_manager.h"

namespace {

// The rate a sprite plays at when told to use "the model's rate": a sprite has none of its own.
constexpr float kSpriteDefaultRate = 0.001f;

} // namespace

cJNFastAllocator<cY3DModelInstanceAnimatedSprite> cY3DModelInstanceAnimatedSprite::sModelInstanceAnimatedSpriteAllocator;

cY3DModelInstanceAnimatedSprite::cY3DModelInstanceAnimatedSprite() {
    mProperties = kY3DModelPropertyAnimated;
}

cY3DModelInstanceAnimatedSprite::~cY3DModelInstanceAnimatedSprite() {
    ReleaseTables();
    if (mBinding)
        mBinding->Release();
}

bool cY3DModelInstanceAnimatedSprite::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DModelInstanceAnimatedIID) {
        *out = static_cast<cIY3DModelInstanceAnimated*>(this);
        AddRef();
        return true;
    }
    return cY3DModelInstanceBasic::QueryInterface(iid, out);
}

void cY3DModelInstanceAnimatedSprite::ReleaseTables() {
    for (cY3DResSpriteAnimTable*& table : mTables) {
        if (table)
            table->Release();
        table = nullptr;
    }
    mEntry = nullptr;
}

// ---- Loading ----

bool cY3DModelInstanceAnimatedSprite::LoadSpriteResource(const cKWPersistResourceKey& key) {
    cY3DResSpriteAnim* animation = nullptr;
    if (!QP::spRM || !QP::spRM->GetResource(key, kIY3DResSpriteAnimIID, reinterpret_cast<void**>(&animation), 0,
                                            nullptr) ||
        !animation)
        return false;
    const bool ok = LoadSpriteResource(*animation);
    animation->Release();
    return ok;
}

bool cY3DModelInstanceAnimatedSprite::LoadSpriteResource(const cY3DResSpriteAnim& animation) {
    const cY3DSpriteAnimData& d = animation.Data();
    mFrameCount = d.frameCount;
    uint32 loaded = 0;
    for (uint32 z = 0; z < kY3DSpriteZoomCount; ++z) {
        mZoomScale[z] = d.scale[z];
        cY3DResSpriteAnimTable* table = nullptr;
        const cKWPersistResourceKey tableKey(d.tableType, d.tableGroup, d.tableInstance[z]);
        if (!QP::spRM ||
            !QP::spRM->GetResource(tableKey, kIY3DResSpriteAnimTableIID, reinterpret_cast<void**>(&table), 0,
                                   nullptr) ||
            !table)
            break;
        if (mTables[z])
            mTables[z]->Release();
        mTables[z] = table;
        ++loaded;
    }
    mEntry = nullptr;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (factory && loaded == kY3DSpriteZoomCount) {
        cY3DTextureBinding* binding = nullptr;
        const cKWPersistResourceKey sheet(d.textureType, d.textureGroup, d.textureInstance);
        if (factory->GetBinding(sheet, &binding) && binding) {
            if (mBinding)
                mBinding->Release();
            mBinding = binding;
            mFrameDirty = mViewDirty = true;
            return true;
        }
    }
    ReleaseTables();
    return false;
}

bool Y3DMakeSpriteAnim(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out) {
    *out = nullptr;
    auto* sprite = new cY3DModelInstanceAnimatedSprite();
    if (sprite == nullptr)
        return false; // the heap is exhausted (the class's operator new answers null)
    sprite->AddRef();
    if (!sprite->LoadSpriteResource(key)) {
        sprite->Release();
        return false;
    }
    *out = sprite;
    return true;
}

// ---- Placement ----

void cY3DModelInstanceAnimatedSprite::GetWorldBounds(cY3DBoundingBox& box) const {
    box = mLocalBounds;
    if (box.IsEmpty())
        return;
    const cY3DVector3& p = mTransform.GetTranslation();
    box.min = box.min + p;
    box.max = box.max + p;
}

int32 cY3DModelInstanceAnimatedSprite::SetPosition(const cY3DVector3& position) {
    mTransform.SetTranslation(position);
    return 1;
}

int32 cY3DModelInstanceAnimatedSprite::SetOrientation(const cY3DVector3& angles) {
    // The heading picks the sheet entry: look it up again at the next draw.
    if (nY3D::OrientByAngles(mTransform, angles, kAngleNotGiven))
        mFrameDirty = true;
    return 0;
}

int32 cY3DModelInstanceAnimatedSprite::SetOrientation(const cY3DVector3& target, const cY3DVector3& up) {
    // A target at the sprite's own place names no direction: the sprite keeps its orientation.
    if (!mTransform.SetRotation(mTransform.GetTranslation() - target, up))
        return 0;
    mFrameDirty = true;
    return 2;
}

void cY3DModelInstanceAnimatedSprite::ModelPointToWorldPoint(float* p) const {
    const cY3DVector3 w = mTransform.Transformed(cY3DVector3(p[0], p[1], p[2]));
    p[0] = w.x, p[1] = w.y, p[2] = w.z;
}

void cY3DModelInstanceAnimatedSprite::ModelVectorToWorldVector(float* v) const {
    const cY3DVector3 w = mTransform.TransformVector(cY3DVector3(v[0], v[1], v[2]));
    v[0] = w.x, v[1] = w.y, v[2] = w.z;
}

int32 cY3DModelInstanceAnimatedSprite::SetZoomAndRotation(int32 zoom, int32 rotation) {
    if (zoom == mZoom && rotation == mRotation)
        return 0;
    mZoom = static_cast<uint8>(zoom);
    mRotation = static_cast<uint8>(rotation);
    mViewDirty = true;
    return 2;
}

// ---- Frames ----

void cY3DModelInstanceAnimatedSprite::SetFrameSimple(uint32 frame) {
    // A frame the sheet lacks (a frame set reaching past it) keeps the frame shown, as a mesh model
    // keeps its frame: it would cut some other picture out of the sheet, and one past 255 would be
    // taken as another frame of the sheet.
    if (frame >= mFrameCount || frame > 0xFF || frame == mFrame)
        return;
    mFrame = static_cast<uint8>(frame);
    mFrameDirty = true;
}

bool cY3DModelInstanceAnimatedSprite::SetFramesets(const std::vector<uint16>& starts) {
    auto sets = std::make_unique<cFramesetInfo>();
    if (!sets->SetStarts(starts))
        return false;
    sets->SetPlayMode(mPlayMode);
    sets->SetDirection(mDirection);
    mFramesets = std::move(sets);
    return true;
}

int32 cY3DModelInstanceAnimatedSprite::SetFrame(int32 frame) {
    if (!mFramesets) {
        // A frame past the sheet's would cut some other picture out of it.
        if (frame < 0 || uint32(frame) >= mFrameCount || frame > 0xFF)
            return 0;
        SetFrameSimple(uint32(frame));
        return 2;
    }
    mFramesets->SetFrame(frame);
    SetFrameSimple(mFramesets->GetCurrentFrame());
    return 2;
}

int32 cY3DModelInstanceAnimatedSprite::SetFrameset(int32 set) {
    if (!mFramesets || set < 0 || !mFramesets->SetFrameset(uint32(set)))
        return 0;
    SetFrameSimple(mFramesets->GetCurrentFrame());
    return 2;
}

int32 cY3DModelInstanceAnimatedSprite::GetFrame() const {
    return mFrame;
}

void cY3DModelInstanceAnimatedSprite::IncrementFrameSimple() {
    if (mFrameCount < 2)
        return;
    int32 c = mFrame;
    Y3DStepFrame(0, std::min<uint32>(mFrameCount, 256), mPlayMode, c, mDirection);
    SetFrameSimple(uint32(c));
    mFrameDirty = true;
}

int32 cY3DModelInstanceAnimatedSprite::IncrementFrame() {
    if (mFramesets) {
        mFramesets->IncrementFrame();
        mDirection = mFramesets->GetDirection();
        SetFrameSimple(mFramesets->GetCurrentFrame());
    } else {
        IncrementFrameSimple();
    }
    if (Direction() == 0)
        mAccumulator = 0.0f;
    return 2;
}

int32 cY3DModelInstanceAnimatedSprite::SetPlayMode(int32 mode) {
    mPlayMode = static_cast<uint8>(mode);
    if (mFramesets)
        mFramesets->SetPlayMode(mPlayMode);
    return 0;
}

int32 cY3DModelInstanceAnimatedSprite::SetAutoFrameRate(float rate) {
    mRate = rate;
    return 2;
}

int32 cY3DModelInstanceAnimatedSprite::DoAutoFrameUpdate(float elapsed) {
    // "Not set" and "the model's rate" are not rates: a sprite has no model rate of its own and
    // plays at its default instead of running backwards at the sentinel's value.
    const float rate = (mRate == kRateNotSet || mRate == kUseModelRate) ? kSpriteDefaultRate : mRate;
    return nY3D::AdvanceFrames(
        mAccumulator, elapsed, rate, mCatchUp, [this] { IncrementFrame(); }, [this] { return Direction(); });
}

// ---- Appearance ----

int32 cY3DModelInstanceAnimatedSprite::SetOpacity(bool enable, float opacity) {
    if (enable && opacity == kRateNotSet)
        return 2;
    if (enable && opacity != kUseModelRate && opacity <= 0.99f) {
        mDrawAttributes.flags |= VX9DrawAttributes::kTranslucent;
        mDrawAttributes.alpha = opacity;
    } else {
        mDrawAttributes.flags &= ~VX9DrawAttributes::kTranslucent;
        mDrawAttributes.alpha = 1.0f;
    }
    return 2;
}

int32 cY3DModelInstanceAnimatedSprite::SetHighlight(int32 highlight) {
    return nY3D::SetHighlight(mDrawAttributes, highlight);
}

int32 cY3DModelInstanceAnimatedSprite::SetSelfIlluminated(bool on) {
    return nY3D::SetSelfIlluminated(mDrawAttributes, on);
}

// ---- The quad ----

void cY3DModelInstanceAnimatedSprite::GetSortValue(uint32& value) const {
    value = 0;
    if (mBinding && QP::spTextureBindingFactory)
        value = QP::spTextureBindingFactory->GetBindingFrameTexture(mBinding, mPage);
}

bool cY3DModelInstanceAnimatedSprite::UpdateFrame() {
    if (mZoom >= kY3DSpriteZoomCount || !mTables[mZoom])
        return false;
    const cY3DVector3 facing = mTransform.GetRotation().GetColumn(2);
    const cY3DSpriteTableEntry& e = mTables[mZoom]->Lookup(facing.x, facing.y, facing.z, mRotation);
    const bool entryChanged = &e != mEntry;
    mEntry = &e;
    const cY3DSpriteFrameRect rect = Y3DSpriteFrameRect(e, mFrame);
    const float side = float(1u << std::min<uint32>(e.sizeShift, 16));
    const float w = float(std::abs(int32(e.width)));
    const float h = float(std::abs(int32(e.height)));
    float x0 = float(rect.x) / side, x1 = (float(rect.x) + w) / side;
    float y0 = float(rect.y) / side, y1 = (float(rect.y) + h) / side;
    if (e.width < 0)
        std::swap(x0, x1);
    if (e.height < 0)
        std::swap(y0, y1);
    mQuad[0].u = x0, mQuad[0].v = y0;
    mQuad[1].u = x0, mQuad[1].v = y1;
    mQuad[2].u = x1, mQuad[2].v = y1;
    mQuad[3].u = x1, mQuad[3].v = y0;
    mPage = rect.page;
    const float scale = mZoomScale[mZoom];
    const float k = std::fabs(scale - 1.0f) >= 0.0001f ? scale : 1.0f;
    mWidth = w * k;
    mHeight = h * k;
    mPivotX = float(e.pivotX) * k;
    mPivotY = float(e.pivotY) * k;
    return entryChanged;
}

void cY3DModelInstanceAnimatedSprite::FacingCorners(const cY3DSpriteView& view, float w, float h, float px, float py,
                                                    cY3DVector3 out[4]) {
    const cY3DVector3 x = view.cameraRotation.GetColumn(0);
    const cY3DVector3 y = view.cameraRotation.GetColumn(1);
    const cY3DVector3 z = view.cameraRotation.GetColumn(2);
    const float um = view.unitsPerPixel * view.magnification;
    // The vertical step makes up for the camera's tilt; a camera looking level needs none.
    const float s = std::fabs(y.y) > 1e-6f ? um / y.y : um;
    const cY3DVector3 q = x * um;
    cY3DVector3 lift(0, 0, 0);
    if (h - py >= 0.0f && std::fabs(z.y) > 1e-6f)
        lift = z * (s * (h - py) / z.y);
    const cY3DVector3 top(0, s * py, 0);
    const cY3DVector3 bottom(0, s * (h - py), 0);
    out[0] = lift + top - q * px;
    out[1] = lift - bottom - q * px;
    out[2] = lift - bottom + q * (w - px);
    out[3] = lift + top + q * (w - px);
}

void cY3DModelInstanceAnimatedSprite::UpdateView(const cY3DSpriteView& view) {
    FacingCorners(view, mWidth, mHeight, mPivotX, mPivotY, mCorners);
    cY3DBoundingBox box;
    box += cY3DVector3(0, 0, 0);
    box += mCorners[0];
    box += mCorners[3];
    box += cY3DVector3(-box.max.x, box.max.y, -box.max.z);
    mLocalBounds = box;
}

bool cY3DModelInstanceAnimatedSprite::Draw(VX9DrawContext* context, bool highlightPass) {
    if (highlightPass)
        return true;
    cIY3DInstanceRenderer* renderer = Y3DGetInstanceRenderer();
    cY3DSpriteView view;
    if (!renderer || !renderer->GetSpriteView(context, view) || view.zoom < 2)
        return true;
    if (view.zoom != mZoom || view.rotation != mRotation)
        mViewDirty = true;
    if (mViewDirty || mFrameDirty) {
        mZoom = static_cast<uint8>(view.zoom);
        mRotation = static_cast<uint8>(view.rotation);
        // A new entry may have another frame size, so the quad is rebuilt with it.
        if (UpdateFrame() || mViewDirty) {
            UpdateView(view);
            mViewDirty = true;
        }
        mFrameDirty = false;
    }
    const cY3DVector3& p = mTransform.GetTranslation();
    if (mViewDirty || mTransform.GetCounter() != mPlacedCounter || !(p == mPlacedAt)) {
        for (int i = 0; i < 4; ++i) {
            mQuad[i].x = p.x + mCorners[i].x;
            mQuad[i].y = p.y + mCorners[i].y;
            mQuad[i].z = p.z + mCorners[i].z;
        }
        mPlacedCounter = mTransform.GetCounter();
        mPlacedAt = p;
        mViewDirty = false;
    }
    const uint32 texture =
        mBinding && QP::spTextureBindingFactory ? QP::spTextureBindingFactory->GetBindingFrameTexture(mBinding, mPage)
                                                : 0;
    renderer->DrawSpriteQuad(context, this, mQuad, texture, mDrawAttributes);
    return true;
}

bool cY3DModelInstanceAnimatedSprite::Pick(cVX9PickContext* context) {
    cIY3DInstanceRenderer* renderer = Y3DGetInstanceRenderer();
    if (!renderer)
        return false;
    auto at = [&](int i) { return cY3DVector3(mQuad[i].x, mQuad[i].y, mQuad[i].z); };
    return renderer->TrianglePick(context, at(0), at(1), at(2)) ||
           renderer->TrianglePick(context, at(2), at(3), at(0));
}
