// Writes model records in the chunked form the model reader takes, for the data packer's starter
// models and for tests and benchmarks that need real records. Blocks are added one by one and named
// by the number each Add returns; Bytes lays out the whole record in chunk order. Vertex blocks are
// written in their format's standard stride.
#pragma once

#include <string>
#include <vector>

#include "model3d/material/y3d_res_material.h"
#include "model3d/mesh/y3d_mesh_arrays.h"
#include "model3d/resources/y3d_res_model.h"

class cY3DModelRecordWriter {
public:
    // Versions 0.x to 1.5 are written in the layout their readers expect.
    explicit cY3DModelRecordWriter(uint16 major = 1, uint16 minor = 5) : mMajor(major), mMinor(minor) {}

    // `count` vertices of the format's standard stride, as 32-bit words.
    uint32 AddVertices(eGDVertexFormat format, const void* vertices, uint16 count);
    uint32 AddIndices(const std::vector<uint16>& indices);
    uint32 AddPrimitives(const std::vector<cY3DPrimitiveData>& primitives);
    uint32 AddMaterial(const cY3DResMaterial& material);
    void AddMesh(const std::string& name, const std::vector<cY3DResModel::cFrameEntry>& frames,
                 uint8 flags = 0);
    void SetAnimation(uint16 frameCount, uint16 frameRate = 0, uint8 playMode = cY3DAnimInfo::kPlayLoop);
    void AddProperty(const cY3DResProp& property);
    void AddRegPoint(const std::string& name, const std::vector<cY3DRegPoints::cTransform>& transforms);

    std::vector<uint8> Bytes() const;

private:
    struct cVertexBlock {
        uint32 format;
        uint16 stride;
        uint16 count;
        std::vector<uint8> bytes;
    };
    struct cMesh {
        std::string name;
        uint8 flags;
        std::vector<cY3DResModel::cFrameEntry> frames;
    };
    struct cRegPoint {
        std::string name;
        std::vector<cY3DRegPoints::cTransform> transforms;
    };

    uint16 mMajor;
    uint16 mMinor;
    std::vector<cVertexBlock> mVertices;
    std::vector<std::vector<uint16>> mIndices;
    std::vector<std::vector<cY3DPrimitiveData>> mPrimitives;
    std::vector<cY3DResMaterial> mMaterials;
    std::vector<cMesh> mMeshes;
    uint16 mFrameCount = 1;
    uint16 mFrameRate = 0;
    uint8 mPlayMode = cY3DAnimInfo::kPlayLoop;
    std::vector<cY3DResProp> mProperties;
    std::vector<cRegPoint> mRegPoints;
};
