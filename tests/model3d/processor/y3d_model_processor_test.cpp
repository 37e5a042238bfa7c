// The model processor: white working copies in place of the model's own blocks (and those blocks
// back afterwards), the models it refuses, smooth normals, lighting through the lighting manager
// (flipped or not) and the mesh order along a direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "gdriver/standard_vertex_formats.h"
#include "ground/auto_ref_count.h"
#include "model3d/instance/y3d_model_instance.h"
#include "model3d/interfaces/y3d_model_instance_animated_interface.h"
#include "model3d/processor/y3d_model_processor.h"
#include "model3d/resources/model_fixtures.h"
#include "occupants/neutral_lighting.h"

namespace model3dtest {
namespace {

// A mesh of position and texture vertices drawn as an indexed triangle list.
cY3DMesh PlainMesh(const std::vector<QuadVertex>& vertices, const std::vector<uint16>& indices,
                   eGDVertexFormat format = kGDVertexFormatV3F_T2F) {
    auto* v = new cY3DVertexArray(format, format == kGDVertexFormatV3F_T2F ? 20 : 24);
    v->SetCount(static_cast<uint16>(vertices.size()));
    for (size_t k = 0; k < vertices.size(); ++k)
        std::memcpy(v->GetVertices() + k * v->GetStride(), &vertices[k],
                    std::min<size_t>(20, v->GetStride()));
    v->UpdateBounds();
    auto* i = new cY3DIndexArray();
    i->Indices() = indices;
    auto* p = new cY3DPrimitiveArray();
    p->Primitives().push_back({kGDPrimTriangleList, 0, uint32(indices.size())});
    cY3DMesh mesh;
    mesh.SetVertexArray(v);
    mesh.SetIndexArray(i);
    mesh.SetPrimitiveArray(p);
    return mesh;
}

cJNAutoRefCount<cY3DModelInstance> Instance(std::vector<cY3DMesh> meshes) {
    cJNAutoRefCount<cY3DModelInstance> instance(new cY3DModelInstance());
    for (cY3DMesh& m : meshes) {
        instance->ModelData().meshes.push_back(m);
        cY3DMaterial material;
        material.valid = 1;
        instance->ModelData().materials.push_back(material);
    }
    return instance;
}

const std::vector<QuadVertex> kSquare = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0, 0, 0}};
const std::vector<uint16> kSquareIndices = {0, 1, 2, 0, 2, 3};

TEST(Y3DModelProcessor, WorkingCopiesAreWhiteAndTheModelsOwnBlocksComeBack) {
    auto instance = Instance({PlainMesh(kSquare, kSquareIndices), PlainMesh(kSquare, {0, 1, 2})});
    cY3DVertexArray* own0 = instance->Mesh(0).GetVertexArray();
    cY3DVertexArray* own1 = instance->Mesh(1).GetVertexArray();
    {
        cY3DModelProcessor processor;
        ASSERT_TRUE(processor.SetModel(instance.get()));
        for (uint32 m = 0; m < 2; ++m) {
            const cY3DVertexArray* copy = instance->Mesh(m).GetVertexArray();
            ASSERT_NE(copy, m ? own1 : own0);
            EXPECT_EQ(copy->GetFormat(), kGDVertexFormatV3F_C4UB_T2F);
            EXPECT_EQ(copy->GetStride(), 24);
            EXPECT_EQ(copy->GetBounds().max, cY3DVector3(1, 1, 0));
            for (uint32 k = 0; k < 4; ++k) {
                const uint8* v = copy->GetVertices() + k * 24;
                EXPECT_EQ(copy->GetPosition(k), own0->GetPosition(k));
                EXPECT_EQ(load_le32(v + 12), 0xFFFFFFFFu);
                EXPECT_EQ(std::memcmp(v + 16, own0->GetVertices() + k * 20 + 12, 8), 0);
            }
        }
    }
    EXPECT_EQ(instance->Mesh(0).GetVertexArray(), own0);
    EXPECT_EQ(instance->Mesh(1).GetVertexArray(), own1);
}

