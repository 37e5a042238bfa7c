// The draw context's second half: the camera's projection and the model-view matrix kept in step
// with the model being drawn, the depth offset, texture matrices, vertex and index arrays, meshes,
// the render state of a model material with its per-instance draw attributes and highlight form,
// the two-pass emulation of a second texture stage, model instances and bounding boxes.
//
// The model-view matrix is rebuilt and loaded only when ResetModelViewTransform finds it holding
// something other than the camera's view, or when a model transform is set; the projection only
// when the camera or the depth offset changes.
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/instance/y3d_instance_renderer.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/material/y3d_material.h"
#include "model3d/mesh/y3d_mesh.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/mesh/y3d_mesh_builder.h"
#include "occupants/vx9_occupant_interface.h"
#include "props/rules/vx9_render_properties.h"
#include "render/camera/vx9_camera_control.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_property_ids.h"

namespace {

// The draw attributes' flags as the draw context reads them.
constexpr uint8 kAttrTransparent = 0x02;
constexpr uint8 kAttrSelfLit = 0x04;
constexpr uint8 kAttrUniformFactor = 0x08;
constexpr uint8 kAttrNoDepth = 0x10;
constexpr uint8 kAttrDrawnThrough = 0x20;

// The driver texture of frame 0 of a binding (0: none).
uint32 BindingTexture(cY3DTextureBinding* binding) {
    if (binding == nullptr || QP::spTextureBindingFactory == nullptr)
        return 0;
    return QP::spTextureBindingFactory->GetBindingSortValue(binding);
}

// The transform as a 4x4 matrix column by column: element (r, c) is R[r][c] (times the scale when
// the scale applies), the fourth column the translation.
void TransformToColumns(const cY3DTransform& t, float out[16]) {
    const cY3DMatrix3& r = t.GetRotation();
    const float s = (t.GetFlags() & cY3DTransform::kScale) ? t.GetScale() : 1.0f;
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row)
            out[4 * c + row] = r[row][c] * s;
        out[4 * c + 3] = 0.0f;
    }
    const cY3DVector3& tr = t.GetTranslation();
    out[12] = tr.x;
    out[13] = tr.y;
    out[14] = tr.z;
    out[15] = 1.0f;
}

void MatrixToFloats(const cY3DMatrix4& m, float out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = m[r][c];
}

} // namespace

// ---- Camera and model-view ----

void VX9DrawContext::LoadProjection() {
    float m[16];
    mCamera->ProjectionMatrix().GetColumnMajor(m);
    driver->MatrixMode(kGDMatrixProjection);
    driver->LoadMatrix(m);
    driver->MatrixMode(kGDMatrixModelView);
}

void VX9DrawContext::LoadModelView() {
    TransformToColumns(mWorkingView, mModelView);
    driver->LoadMatrix(mModelView);
}

void VX9DrawContext::SetCamera(cY3DCamera* camera) {
    mCamera = camera;
    if (camera == nullptr)
        return;
    LoadProjection();
    mViewOnly = false;
    ResetModelViewTransform();
}

void VX9DrawContext::ResetModelViewTransform() {
    if (mViewOnly || mCamera == nullptr)
        return;
    mWorkingView = mCamera->ViewXform();
    LoadModelView();
    mViewOnly = true;
}

void VX9DrawContext::GetModelViewMatrix(float out[16]) const {
    for (int i = 0; i < 16; ++i)
        out[i] = mModelView[i];
}

void VX9DrawContext::SetModelTransform(const cY3DTransform& transform) {
    if (!mViewOnly && mCamera != nullptr)
        mWorkingView = mCamera->ViewXform();
    mModelTransform = transform;
    mWorkingView *= transform; // an identity model changes nothing; an identity view becomes the model
    LoadModelView();
    mViewOnly = false;
}

void VX9DrawContext::SetModelTransform(const cY3DMatrix4& matrix) {
    if (!mViewOnly && mCamera != nullptr)
        mWorkingView = mCamera->ViewXform();
    const cY3DMatrix3& r = mWorkingView.GetRotation();
    const cY3DVector3& t = mWorkingView.GetTranslation();
    const cY3DMatrix4 view({r[0].x, r[0].y, r[0].z, t.x}, {r[1].x, r[1].y, r[1].z, t.y},
                           {r[2].x, r[2].y, r[2].z, t.z}, {0, 0, 0, 1});
    const cY3DMatrix4 p = view * matrix;
    p.GetColumnMajor(mModelView);
    driver->LoadMatrix(mModelView);
    mViewOnly = false;
}

