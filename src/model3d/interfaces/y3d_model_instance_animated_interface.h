// The animated model instance: a model instance that can be placed and oriented directly, steps
// through the frames of an animated model (optionally within named frame sets), advances frames by
// itself from elapsed time, and can be made translucent, highlighted or self-lit. Automata, effects
// and animated props draw through it; a model that does not answer this interface id is not
// animated.
//
// The setters answer 0 when nothing changed and 2 when the instance changed and must be redrawn;
// SetPosition answers 1, SetOrientation(angles) and SetAutoFrameRate 0, SetOpacity always 2.
// DoAutoFrameUpdate advances by elapsed × rate × direction frames: the animation tick passes
// milliseconds, and a model's own rate (0.001 × its stored rate value) is then that value in frames
// a second.
//
// This header is an interface only, so that libraries below the model library can use it.
#pragma once

#include "model3d/interfaces/y3d_model_instance_interface.h"

struct cY3DAnimInfo;

inline constexpr uint32 kIY3DModelInstanceAnimatedIID = 0xA818EDD8;

class cIY3DModelInstanceAnimated : public virtual cIY3DModelInstance {
public:
    // An axis given as this in SetOrientation(angles) is left out.
    static constexpr float kAngleNotGiven = -100.0f;
    // The rate (and opacity) that means "the model's own".
    static constexpr float kUseModelRate = -200.0f;
    static constexpr float kRateNotSet = -100.0f;

    enum ePlayMode : int32 {
        kPlayOnce = 0, // any value other than the two below plays once and stops
        kPlayPingPong = 2,
        kPlayLoop = 3,
    };

    virtual cIY3DModelInstance* AsModelInstance() = 0;
    virtual int32 SetPosition(const cY3DVector3& position) = 0;
    // Rotation angles about X, Y and Z (radians); kAngleNotGiven leaves an axis out.
    virtual int32 SetOrientation(const cY3DVector3& angles) = 0;
    // Looks along `dir` with `up` as the up direction.
    virtual int32 SetOrientation(const cY3DVector3& dir, const cY3DVector3& up) = 0;
    virtual void ModelPointToWorldPoint(cY3DVector3& p) const = 0;
    virtual void ModelPointToWorldPoint(float* p) const = 0;
    virtual void ModelVectorToWorldVector(cY3DVector3& v) const = 0;
    virtual void ModelVectorToWorldVector(float* v) const = 0;
    virtual int32 SetZoomAndRotation(int32 zoom, int32 rotation) = 0;
    virtual int32 SetFrameset(int32 set) = 0;
    virtual int32 SetFrame(int32 frame) = 0;
    virtual int32 GetFrame() const = 0;
    virtual int32 GetFrameCount() const = 0;
    virtual int32 IncrementFrame() = 0;
    virtual int32 SetAutoFrameRate(float rate) = 0;
    virtual int32 DoAutoFrameUpdate(float elapsed) = 0;
    virtual int32 SetPlayMode(int32 mode) = 0;
    virtual const cY3DAnimInfo* GetAnimInfo() const = 0;
    virtual int32 SetOpacity(bool enable, float opacity) = 0;
    virtual int32 SetHighlight(int32 highlight) = 0;
    virtual int32 SetSelfIlluminated(bool on) = 0;

protected:
    ~cIY3DModelInstanceAnimated() = default;
};
