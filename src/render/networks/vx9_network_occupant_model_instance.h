// The model instance of a prebuilt network piece (an overpass, a ramp, a bridge section): a private
// copy of one frame of a model that the piece bends to its corner heights (Deform), cuts off at the
// ground (Clip), mirrors and lights (Prelight, then FlipAndLight). The copy's vertex, index and
// primitive blocks are shared by reference with the model until an operation replaces them; none is
// ever written in place, so the model itself stays as it was.
//
// Order: Init, then Prelight, Deform, FlipAndLight for a sheared piece, or Clip, Prelight,
// FlipAndLight for a bridge piece. The model-space bounds follow every operation (empty: minimum
// (1, 1, 1), maximum (0, 0, 0)).
#pragma once

#include "model3d/instance/y3d_model_instance.h"
#include "model3d/processor/y3d_model_processor.h"

class cIY3DResModel;

class cVX9NetworkOccupantModelInstance final : public cY3DModelInstance {
public:
    cVX9NetworkOccupantModelInstance() = default;

    // Takes the model (one reference) and a copy of its frame; false when it has no such frame.
    bool Init(cIY3DResModel* model, uint32 frame);
    uint16 GetFrame() const { return mFrame; }
    // Cuts every mesh in the position-texture or position-colour-texture layout to the box (in y
    // only, or in x and z only); a mesh of another layout is left whole. Nothing when min is null or
    // the bounds already lie inside the box in the tested axes.
    void Clip(const cY3DVector3* min, const cY3DVector3* max, bool yOnly);
    void Prelight();
    // Raises each vertex by the plane of its side of the split diagonal: (u, w) is the vertex's x
    // and z turned by the rotation (mirrored when flip) less the offset; side u + w when the piece
    // is split the other way, else u - w; plane b (x: slope along u, y: along w, z: height) where the
    // side is not negative, else plane a.
    void Deform(int32 rotation, bool flip, const cY3DVector3& planeA, const cY3DVector3& planeB,
                const cY3DVector3& offset, bool splitOtherDiagonal);
    // Reverses every mesh's order when flip (so a mirrored model's triangles face out again), then
    // lights the copy through the city's lighting manager and lets go of it.
    void FlipAndLight(bool flip);
    // The bounds the operations keep.
    void GetBounds(cY3DBoundingBox& box) const override { box = mBounds; }

private:
    void BoundsFromMeshes();

    uint16 mFrame = 0;
    cY3DModelProcessor mProcessor;
    bool mPrelit = false;
};