TEST(Y3DModelProcessor, ModelsItCannotProcessAreLeftAlone) {
    auto mixed = Instance(
        {PlainMesh(kSquare, kSquareIndices), PlainMesh(kSquare, {0, 1, 2}, kGDVertexFormatV3F_C4UB_T2F)});
    cY3DVertexArray* own = mixed->Mesh(0).GetVertexArray();
    cY3DModelProcessor processor;
    EXPECT_FALSE(processor.SetModel(mixed.get()));
    EXPECT_EQ(mixed->Mesh(0).GetVertexArray(), own);
    EXPECT_FALSE(processor.SetModel(nullptr));
    EXPECT_FALSE(processor.SetModel(Instance({}).get()));

    // Animated instances of a model: one frame is processed, two are not.
    for (uint16 frames : {1, 2}) {
        auto model = ReadModel(QuadWriter(1, 5, frames).Bytes());
        ASSERT_TRUE(model);
        cIY3DModelInstanceAnimated* animated = nullptr;
        ASSERT_TRUE(model->GetModelInstance(0, &animated));
        EXPECT_EQ(processor.SetModel(animated), frames == 1) << frames;
        processor.SetModel(nullptr);
        // The model's shared block is back in the instance and was never written.
        cIY3DMeshAndMaterial* meshes = nullptr;
        ASSERT_TRUE(animated->QueryInterface(kIY3DMeshAndMaterialIID, reinterpret_cast<void**>(&meshes)));
        EXPECT_EQ(meshes->Mesh(0).GetVertexArray(), model->VertexBlocks()[0]);
        meshes->Release();
        animated->Release();
    }
}

// The working copies are always written in the 24-byte position, colour and texture layout: only a
// destination of that layout (plain or packed) is taken, and only sources of the 20-byte position and
// texture layout. Every other pairing of standard formats, a format to itself included, leaves the
// model as it was.
TEST(Y3DModelProcessor, OnlyPositionTextureSourcesBecomePositionColourTextureCopies) {
    const eGDVertexFormat formats[] = {
        kGDVertexFormatV3F_C4UB,          kGDVertexFormatV3F_T2F,          kGDVertexFormatV3F_2T2F,
        kGDVertexFormatV3F_C4UB_T2F,      kGDVertexFormatV3F_C4UB_2T2F,    kGDVertexFormatV3F,
        kGDVertexFormatV3F_N3F,           kGDVertexFormatV3F_N3F_C4UB,     kGDVertexFormatV3F_N3F_T2F,
        kGDVertexFormatV3F_N3F_2T2F,      kGDVertexFormatV3F_N3F_C4UB_T2F, kGDVertexFormatV3F_N3F_C4UB_2T2F,
        nJNKorGL::PackStandardVertexFormat(kGDVertexFormatV3F_C4UB_T2F),
        nJNKorGL::PackStandardVertexFormat(kGDVertexFormatV3F_T2F),
    };
    const eGDVertexFormat copyLayout = nJNKorGL::PackStandardVertexFormat(kGDVertexFormatV3F_C4UB_T2F);
    const eGDVertexFormat sourceLayout = nJNKorGL::PackStandardVertexFormat(kGDVertexFormatV3F_T2F);
    for (eGDVertexFormat source : formats) {
        for (eGDVertexFormat dest : formats) {
            SCOPED_TRACE(testing::Message() << std::hex << "source 0x" << source << ", destination 0x" << dest);
            const uint32 stride = nJNKorGL::StandardVFStride(source);
            ASSERT_GE(stride, 12u);
            auto* v = new cY3DVertexArray(source, static_cast<uint16>(stride));
            v->SetCount(4);
            for (uint32 k = 0; k < 4; ++k)
                std::memcpy(v->GetVertices() + k * stride, &kSquare[k], std::min<uint32>(20, stride));
            v->UpdateBounds();
            cY3DMesh mesh = PlainMesh(kSquare, kSquareIndices);
            mesh.SetVertexArray(v);
            auto instance = Instance({mesh});
            const std::vector<uint8> before = v->Bytes();

            cY3DModelProcessor processor;
            processor.SetDestFormat(dest);
            const bool taken = nJNKorGL::PackStandardVertexFormat(source) == sourceLayout &&
                               nJNKorGL::PackStandardVertexFormat(dest) == copyLayout;
            EXPECT_EQ(processor.SetModel(instance.get()), taken);
            const cY3DVertexArray* now = instance->Mesh(0).GetVertexArray();
            if (taken) {
                ASSERT_NE(now, v);
                EXPECT_EQ(now->GetStride(), 24);
                EXPECT_EQ(now->Bytes().size(), 4u * 24u);
                EXPECT_EQ(now->GetPosition(3), v->GetPosition(3));
            } else {
                EXPECT_EQ(now, v) << "the model keeps its own block";
            }
            processor.CreateVertexNormals();
            processor.SortMeshes(cY3DVector3(0, 0, -1));
            processor.SetModel(nullptr);
            EXPECT_EQ(instance->Mesh(0).GetVertexArray(), v);
            EXPECT_EQ(v->Bytes(), before) << "the source is never written";
        }
    }
}

