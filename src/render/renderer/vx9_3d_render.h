// The city view's 3D renderer. One per city view: the view creates it by class id (0xE9C622D8,
// interface 0x681BD529), initialises it, hands it the graphic system, the driver, a camera and a
// camera control, and calls Draw whenever the view is painted.
//
// The renderer keeps every model instance of the city in a quad grid over the view's container
// plane (vx9_quad_grid.h) and classifies each as static (drawn once into a backing store of the
// static picture) or dynamic (drawn every frame). Changes to static models go through a change
// queue and become dirty rectangles of the static picture; changes to dynamic models apply at once.
// Four priority-ordered lists of view objects draw themselves around the two model passes.
//
// A frame has six stages: 0 pre-static, 1 static models, 2 post-static (together the static
// picture, saved in two driver buffer regions and restored in later frames), 3 pre-dynamic,
// 4 dynamic models, 5 post-dynamic. Dirty rectangles are merged, held back a few frames and redrawn
// region by region; a scroll copies the kept part of the picture and redraws the exposed strips.
// Anything the queues cannot express becomes a full view update at the next frame.
//
// The file set: this object (registry, change queue, view objects, messages, saved record),
// _passes (Draw, the six stages, sorting, viewport clears, camera views), _backing_store (backing
// store, dirty rectangles, scrolling, view clean-up), _picking (container coordinates, visible
// rectangles, picks, visible-terrain metrics), _view_state (zoom and rotation reactions, shake,
// clipping, background, fog and light, snapshots).
//
// The driver and its backing-store regions are shared by every renderer (one driver serves all
// views) and live until the program ends; whether a view uses the store is the view's own switch.
//
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "model3d/instance/y3d_instance_renderer.h"
#include "model3d/math/y3d_bounding_box.h"
#include "render/context/vx9_draw_context.h"
#include "render/grid/vx9_quad_grid.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "render/renderer/vx9_dirty_rectangle_queue.h"
#include "render/renderer/vx9_model_sort.h"
#include "render/view/vx9_view_utilities.h"
#include "util/io/kw_stream.h"
#include "util/system/time/jn_timer.h"

class cIKWBuffer;
class cIKWGBufferRegionExtension;
class cIKWGSnapshotExtension;
class cIKWString;
class cIKWGraphicSystem;
class cIKWGraphicSystem2;
class cIVX9LightingManager;
class cIVX9OccupantFilter;
class cIVX9RenderProperties;
class cVX9CameraControl;
class cY3DCamera;
class cY3DMesh;
class cY3DTransform;

inline constexpr uint32 kVX93DRenderIID = 0x681BD529;
inline constexpr uint32 kVX93DRenderClassID = 0xE9C622D8;

// What a model's pick routine reads and lowers.
class cVX9PickContext {
public:
    cY3DVector3 origin;
    cY3DVector3 direction;
    int32 x = 0;
    int32 y = 0;
    VX9ViewUtilities* viewUtilities = nullptr;
    cIVX9OccupantFilter* filter = nullptr;
    float nearest = 3.4028235e38f;
};

// A renderer's grid element: the model (the renderer holds its reference) and its world box.
class VX93DGridElement final : public VX9GridElement {
public:
    cIY3DModelInstance* model = nullptr;
    cY3DBoundingBox bounds; // empty until filled
};

// Grid element flags kept by the renderer.
enum : uint16 {
    kVX9ElementLastDynamicGroup = 0x0001,
    kVX9ElementPickMark = 0x0002,
    kVX9ElementInGrid = 0x0004,
    kVX9ElementStatic = 0x0008,
    kVX9ElementQueued = 0x0010,
    kVX9ElementProperty1 = 0x0020,
    kVX9ElementMayBeStatic = 0x0040,
    kVX9ElementHighlighted = 0x0080,
    kVX9ElementDynamic = 0x0100,
    kVX9ElementOwnRegion = 0x0200,
    kVX9ElementTerrainClass = 0x0400,
    kVX9ElementBuildingClass = 0x0800,
    kVX9ElementPropClass = 0x1000,
    kVX9ElementFloraClass = 0x2000,
};

struct cVX9ShakeDescription {
    float duration = 0.0f;
    float tailTime = 0.0f;
    std::vector<float> amplitude;
    std::vector<float> frequency;
    float axisScale = 1.0f;
    int32 tableType = 0;
};

