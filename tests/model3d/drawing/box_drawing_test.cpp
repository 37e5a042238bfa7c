// The model library drawing for real: a box built by the mesh builder under a directional light,
// given a material from the material manager whose one texture stage takes its coordinates from
// the camera-space position, held by a model instance with a transform, seen through an
// orthographic camera and drawn through the 3D driver on Mesa (SDL's offscreen video driver, no
// display), then read back and compared with its expected picture.
//
// The city renderer's draw context is not built yet; the small renderer below stands in for it
// with the steps it takes to draw an instance: the camera's projection and view, the instance's
// transform, the material's switches and texture stage, and each primitive of each mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/object/auto_ref_count.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"
#include "gdriver/png_file.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/instance/y3d_instance_renderer.h"
#include "model3d/instance/y3d_model_instance.h"
#include "model3d/material/y3d_material_manager.h"
#include "model3d/material/y3d_res_material.h"
#include "model3d/mesh/y3d_mesh_builder.h"
#include "model3d/model3d_fakes.h"
#include "platform/desktop/display.h"
#include "platform/system/preferences_store.h"

namespace {

constexpr uint32 kSide = 64;

// The sixteen elements of a transform's matrix column by column, as the driver loads them.
void TransformMatrix(const cY3DTransform& t, float out[16]) {
    const cY3DMatrix3& r = t.GetRotation();
    const float s = t.GetScale();
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row)
            out[4 * c + row] = r[row][c] * s;
        out[4 * c + 3] = 0.0f;
    }
    out[12] = t.GetTranslation().x;
    out[13] = t.GetTranslation().y;
    out[14] = t.GetTranslation().z;
    out[15] = 1.0f;
}

// Draws instances as the draw context does, with the driver and the camera it is given.
class DrivingRenderer final : public cIY3DInstanceRenderer {
public:
    DrivingRenderer(cIKWGDriver* driver_, cY3DCamera* camera_) : driver(driver_), camera(camera_) {
        Y3DSetInstanceRenderer(this);
    }
    ~DrivingRenderer() { Y3DSetInstanceRenderer(nullptr); }

    void RenderModelInstance(VX9DrawContext*, cIY3DModelInstance* instance, cIY3DMeshAndMaterial* meshes,
                             VX9DrawAttributes*, bool) override {
        float m[16];
        camera->ProjectionMatrix().GetColumnMajor(m);
        driver->MatrixMode(kGDMatrixProjection);
        driver->LoadMatrix(m);
        cY3DTransform model;
        instance->GetTransform(model);
        TransformMatrix(camera->ViewXform() * model, m);
        driver->MatrixMode(kGDMatrixModelView);
        driver->LoadMatrix(m);
        for (uint32 i = 0; i < meshes->MeshCount(); ++i) {
            ApplyMaterial(meshes->Material(i));
            RenderMesh(meshes->Mesh(i));
        }
    }
    bool ModelPick(cVX9PickContext*, const cIY3DModelInstance*, const cIY3DMeshAndMaterial*) override {
        return false;
    }

private:
    void Switch(eGDDriverState state, bool on) {
        if (on)
            driver->Enable(state);
        else
            driver->Disable(state);
    }

    void ApplyMaterial(const cY3DMaterial& material) {
        const uint16 f = material.renderFlags;
        Switch(kGDStateDepthTest, f & kY3DMaterialDepthTest);
        Switch(kGDStateAlphaTest, f & kY3DMaterialAlphaTest);
        Switch(kGDStateBlending, f & kY3DMaterialBlending);
        Switch(kGDStateCulling, f & kY3DMaterialCulling);
        driver->DepthFunc(eGDTestFunc(material.depthFunc));
        driver->DepthMask(f & kY3DMaterialDepthWrites);
        driver->ColorMask(f & kY3DMaterialColorWrites);
        driver->TexStage(0);
        if (!(f & kY3DMaterialTextured) || material.stageCount == 0) {
            driver->Disable(kGDStateTexturing);
            return;
        }
        const cY3DTexStageInfo& stage = material.stages[0];
        // The binding's first word is the driver's texture.
        driver->BindTexture(kGDTexture2D, QP::spTextureBindingFactory->GetBindingSortValue(stage.GetBinding()));
        driver->TexParameter(kGDTexture2D, kGDTexParamWrapS, eGDTextureParam(stage.wrapS));
        driver->TexParameter(kGDTexture2D, kGDTexParamWrapT, eGDTextureParam(stage.wrapT));
        driver->TexParameter(kGDTexture2D, kGDTexParamMagFilter, eGDTextureParam(stage.magFilter));
        driver->TexParameter(kGDTexture2D, kGDTexParamMinFilter, eGDTextureParam(stage.minFilter));
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, eGDTextureEnvModeParam(stage.envMode));
        if (stage.flags & cY3DTexStageInfo::kFlagScale) {
            // One texture repeat per `scale` units of the camera's x and y.
            const float k = 1.0f / stage.scale;
            const float matrix[16] = {k, 0, 0, 0, 0, -k, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            driver->TexStageCoord(kGDTexCoordCameraSpacePosition);
            driver->TexStageMatrix(matrix, 4, 2, kGDTexMatNone);
        } else {
            driver->TexStageCoord(eGDTexCoordSource(stage.coordSource));
            driver->TexStageMatrix(nullptr, 3, 2, kGDTexMatNone);
        }
        driver->Enable(kGDStateTexturing);
    }