TEST(Y3DModelProcessor, NormalsAreAreaWeightedMeansOfTheFaceNormals) {
    // A flat square, and a fold: two right triangles of equal area meeting at 90 degrees along the
    // edge from (0, 0, 0) to (1, 0, 0) (facing +z and +y), and a triangle of no area that adds nothing.
    const std::vector<QuadVertex> fold = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}};
    auto instance =
        Instance({PlainMesh(kSquare, kSquareIndices), PlainMesh(fold, {0, 1, 2, 0, 3, 1, 0, 0, 0})});
    cY3DModelProcessor processor;
    ASSERT_TRUE(processor.SetModel(instance.get()));
    processor.CreateVertexNormals();
    const auto& n = processor.Normals();
    ASSERT_EQ(n.size(), 2u);
    for (const cY3DVector3& v : n[0]) {
        EXPECT_NEAR(v.z, 1.0f, 1e-6f);
        EXPECT_NEAR(v.x * v.x + v.y * v.y, 0.0f, 1e-6f);
    }
    const cY3DVector3 shared = n[1][0];
    EXPECT_NEAR(std::sqrt(shared.x * shared.x + shared.y * shared.y + shared.z * shared.z), std::sqrt(0.5f),
                1e-5f);
    EXPECT_NEAR(n[1][2].z, 1.0f, 1e-6f); // only on the first face
    EXPECT_NEAR(n[1][3].y, 1.0f, 1e-6f); // only on the second

    // A triangle with a corner that is not a number adds nothing to the corners it shares with a
    // good one; the bad corner itself, on no good face, keeps no normal.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<QuadVertex> damaged = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {nan, 0, 1, 0, 0}};
    auto broken = Instance({PlainMesh(damaged, {0, 1, 2, 0, 3, 1})});
    ASSERT_TRUE(processor.SetModel(broken.get()));
    processor.CreateVertexNormals();
    const auto& m = processor.Normals();
    ASSERT_EQ(m.size(), 1u);
    for (uint32 k : {0u, 1u, 2u})
        EXPECT_EQ(m[0][k], cY3DVector3(0, 0, 1)) << "corner " << k;
    EXPECT_EQ(m[0][3], cY3DVector3(0, 0, 0));

    // Triangles of finite corners at every scale keep their faces: the products of corners past
    // about 1e19 overflow in single precision, and those of 1e-20 vanish in it.
    for (float scale : {1e-20f, 1e20f, 3e38f}) {
        SCOPED_TRACE(scale);
        const std::vector<QuadVertex> huge = {{0, 0, 0, 0, 0}, {scale, 0, 0, 0, 0}, {0, scale, 0, 0, 0}};
        auto far = Instance({PlainMesh(huge, {0, 1, 2})});
        ASSERT_TRUE(processor.SetModel(far.get()));
        processor.CreateVertexNormals();
        ASSERT_EQ(processor.Normals().size(), 1u);
        for (uint32 k : {0u, 1u, 2u})
            EXPECT_EQ(processor.Normals()[0][k], cY3DVector3(0, 0, 1)) << "corner " << k;
    }
}

