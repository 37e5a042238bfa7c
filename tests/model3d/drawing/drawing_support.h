// Drawing for real in the model library's tests: a small renderer that draws model instances as the
// draw context does (the camera's projection and view, the instance's transform, the material's
// switches and first texture stage, each primitive of each mesh, through its indices when it has
// them), and a fixture that opens the 3D driver on Mesa through SDL's offscreen video driver (no
// display) and reads the 64 x 64 viewport back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/screen_backend.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/instance/y3d_instance_renderer.h"
#include "model3d/instance/y3d_model_instance.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "os/preferences_store.h"
#include "platform/desktop/display.h"

namespace model3ddrawing {

constexpr uint32 kSide = 64;

// The sixteen elements of a transform's matrix column by column, as the driver loads them.
inline void TransformMatrix(const cY3DTransform& t, float out[16]) {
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
        driver->BindTexture(kGDTexture2D,
                            QP::spTextureBindingFactory->GetBindingSortValue(stage.GetBinding()));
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
        const cY3DIndexArray* indices = mesh.GetIndexArray();
        for (const cY3DPrimitiveData& p : mesh.GetPrimitiveArray()->Primitives()) {
            if (indices)
                driver->DrawElements(p.type, int32(p.count), kGDTypeUnsignedShort,
                                     indices->Indices().data() + p.first);
            else
                driver->DrawArrays(p.type, int32(p.first), int32(p.count));
        }
    }

    cIKWGDriver* driver;
    cY3DCamera* camera;
};

class ModelDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing("model3d_drawing.conf"));
        ASSERT_TRUE(OpenWindowedDriver(800, 600, driver));
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
    }
    void TearDown() override { StopOffscreenDrawing(driver); }

    // Draws the instance alone through the renderer into the 64 x 64 viewport, cleared to the
    // scenes' dark blue.
    void DrawAlone(cIY3DModelInstance* instance, cY3DCamera* camera) {
        driver->SetViewport(0, 0, kSide, kSide);
        driver->ClearColor(0.1f, 0.1f, 0.3f, 1.0f);
        driver->ClearDepth(1.0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        {
            DrivingRenderer renderer(driver, camera);
            ASSERT_TRUE(instance->Draw(nullptr, false));
        }
        driver->ColorMask(true); // draws the queue while the vertices are alive
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
    }

    // The 64 x 64 viewport, rows top first.
    RGBAImage ReadBack() { return ReadDrawnPixels(0, 0, kSide, kSide); }

    cIKWGDriver* driver = nullptr;
};

} // namespace model3ddrawing
