// A prebuilt piece's model copy: bent to the shear planes, cut at the ground, mirrored, and the
// model it came from left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/mesh/y3d_mesh_arrays.h"
#include "render/networks/square_model.h"
#include "render/networks/vx9_network_occupant_model_instance.h"

namespace {

using rendernettest::SquareModel;

struct ModelCopy {
    ModelCopy() {
        EXPECT_TRUE(instance->Init(model.get(), 0));
    }
    std::vector<cY3DVector3> Positions() {
        std::vector<cY3DVector3> out;
        const cY3DVertexArray* v = instance->Mesh(0).GetVertexArray();
        for (uint32 k = 0; k < v->GetCount(); ++k)
            out.push_back(v->GetPosition(k));
        return out;
    }
    cJNAutoRefCount<SquareModel> model{new SquareModel};
    cJNAutoRefCount<cVX9NetworkOccupantModelInstance> instance{new cVX9NetworkOccupantModelInstance};
};

TEST(NetworkModelInstance, AFrameIsCopiedAndAMissingOneRefused) {
    ModelCopy copy;
    cY3DBoundingBox box;
    copy.instance->GetBounds(box);
    EXPECT_EQ(box.min.y, -4.0f);
    EXPECT_EQ(box.max.x, 8.0f);
    EXPECT_EQ(copy.instance->GetResModel(), static_cast<cIY3DResModel*>(copy.model.get()));
    cJNAutoRefCount<cVX9NetworkOccupantModelInstance> other(new cVX9NetworkOccupantModelInstance);
    EXPECT_FALSE(other->Init(copy.model.get(), 1));
    EXPECT_EQ(other->MeshCount(), 0u);
}

TEST(NetworkModelInstance, DeformRaisesEachVertexByThePlaneOfItsSide) {
    const cY3DVector3 a(0.5f, 0.25f, 1.0f), b(-1.0f, 2.0f, 3.0f);
    const struct {
        int32 rotation;
        bool flip, other;
        cY3DVector3 offset;
    } cases[] = {{0, false, false, {}}, {1, false, false, {}}, {2, true, false, {}},
                 {3, false, true, {}},  {1, true, true, {}},   {0, false, false, {2, 0, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rotation << " " << c.flip << " " << c.other);
        ModelCopy copy;
        const std::vector<cY3DVector3> before = copy.Positions();
        copy.instance->Deform(c.rotation, c.flip, a, b, c.offset, c.other);
        const std::vector<cY3DVector3> after = copy.Positions();
        ASSERT_EQ(after.size(), 4u);
        cY3DBoundingBox box;
        copy.instance->GetBounds(box);
        for (size_t k = 0; k < 4; ++k) {
            const cY3DVector3& p = before[k];
            float u = p.x, w = p.z;
            if (c.rotation == 1)
                u = -p.z, w = p.x;
            if (c.rotation == 2)
                u = -p.x, w = -p.z;
            if (c.rotation == 3)
                u = p.z, w = -p.x;
            if (c.flip)
                u = -u;
            u -= c.offset.x, w -= c.offset.z;
            const float side = c.other ? u + w : u - w;
            const cY3DVector3& plane = side >= 0 ? b : a;
            EXPECT_FLOAT_EQ(after[k].y, p.y + plane.z + u * plane.x + w * plane.y) << k;
            EXPECT_EQ(after[k].x, p.x);
            EXPECT_EQ(after[k].z, p.z);
            EXPECT_LE(box.min.y, after[k].y);
            EXPECT_GE(box.max.y, after[k].y);
        }
        EXPECT_EQ(copy.model->vertices->GetPosition(2).y, 4.0f) << "the model's own vertices are untouched";
    }
    // Bent after Prelight, the lit copy is what is bent, and it stays after the light.
    ModelCopy lit;
    lit.instance->Prelight();
    lit.instance->Deform(0, false, a, b, {}, false);
    lit.instance->FlipAndLight(false);
    EXPECT_EQ(lit.instance->Mesh(0).GetVertexArray()->GetFormat(), kGDVertexFormatV3F_C4UB_T2F);
    EXPECT_FLOAT_EQ(lit.Positions()[2].y, 4.0f + 3.0f + 8.0f * -1.0f + 8.0f * 2.0f);
    ModelCopy flat;
    flat.instance->Deform(0, false, {}, {}, {}, false);
    EXPECT_EQ(flat.Positions()[0].y, -4.0f);
    cY3DBoundingBox box;
    flat.instance->GetBounds(box);
    EXPECT_EQ(box.max.y, 4.0f);
}

TEST(NetworkModelInstance, ClipCutsAtTheGroundAndLeavesAModelInsideAsItWas) {
    ModelCopy inside;
    const cY3DVector3 lo(-1e30f, -10.0f, -1e30f), hi(1e30f, 1e30f, 1e30f);
    inside.instance->Clip(&lo, &hi, true);
    EXPECT_EQ(inside.instance->Mesh(0).GetVertexArray(), inside.model->vertices) << "nothing replaced";
    inside.instance->Clip(nullptr, &hi, true);

    ModelCopy cut;
    const cY3DVector3 ground(-1e30f, 0.0f, -1e30f);
    cut.instance->Clip(&ground, &hi, true);
    const std::vector<cY3DVector3> kept = cut.Positions();
    ASSERT_FALSE(kept.empty());
    for (const cY3DVector3& p : kept)
        EXPECT_GE(p.y, -1e-4f);
    cY3DBoundingBox box;
    cut.instance->GetBounds(box);
    EXPECT_EQ(box.min.y, 0.0f);
    EXPECT_EQ(box.max.y, 4.0f);
    EXPECT_EQ(cut.instance->Mesh(0).GetVertexArray()->GetFormat(), kGDVertexFormatV3F_T2F);
    const auto& indices = cut.instance->Mesh(0).GetIndexArray()->Indices();
    ASSERT_EQ(cut.instance->Mesh(0).GetPrimitiveArray()->Primitives().size(), 1u);
    EXPECT_EQ(cut.instance->Mesh(0).GetPrimitiveArray()->Primitives()[0].count, indices.size());
    for (uint16 i : indices)
        EXPECT_LT(i, kept.size());
    EXPECT_EQ(cut.model->indices->Indices().size(), 6u) << "the model's own lists are untouched";
}

TEST(NetworkModelInstance, FlipReversesTheTrianglesAndNoFlipOnlyLights) {
    ModelCopy copy;
    copy.instance->Prelight();
    copy.instance->FlipAndLight(false);
    EXPECT_EQ(copy.instance->Mesh(0).GetIndexArray()->Indices(), (std::vector<uint16>{0, 1, 2, 0, 2, 3}));
    ModelCopy mirrored;
    mirrored.instance->Prelight();
    mirrored.instance->FlipAndLight(true);
    EXPECT_EQ(mirrored.instance->Mesh(0).GetIndexArray()->Indices(), (std::vector<uint16>{3, 2, 0, 2, 1, 0}));
    EXPECT_EQ(mirrored.instance->Mesh(0).GetPrimitiveArray()->Primitives()[0].first, 0u);
    EXPECT_EQ(mirrored.model->indices->Indices()[0], 0u);

    // Without an index list the vertices are listed backwards: a triangle of the first three of
    // four vertices is drawn as vertices 2, 1, 0 (never naming the fourth).
    ModelCopy bare;
    bare.instance->Mesh(0).SetIndexArray(nullptr);
    cJNAutoRefCount<cY3DPrimitiveArray> one(new cY3DPrimitiveArray);
    one->Primitives() = {{kGDPrimTriangleList, 0, 3}};
    bare.instance->Mesh(0).SetPrimitiveArray(one.get());
    bare.instance->FlipAndLight(true);
    const cY3DPrimitiveData& p = bare.instance->Mesh(0).GetPrimitiveArray()->Primitives()[0];
    const std::vector<uint16>& list = bare.instance->Mesh(0).GetIndexArray()->Indices();
    ASSERT_LE(p.first + p.count, list.size());
    EXPECT_EQ(std::vector<uint16>(list.begin() + p.first, list.begin() + p.first + p.count),
              (std::vector<uint16>{2, 1, 0}));
    EXPECT_EQ(one->Primitives()[0].first, 0u) << "the old list is not edited";
}

} // namespace