    void RenderMesh(const cY3DMesh& mesh) {
        const cY3DVertexArray* v = mesh.GetVertexArray();
        if (!v || v->GetCount() == 0 || !mesh.GetPrimitiveArray())
            return;
        driver->InterleavedArrays(v->GetFormat(), 0, v->GetVertices());
        for (const cY3DPrimitiveData& p : mesh.GetPrimitiveArray()->Primitives())
            driver->DrawArrays(p.type, int32(p.first), int32(p.count));
    }

    cIKWGDriver* driver;
    cY3DCamera* camera;
};

class ModelDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string reason;
        ASSERT_TRUE(platform::StartDisplay(reason)) << "SDL's offscreen video driver (Mesa EGL): " << reason;
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        platform::SetPreferencesFilePath(std::string(tmp ? tmp : "/tmp") + "/model3d_drawing.conf");
        platform::ResetPreferencesStore();
        SetScreenBackend(nullptr);
        MacDisplay::Reset();
        driver = nKGLDX7::KWCOM_CreatecKGLDriverDX7();
        driver->AddRef();
        driver->Init();
        int32 mode = -1;
        for (uint32 i = 0; i < driver->CountVideoModes() && mode < 0; ++i) {
            sGDMode m;
            if (driver->GetVideoModeInfo(i, m) && m.width == 800 && m.height == 600 && !m.fullScreen)
                mode = int32(i);
        }
        ASSERT_GE(mode, 0);
        ASSERT_TRUE(driver->SetVideoMode(mode, nullptr, false, true)) << MacDisplay::LastError();
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
    }
    void TearDown() override {
        if (driver) {
            driver->Shutdown();
            driver->Release();
        }
        MacDisplay::Reset();
        platform::SetPreferencesFilePath("");
        platform::StopDisplay();
    }

    // The 64 x 64 viewport, rows top first.
    RGBAImage ReadBack() {
        RGBAImage image;
        image.width = image.height = kSide;
        image.pixels.resize(size_t(kSide) * kSide * 4);
        std::vector<uint8> rows(image.pixels.size());
        GL().ReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (uint32 y = 0; y < kSide; ++y)
            std::copy_n(rows.data() + size_t(kSide - 1 - y) * kSide * 4, kSide * 4,
                        image.pixels.data() + size_t(y) * kSide * 4);
        return image;
    }

    cIKWGDriver* driver = nullptr;
};

