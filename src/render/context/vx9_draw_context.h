// The draw context: the object through which every piece of the city view draws (the renderer's
// six passes, the terrain and water, occupants' own draw functions, view objects, effects). It wraps
// the 3D driver and keeps a copy of the fixed-function state it has issued, so that a request that
// would change nothing never reaches the driver; it also carries the renderer's per-frame context
// that draw functions read (zoom, rotation, pass, viewport, view utilities, camera control,
// lighting, terrain).
//
// A plain class: no interface, no reference count. The renderer owns exactly one, fills its public
// context fields, calls Init, SetCamera and, at the start of every frame,
// SetDefaultRenderStateUnilaterally (which makes the cache and the driver agree again after other
// code talked to the driver); everyone else receives it as a pointer.
//
// The state cache (vx9_draw_context_state.cpp) holds the issued packed state word, one record per
// texture stage, the shade, transparency and fog. The second half (vx9_draw_context_drawing.cpp)
// keeps the camera's projection and the model-view matrix in step with the model being drawn, and
// draws arrays, meshes, model instances with their materials and bounding boxes. With the render
// property "kUseSecondStage" off every request for a texture stage above 0 is only recorded, and a
// material with two textures is drawn in two passes, the second adding what stage 1 would have.
//
// Stage indices at or beyond the stages in use and highlight types beyond 10 are ignored. The
// environment colour selects the stage it is meant for, so a highlight colour never lands on
// stage 1 (the stage a packed state can leave active).
//
// Main thread only.
#pragma once

#include <vector>

#include "gdriver/interfaces/kw_gdriver.h"
#include "ground/types.h"
#include "model3d/math/y3d_bounding_box.h"
#include "render/context/vx9_packed_render_state.h"

class cIKWGraphicSystem;
class cIKWGraphicSystem2;
class cIVX93DRender;
class cIVX9RenderProperties;
class cIVX9ViewUtilities;
class cIVX9LightingManager;
class cIVX9ViewObject3D;
class cILNDTerrain;
class cVX9CameraControl;
class cY3DCamera;
class cY3DMesh;
class cY3DMaterial;
class cIY3DModelInstance;
class cIY3DMeshAndMaterial;
struct VX9DrawAttributes;
struct cY3DSpriteVertex;

// The highlight forms (0 to 10) a model can be drawn in; each has a colour of its own.
using VX9HighlightType = int32;
inline constexpr int32 kVX9HighlightTypeCount = 11;

struct VX9DrawContext {
    // The draw context's record of one texture stage: what was last requested for it.
    struct cStageInfo {
        cStageInfo();
        cStageInfo(const cStageInfo&) = default;
        cStageInfo& operator=(const cStageInfo&) = default;

        uint32 texture = 0xFFFFFFFFu;
        uint32 coordSource = 0;
        uint32 wrapS = 0xFFFFFFFFu;
        uint32 wrapT = 0xFFFFFFFFu;
        uint32 minFilter = 0xFFFFFFFFu;
        uint32 magFilter = 0xFFFFFFFFu;
        cGDCombiner combiner;
        bool hasTexMatrix = false;
        cY3DMatrix4 texMatrix = cY3DMatrix4::Identity(); // kept for stage 1 only
    };

    VX9DrawContext();
    VX9DrawContext(const VX9DrawContext&) = delete;
    VX9DrawContext& operator=(const VX9DrawContext&) = delete;
    ~VX9DrawContext();

    // ---- Context fields, written by the renderer and read by draw functions ----
    int32 redrawRound = 0;    // 0 for the first round of a static pass
    int32 viewportWidth = 0;  // pixels
    int32 viewportHeight = 0;
    float zoomReal = 0.0f;
    int32 zoom = 0;           // 0 to 4
    int32 rotation = 0;       // 0 to 3
    int32 updateReason = 0;   // the renderer's view-update reason, 0 when none is under way
    cIVX9ViewUtilities* viewUtilities = nullptr;
    cIKWGraphicSystem2* graphicSystem2 = nullptr;
    cIKWGraphicSystem* graphicSystem = nullptr;
    cIKWGDriver* driver = nullptr;
    cIVX93DRender* owner = nullptr;
    cIVX9RenderProperties* renderProperties = nullptr; // cleared by Shutdown
    cVX9CameraControl* cameraControl = nullptr;
    cIVX9LightingManager* lightingManager = nullptr; // may be null
    cILNDTerrain* terrain = nullptr;
    cIVX9ViewObject3D* terrainView = nullptr;
    int32 pass = 0; // 0 pre-static, 1 static, 2 post-static, 3 pre-dynamic, 4 dynamic, 5 post-dynamic
    // A model that wants to be drawn once more, in the renderer's next round of the same pass, sets
    // this while it draws (rounds are told apart by redrawRound; at most 12 a pass).
    bool drawAgain = false;