void VX9DrawContext::SetDepthOffset(int32 offset) {
    if (offset == mDepthOffset)
        return;
    mDepthOffset = offset;
    if (mCamera == nullptr)
        return;
    const int32 unit = renderProperties != nullptr ? renderProperties->IntValue(kRPDepthOffset) : 2;
    mCamera->SetDepthOffset(static_cast<float>(offset) * static_cast<float>(unit));
    LoadProjection();
}

// ---- Texture matrices ----

bool VX9DrawContext::SetTexTransform4(const cY3DMatrix4& matrix, int32 stage) {
    cStageInfo* info = Stage(stage);
    if (info == nullptr)
        return true;
    if (!SecondStageOff(stage)) {
        SetTexCoord(kGDTexCoordCameraSpacePosition, stage);
        SelectStage(static_cast<uint32>(stage));
        float m[16];
        MatrixToFloats(matrix, m);
        driver->TexStageMatrix(m, 4, 2, static_cast<eGDTexMatFlags>(1));
    }
    info->hasTexMatrix = true;
    if (stage == 1)
        info->texMatrix = matrix;
    return true;
}

void VX9DrawContext::ClearTexTransform(int32 stage) {
    cStageInfo* info = Stage(stage);
    if (info == nullptr || !info->hasTexMatrix)
        return;
    SetTexCoord(kGDTexCoordSet0, stage);
    // A matrix recorded while the second stage was off never reached the driver.
    if (!SecondStageOff(stage)) {
        SelectStage(static_cast<uint32>(stage));
        driver->TexStageMatrix(nullptr, 3, 2, static_cast<eGDTexMatFlags>(1));
    }
    info->hasTexMatrix = false;
}

// ---- Arrays and primitives ----

void VX9DrawContext::SetVertexBuffer(eGDVertexFormat format, uint32, const void* vertices) {
    driver->InterleavedArrays(format, 0, vertices);
}

void VX9DrawContext::SetIndexBuffer(uint32 count, const uint16* indices) {
    mIndices = indices;
    mIndexCount = indices != nullptr ? count : 0;
}

void VX9DrawContext::DrawPrims(eGDPrimType type, eGDVertexFormat format, uint32 count, const void* vertices) {
    driver->InterleavedArrays(format, 0, vertices);
    driver->DrawArrays(type, 0, static_cast<int32>(count));
}

void VX9DrawContext::DrawPrims(eGDPrimType type, int32 first, int32 count) {
    driver->DrawArrays(type, first, count);
}

void VX9DrawContext::DrawPrimsIndexed(eGDPrimType type, int32 first, int32 count) {
    // Only ranges inside the index array that was set are drawn.
    if (mIndices == nullptr || first < 0 || count < 0 ||
        static_cast<uint64>(first) + static_cast<uint64>(count) > mIndexCount)
        return;
    driver->DrawElements(type, count, kGDTypeUnsignedShort, mIndices + first);
}

void VX9DrawContext::DrawPrimsIndexed(eGDPrimType type, int32 count, const uint16* indices) {
    driver->DrawElements(type, count, kGDTypeUnsignedShort, indices);
}

void VX9DrawContext::RenderMesh(const cY3DMesh& mesh) {
    const cY3DVertexArray* vertices = mesh.GetVertexArray();
    if (vertices == nullptr || vertices->GetCount() == 0)
        return;
    SetVertexBuffer(vertices->GetFormat(), vertices->GetCount(), vertices->GetVertices());
    const cY3DPrimitiveArray* primitives = mesh.GetPrimitiveArray();
    if (primitives == nullptr)
        return;
    const cY3DIndexArray* indices = mesh.GetIndexArray();
    if (indices != nullptr) {
        const std::vector<uint16>& list = indices->Indices();
        SetIndexBuffer(static_cast<uint32>(list.size()), list.data());
        for (const cY3DPrimitiveData& p : primitives->Primitives())
            DrawPrimsIndexed(p.type, static_cast<int32>(p.first), static_cast<int32>(p.count));
        return;
    }
    const uint64 count = vertices->GetCount();
    for (const cY3DPrimitiveData& p : primitives->Primitives()) {
        if (static_cast<uint64>(p.first) + p.count <= count)
            DrawPrims(p.type, static_cast<int32>(p.first), static_cast<int32>(p.count));
    }
}

// ---- Materials ----

