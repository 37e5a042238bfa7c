// The animated instance of a mesh model: the full model instance with frame stepping, optional
// frame sets, automatic frame advance from elapsed time, direct placement and appearance switches.
// Its resource model supplies each frame's meshes and materials; an instance may also carry a table
// of one model per zoom level, and then changes its model when the view's zoom changes.
//
// Frame sets and the zoom table are offered by setters of this class; instances made by a model
// resource have neither. With the catch-up flag set, an update that falls two or more frames behind
// steps every frame it owes; without it, one frame, and the instance stays a frame behind.
#pragma once

#include <memory>

#include "model3d/instance/y3d_frameset_info.h"
#include "model3d/instance/y3d_model_instance.h"
#include "model3d/interfaces/y3d_model_instance_animated_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"

class cY3DModelInstanceAnimated final : public cIY3DModelInstanceAnimated, public cY3DModelInstance {
public:
    static constexpr uint32 kZoomLevels = 5;
    static constexpr uint8 kUnknown = 255;

    cY3DModelInstanceAnimated();
    ~cY3DModelInstanceAnimated() override;

    // 0xA818EDD8, then as the model instance.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cY3DModelInstance::AddRef(); }
    uint32 Release() override { return cY3DModelInstance::Release(); }

    cIY3DModelInstance* AsModelInstance() override { return this; }
    int32 SetPosition(const cY3DVector3& position) override;
    int32 SetOrientation(const cY3DVector3& angles) override;
    int32 SetOrientation(const cY3DVector3& dir, const cY3DVector3& up) override;
    void ModelPointToWorldPoint(cY3DVector3& p) const override;
    void ModelPointToWorldPoint(float* p) const override;
    void ModelVectorToWorldVector(cY3DVector3& v) const override;
    void ModelVectorToWorldVector(float* v) const override;
    int32 SetZoomAndRotation(int32 zoom, int32 rotation) override;
    int32 SetFrameset(int32 set) override;
    int32 SetFrame(int32 frame) override;
    int32 GetFrame() const override;
    int32 GetFrameCount() const override;
    int32 IncrementFrame() override;
    int32 SetAutoFrameRate(float rate) override;
    int32 DoAutoFrameUpdate(float elapsed) override;
    int32 SetPlayMode(int32 mode) override;
    const cY3DAnimInfo* GetAnimInfo() const override;
    int32 SetOpacity(bool enable, float opacity) override;
    int32 SetHighlight(int32 highlight) override;
    int32 SetSelfIlluminated(bool on) override;

    // Makes frame f current by asking the resource model for its data; true when f already is.
    bool SetFrameAbsolute(uint32 f);

    // Frame sets from their start table (set count + 1 non-decreasing frame numbers); false when
    // the table is not one. The current set becomes set 0.
    bool SetFramesets(const std::vector<uint16>& starts);
    // One model instance id per zoom level, with the key (type, group, instance) of the model now
    // shown.
    void SetZoomModelTable(const uint32 (&ids)[kZoomLevels], const cKWPersistResourceKey& current);
    void SetCatchUp(bool on) { mCatchUp = on; }

    float GetAutoFrameRate() const { return mRate; }
    float GetFrameAccumulator() const { return mAccumulator; }
    int8 GetDirection() const { return mFramesets ? mFramesets->GetDirection() : mDirection; }
    int32 GetPlayMode() const { return mPlayMode; }
    uint8 GetZoom() const { return mZoom; }
    uint8 GetRotation() const { return mRotation; }

    JN_FAST_ALLOCATOR_OPERATORS(sModelInstanceAnimatedAllocator)

private:
    static cJNFastAllocator<cY3DModelInstanceAnimated> sModelInstanceAnimatedAllocator;

    void SetDirection(int8 direction);

    std::unique_ptr<cFramesetInfo> mFramesets;
    std::unique_ptr<uint32[]> mZoomModels;
    cKWPersistResourceKey mZoomKey;
    uint8 mZoom = kUnknown;
    uint8 mRotation = kUnknown;
    float mRate = kRateNotSet;
    float mAccumulator = 0.0f;
    uint8 mPlayMode = kPlayLoop;
    int8 mDirection = 1;
    bool mCatchUp = false;
};