// Colours each vertex by its turned normal: red, green and blue = 128 + 127 × x, y, z.
class NormalLighting final : public occtest::NeutralLighting {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    void GetVertexColors(int32 count, const cY3DVector3* normals, int32 normalStride, cY3DColorARGB8* out,
                         int32 outStride, const cY3DMatrix3& m) override {
        for (int32 k = 0; k < count; ++k) {
            const cY3DVector3& n = *reinterpret_cast<const cY3DVector3*>(
                reinterpret_cast<const uint8*>(normals) + k * normalStride);
            const cY3DVector3 t(m[0].x * n.x + m[0].y * n.y + m[0].z * n.z,
                                m[1].x * n.x + m[1].y * n.y + m[1].z * n.z,
                                m[2].x * n.x + m[2].y * n.y + m[2].z * n.z);
            auto* c = reinterpret_cast<cY3DColorARGB8*>(reinterpret_cast<uint8*>(out) + k * outStride);
            c->r = static_cast<uint8>(std::lround(128 + 127 * t.x));
            c->g = static_cast<uint8>(std::lround(128 + 127 * t.y));
            c->b = static_cast<uint8>(std::lround(128 + 127 * t.z));
            c->a = 255;
        }
    }
};

TEST(Y3DModelProcessor, LightingWritesTheManagersColoursIntoTheCopies) {
    auto instance = Instance({PlainMesh(kSquare, kSquareIndices)});
    NormalLighting lighting;
    for (bool flip : {false, true}) {
        cY3DModelProcessor processor;
        ASSERT_TRUE(processor.SetModel(instance.get()));
        processor.LightModel(&lighting, flip);
        const uint8* v = instance->Mesh(0).GetVertexArray()->GetVertices();
        for (uint32 k = 0; k < 4; ++k) {
            EXPECT_EQ(v[k * 24 + 12 + 2], flip ? 1 : 255) << "blue of vertex " << k;
            EXPECT_EQ(v[k * 24 + 12 + 0], 128);
        }
        EXPECT_TRUE(instance->Material(0).renderFlags & kY3DMaterialCulling);
    }
}

// The instance's lists can be filled again behind the processor's back (an animated instance
// changing its frame or its zoom's model puts the model's own blocks back, or fewer meshes):
// lighting, normals and ordering then touch only what the instance still holds, and never write
// colours into a block that is not one of the processor's copies.
TEST(Y3DModelProcessor, ListsFilledAgainAfterProcessingAreLeftUnharmed) {
    NormalLighting lighting;
    {
        auto instance = Instance({PlainMesh(kSquare, kSquareIndices)});
        cJNAutoRefCount<cY3DVertexArray> own(instance->Mesh(0).GetVertexArray());
        const std::vector<uint8> before(own->GetVertices(), own->GetVertices() + 4 * 20);
        cY3DModelProcessor processor;
        ASSERT_TRUE(processor.SetModel(instance.get()));
        processor.CreateVertexNormals();
        instance->Mesh(0).SetVertexArray(own.get()); // the frame's own block again
        processor.LightModel(&lighting, false);
        EXPECT_EQ(std::vector<uint8>(own->GetVertices(), own->GetVertices() + 4 * 20), before)
            << "the model's own block keeps its positions and texture pairs";
    }
    {
        auto instance = Instance({PlainMesh(kSquare, kSquareIndices), PlainMesh(kSquare, {0, 1, 2})});
        cY3DModelProcessor processor;
        ASSERT_TRUE(processor.SetModel(instance.get()));
        instance->ModelData().meshes.resize(1);
        instance->ModelData().materials.resize(1);
        processor.CreateVertexNormals();
        processor.LightModel(&lighting, false);
        processor.SortMeshes({0, 0, -1});
        EXPECT_EQ(processor.MeshOrder(), (std::vector<uint32>{0}));
        instance->ModelData().meshes.clear();
        instance->ModelData().materials.clear();
        processor.CreateVertexNormals();
        processor.LightModel(&lighting, true);
        processor.SortMeshes({0, 0, -1});
        EXPECT_TRUE(processor.MeshOrder().empty());
    }
}

TEST(Y3DModelProcessor, MeshesAreOrderedAlongTheDirection) {
    auto at = [](float z) {
        std::vector<QuadVertex> v = kSquare;
        for (QuadVertex& q : v)
            q.z = z;
        return PlainMesh(v, kSquareIndices);
    };
    auto instance = Instance({at(3), at(-1), at(3), at(0)});
    cY3DModelProcessor processor;
    ASSERT_TRUE(processor.SetModel(instance.get()));
    processor.SortMeshes({0, 0, -1});
    EXPECT_EQ(processor.MeshOrder(), (std::vector<uint32>{1, 3, 2, 0}));
}