class cVX93DRender final : public cIVX93DRender,
                           public cIKWMessageTarget2,
                           public cIKWSerializable,
                           public cIVX9ViewCameraSource,
                           public cIY3DInstanceRenderer {
public:
    enum ViewUpdateReason : int32 {
        kReasonNone = 0,
        kReasonScroll = 3,
        kReasonOverflow = 4,
        kReasonDirtyRegion = 7,
        kReasonModelAddition = 8,
        kReasonViewCleanup = 9,
        kReasonForced = 10,
    };
    enum FrustumType : int32 { kFrustumDraw = 1, kFrustumView = 2 };
    enum CameraView : int32 { kCameraNone = 0, kCamera2D = 1, kCamera3D = 2, kCameraUI = 3 };

    cVX93DRender();
    cVX93DRender(const cVX93DRender&) = delete;
    cVX93DRender& operator=(const cVX93DRender&) = delete;

    // ---- Object model ----
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Below 2 the renderer shuts down and deletes itself.
    uint32 Release() override;
    uint32 GetKWCLSID() const override { return kVX93DRenderClassID; }
    bool Write(cIKWOStream& stream) const override;
    // Version 2, every field checked before anything is taken.
    bool Read(cIKWIStream& stream) override;
    bool DoMessage(cIKWMessage2* message) override;

    // ---- Life cycle ----
    bool Init();
    bool Shutdown();
    bool IsInitialized() const { return mInitialized; }
    void SetMapScaleFactor(int32 factor) { mMapScaleFactor = factor > 0 ? factor : 1; }
    void SetGraphicSystem(cIKWGraphicSystem2* system);
    void SetGDriver(cIKWGDriver* driver);
    static void StaticSetGDriver(cIKWGDriver* driver);
    static bool StaticShutdown();
    VX9ViewUtilities* GetViewUtilities() { return mViewUtilities; }
    cIVX9LightingManager* GetLightingManager() { return mLightingManager; }
    VX9DrawContext* GetDrawContext() { return mDrawContext; }
    void GetViewportSize(uint32& width, uint32& height) const {
        width = uint32(mViewportWidth);
        height = uint32(mViewportHeight);
    }
    void SetViewportSize(uint32 width, uint32 height);
    // The mode took another size in place (its window kept a size given from outside): the viewport
    // and the camera control's take the driver's full-window viewport, the kept picture is made
    // anew at that size and the whole view is drawn again, in the next two frames.
    void FollowViewportSize();
    void SetSubpixelImageBias(float x, float y) {
        mFrameWanted = mFrameWanted || x != mBiasX || y != mBiasY;
        mBiasX = x;
        mBiasY = y;
    }
    cY3DCamera* GetCamera() override { return mCamera; }
    // The renderer hands out no matrices of its own: the camera holds them. Both answer null.
    const float* GetProjectionMatrixEntries() const { return nullptr; }
    const float* GetViewMatrixEntries() const { return nullptr; }
    void SetCamera(cY3DCamera* camera);
    cVX9CameraControl* GetCameraControl() { return mCameraControl; }
    void SetCameraControl(cVX9CameraControl* control);
    // The lighting manager the renderer draws with (one reference). Without one the renderer
    // makes none of its own: models are drawn unlit.
    void SetLightingManager(cIVX9LightingManager* manager);
    bool BorrowRenderSystem();
    bool ReturnRenderSystem();

    // ---- Models ----
    bool IsModelInserted(cIY3DModelInstance* model);
    bool InsertModel(cIY3DModelInstance* model);
    bool RemoveModel(cIY3DModelInstance* model);
    bool MoveModel(cIY3DModelInstance* model);
    bool ChangeModel(cIY3DModelInstance* model, int32 changeType);
    void ProcessModelChangeQueue();
    void ClearModelChangeQueue();
    size_t ModelChangeQueueSize() const { return mChangeQueue.size(); }
    bool GetModelsInVolume(const cY3DBoundingBox&, cIY3DModelInstance**, uint32& count) {
        count = 0;
        return false;
    }

    // ---- The seam the occupants call ----
    bool IsModelInserted(cIKWUnknown* model) const override;
    bool InsertModel(cIKWUnknown* model) override;
    bool RemoveModel(cIKWUnknown* model) override;
    bool MoveModel(cIKWUnknown* model) override;
    bool ChangeModel(cIKWUnknown* model, int32 what) override;
    bool IsModelInserted(cIVX9DirectModel* model) const override;
    bool InsertModel(cIVX9DirectModel* model) override;
    bool RemoveModel(cIVX9DirectModel* model) override;
    int32 GetZoom() const override { return mDrawContext->zoom; }
    void ForceFullRedraw() override { DoFullViewUpdate(kReasonForced); }
    bool PackRenderState(const int32 arguments[14], uint64& packed) override;
    int32 GetZoomLevel(const VX9DrawContext* context) override {
        return context != nullptr ? context->zoom : 0;
    }
    int32 GetRotationLevel(const VX9DrawContext* context) override {
        return context != nullptr ? context->rotation : 0;
    }
    bool DrawGroundQuad(VX9DrawContext* context, cY3DTextureBinding* binding, const VX9GroundQuad& quad,
                        cIKWUnknown* owner) override;
    bool PackRenderState(const int32 arguments[14], float alphaReference, uint64& packed) override;
    void SetRenderState(VX9DrawContext* context, uint64 packed) override;
    void SetSelfLitShade(VX9DrawContext* context, const float colour[3]) override;
    void ResetShade(VX9DrawContext* context) override;
    bool DrawTriangles(VX9DrawContext* context, cY3DTextureBinding* binding, const VX9ColouredVertex* vertices,
                       uint32 vertexCount, const uint16* indices, uint32 indexCount, uint32 wrap) override;
    bool PickBox(cVX9PickContext* context, const float min[3], const float max[3]) override;

    // ---- What model instances ask of the renderer ----
    void RenderModelInstance(VX9DrawContext* context, cIY3DModelInstance* instance,
                             cIY3DMeshAndMaterial* meshes, VX9DrawAttributes* attributes,
                             bool highlightPass) override;
    bool ModelPick(cVX9PickContext* context, const cIY3DModelInstance* instance,
                   const cIY3DMeshAndMaterial* meshes) override;
    bool GetSpriteView(VX9DrawContext* context, cY3DSpriteView& view) override;
    bool DrawSpriteQuad(VX9DrawContext* context, cIY3DModelInstance* instance, const cY3DSpriteVertex* corners,
                        uint32 texture, const VX9DrawAttributes& attributes) override;
    bool TrianglePick(cVX9PickContext* context, const cY3DVector3& a, const cY3DVector3& b,
                      const cY3DVector3& c) override;
    // The mesh's triangles, each moved by `transform` (none: as they stand), against the context's
    // ray; true when one of them lowered the nearest distance. False for a mesh without vertices.
    bool MeshPick(cVX9PickContext* context, const cY3DMesh* mesh, const cY3DTransform* transform);

    // ---- View objects: stages 0, 2, 3 and 5 ----
    bool AddViewObject(cIVX9ViewObject3D* object, int32 stage, uint32 priority);
    bool RemoveViewObject(cIVX9ViewObject3D* object);
    bool FindViewObject(cIVX9ViewObject3D* object) const;

    // ---- Frame ----
    bool Draw();
    void Set3DCameraView();
    void Set2DCameraView();
    void SetUICameraView();
    void ClearViewport(bool forBackingStore);
    void ClearViewportWithSolidColor(const float* colour, bool clearDepth, bool unused);
    void DrawViewportRectangle(const cJNRect& rect, const float* colour, bool writeDepth, bool writeColour);
    void DrawTexturedViewportRectangle(const cJNRect& rect, uint32 texture, float depth, bool writeDepth,
                                       bool writeColour);
    void DoSingleModelStaticDrawAddition(cIY3DModelInstance* model, const cJNRect& rect);
    void SetViewportClearColor(const float* colour);
    uint32 FrameCount() const { return mFrameCount; }
    // Whether a frame drawn now could show anything other than the last frame drawn: true while the
    // static picture is to be made, corrected or scrolled (store invalid or off, a full update, a
    // dirty rectangle, a model change or a translation pending, a view clean-up due), while the
    // screen shakes, when the camera, the camera's placement or the view's size changed, after a
    // change the renderer was told of (models, highlights, view objects, background), while the last
    // frame drew dynamic models (which move and animate without telling), and when a view object
    // drawn every frame says its picture changed or cannot tell. False before the renderer can draw.
    bool IsFrameNeeded();
    // Something the renderer does not watch changed what it shows: the next frame is drawn.
    void RequestFrame() { mFrameWanted = true; }

    // ---- Backing store and dirty rectangles ----
    static bool CreateBackingStore();
    static bool DestroyBackingStore();
    // Forgets the regions without freeing them: the driver dropped them with its display mode.
    static void ForgetBackingStore();
    static bool HasBackingStore() { return sColorBackingStore != 0; }
    bool GetBackingStoreEnabled() const { return mBackingStoreEnabled; }
    void SetBackingStoreEnabled(bool enabled);
    bool IsBackingStoreValid() const { return mBackingStoreValid; }
    bool IsFullUpdatePending() const { return mFullUpdatePending; }
    bool SaveBackingStore();
    bool SaveBackingStore(int32 x, int32 y, int32 width, int32 height);
    bool RestoreBackingStore();
    bool RestoreBackingStore(int32 x, int32 y, int32 width, int32 height, int32 destX, int32 destY);
    void ReevaluateBackingStoreObjectFlags();
    void AddDirtyRectangle(int32 layer, const cJNRect& rect, cIY3DModelInstance* model, int32 urgency);
    void AddDirtyRectangle(int32 layer, const float* minimum, const float* maximum, cIY3DModelInstance* model,
                           int32 urgency);
    void ProcessDirtyRectangleQueue();
    void ClearDirtyRectangleQueue() { mDirtyQueue.Clear(); }
    const VX9DirtyRectangleQueue& DirtyQueue() const { return mDirtyQueue; }
    void DoFullViewUpdate(int32 reason);
    void DoPartialViewUpdate(const cJNRect& rect, int32 reason);
    void UpdateViewportRect(const cJNRect& rect);
    void DoViewTranslationChange3();
    bool AttemptTranslatedViewUpdate(int32 dx, int32 dy);
    void DoTranslatedViewUpdate(int32 dx, int32 dy);
    static int32 GetScrollTypeFromVector(int32 dx, int32 dy);
    void SetViewCleanup(const cJNRect& rect);
    void DoViewCleanup();
    void GetPendingTranslation(int32& x, int32& y) const {
        x = mPendingTranslationX;
        y = mPendingTranslationY;
    }

    // ---- Picking and visible area ----
    void WorldToContainerPoint2D(float* point, int32 rotation) const;
    void WorldToContainerRect(const float* min, const float* max, VX9Rect<float>& rect, int32 rotation) const;
    void GetModelContainerRect(cIY3DModelInstance* model, VX9Rect<float>& rect, int32 rotation) const;
    void GetViewFrustumContainerRect(VX9Rect<float>& rect) const;
    void GetDrawFrustumContainerRect(VX9Rect<float>& rect) const;
    void GetVisibleContainerRect(VX9Rect<float>& rect, int32 type);
    void GetViewportRayContainerRect(int32 x, int32 y, VX9Rect<float>& rect) const;
    float ContainerExtent() const { return mContainerExtent; }
    bool PickTerrain(const float* origin, const float* direction, float* point, bool groundFallback,
                     bool terrainFlag);
    bool PickTerrain(int32 x, int32 y, float* point, bool groundFallback, bool terrainFlag);
    bool PickTerrainAlways(const float* origin, const float* direction, float* point, bool terrainFlag);
    bool PickTerrainAlways(int32 x, int32 y, float* point, bool terrainFlag);
    bool Pick(int32 x, int32 y, cIVX9OccupantFilter* filter, cIY3DModelInstance*& model);
    bool Pick(int32 x, int32 y, const float* origin, const float* direction, cIVX9OccupantFilter* filter,
              cIY3DModelInstance*& model);
    bool IsModelVisible(cIY3DModelInstance* model, int32 type) const;
    void UpdateVisibleTerrainMetrics();
    // The open city's size, terrain and terrain view (at the city's initialisation, or at Init when
    // the city was there first); the view is looked for again at each frame until it exists.
    void TakeCity();
    // True when the terrain's view was attached by this call.
    bool AttachTerrainView();
    void SetTerrain(cILNDTerrain* terrain, cIVX9ViewObject3D* terrainView);

    // ---- View state ----
    bool SetZoom(int32 zoom);
    bool ZoomIn();
    bool ZoomOut();
    bool SetRotation(int32 rotation);
    bool RotateLeft();
    bool RotateRight();
    bool SetZoomAndRotation(int32 zoom, int32 rotation);
    void DoViewZoomChange3(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation);
    void DoViewRotationChange2(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation);
    void DoViewRotationChange3(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation);
    uint32 StartScreenShake(float amplitude, float duration);
    uint32 StartScreenShake(const cVX9ShakeDescription& description, const cY3DVector2* position);
    void StopScreenShake(uint32 id);
    void GetShakeOffsets(float& x, float& y) const {
        x = float(mShakeX);
        y = float(mShakeY);
    }
    void SetShakeOffsets();
    size_t ShakeCount() const { return mShakes.size(); }
    void SetClipRect(const cJNRect& rect);
    void UnsetClipRect();
    bool HasClipRect() const { return mClipActive; }
    void EnableBackgroundPicture(bool on) {
        mFrameWanted = mFrameWanted || on != mBackgroundEnabled;
        mBackgroundEnabled = on;
    }
    // The picture drawn outside the city, from a buffer the renderer holds (one reference) and
    // uploads; a null buffer removes the picture. False when no texture could be made.
    bool SetBackgroundPicture(cIKWBuffer* buffer, bool groundPlane);
    bool SetBackgroundPicture(uint32 texture, int32 width, int32 height, bool groundPlane);
    // The buffer given last (no reference added), and whether it lies on the ground plane.
    cIKWBuffer* GetBackgroundPicture(bool* groundPlane) const {
        if (groundPlane != nullptr)
            *groundPlane = mGroundPlane;
        return mBackgroundBuffer;
    }
    uint32 GetBackgroundTexture() const { return mBackgroundTexture; }
    void EnableTransparentBackground(bool on) {
        mFrameWanted = mFrameWanted || on != mTransparentBackground;
        mTransparentBackground = on;
    }
    bool GetViewFogEnabled() const { return mFogEnabled; }
    void SetViewFogEnabled(bool on);
    void TurnOnFog(bool on);
    bool GetLightingEnabled() const { return mLightingEnabled; }
    void SetLightingEnabled(bool on);
    void TurnOnLighting(bool on);
    bool TakeSnapshot(cIKWBuffer** out, bool unused);
    // Saves the snapshot to a picture file (its format by the name's extension); false when there
    // is no snapshot or it cannot be saved.
    bool TakeSnapshot(const cIKWString& path, bool unused);
    // The highlight colours of the renderer's exemplar (at start-up and whenever exemplars are added).
    void ReadProperties();

    void GetStatsString1(std::string& out) const;
    void GetStatsString2(std::string& out) const;

    // The grid (tests and benches look at it).
    VX9QuadGrid* QuadGrid() { return mQuadGrid; }

private:
    // The kept picture's regions of the mode as it is now (made when there are none), and a whole
    // frame drawn into them.
    void TakeBackingStoreOfMode();
    struct ModelChangeQueueItem {
        cIY3DModelInstance* model = nullptr; // one reference
        int8 kind = 0;
        cY3DBoundingBox box;
    };
    struct ViewObjectInfo {
        cIVX9ViewObject3D* object = nullptr; // one reference
        uint32 priority = 0;
        // The object's picture stamp when the last frame was drawn (objects drawn every frame).
        bool stampKnown = false;
        uint32 stamp = 0;
    };
    struct cShake {
        float startTime = 0.0f;
        float phase = 0.0f;
        bool hasPosition = false;
        float x = 0.0f, z = 0.0f;
        float duration = 0.0f;
        float tailTime = 0.0f;
        std::vector<float> amplitude;
        std::vector<float> frequency;
        float axisScale = 1.0f;
        int32 tableType = 0;
        uint32 id = 0;
    };
    class cDirectModelInstance;

    ~cVX93DRender();

    static VX93DGridElement* ElementOf(cIY3DModelInstance* model) {
        return static_cast<VX93DGridElement*>(model->GetCustomData());
    }
    void CreateQuadGrid();
    void RebuildQuadGrid(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation);
    bool MoveGridElement(VX93DGridElement* element, cIY3DModelInstance* model);
    void UpdateGridElementObjectFlags(cIY3DModelInstance* model, VX93DGridElement* element) const;
    bool ModelShouldGoIntoBackingStore(const VX93DGridElement* element) const;
    bool FindModelInChangeQueue(cIY3DModelInstance* model, ModelChangeQueueItem** out, bool onlyIfFlagged);
    void QueueChange(cIY3DModelInstance* model, VX93DGridElement* element, int8 kind,
                     const cY3DBoundingBox& box);
    bool BoolProperty(uint32 id, bool fallback) const;
    int32 IntProperty(uint32 id, int32 fallback) const;
    // A shake offset moved by the view-offset render property `property`, held within the view's
    // `extent` either way.
    int32 WithViewOffset(int32 shake, uint32 property, int32 extent) const;
    // Turns the store on for this view at `zoom` when the store exists and the zoom is below its limit.
    void FollowBackingStoreZoomLimit(int32 zoom);
    void RefreshPartialCopyFlags();
    void BuildWholeDrawFrustum();
    void MarkFrustumRectsStale() { mDrawRectValid = mViewRectValid = false; }
    void DrawViewObjects(int32 stage);
    // A frame is being drawn, and has been: what the next IsFrameNeeded compares with.
    void NoteFrameStarted();
    void NoteFrameDrawn();
    bool IsViewCleanupDue() const;
    void DrawGroundPlanePicture(bool forBackingStore);
    void DrawStaticStages();
    void DrawDynamicStages();
    void DrawStaticView();
    void DrawDynamicView();
    // Gathers the dynamic pass's groups from the grid and sorts them, unless the lists of the last
    // gathering still hold (see mDynamicLists).
    void GatherDynamicView();
    // Draws one gathered group, round after round while its models ask to be drawn again.
    void DrawGatheredGroup(const std::vector<cVX9ModelSortElement>& gathered);
    VX9ViewportZProjection ComputeViewportZProjection() const;
    bool IsSelected(const VX9GridElement* element, int32 x, int32 y, int32 x0, int32 y0) const;
    cIKWGBufferRegionExtension* Regions() const { return sBufferRegions; }

    static cIKWGDriver* sDriver;
    static cIKWGBufferRegionExtension* sBufferRegions;
    static cIKWGSnapshotExtension* sSnapshots;
    static uint32 sColorBackingStore;
    static uint32 sDepthBackingStore;
    // The viewport size the two regions were made at.
    static int32 sBackingStoreWidth;
    static int32 sBackingStoreHeight;
    static bool sStaticInitialized;

    uint32 mRefCount = 0;
    bool mInitialized = false;
    bool mBorrowed = false;
    cIKWGraphicSystem2* mGraphicSystem2 = nullptr;
    cIKWGraphicSystem* mGraphicSystem = nullptr;
    cIVX9RenderProperties* mProperties = nullptr;
    cY3DCamera* mCamera = nullptr;
    cVX9CameraControl* mCameraControl = nullptr;
    cY3DCamera* mCamera2D = nullptr;
    cIVX9LightingManager* mLightingManager = nullptr;
    cILNDTerrain* mTerrain = nullptr;
    cIVX9ViewObject3D* mTerrainView = nullptr;
    VX9ViewUtilities* mViewUtilities = nullptr;
    VX9DrawContext* mDrawContext = nullptr;
    VX9QuadGrid* mQuadGrid = nullptr;
    std::string mDriverName;
    std::string mDriverDescription;

    int32 mViewportWidth = 0;
    int32 mViewportHeight = 0;
    cJNRect mViewportRect;
    float mBiasX = 0.0f, mBiasY = 0.0f;
    int32 mMapScaleFactor = 1;
    int32 mCameraView = kCameraNone;
    uint32 mProjectionStamp = 0xFFFFFFFFu;
    uint32 mViewStamp = 0xFFFFFFFFu;
    float mUIProjection[16] = {};
    float mCityExtentX = 4096.0f, mCityExtentZ = 4096.0f;
    float mContainerExtent = 8192.0f;
    float mContainerOffsetX[4] = {};
    float mContainerOffsetY[4] = {};

    std::vector<ModelChangeQueueItem> mChangeQueue;
    bool mProcessingQueue = false;
    std::vector<cVX9ModelSortElement> mGroupA, mGroupB, mSortScratch;
    std::vector<VX93DGridElement*> mHighlighted;
    // What the dynamic pass gathered and sorted when it last walked the grid, and what that
    // depended on. A frame whose grid, elements and view are as they were (and whose opaque models
    // keep their sort values) draws the same lists in the same order without walking and sorting
    // again: what a frame of models costs beyond their own draws stays small however many there
    // are. The pointers are only looked at while the lists hold, when every model and element in
    // them is still filed in the grid.
    struct DynamicLists {
        bool valid = false;
        const VX9QuadGrid* grid = nullptr;
        uint64 gridChanges = 0;
        uint64 elementChanges = 0;
        VX9ViewportZProjection z;
        VX9Rect<float> visible;
        int32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::vector<cVX9ModelSortElement> groups[3]; // opaque, dynamic, last; in drawing order
        std::vector<uint32> sortValues;              // of the opaque group, as its keys took them
        std::vector<VX93DGridElement*> highlighted;
    };
    DynamicLists mDynamicLists;
    // Counts the changes of the elements' drawing state that the grid does not see (flags, bounds);
    // with the grid's own count it tells when the dynamic lists must be gathered again.
    uint64 mElementChanges = 0;
    void ElementsChanged() { ++mElementChanges; }
    // Models removed while a pass draws the models it gathered (a model's draw may remove others):
    // held with their elements until the pass ends, and not drawn by it.
    struct ModelLetGoInPass {
        cIY3DModelInstance* model;
        VX93DGridElement* element;
    };
    std::vector<ModelLetGoInPass> mLetGoInPass;
    bool mDrawingModels = false;
    bool WasLetGoInPass(const cIY3DModelInstance* model) const;
    void EndModelDrawing();
    std::vector<ViewObjectInfo> mViewObjects[4];
    std::map<cIVX9DirectModel*, cIY3DModelInstance*> mDirectModels;

    bool mInDraw = false;
    // What the last frame drawn showed, for IsFrameNeeded.
    bool mFrameWanted = true;
    bool mDynamicModelsDrawn = false;
    const cY3DCamera* mDrawnCamera = nullptr; // compared, never used
    uint32 mDrawnViewState = 0, mDrawnProjectionState = 0;
    int32 mDrawnWidth = -1, mDrawnHeight = -1;
    bool mFullUpdatePending = false;
    bool mBackingStoreValid = false;
    // The kept picture saved in the first frame after the mode took another size is taken again in
    // the next: a GL may give its drawable the new size only as it presents that first frame, which
    // is then drawn, and read back, at the old size.
    bool mRetakeKeptPicture = false;
    // Whether this view uses the shared store: while there is one and the view is below its zoom
    // limit, decided as the view starts, at each zoom change and when it is given a driver. Each
    // view decides for itself, so a view that turned it off leaves the next one its store.
    bool mBackingStoreEnabled = false;
    uint32 mFrameCount = 0;
    int32 mPendingTranslationX = 0, mPendingTranslationY = 0;
    bool mPartialRegionWrites = true;
    bool mPartialCopiesUsable = true;
    int32 mShakeX = 0, mShakeY = 0;
    VX9DirtyRectangleQueue mDirtyQueue;
    uint32 mViewChanges = 0;
    bool mCleanupPending = false;
    bool mCleanupAllowed = true;
    cJNRect mCleanupRect;
    cJNTimer mCleanupTimer;
    bool mCleanupTimerRunning = false;
    VX9Rect<float> mDrawRect, mViewRect;
    bool mDrawRectValid = false, mViewRectValid = false;
    bool mClipActive = false;
    cJNRect mClipRect;

    std::vector<cShake> mShakes;
    uint32 mNextShakeId = 0;
    cJNTimer mShakeTimer;
    float mPreviousShakeTime = 0.0f;

    bool mBackgroundEnabled = true;
    uint32 mBackgroundTexture = 0;
    cIKWBuffer* mBackgroundBuffer = nullptr; // one reference
    int32 mBackgroundWidth = 0, mBackgroundHeight = 0;
    bool mGroundPlane = true;
    bool mTransparentBackground = false;
    float mClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mClearDepth = 1.0f;
    bool mFogEnabled = false;
    float mFogColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mFogStart = 10000.0f, mFogEnd = 15000.0f;
    bool mLightingEnabled = true;
    uint32 mStats[17] = {};
};

cIKWUnknown* KWCOM_CreatecVX93DRender();
uint32 KWCOM_cVX93DRenderCLSID();

// The renderer behind QP::spRenderer when it is the city renderer itself (only it answers its class
// id; a stand-in of the occupants' seam does not), else null. No reference is kept.
cVX93DRender* VX9CityRenderer();