    // ---- Life cycle ----
    // Reads the driver's texture stage count and loads the default and highlight states, the
    // combiners and the highlight colours; gives the driver nothing. Once only.
    void Init();
    void Shutdown();
    bool IsInitialized() const { return mInitialized; }

    // ---- Render switches: the driver hears only of changes ----
    void EnableColorMaskFlag(bool on);
    void EnableDepthMaskFlag(bool on);
    void EnableDepthTestFlag(bool on);
    // Forced off by "kForceNoAlphaTest" and "kForceNoAlphaBlend".
    void EnableAlphaTestFlag(bool on);
    void EnableBlendStateFlag(bool on);
    void EnableCullFaceFlag(bool on);
    // Stage 1 on also switches stage 0 on; stage 0 off also switches stage 1 off. Stages 2 and up are
    // switched on every time and never off.
    void EnableTextureStateFlag(bool on, int32 stage);

    // ---- Functions (-1 keeps the current value) ----
    void SetDepthFunc(int32 func);
    void SetBlendFunc(int32 source, int32 destination);
    // A reference that is not a multiple of 1/15 never equals the cached one and always reaches the
    // driver, with the caller's value.
    void SetAlphaFunc(int32 func, float reference);

    // ---- Texture stages ----
    // Always reaches the driver (unless the stage is above 0 with "kUseSecondStage" off).
    void SetTexture(uint32 texture, int32 stage);
    void SetTexCoord(uint32 source, int32 stage);
    void SetTexWrapModes(uint32 s, uint32 t, int32 stage);
    void SetTexFiltering(uint32 magnification, uint32 minification, int32 stage);
    // Always reaches the driver; the stage's cached environment mode becomes 4.
    void SetTexCombiner(const cGDCombiner& combiner, int32 stage);
    void SetTexEnvMode(int32 mode, int32 stage);
    // The environment colour (four floats) of the stage.
    void SetTexColor(const cY3DVector4& colour, int32 stage = 0);
    // A texture-coordinate matrix generating coordinates from the camera-space position; true.
    bool SetTexTransform4(const cY3DMatrix4& matrix, int32 stage);
    void ClearTexTransform(int32 stage);
    const cStageInfo* GetStageInfo(int32 stage) const;
    uint32 GetStagesInUse() const { return mStagesInUse; }
    uint32 GetDriverStageCount() const { return mDriverStageCount; }

    // ---- Packed states ----
    // Issues the settings that differ from the issued state and that the mask covers, then returns
    // stage 0 to repeat wrapping, linear/trilinear filtering and no texture matrices (stages 0, 1).
    void SetRenderState(const cVX9PackedRenderState& state);
    void SetDefaultRenderState() { SetRenderState(mDefaultState); }
    // Issues every setting of the default state whatever the cache says, and resets the stages.
    void SetDefaultRenderStateUnilaterally();
    void SetRenderStateHighlight(VX9HighlightType type);
    void SetHighlightColor(VX9HighlightType type, const cY3DVector4& colour);
    const cY3DVector4& GetHighlightColor(VX9HighlightType type) const;
    uint32 GetIssuedState() const { return mIssued; }
    const cVX9PackedRenderState& GetDefaultState() const { return mDefaultState; }

    // ---- Lighting, shade, transparency ----
    // On: the lighting manager's global light (or the shade factors left from before) multiplies
    // what follows. Off: white.
    void SetLighting(bool on);
    bool GetLighting() const { return mLighting; }
    void SetShade(const cY3DVector3& colour);
    void SetSelfLitShade(const cY3DVector3& colour);
    void SetModelShade(cIY3DModelInstance* instance, const cY3DVector3* colour);
    void ResetShade();
    void SetTransparency(float alpha);
    void ResetTransparency();
    const cY3DVector3& GetShadeFactors() const { return mShadeFactors; }