TEST_F(ModelDrawing, ALitTexturedBoxThroughCameraMaterialAndInstance) {
    // A 4 x 4 checker of white and orange texels.
    uint32 texels[16];
    for (uint32 i = 0; i < 16; ++i)
        texels[i] = ((i / 4 + i % 4) % 2) ? 0xffff8000 : 0xffffffff;
    const uint32 texture = driver->CreateTexture(kGDInternalRGBA8, 4, 4, 1, kGDTextureHintNone);
    ASSERT_TRUE(driver->LoadTextureLevel(texture, 0, 0, 0, 4, 4, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, texels));

    // The camera looks down on the box from above its +x, +z corner.
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera());
    camera->SetViewport(kSide, kSide);
    camera->SetOrtho(-2.2f, 2.2f, -2.2f, 2.2f, 1, 100);
    camera->SetPosition({6, 5, 8});
    camera->LookAt({0, 0, 0}, {0, 1, 0});

    // The box, white, lit from above and a little from +x and +z.
    cY3DMeshBuilder builder;
    builder.SetDirLight({0.36f, 0.8f, 0.48f});
    builder.C(nY3D::kColorWhite);
    cY3DVector3 corners[8];
    nY3D::MakeBoxCorners(cY3DBoundingBox(-1, -1, -1, 1, 1, 1), corners);
    nY3D::AddBoxMesh(builder, corners);

    // Its material: depth tested, textured on one stage with a repeat per world unit.
    cJNAutoRefCount<cY3DMaterialManager> manager(new cY3DMaterialManager());
    cY3DResMaterial record;
    record.renderFlags = kY3DMaterialDepthTest | kY3DMaterialTextured;
    record.depthFunc = kGDTestLessEqual;
    record.alphaFunc = kGDTestAlways;
    record.blendSource = kGDBlendOne;
    record.blendDest = kGDBlendZero;
    record.stageCount = 1;
    record.stages[0].textureId = 0x1234;
    record.stages[0].wrapS = record.stages[0].wrapT = kGDTexRepeat;
    record.stages[0].magFilter = record.stages[0].minFilter = kGDTexNearest;
    cY3DMaterial* material = nullptr;
    ASSERT_TRUE(manager->CreateMaterial(record, &material));
    material->stages[0].flags = cY3DTexStageInfo::kFlagScale;
    material->stages[0].scale = 1.0f;
    model3dtest::FakeBindingFactory factory;
    model3dtest::FakeBinding binding(texture); // its first word: the driver's texture
    material->stages[0].SetBinding(&binding);

    // The instance: the builder's mesh with the material, turned a little about Y.
    cJNAutoRefCount<cY3DModelInstance> instance(new cY3DModelInstance());
    instance->ModelData().meshes.push_back(builder.Mesh());
    instance->ModelData().materials.push_back(*material);
    material->Release();
    cY3DMatrix3 turn(nY3D::kIdentity);
    turn.RotateY(0.15f);
    cY3DTransform placement;
    placement.SetOrientation(turn);
    placement.SetTranslation({0.1f, -0.2f, 0});
    instance->SetTransform(placement);
    uint32 sort = 0;
    instance->GetSortValue(sort);
    EXPECT_EQ(sort, texture) << "instances sort by their texture";

    driver->SetViewport(0, 0, kSide, kSide);
    driver->ClearColor(0.1f, 0.1f, 0.3f, 1.0f);
    driver->ClearDepth(1.0);
    driver->Clear(kGDClearColor | kGDClearDepth);
    {
        DrivingRenderer renderer(driver, camera.get());
        ASSERT_TRUE(instance->Draw(nullptr, false));
    }
    driver->ColorMask(true); // draws the queue while the vertices are alive
    ASSERT_EQ(driver->GetError(), kGDErrorNone);
    const RGBAImage picture = ReadBack();

    // Every pixel is the clear colour, or one of the two texel colours shaded as its face is lit:
    // the top 0.7·0.8 + 0.3, the +x face 0.7·0.36 + 0.3, the +z face 0.7·0.48 + 0.3.
    const float shades[3] = {0.86f, 0.552f, 0.636f};
    uint32 faces[3] = {}, background = 0, texelsSeen[2] = {};
    for (uint32 y = 0; y < kSide; ++y) {
        for (uint32 x = 0; x < kSide; ++x) {
            const uint8* p = picture.At(x, y);
            if (p[0] == 26 && p[1] == 26 && p[2] == 77) {
                ++background;
                continue;
            }
            bool matched = false;
            for (int f = 0; f < 3 && !matched; ++f) {
                const int grey = int(shades[f] * 256 + 0.5f);
                for (int t = 0; t < 2 && !matched; ++t) {
                    const int want[3] = {grey, t ? int(shades[f] * 128 + 0.5f) : grey, t ? 0 : grey};
                    if (std::abs(p[0] - want[0]) <= 2 && std::abs(p[1] - want[1]) <= 2 && std::abs(p[2] - want[2]) <= 2) {
                        ++faces[f];
                        ++texelsSeen[t];
                        matched = true;
                    }
                }
            }
            EXPECT_TRUE(matched) << "pixel " << x << "," << y << " = " << int(p[0]) << " " << int(p[1]) << " "
                                 << int(p[2]);
        }
    }
    EXPECT_GT(background, 500u) << "the box stands inside the viewport";
    for (uint32 f = 0; f < 3; ++f)
        EXPECT_GT(faces[f], 200u) << "face " << f << " is seen";
    EXPECT_GT(texelsSeen[0], 300u) << "white texels";
    EXPECT_GT(texelsSeen[1], 300u) << "orange texels";
    const std::string mismatch = MatchExpectedPicture("model3d/lit_textured_box", picture, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;

    instance = nullptr;
    EXPECT_EQ(binding.refs, 0u);
    driver->DeleteTextures(1, &texture);
}

} // namespace