void VX9DrawContext::SetRenderState(const cY3DMaterial& m, const VX9DrawAttributes& a) {
    float alphaRef = static_cast<float>(m.alphaRef) / 255.0f;
    bool transparent = false;
    if (a.flags & kAttrUniformFactor) {
        driver->ColorMultiplier(a.alpha, a.alpha, a.alpha);
    } else if (a.flags & kAttrTransparent) {
        transparent = true;
        if (a.alpha < 1.0f) {
            alphaRef *= a.alpha;
            SetTransparency(a.alpha);
        }
    }
    const uint16 f = m.renderFlags;
    const bool noDepth = (a.flags & kAttrNoDepth) != 0;
    const bool through = (a.flags & kAttrDrawnThrough) != 0;
    // A model's texture count is never taken beyond the stages the material and the context hold.
    const uint32 textures = m.stageCount < cY3DMaterial::kMaxStages ? m.stageCount : cY3DMaterial::kMaxStages;
    cVX9PackedRenderState state;
    state.PackRenderState((f & kY3DMaterialColorWrites) != 0,
                          (f & kY3DMaterialDepthWrites) != 0 && !noDepth && !through,
                          noDepth ? false : (through ? true : (f & kY3DMaterialDepthTest) != 0),
                          (f & kY3DMaterialAlphaTest) != 0, transparent || (f & kY3DMaterialBlending) != 0,
                          static_cast<int32>(textures), (f & kY3DMaterialCulling) != 0,
                          through ? kGDTestGreater : m.depthFunc, transparent ? kGDBlendSrcAlpha : m.blendSource,
                          transparent ? kGDBlendOneMinusSrcAlpha : m.blendDest, m.alphaFunc, alphaRef,
                          textures >= 1 ? m.stages[0].envMode : -1, textures >= 2 ? m.stages[1].envMode : -1);
    SetRenderState(state);
    if (!(f & kY3DMaterialTextured))
        return;
    for (uint32 i = 0; i < textures && i < mStagesInUse; ++i) {
        const cY3DTexStageInfo& t = m.stages[i];
        const int32 stage = static_cast<int32>(i);
        SetTexture(BindingTexture(t.GetBinding()), stage);
        SetTexCoord(t.coordSource, stage);
        SetTexWrapModes(t.wrapS, t.wrapT, stage);
        SetTexFiltering(t.magFilter, t.minFilter, stage);
        if (t.envMode == kGDTexEnvCombine)
            SetTexCombiner(mMaterialCombiner, stage);
        SetTexEnvMode(t.envMode, stage);
        // A scale of 0 (or one that is not a number) has no texture matrix.
        if ((t.flags & cY3DTexStageInfo::kFlagScale) && std::isfinite(t.scale) && t.scale != 0.0f) {
            const float k = 1.0f / t.scale;
            const cY3DVector3& tr = mWorkingView.GetTranslation();
            cY3DMatrix4 matrix;
            matrix[0][0] = k;
            matrix[1][1] = -k;
            matrix[3][0] = -k * tr.x;
            matrix[3][1] = k * tr.y;
            SetTexTransform4(matrix, stage);
        } else {
            ClearTexTransform(stage);
        }
    }
}

void VX9DrawContext::SetRenderStateHighlight(const cY3DMaterial& m, const VX9DrawAttributes& a) {
    SetRenderStateHighlight(static_cast<VX9HighlightType>(a.highlight));
    if (m.stageCount == 0)
        return;
    const cY3DTexStageInfo& t = m.stages[0];
    SetTexture(BindingTexture(t.GetBinding()), 0);
    SetTexCoord(t.coordSource, 0);
    SetTexWrapModes(t.wrapS, t.wrapT, 0);
    SetTexFiltering(t.magFilter, t.minFilter, 0);
}

void VX9DrawContext::SetEmulatedSecondStageRenderState() {
    if (!(mIssued & cVX9PackedRenderState::kTexture1) || mStages.size() < 2)
        return;
    const cStageInfo second = mStages[1];
    SetTexture(second.texture, 0);
    SetTexCoord(second.coordSource, 0);
    SetTexWrapModes(second.wrapS, second.wrapT, 0);
    SetTexFiltering(second.magFilter, second.minFilter, 0);
    if (second.hasTexMatrix)
        SetTexTransform4(second.texMatrix, 0);
    else
        ClearTexTransform(0);
    SetDepthFunc(kGDTestEqual);
    EnableAlphaTestFlag(false);
    bool blending = (mIssued & cVX9PackedRenderState::kBlend) != 0;
    switch (cVX9PackedRenderState::Field(mIssued, cVX9PackedRenderState::kEnvMode1Mask,
                                         cVX9PackedRenderState::kEnvMode1Shift)) {
    case 0:
        SetTexEnvMode(kGDTexEnvReplace, 0);
        blending = false;
        break;
    case 1:
        SetBlendFunc(kGDBlendZero, kGDBlendSrcColor);
        blending = true;
        break;
    case 2:
        SetTexEnvMode(kGDTexEnvReplace, 0);
        SetBlendFunc(kGDBlendSrcAlpha, kGDBlendOneMinusSrcAlpha);
        blending = true;
        break;
    default:
        break;
    }
    EnableBlendStateFlag(blending);
}

// ---- Model instances and boxes ----

