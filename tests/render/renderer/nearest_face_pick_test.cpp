// A model picked under the pointer is the one drawn there: the distance a model's pick takes is that
// of its nearest face along the ray, whichever order its faces are listed in, so a model standing
// behind another's front (inside its depth, as a tree beside a house) is not taken for it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/instance/y3d_model_instance.h"
#include "model3d/math/y3d_transform.h"
#include "model3d/mesh/y3d_mesh_arrays.h"
#include "render/renderer/render_world.h"

namespace {

// An instance whose one mesh is a list of square faces facing the ray, each at a depth z, in the
// order given.
cJNAutoRefCount<cY3DModelInstance> FacesAt(const std::vector<float>& depths) {
    cJNAutoRefCount<cY3DModelInstance> instance(new cY3DModelInstance());
    std::vector<float> points;
    for (const float z : depths)
        for (const float corner :
             {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f}) {
            points.push_back(corner);
            if (points.size() % 3 == 2)
                points.push_back(z);
        }
    auto* vertices = new cY3DVertexArray(kGDVertexFormatV3F, 12);
    vertices->SetCount(uint32(points.size() / 3));
    std::memcpy(vertices->GetVertices(), points.data(), points.size() * sizeof(float));
    auto* primitives = new cY3DPrimitiveArray;
    primitives->Primitives().push_back({kGDPrimTriangleList, 0, uint32(points.size() / 3)});
    instance->ModelData().meshes.resize(1);
    instance->ModelData().meshes[0].SetVertexArray(vertices);
    instance->ModelData().meshes[0].SetPrimitiveArray(primitives);
    instance->ModelData().materials.resize(1);
    return instance;
}

TEST(NearestFacePick, AModelIsPickedAtItsNearestFaceWhicheverOrderItsFacesAreListed) {
    rendertest::RenderWorld world;
    // A ray down the z axis from z = 10: faces at smaller z lie farther along it.
    const struct {
        std::vector<float> front, behind; // the faces of the model in front and of the one behind it
        float nearest;                    // the distance taken
    } cases[] = {
        {{5.0f, 1.0f}, {3.0f}, 5.0f}, // front face first
        {{1.0f, 5.0f}, {3.0f}, 5.0f}, // back face first: the front one is nearer still
        {{1.0f, 2.0f, 5.0f}, {4.0f, 3.0f}, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "front model's first face at " << c.front[0]);
        cJNAutoRefCount<cY3DModelInstance> front = FacesAt(c.front), behind = FacesAt(c.behind);
        cVX9PickContext ray;
        ray.origin = cY3DVector3(0.1f, 0.2f, 10.0f);
        ray.direction = cY3DVector3(0.0f, 0.0f, -1.0f);
        EXPECT_TRUE(world.renderer->ModelPick(&ray, front.get(), front.get()));
        EXPECT_FLOAT_EQ(ray.nearest, c.nearest);
        EXPECT_FALSE(world.renderer->ModelPick(&ray, behind.get(), behind.get()))
            << "the model behind the front one's face is hidden by it";
        EXPECT_FLOAT_EQ(ray.nearest, c.nearest);
    }
}

TEST(NearestFacePick, AMeshIsPickedWhereItsTransformPutsItAndAMeshWithoutVerticesNever) {
    rendertest::RenderWorld world;
    cJNAutoRefCount<cY3DModelInstance> faces = FacesAt({1.0f, 5.0f});
    const cY3DMesh* mesh = &faces->ModelData().meshes[0];
    const struct {
        const char* name;
        float lift;         // the transform's move along z (none when 0)
        float startNearest; // the distance the ray had met before
        bool lowered;
        float nearest;
    } cases[] = {
        {"as it stands", 0.0f, 1e30f, true, 5.0f},
        {"moved towards the ray", 2.0f, 1e30f, true, 3.0f},
        {"behind what the ray met", 0.0f, 4.0f, false, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cVX9PickContext ray;
        ray.origin = cY3DVector3(0.1f, 0.2f, 10.0f);
        ray.direction = cY3DVector3(0.0f, 0.0f, -1.0f);
        ray.nearest = c.startNearest;
        cY3DTransform transform;
        if (c.lift != 0.0f)
            transform.SetTranslation(cY3DVector3(0.0f, 0.0f, c.lift));
        EXPECT_EQ(world.renderer->MeshPick(&ray, mesh, c.lift != 0.0f ? &transform : nullptr), c.lowered);
        EXPECT_FLOAT_EQ(ray.nearest, c.nearest);
    }
    cVX9PickContext ray;
    ray.origin = cY3DVector3(0.1f, 0.2f, 10.0f);
    ray.direction = cY3DVector3(0.0f, 0.0f, -1.0f);
    ray.nearest = 100.0f;
    const cY3DMesh empty;
    EXPECT_FALSE(world.renderer->MeshPick(&ray, &empty, nullptr));
    EXPECT_FALSE(world.renderer->MeshPick(&ray, nullptr, nullptr));
    EXPECT_FLOAT_EQ(ray.nearest, 100.0f);
}

} // namespace
