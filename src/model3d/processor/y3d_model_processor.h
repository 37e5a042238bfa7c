// Prepares a static model instance for lighting computed in software: every mesh's position and
// texture vertices are replaced by copies that also carry a colour, smooth vertex normals are worked
// out from the triangles, and the lighting manager writes lit colours into the copies. Meshes can
// also be ordered along a direction. The model's own vertex blocks are kept and handed back when the
// processor lets go of the model, so the resource's shared blocks are never written.
//
// ReleaseModel leaves the lit copies in the model; the processor keeps its hold on the mesh list
// until the next SetModel or its destruction hands the model's own blocks back, so the list cannot
// go away under it. A block goes back only into a mesh that still holds the copy made for it.
#pragma once

#include <vector>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/math/y3d_vector.h"

class cIY3DMeshAndMaterial;
class cIY3DModelInstance;
class cIVX9LightingManager;
class cY3DVertexArray;

class cY3DModelProcessor {
public:
    cY3DModelProcessor() = default;
    cY3DModelProcessor(const cY3DModelProcessor&) = delete;
    cY3DModelProcessor& operator=(const cY3DModelProcessor&) = delete;
    ~cY3DModelProcessor();

    // Only the position, colour and texture layout (format 10) is written; SetModel refuses others.
    void SetDestFormat(eGDVertexFormat format) { mDestFormat = format; }
    // Hands the previous model its own blocks back, then takes the instance: false (nothing held,
    // the model unchanged) for null, an animation of more than one frame, no meshes, or any mesh not
    // in the position and texture layout.
    bool SetModel(cIY3DModelInstance* instance);
    // Lights the copies through the manager with the instance's rotation (negated when flipped).
    void LightModel(cIVX9LightingManager* manager, bool flip);
    // The mesh order from the largest centre · direction to the smallest; equal keys put the later
    // mesh first, and a key that is not a number comes last.
    void SortMeshes(const cY3DVector3& direction);
    // Area-weighted means of the unit normals of the triangles around each vertex.
    void CreateVertexNormals();
    // Lets go of the instance and keeps the lit copies in the model.
    void ReleaseModel();
    // Lets go of the instance and of everything held for it, handing nothing back: the lit copies
    // are the model's for good. For a processor the instance owns itself, whose hold on the mesh
    // list would otherwise keep the instance alive.
    void KeepCopiesAndLetGo();

    const std::vector<uint32>& MeshOrder() const { return mOrder; }
    const std::vector<std::vector<cY3DVector3>>& Normals() const { return mNormals; }

private:
    void RestoreModel();

    cIY3DModelInstance* mInstance = nullptr; // one reference while set
    cIY3DMeshAndMaterial* mMeshes = nullptr; // one reference
    eGDVertexFormat mDestFormat = kGDVertexFormatV3F_C4UB_T2F;
    std::vector<cY3DVertexArray*> mSaved;  // the model's own blocks, one reference each
    std::vector<cY3DVertexArray*> mCopies; // the working copies made for them, one reference each
    std::vector<std::vector<cY3DVector3>> mNormals;
    std::vector<uint32> mOrder;
};
