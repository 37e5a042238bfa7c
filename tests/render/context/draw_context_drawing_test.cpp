// The draw context's second half against a recording driver: the projection and model-view
// matrices it loads (and when it does not), materials with their draw attributes, the two-pass
// emulation of a second texture stage, model instances and bounding boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gdriver/standard_vertex_formats.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/instance/y3d_instance_renderer.h"
#include "model3d/instance/y3d_model_instance.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "render/recording_gdriver.h"

namespace {

using rendertest::RecordingGDriver;

size_t Count(const RecordingGDriver& d, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(d.calls.begin(), d.calls.end(),
                                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// A triangle list of one triangle, indexed, in position-and-colour vertices.
cY3DMesh Triangle() {
    cY3DMesh mesh;
    auto* v = new cY3DVertexArray(kGDVertexFormatV3F_C4UB, 16);
    v->SetCount(3);
    mesh.SetVertexArray(v);
    auto* i = new cY3DIndexArray;
    i->Indices() = {0, 1, 2};
    mesh.SetIndexArray(i);
    auto* p = new cY3DPrimitiveArray;
    p->Primitives() = {{kGDPrimTriangleList, 0, 3}};
    mesh.SetPrimitiveArray(p);
    return mesh;
}

class DrawContextDrawing : public ::testing::Test {
protected:
    DrawContextDrawing() {
        camera->SetViewport(64, 64);
        camera->SetOrtho(-32, 32, -32, 32, 1, 1000);
        camera->SetPosition(cY3DVector3(10, 100, 20));
        camera->LookAt(cY3DVector3(10, 0, 0), cY3DVector3(0, 1, 0));
        dc.driver = &driver;
        dc.renderProperties = properties;
        dc.Init();
        dc.SetDefaultRenderStateUnilaterally();
        dc.SetCamera(camera);
        driver.Forget();
    }

    RecordingGDriver driver;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    VX9DrawContext dc;
};

} // namespace

TEST_F(DrawContextDrawing, TheModelViewIsLoadedOnlyWhenItChanges) {
    // SetCamera loaded the projection and the view; loading the view again does nothing.
    dc.ResetModelViewTransform();
    dc.ResetModelViewTransform();
    EXPECT_EQ(driver.Text(), "");
    float m[16];
    dc.GetModelViewMatrix(m);
    const cY3DTransform& view = camera->ViewXform();
    EXPECT_FLOAT_EQ(m[12], view.GetTranslation().x);
    EXPECT_FLOAT_EQ(m[1], view.GetRotation()[1][0]); // row 1, column 0

    // An identity model loads the view itself, and the next reset loads it again.
    dc.SetModelTransform(cY3DTransform());
    dc.ResetModelViewTransform();
    dc.ResetModelViewTransform();
    EXPECT_EQ(driver.Text(), "LoadMatrix() LoadMatrix()");

    // A translated model: the matrix carries the point through the model, then the view.
    cY3DTransform model;
    model.SetTranslation(cY3DVector3(5, 6, 7));
    driver.Forget();
    dc.SetModelTransform(model);
    EXPECT_EQ(driver.Text(), "LoadMatrix()");
    const cY3DVector3 expected = view.Transformed(cY3DVector3(5, 6, 7));
    EXPECT_NEAR(driver.lastMatrix[12], expected.x, 1e-3);
    EXPECT_NEAR(driver.lastMatrix[13], expected.y, 1e-3);
    EXPECT_NEAR(driver.lastMatrix[14], expected.z, 1e-3);
    // A second model starts again from the view, not from view x first model.
    model.SetTranslation(cY3DVector3(0, 0, 0));
    dc.SetModelTransform(model);
    EXPECT_NEAR(driver.lastMatrix[12], view.GetTranslation().x, 1e-3);
    EXPECT_NEAR(driver.lastMatrix[14], view.GetTranslation().z, 1e-3);
}

TEST_F(DrawContextDrawing, DepthOffsetReloadsTheProjectionOnlyWhenItChanges) {
    dc.SetDepthOffset(0);
    EXPECT_EQ(driver.Text(), "");
    dc.SetDepthOffset(4);
    EXPECT_EQ(driver.Text(), "MatrixMode(1) LoadMatrix() MatrixMode(0)");
    EXPECT_FLOAT_EQ(camera->GetDepthOffset(), 8.0f); // 4 x "DepthOffset" (2)
    dc.SetDepthOffset(4);
    EXPECT_EQ(Count(driver, "LoadMatrix"), 1u);
    EXPECT_EQ(dc.GetDepthOffset(), 4);
    // The unit is a render property anyone can set: a huge one times the offset is a huge offset,
    // not a product past the int32 range.
    properties->SetIntValue(kRPDepthOffset, INT32_MAX);
    dc.SetDepthOffset(-3);
    EXPECT_FLOAT_EQ(camera->GetDepthOffset(), -3.0f * float(INT32_MAX));
}

TEST_F(DrawContextDrawing, MeshesDrawOnlyWhatLiesInsideTheirArrays) {
    cY3DMesh mesh = Triangle();
    mesh.GetPrimitiveArray()->Primitives().push_back({kGDPrimTriangleList, 2, 3}); // reaches past the indices
    dc.RenderMesh(mesh);
    EXPECT_EQ(driver.Text(), "InterleavedArrays(1,0) DrawElements(0,3,3)");
    driver.Forget();
    dc.RenderMesh(cY3DMesh());
    EXPECT_EQ(driver.Text(), "");
}

TEST_F(DrawContextDrawing, MaterialsWithDrawAttributes) {
    cY3DMaterial material;
    material.renderFlags = kY3DMaterialColorWrites | kY3DMaterialDepthWrites | kY3DMaterialDepthTest;
    material.alphaRef = 255;
    material.alphaFunc = kGDTestGreater;
    VX9DrawAttributes a;
    dc.SetRenderState(material, a);
    EXPECT_EQ(driver.Text(), "TexStage(0) AlphaFunc(4,1) BlendFunc(1,0)");

    // Transparent at 0.5: blending with source alpha, the reference and the alpha scaled.
    a.flags = 0x02;
    a.alpha = 0.5f;
    driver.Forget();
    dc.SetRenderState(material, a);
    EXPECT_EQ(driver.Text(), "AlphaMultiplier(0.5) TexStage(0) Enable(4) AlphaFunc(4,0.533333) BlendFunc(4,5)");

    // Drawn through: depth test on with "greater", no depth writes. No depth: both off.
    a.flags = 0x20;
    driver.Forget();
    dc.SetRenderState(material, a);
    EXPECT_EQ(driver.Text(), "TexStage(0) DepthMask(0) Disable(4) DepthFunc(4) AlphaFunc(4,1) BlendFunc(1,0)");
    a.flags = 0x10;
    driver.Forget();
    dc.SetRenderState(material, a);
    EXPECT_EQ(driver.Text(), "TexStage(0) Disable(1) DepthFunc(3)");

    // A uniform colour factor multiplies the colour and ignores the transparency flag.
    a.flags = 0x08 | 0x02;
    a.alpha = 0.25f;
    driver.Forget();
    dc.SetRenderState(material, a);
    EXPECT_EQ(driver.Text(), "ColorMultiplier(0.25,0.25,0.25) TexStage(0) DepthMask(1) Enable(1)");
}

TEST_F(DrawContextDrawing, ATexturedStageWithAScaleGetsATextureMatrix) {
    cY3DMaterial material;
    material.renderFlags = kY3DMaterialColorWrites | kY3DMaterialTextured;
    material.stageCount = 1;
    material.stages[0].envMode = kGDTexEnvCombine;
    material.stages[0].flags = cY3DTexStageInfo::kFlagScale;
    material.stages[0].scale = 4.0f;
    dc.SetRenderState(material, VX9DrawAttributes());
    EXPECT_NE(driver.Text().find("SetCombiner(2,0,1,0,1,3,0)"), std::string::npos);
    EXPECT_NE(driver.Text().find("TexStageCoord(16) TexStage(0) TexStageMatrix(4,2,1)"), std::string::npos);
    EXPECT_FLOAT_EQ(driver.lastTexMatrix[0], 0.25f);
    EXPECT_FLOAT_EQ(driver.lastTexMatrix[5], -0.25f);
    EXPECT_FLOAT_EQ(driver.lastTexMatrix[12], -0.25f * camera->ViewXform().GetTranslation().x);
    // A scale of 0 has no matrix: the one set before is removed, nothing is divided by 0.
    material.stages[0].scale = 0.0f;
    driver.Forget();
    dc.SetRenderState(material, VX9DrawAttributes());
    EXPECT_EQ(Count(driver, "TexStageMatrix("), 0u);
    EXPECT_FALSE(dc.GetStageInfo(0)->hasTexMatrix);
}

TEST_F(DrawContextDrawing, TwoTexturesWithoutTheSecondStageAreDrawnInTwoPasses) {
    properties->SetBoolValue(kRPUseSecondStage, false);
    cJNAutoRefCount<cY3DModelInstance> instance(new cY3DModelInstance);
    cY3DMaterial material;
    material.renderFlags = kY3DMaterialColorWrites | kY3DMaterialDepthWrites | kY3DMaterialDepthTest |
                           kY3DMaterialAlphaTest | kY3DMaterialTextured;
    material.stageCount = 2;
    material.stages[1].envMode = kGDTexEnvModulate;
    material.stages[1].wrapS = kGDTexClamp;
    instance->ModelData().meshes.push_back(Triangle());
    instance->ModelData().materials.push_back(material);
    dc.RenderModelInstance(instance, instance, VX9DrawAttributes(), false);
    EXPECT_EQ(Count(driver, "DrawElements"), 2u);
    // The second pass: stage 1's wrapping on stage 0, only the pixels of the first pass (depth
    // "equal"), no alpha test, the frame multiplied by the texture.
    const std::string text = driver.Text();
    const size_t second = text.find("DrawElements");
    EXPECT_NE(text.find("TexStage(0) TexParameter(0,2,2) TexParameter(0,3,3) DepthFunc(2) Disable(0) "
                        "BlendFunc(0,2) Enable(4) InterleavedArrays(1,0) DrawElements(0,3,3)",
                        second),
              std::string::npos)
        << text;
}

TEST_F(DrawContextDrawing, TheSecondPassBlendsByTheSecondStagesMode) {
    properties->SetBoolValue(kRPUseSecondStage, false);
    struct Case {
        eGDTextureEnvModeParam mode;
        bool blended;        // the second pass blends
        const char* blend;   // and with this function
    };
    for (const Case& c : {Case{kGDTexEnvReplace, false, ""}, Case{kGDTexEnvDecal, true, "BlendFunc(4,5)"}}) {
        cJNAutoRefCount<cY3DModelInstance> instance(new cY3DModelInstance);
        cY3DMaterial material;
        // The first pass blends and modulates, so that what the second pass changes shows.
        material.renderFlags = kY3DMaterialColorWrites | kY3DMaterialDepthWrites | kY3DMaterialDepthTest |
                               kY3DMaterialBlending | kY3DMaterialTextured;
        material.stageCount = 2;
        material.stages[0].envMode = kGDTexEnvModulate;
        material.stages[1].envMode = c.mode;
        instance->ModelData().meshes.push_back(Triangle());
        instance->ModelData().materials.push_back(material);
        driver.Forget();
        dc.RenderModelInstance(instance, instance, VX9DrawAttributes(), false);
        ASSERT_EQ(Count(driver, "DrawElements"), 2u);
        const std::string text = driver.Text();
        const size_t first = text.find("DrawElements");
        const std::string second = text.substr(first + 1, text.find("DrawElements", first + 1) - first);
        EXPECT_NE(second.find("DepthFunc(2)"), std::string::npos) << second;
        EXPECT_NE(second.find("TexEnv(0,0,0)"), std::string::npos) << "stage 0 replaces: " << second;
        EXPECT_EQ(second.find("Enable(4)"), std::string::npos) << "blending stays on from the first pass";
        EXPECT_EQ(second.find("Disable(4)") != std::string::npos, !c.blended) << second;
        if (c.blended)
            EXPECT_NE(second.find(c.blend), std::string::npos) << second;
        else
            EXPECT_EQ(second.find("BlendFunc"), std::string::npos) << second;
        dc.SetDefaultRenderStateUnilaterally();
    }
}

TEST_F(DrawContextDrawing, UniformFactorInstancesHaveNoHighlightPass) {
    cJNAutoRefCount<cY3DModelInstance> instance(new cY3DModelInstance);
    instance->ModelData().meshes.push_back(Triangle());
    instance->ModelData().materials.push_back(cY3DMaterial());
    VX9DrawAttributes a;
    a.flags = 0x08;
    a.alpha = 0.5f;
    dc.RenderModelInstance(instance, instance, a, true);
    EXPECT_EQ(driver.Text(), "");
    dc.RenderModelInstance(instance, instance, a, false);
    EXPECT_NE(driver.Text().find("ColorMultiplier(0.5,0.5,0.5)"), std::string::npos);
    EXPECT_EQ(Count(driver, "DrawElements"), 1u);
    // The shade and the transparency are reset afterwards.
    EXPECT_EQ(driver.calls.back(), "AlphaMultiplier(1)");
}

TEST_F(DrawContextDrawing, BoundingBoxes) {
    dc.DrawBoundingBox(cY3DBoundingBox(), cY3DVector4(1, 0, 0, 1));
    EXPECT_EQ(driver.Text(), "");
    dc.DrawBoundingBox(cY3DBoundingBox(0, 0, 0, 1, 1, 1), cY3DVector4(1, 0, 0, 1));
    EXPECT_EQ(driver.Text(), "TexStage(0) Enable(4) InterleavedArrays(1,0) DrawArrays(6,0,24)");
}

TEST_F(DrawContextDrawing, WithBoundingBoxesShownAModelIsDrawnAsItsBoxOutsideTheHighlightPass) {
    properties->SetBoolValue(kRPShowBoundingBoxes, true);
    // An instance whose world bounds are a box (it has no resource model to take them from).
    class Boxed final : public cY3DModelInstance {
    public:
        void GetWorldBounds(cY3DBoundingBox& box) const override { box = cY3DBoundingBox(0, 0, 0, 4, 4, 4); }
    };
    cJNAutoRefCount<cY3DModelInstance> instance(new Boxed);
    instance->ModelData().meshes.push_back(Triangle());
    instance->ModelData().materials.push_back(cY3DMaterial());
    dc.RenderModelInstance(instance, instance, VX9DrawAttributes(), false);
    EXPECT_EQ(Count(driver, "DrawElements"), 0u);
    EXPECT_EQ(Count(driver, "DrawArrays(6,0,24)"), 1u) << "the box, and no occupant's box without an owner";
    driver.Forget();
    dc.RenderModelInstance(instance, instance, VX9DrawAttributes(), true);
    EXPECT_EQ(Count(driver, "DrawElements"), 1u) << "the highlight pass draws the model";
    EXPECT_EQ(Count(driver, "DrawArrays"), 0u);
}

TEST_F(DrawContextDrawing, SpriteQuadsAreBlendedAlphaTestedFansOfTheirSheetPage) {
    cY3DSpriteVertex corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i].x = float(i);
    VX9DrawAttributes a;
    dc.RenderSpriteQuad(nullptr, corners, 101, a);
    const std::string opaque = driver.Text();
    EXPECT_TRUE(dc.GetIssuedState() & cVX9PackedRenderState::kBlend) << opaque;
    // The packed state keeps its reference in fifteenths: 0.5 is issued as the step above it.
    EXPECT_NE(opaque.find("AlphaFunc(4,0.533333)"), std::string::npos) << opaque;
    EXPECT_NE(opaque.find("SetTexture(101,0) InterleavedArrays(10,0) DrawArrays(2,0,4)"), std::string::npos)
        << opaque;
    EXPECT_GT(opaque.find("AlphaMultiplier"), opaque.find("DrawArrays")) << "opaque sprites are not faded";

    // A translucent sprite fades to its alpha and lowers the alpha test with it, then leaves the
    // transparency as it found it.
    a.flags = VX9DrawAttributes::kTranslucent;
    a.alpha = 0.5f;
    driver.Forget();
    dc.RenderSpriteQuad(nullptr, corners, 101, a);
    const std::string faded = driver.Text();
    EXPECT_NE(faded.find("AlphaMultiplier(0.5)"), std::string::npos) << faded;
    EXPECT_NE(faded.find("AlphaFunc(4,0.25)"), std::string::npos) << faded;
    EXPECT_LT(faded.find("AlphaMultiplier(0.5)"), faded.find("DrawArrays(2,0,4)")) << faded;
    EXPECT_NE(faded.find("AlphaMultiplier(1)", faded.find("DrawArrays")), std::string::npos) << faded;
}

TEST_F(DrawContextDrawing, TheModelViewCarriesModelPointsThroughTheModelAndTheView) {
    // A model turned a quarter about y, scaled by 2 and moved: every point of it reaches the
    // driver's model-view at the view-space position of the world point it becomes.
    cY3DTransform model;
    model.SetRotation(cY3DVector3(1, 0, 0), cY3DVector3(0, 1, 0));
    model.SetScale(2.0f);
    model.SetTranslation(cY3DVector3(30, -4, 12));
    cY3DMatrix4 asMatrix; // the same model as a matrix acting on column vectors
    const cY3DMatrix3& r = model.GetRotation();
    for (int row = 0; row < 3; ++row)
        asMatrix[row] = cY3DVector4(r[row].x * 2.0f, r[row].y * 2.0f, r[row].z * 2.0f,
                                    row == 0 ? 30.0f : row == 1 ? -4.0f : 12.0f);
    asMatrix[3] = cY3DVector4(0, 0, 0, 1);
    const cY3DTransform view = camera->ViewXform();
    const cY3DVector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -2, 5}};
    const auto check = [&](const char* what) {
        float m[16];
        dc.GetModelViewMatrix(m);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(m[k], driver.lastMatrix[k]) << what << " element " << k;
        for (const cY3DVector3& p : points) {
            const cY3DVector3 expected = view.Transformed(model.Transformed(p));
            // Column-major: element 4c + r is row r of column c.
            const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
            EXPECT_NEAR(x, expected.x, 1e-3) << what << " " << p.x << "," << p.y << "," << p.z;
            EXPECT_NEAR(y, expected.y, 1e-3) << what << " " << p.x << "," << p.y << "," << p.z;
            EXPECT_NEAR(z, expected.z, 1e-3) << what << " " << p.x << "," << p.y << "," << p.z;
            EXPECT_EQ(m[3], 0.0f);
            EXPECT_EQ(m[15], 1.0f);
        }
    };
    dc.SetModelTransform(model);
    check("transform");
    // Twice in a row: composed from the view again, not from view x model.
    dc.SetModelTransform(model);
    check("transform again");
    // The matrix form after a transform: also from the camera's view alone.
    dc.SetModelTransform(asMatrix);
    check("matrix");
    dc.SetModelTransform(asMatrix);
    check("matrix again");
    // Back to the world: the view alone.
    dc.ResetModelViewTransform();
    float m[16];
    dc.GetModelViewMatrix(m);
    const cY3DVector3 w = view.Transformed(cY3DVector3(7, 8, 9));
    EXPECT_NEAR(m[0] * 7 + m[4] * 8 + m[8] * 9 + m[12], w.x, 1e-3);
    EXPECT_NEAR(m[2] * 7 + m[6] * 8 + m[10] * 9 + m[14], w.z, 1e-3);
}