    // ---- Fog: colour three floats or null; FLT_MAX leaves start or end as they are ----
    void SetFog(bool on, const float* colour, float start, float end);

    // ---- Camera and model-view ----
    // Loads the camera's projection and makes the model-view its view (a null camera loads nothing).
    void SetCamera(cY3DCamera* camera);
    cY3DCamera* GetCamera() const { return mCamera; }
    // Loads the camera's view as the model-view unless it is loaded already.
    void ResetModelViewTransform();
    void SetModelViewTransformChanged() { mViewOnly = false; }
    void GetModelViewMatrix(float out[16]) const;
    // Model-view := view x model.
    void SetModelTransform(const cY3DTransform& transform);
    void SetModelTransform(const cY3DMatrix4& matrix);
    const cY3DTransform& GetModelTransform() const { return mModelTransform; }
    // Lifts coplanar geometry: the camera's depth offset becomes offset x "kDepthOffset".
    void SetDepthOffset(int32 offset);
    int32 GetDepthOffset() const { return mDepthOffset; }

    // ---- Arrays and primitives ----
    void SetVertexBuffer(eGDVertexFormat format, uint32 count, const void* vertices);
    void SetIndexBuffer(uint32 count, const uint16* indices);
    void DrawPrims(eGDPrimType type, eGDVertexFormat format, uint32 count, const void* vertices);
    void DrawPrims(eGDPrimType type, int32 first, int32 count);
    void DrawPrimsIndexed(eGDPrimType type, int32 first, int32 count);
    void DrawPrimsIndexed(eGDPrimType type, int32 count, const uint16* indices);
    // Draws every primitive of the mesh; primitives reaching past the mesh's arrays are skipped.
    void RenderMesh(const cY3DMesh& mesh);

    // ---- Materials, model instances, boxes ----
    void SetRenderState(const cY3DMaterial& material, const VX9DrawAttributes& attributes);
    void SetRenderStateHighlight(const cY3DMaterial& material, const VX9DrawAttributes& attributes);
    // A second pass over stage 0 that adds what stage 1 would have (only when stage 1 is on).
    void SetEmulatedSecondStageRenderState();
    void RenderModelInstance(cIY3DModelInstance* instance, cIY3DMeshAndMaterial* meshes,
                             const VX9DrawAttributes& attributes, bool highlight);
    // A sprite's camera-facing quad (world-space corners, position/colour/texture vertices) with the
    // driver texture in stage 0: blended, alpha-tested, never culled, shaded or self-lit as the
    // attributes say, with translucent sprites faded to their alpha.
    void RenderSpriteQuad(cIY3DModelInstance* instance, const cY3DSpriteVertex* corners, uint32 texture,
                          const VX9DrawAttributes& attributes);
    // Six shaded, blended faces in the current model-view; an empty box draws nothing.
    void DrawBoundingBox(const cY3DBoundingBox& box, const cY3DVector4& colour);

private:
    bool BoolProperty(uint32 id, bool fallback) const;
    bool SecondStageOff(int32 stage) const;
    cStageInfo* Stage(int32 stage);
    void SelectStage(uint32 stage);
    void Switch(eGDDriverState state, bool on);
    void LoadProjection();
    void LoadModelView();
    void EnableForcedFlag(uint32 bit, eGDDriverState state, uint32 forcingProperty, bool on);

    bool mInitialized = false;
    std::vector<cY3DVector4> mHighlightColors;
    uint32 mDriverStageCount = 1;
    uint32 mIssued = 0; // the value word of the issued state
    cVX9PackedRenderState mDefaultState;
    bool mLighting = false;
    cY3DVector3 mShadeFactors{1.0f, 1.0f, 1.0f};
    bool mFog = false;
    float mFogColor[4];
    float mFogStart;
    float mFogEnd;
    int32 mDepthOffset = 0;
    cGDCombiner mMaterialCombiner;
    cVX9PackedRenderState mHighlightState;
    cGDCombiner mHighlightCombiner;
    std::vector<cStageInfo> mStages;
    uint32 mStagesInUse = 0;
    bool mViewOnly = false;
    cY3DTransform mModelTransform;
    cY3DTransform mWorkingView;
    float mModelView[16];
    bool mShadeSet = false;
    const uint16* mIndices = nullptr;
    uint32 mIndexCount = 0;
    cY3DCamera* mCamera = nullptr;
};
