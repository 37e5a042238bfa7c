// A loaded model resource as instances and their makers use it: the animation information (frame
// count and rate, play mode, properties, registration points), frames as mesh-and-material data,
// model instances of a frame, and the model-wide bounding box. Model resources are read from the
// packed files (resource type 0x5AD0E817) and fetched through the resource manager as interface
// 0x9AD0E7E3.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ground/kw_unknown.h"
#include "model3d/math/y3d_bounding_box.h"

class cIY3DMeshAndMaterial;
class cIY3DModelInstance;
class cIY3DModelInstanceAnimated;
struct cY3DModelData;

inline constexpr uint32 kIY3DResModelIID = 0x9AD0E7E3;
inline constexpr uint32 kY3DResModelType = 0x5AD0E817;

// A named property of a model: two numbers and two texts.
struct cY3DResProp {
    int16 first = 0;
    int16 second = 0;
    std::string name;
    std::string value;
};

// Named lists of placements on a model (where effects attach, where a fire crew aims from), by
// lower-case name (A-Z lowered, every other byte as stored).
class cY3DRegPoints {
public:
    struct cTransform {
        cY3DVector3 position;
        cY3DVector3 axis;
        float angle = 0.0f; // about the axis, as cY3DMatrix3::From(axis, angle) takes it
    };
    // The list under a lower-case name; null when there is none.
    const std::vector<cTransform>* Find(const std::string& name) const {
        auto it = points.find(name);
        return it == points.end() ? nullptr : &it->second;
    }

    std::map<std::string, std::vector<cTransform>> points;
};

struct cY3DAnimInfo {
    enum ePlayMode : uint8 {
        kPlayOnce = 0,
        kPlayPingPong = 2,
        kPlayLoop = 3,
    };

    uint16 frameCount = 0;
    // Animated instances take 0.001 × this as their default frame rate.
    uint16 frameRate = 0;
    uint8 playMode = kPlayLoop;
    uint8 option = 0;
    float value = 0.0f;
    uint16 meshCount = 0;
    // Sorted by their second number.
    std::vector<cY3DResProp> properties;
    cY3DRegPoints regPoints;
};

class cIY3DResModel : public cIKWUnknown {
public:
    virtual const cY3DAnimInfo* GetAnimInfo() const = 0;
    // Instances of a frame, each with one reference for the caller; false when the frame is not
    // there.
    virtual bool GetModelInstance(uint32 frame, cIY3DModelInstance** out) = 0;
    virtual bool GetModelInstance(uint32 frame, cIY3DModelInstanceAnimated** out) = 0;
    virtual bool GetMeshAndMaterial(uint32 frame, cIY3DMeshAndMaterial** out) = 0;
    // The box of every vertex block any frame uses; empty when there is none.
    virtual void GetModelBounds(cY3DBoundingBox& box) = 0;
    // Fills `data` with the meshes and materials of the frame; false when frame ≥ the frame count.
    virtual bool GetModelFrame(uint32 frame, cY3DModelData* data) = 0;

protected:
    ~cIY3DResModel() = default;
};
