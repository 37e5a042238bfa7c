// The animated sprite: a small moving thing (a pedestrian, an animal, some vehicles) drawn at the
// closer zooms as a camera-facing quad cut from a sprite sheet instead of a mesh. It plays frames
// like any animated instance; each frame it picks the sheet entry for the current zoom, the view
// rotation and its own heading and elevation, cuts the frame's rectangle out of the sheet, and
// stands the quad up in front of the camera with the frame's pivot at its position.
//
// Everything is recomputed lazily in Draw: a new frame marks the frame dirty, a new zoom or rotation
// the view dirty, and moving the sprite only re-places the quad. It is not drawn in the highlight
// pass nor at the two farthest zooms, and it is picked by the quad's two triangles. Drawing and
// picking go through the installed instance renderer; without one a sprite is never drawn.
#pragma once

#include "model3d/instance/y3d_frameset_info.h"
#include "model3d/instance/y3d_instance_renderer.h"
#include "model3d/interfaces/y3d_model_instance_animated_interface.h"
#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "model3d/math/y3d_transform.h"
#include "model3d/sprites/y3d_res_sprite_anim.h"
#include "util/data/jn_fast_allocator.h"

#include <memory>

class cKWPersistResourceKey;
class cY3DTextureBinding;

class cY3DModelInstanceAnimatedSprite final : public cIY3DModelInstanceAnimated, public cY3DModelInstanceBasic {
public:
    static constexpr uint8 kUnknown = 255;

    cY3DModelInstanceAnimatedSprite();
    ~cY3DModelInstanceAnimatedSprite() override;

    // 0xA818EDD8, then as the basic instance.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cY3DModelInstanceBasic::AddRef(); }
    uint32 Release() override { return cY3DModelInstanceBasic::Release(); }

    // The sprite animation of the key, its five zoom tables and the sheet's binding; false when any
    // of them is missing (what was loaded of them is let go).
    bool LoadSpriteResource(const cKWPersistResourceKey& key);
    bool LoadSpriteResource(const cY3DResSpriteAnim& animation);

    // ---- The model instance ----
    void GetBounds(cY3DBoundingBox& box) const override { box = mLocalBounds; }
    void GetWorldBounds(cY3DBoundingBox& box) const override;
    void GetTransform(cY3DTransform& t) const override { t = mTransform; }
    // A new rotation may turn the sprite to another heading: its sheet entry is looked up again.
    void SetTransform(const cY3DTransform& t) override {
        if (!(t.GetRotation() == mTransform.GetRotation()))
            mFrameDirty = true;
        mTransform = t;
    }
    bool Pick(cVX9PickContext* context) override;
    bool Draw(VX9DrawContext* context, bool highlightPass) override;
    // The driver texture of the current sheet page, 0 without a binding.
    void GetSortValue(uint32& value) const override;

    // ---- The animated instance ----
    cIY3DModelInstance* AsModelInstance() override { return this; }
    int32 SetPosition(const cY3DVector3& position) override;
    int32 SetOrientation(const cY3DVector3& angles) override;
    // Faces away from `target`: the sprite looks from `target` towards its position.
    int32 SetOrientation(const cY3DVector3& target, const cY3DVector3& up) override;
    void ModelPointToWorldPoint(cY3DVector3& p) const override { mTransform.TransformPoint(p); }
    void ModelPointToWorldPoint(float* p) const override;
    void ModelVectorToWorldVector(cY3DVector3& v) const override { v = mTransform.TransformVector(v); }
    void ModelVectorToWorldVector(float* v) const override;
    int32 SetZoomAndRotation(int32 zoom, int32 rotation) override;
    int32 SetFrameset(int32 set) override;
    int32 SetFrame(int32 frame) override;
    int32 GetFrame() const override;
    int32 GetFrameCount() const override { return static_cast<int32>(mFrameCount); }
    int32 IncrementFrame() override;
    int32 SetAutoFrameRate(float rate) override;
    int32 DoAutoFrameUpdate(float elapsed) override;
    int32 SetPlayMode(int32 mode) override;
    const cY3DAnimInfo* GetAnimInfo() const override { return nullptr; }
    int32 SetOpacity(bool enable, float opacity) override;
    int32 SetHighlight(int32 highlight) override;
    int32 SetSelfIlluminated(bool on) override;

    // Frame sets from their start table (see cFramesetInfo); false when the table is not one.
    bool SetFramesets(const std::vector<uint16>& starts);
    void SetCatchUp(bool on) { mCatchUp = on; }

    // ---- What the last Draw worked out (for tests and the debug views) ----
    const cY3DSpriteVertex* GetQuad() const { return mQuad; }
    uint32 GetCurrentPage() const { return mPage; }
    uint8 GetZoom() const { return mZoom; }
    uint8 GetRotation() const { return mRotation; }
    float GetZoomScale(uint32 zoom) const { return zoom < kY3DSpriteZoomCount ? mZoomScale[zoom] : 0.0f; }

    // The quad's corners around the origin for a frame of w x h sheet pixels with its pivot at
    // (px, py), facing the camera of `view` (corners top-left, bottom-left, bottom-right,
    // top-right).
    static void FacingCorners(const cY3DSpriteView& view, float w, float h, float px, float py, cY3DVector3 out[4]);

    JN_FAST_ALLOCATOR_OPERATORS(sModelInstanceAnimatedSpriteAllocator)

private:
    static cJNFastAllocator<cY3DModelInstanceAnimatedSprite> sModelInstanceAnimatedSpriteAllocator;

    void ReleaseTables();
    void SetFrameSimple(uint32 frame);
    void IncrementFrameSimple();
    int8 Direction() const { return mFramesets ? mFramesets->GetDirection() : mDirection; }
    // Looks up the entry and the frame rectangle for the current zoom, rotation, heading and frame.
    bool UpdateFrame();
    void UpdateView(const cY3DSpriteView& view);

    std::unique_ptr<cFramesetInfo> mFramesets;
    cY3DTransform mTransform;
    cY3DBoundingBox mLocalBounds{0, 0, 0, 1, 1, 1};
    uint8 mZoom = kUnknown;
    uint8 mRotation = kUnknown;
    bool mFrameDirty = true;
    bool mViewDirty = true;
    uint8 mPlacedCounter = kUnknown;
    // Where the quad was last placed: the 8-bit counter comes round to the same value after 256
    // changes, so the position itself is compared as well.
    cY3DVector3 mPlacedAt;
    uint8 mFrame = 0;
    float mRate = 0.001f;
    float mAccumulator = 0.0f;
    uint8 mPlayMode = kPlayLoop;
    int8 mDirection = 1;
    bool mCatchUp = false;
    uint32 mFrameCount = 0;
    float mZoomScale[kY3DSpriteZoomCount] = {};
    cY3DTextureBinding* mBinding = nullptr; // one reference
    cY3DResSpriteAnimTable* mTables[kY3DSpriteZoomCount] = {}; // one reference each
    const cY3DSpriteTableEntry* mEntry = nullptr;
    // The current frame: sheet page, size and pivot in sheet pixels times the zoom's scale.
    uint32 mPage = 0;
    float mWidth = 0.0f, mHeight = 0.0f, mPivotX = 0.0f, mPivotY = 0.0f;
    cY3DSpriteVertex mQuad[4];
    cY3DVector3 mCorners[4];
};

// A loaded sprite instance for the sprite animation of `key`, with one reference; false (out null)
// when the animation, a table or the sheet is missing, or the heap is exhausted.
bool Y3DMakeSpriteAnim(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out);
