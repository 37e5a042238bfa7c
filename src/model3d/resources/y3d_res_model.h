// cY3DResModel: a model read from a packed-file record of the chunked "3DMD" form. It is a set of
// shared blocks (vertices, indices, primitives, materials) and a list of animated meshes; every
// mesh names, for each frame, the four blocks it is drawn with in that frame. Frames, instances and
// mesh lists share the blocks by reference count instead of copying them.
//
// Records come from plug-in files as well as the game's own, so the reader checks everything before
// it uses it: every count against the bytes the record still holds, every vertex block's stride
// against its format, and, for each frame a mesh is drawn in, every index against the vertex block
// and every primitive against the index (or vertex) block it reads. A mesh naming a block that does
// not exist is dropped; an index or a primitive reaching past its block refuses the whole model.
#pragma once

#include <string>
#include <vector>

#include "model3d/mesh/y3d_mesh_arrays.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "persist/resources/kw_persist_resource_base.h"

class cIKWPersistDBSerialRecord;
class cY3DMaterial;

// Where textures that neither the shared texture group nor the model's own group holds are looked
// for, and the texture that stands in for them.
inline constexpr uint32 kY3DTextureType = 0x7AB50E44;
inline constexpr uint32 kY3DDefaultTextureGroup = 0x1ABE787D;
inline constexpr uint32 kY3DFallbackTextureID = 0x07F94200;

class cY3DResModel final : public cKWPersistResource, public cIY3DResModel {
public:
    // One frame of one animated mesh: the vertex, index and primitive block and the material.
    struct cFrameEntry {
        int16 vertices = -1;
        int16 indices = -1;
        int16 primitives = -1;
        int16 material = -1;
    };
    struct cMesh {
        uint8 flags = 0;
        std::string name;
        std::vector<cFrameEntry> frames; // one per animation frame
    };

    cY3DResModel() = default;
    ~cY3DResModel() override;

    // 0x9AD0E7E3 and the resource base (0x456B8F1D, 1).
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    const cY3DAnimInfo* GetAnimInfo() const override { return &mAnimInfo; }
    bool GetModelInstance(uint32 frame, cIY3DModelInstance** out) override;
    bool GetModelInstance(uint32 frame, cIY3DModelInstanceAnimated** out) override;
    bool GetMeshAndMaterial(uint32 frame, cIY3DMeshAndMaterial** out) override;
    void GetModelBounds(cY3DBoundingBox& box) override;
    // The first time a material is used its texture stages are bound through the texture-binding
    // factory: the texture id in the shared group, then in the model's own group, then the fallback
    // texture (whose use clears the stage's id, so the search is not repeated). Without a factory
    // the stages stay unbound and keep their ids.
    bool GetModelFrame(uint32 frame, cY3DModelData* data) override;

    // Fills an empty model from the record; false (the model then holds nothing usable) for a
    // record that is not a model this reader accepts.
    bool Read(cIKWPersistDBSerialRecord& record);

    uint16 MajorVersion() const { return mMajor; }
    uint16 MinorVersion() const { return mMinor; }
    const std::vector<cY3DVertexArray*>& VertexBlocks() const { return mVertexBlocks; }
    const std::vector<cY3DIndexArray*>& IndexBlocks() const { return mIndexBlocks; }
    const std::vector<cY3DPrimitiveArray*>& PrimitiveBlocks() const { return mPrimitiveBlocks; }
    const std::vector<cY3DMaterial*>& Materials() const { return mMaterials; }
    const std::vector<cMesh>& Meshes() const { return mMeshes; }

private:
    void BindStages(cY3DMaterial& material) const;
    // True when every index and primitive of the entry stays inside the blocks it reads.
    // indexReach: one past the highest index of the entry's index block (0 without indices);
    // primitiveReach: the furthest first + count of its primitive block.
    bool EntryInRange(const cFrameEntry& e, uint32 indexReach, uint64 primitiveReach) const;
    void ReleaseBlocks();

    uint16 mMajor = 0;
    uint16 mMinor = 0;
    std::vector<cY3DVertexArray*> mVertexBlocks;       // one reference each
    std::vector<cY3DIndexArray*> mIndexBlocks;         // one reference each; null for an empty block
    std::vector<cY3DPrimitiveArray*> mPrimitiveBlocks; // one reference each
    std::vector<cY3DMaterial*> mMaterials;             // one reference each
    cY3DAnimInfo mAnimInfo;
    std::vector<cMesh> mMeshes;
};
