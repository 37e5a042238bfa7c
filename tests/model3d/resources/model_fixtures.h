// Small model records for the model reader's tests: a textured unit quad in the z = 0 plane (four
// vertices, two indexed triangles, one material with one texture stage), written in any version's
// layout, and the factory reading bytes as a model resource.
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/resources/y3d_model_record_writer.h"
#include "model3d/resources/y3d_res_model.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "persist/ram_record.h"

namespace model3dtest {

inline constexpr uint32 kQuadTexture = 0x00001234;

struct QuadVertex {
    float x, y, z, u, v;
};

inline cY3DResMaterial TexturedMaterial(uint32 texture = kQuadTexture) {
    cY3DResMaterial m;
    m.renderFlags = 0x2A; // depth test, culling, textured
    m.alphaFunc = kGDTestGreater;
    m.depthFunc = kGDTestLessEqual;
    m.blendSource = kGDBlendOne;
    m.blendDest = kGDBlendZero;
    m.alphaRef = 0x8000;
    m.stageCount = 1;
    m.stages[0].textureId = texture;
    m.stages[0].name = "quad";
    m.stages[0].magFilter = kGDTexNearest;
    m.stages[0].minFilter = kGDTexNearest;
    return m;
}

// A writer holding the quad: vertex block 0, index block 0, primitive block 0, material 0 and one
// mesh drawn with them in every frame.
inline cY3DModelRecordWriter QuadWriter(uint16 major = 1, uint16 minor = 5, uint16 frames = 1) {
    cY3DModelRecordWriter w(major, minor);
    const QuadVertex quad[4] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0, 0, 0}};
    w.AddVertices(kGDVertexFormatV3F_T2F, quad, 4);
    w.AddIndices({0, 1, 2, 0, 2, 3});
    w.AddPrimitives({{kGDPrimTriangleList, 0, 6}});
    w.AddMaterial(TexturedMaterial());
    w.SetAnimation(frames, 1000);
    w.AddMesh("quad", std::vector<cY3DResModel::cFrameEntry>(frames, {0, 0, 0, 0}));
    return w;
}

// The bytes read as a model of the given key through the factory; null when it refuses them.
inline cJNAutoRefCount<cY3DResModel> ReadModel(const std::vector<uint8>& bytes, uint32 group = 0x11223344,
                                               uint32 instance = 1) {
    cJNAutoRefCount<cY3DResModelFactory> factory(new cY3DResModelFactory);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(bytes));
    void* face = nullptr;
    cJNAutoRefCount<cY3DResModel> model;
    if (!factory->CreateInstance(kY3DResModelType, kIY3DResModelIID, &face))
        return model;
    auto* m = static_cast<cY3DResModel*>(static_cast<cIY3DResModel*>(face));
    m->SetKey(cKWPersistResourceKey(kY3DResModelType, group, instance));
    if (factory->SerialRead(*m, *record))
        model = m;
    m->Release();
    return model;
}

} // namespace model3dtest