void VX9DrawContext::RenderModelInstance(cIY3DModelInstance* instance, cIY3DMeshAndMaterial* meshes,
                                         const VX9DrawAttributes& a, bool highlight) {
    if (instance == nullptr || meshes == nullptr)
        return;
    if (!highlight && BoolProperty(kRPShowBoundingBoxes, false)) {
        cY3DBoundingBox bounds;
        instance->GetWorldBounds(bounds);
        DrawBoundingBox(bounds, cY3DVector4(1, 0, 0, 1));
        cIKWUnknown* owner = instance->GetOwner();
        cIVX9Occupant* occupant = nullptr;
        if (owner != nullptr && owner->QueryInterface(kIVX9OccupantIID, reinterpret_cast<void**>(&occupant))) {
            float lo[3], hi[3];
            occupant->GetBoundingBox(lo, hi);
            DrawBoundingBox(cY3DBoundingBox(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]), cY3DVector4(0, 0, 1, 0.5f));
            occupant->Release();
        }
        return;
    }
    if (highlight && (a.flags & kAttrUniformFactor))
        return;
    if (BoolProperty(kRPNoPartialBackingStoreCopies, false) && cameraControl != nullptr) {
        cY3DBoundingBox bounds;
        instance->GetWorldBounds(bounds);
        const cY3DVector3 size = bounds.Width();
        float extent = size.x > size.y ? size.x : size.y;
        extent = extent > size.z ? extent : size.z;
        const float threshold = renderProperties != nullptr ? renderProperties->FloatValue(kRPRenderModelThreshold)
                                                            : 6.0f;
        if (extent * cameraControl->GetPixelsPerUnit() < threshold)
            return;
    }
    const uint32 n = meshes->MeshCount();
    cY3DTransform transform;
    instance->GetTransform(transform);
    SetModelTransform(transform);
    const cY3DVector3 colour(a.red, a.green, a.blue);
    if (highlight || (a.flags & kAttrSelfLit))
        SetSelfLitShade(colour);
    else
        SetModelShade(instance, &colour);
    const bool secondStage = BoolProperty(kRPUseSecondStage, true);
    for (uint32 i = 0; i < n; ++i) {
        const cY3DMaterial& material = meshes->Material(i);
        const cY3DMesh& mesh = meshes->Mesh(i);
        if (highlight)
            SetRenderStateHighlight(material, a);
        else
            SetRenderState(material, a);
        RenderMesh(mesh);
        if (!secondStage && material.stageCount == 2) {
            SetEmulatedSecondStageRenderState();
            RenderMesh(mesh);
        }
    }
    ResetShade();
    ResetTransparency();
}

void VX9DrawContext::RenderSpriteQuad(cIY3DModelInstance* instance, const cY3DSpriteVertex* corners,
                                      uint32 texture, const VX9DrawAttributes& a) {
    static const cVX9PackedRenderState spriteState =
        VX9PackRenderState(true, true, true, true, true, 1, false, kGDTestLessEqual, kGDBlendSrcAlpha,
                           kGDBlendOneMinusSrcAlpha, kGDTestGreater, 0.5f, kGDTexEnvModulate, -1);
    ResetModelViewTransform();
    const cY3DVector3 colour(a.red, a.green, a.blue);
    if (a.flags & kAttrSelfLit)
        SetSelfLitShade(colour);
    else
        SetModelShade(instance, &colour);
    SetRenderState(spriteState);
    if (a.flags & kAttrTransparent) {
        SetTransparency(a.alpha);
        SetAlphaFunc(kGDTestGreater, 0.5f * a.alpha);
    }
    SetTexture(texture, 0);
    DrawPrims(kGDPrimTriangleFan, kGDVertexFormatV3F_C4UB_T2F, 4, corners);
    ResetShade();
    ResetTransparency();
}

void VX9DrawContext::DrawBoundingBox(const cY3DBoundingBox& box, const cY3DVector4& colour) {
    static const cVX9PackedRenderState boxState =
        VX9PackRenderState(true, true, true, false, true, 0, false, kGDTestLessEqual, kGDBlendSrcAlpha,
                           kGDBlendOneMinusSrcAlpha, -1, kVX9PackedRenderStateAlphaRefDontCare, kGDTexEnvModulate, -1);
    static cY3DMeshBuilder builder;
    if (box.IsEmpty())
        return;
    builder.Clear();
    builder.SetDirLight(cY3DVector3(0.25f, 0.5f, 1.0f));
    builder.C(colour);
    cY3DVector3 corners[8];
    nY3D::MakeBoxCorners(box, corners);
    nY3D::AddBoxMesh(builder, corners);
    SetRenderState(boxState);
    RenderMesh(builder.Mesh());
}