// An instance that filled its lists again (a zoom or frame change hands it the blocks of another
// model) keeps what it holds now: only a mesh that still holds its working copy gets the model's
// own block back, which would not match that mesh's indices.
TEST(Y3DModelProcessor, OnlyMeshesStillHoldingTheirCopiesGetTheirOwnBlocksBack) {
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "released first" : "held");
        auto instance = Instance({PlainMesh(kSquare, kSquareIndices), PlainMesh(kSquare, kSquareIndices)});
        cJNAutoRefCount<cY3DVertexArray> firstOwn(instance->Mesh(0).GetVertexArray());
        cY3DMesh other = PlainMesh({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {0, 1, 2});
        {
            cY3DModelProcessor processor;
            ASSERT_TRUE(processor.SetModel(instance.get()));
            instance->Mesh(1) = other; // the list filled again for mesh 1
            if (released)
                processor.ReleaseModel();
        }
        EXPECT_EQ(instance->Mesh(0).GetVertexArray(), firstOwn.get()) << "still held its copy";
        EXPECT_EQ(instance->Mesh(1).GetVertexArray(), other.GetVertexArray()) << "filled again since";
    }
}

// A mesh with a vertex out at infinity (a damaged model) has a box centre without bounds on that
// axis. An axis the direction does not follow adds nothing to its key, and a key that is not a
// number at all sorts after every other: either way the other meshes keep their order. Meshes far
// out but finite are ordered by where they are.
TEST(Y3DModelProcessor, AMeshOutAtInfinityLeavesTheOthersInOrder) {
    const float inf = std::numeric_limits<float>::infinity();
    auto at = [](float x, float z, float farX) {
        std::vector<QuadVertex> v = kSquare;
        for (QuadVertex& q : v)
            q.x += x, q.z = z;
        v[2].x = farX;
        return PlainMesh(v, kSquareIndices);
    };
    const struct {
        const char* what;
        cY3DVector3 direction;
        std::vector<cY3DMesh> meshes;
        std::vector<uint32> want;
    } cases[] = {
        {"unbounded across the direction", {0, 0, -1}, {at(0, -1, 1), at(0, 3, inf), at(0, 0, 1)}, {0, 2, 1}},
        {"unbounded both ways along it", {1, 0, 0}, {at(2, 0, 3), at(-inf, 0, inf), at(5, 0, 6), at(1, 0, 2)},
         {2, 0, 3, 1}},
        // Far out but finite: centres, or sums along a slanted direction, beyond the float range
        // (in floats the keys were all infinite and equal, and the order was the sort's).
        {"centres past the range", {0, 0, -1}, {at(0, 3.0e38f, 1), at(0, 3.3e38f, 1), at(0, 3.1e38f, 1)}, {0, 2, 1}},
        {"centres past the range the other way", {0, 0, 1}, {at(0, -3.0e38f, 1), at(0, -3.3e38f, 1)}, {0, 1}},
        {"a slanted sum past the range", {1, 0, 1},
         {at(2.5e38f, 2.5e38f, 2.5e38f), at(2e38f, 2e38f, 2e38f), at(3e38f, 3e38f, 3e38f)}, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        auto instance = Instance(c.meshes);
        cY3DModelProcessor processor;
        ASSERT_TRUE(processor.SetModel(instance.get())) << c.what;
        processor.SortMeshes(c.direction);
        EXPECT_EQ(processor.MeshOrder(), c.want) << c.what;
    }
}

TEST(Y3DModelProcessor, AReleasedModelGetsItsBlocksBackAtTheNextModel) {
    auto first = Instance({PlainMesh(kSquare, kSquareIndices)});
    auto second = Instance({PlainMesh(kSquare, kSquareIndices)});
    cY3DVertexArray* own = first->Mesh(0).GetVertexArray();
    cY3DModelProcessor processor;
    ASSERT_TRUE(processor.SetModel(first.get()));
    processor.ReleaseModel();
    EXPECT_NE(first->Mesh(0).GetVertexArray(), own) << "the lit copy stays";
    ASSERT_TRUE(processor.SetModel(second.get()));
    EXPECT_EQ(first->Mesh(0).GetVertexArray(), own);
}

} // namespace
} // namespace model3dtest
