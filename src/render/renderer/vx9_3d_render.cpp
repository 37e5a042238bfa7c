// The renderer object: identity, life cycle, the shared driver state, the model registry with its
// change queue, the view-object lists, the messages it reacts to and the saved record.
#include "render/renderer/vx9_3d_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>

#include "app_interface/vx9_app_interface.h"
#include "city/city/vx9_city_interface.h"
#include "city/geometry/vx9_geometry_utilities.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/camera/vx9_camera_control.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/lighting/vx9_lighting_tuning.h"
#include "render/properties/vx9_render_property_ids.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

namespace {

constexpr uint16 kRecordVersion = 2;
constexpr size_t kQueueOverflow = 200;
constexpr float kFVToCXBase[4] = {3000.0f, 1400.0f, 5200.0f, 6800.0f};
constexpr float kFVToCYBase[4] = {4500.0f, 6400.0f, 7200.0f, 5300.0f};
constexpr int32 kLargestViewport = 16384;

constexpr uint32 kMsgViewZoomRotation = 0xA6B79601;
constexpr uint32 kMsgViewZoomRotation2 = 0xA6B79602;
constexpr uint32 kMsgViewMoved = 0xA6B79612;
constexpr uint32 kMsgViewOther = 0xA6B79621;
constexpr uint32 kMsgCameraChanged = 0x4A9F2FFE;
constexpr uint32 kMsgTerrainRedisplay = 0x870BC918;
constexpr uint32 kMsgCityInitialised = 0x26D31EC1;
constexpr uint32 kMsgVideoPreferences = 0xC9F775BB;
constexpr uint32 kMsgExemplarAdded = 0xC53D10AA;
constexpr uint32 kMsgTexturesRecreate = 0x8ACAA95F;
constexpr uint32 kMsgDeviceRestored = 0x6ACB92A9;
// The renderer's exemplar and its highlight colours (eleven properties in a row, four floats each).
constexpr uint32 kRendererExemplarType = 0x6534284A;
constexpr uint32 kRendererExemplarGroup = 0x690F693F;
constexpr uint32 kRendererExemplarInstance = 0x4A639EF2;
constexpr uint32 kPropHighlightColour0 = 0xEA639FB1;
constexpr uint32 kRendererMessages[] = {kMsgViewZoomRotation, kMsgViewZoomRotation2, kMsgViewMoved,
                                        kMsgViewOther,        kMsgCameraChanged,     kMsgTerrainRedisplay,
                                        kMsgCityInitialised,  kMsgVideoPreferences,  kMsgExemplarAdded,
                                        kMsgTexturesRecreate, kMsgDeviceRestored,    kKWCanvasMessageType};

int ListOfStage(int32 stage) {
    switch (stage) {
    case 0:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 5:
        return 3;
    default:
        return -1;
    }
}

template <class T> void Swap(T*& held, T* next) {
    if (next != nullptr)
        next->AddRef();
    if (held != nullptr)
        held->Release();
    held = next;
}

} // namespace

// A direct model filed in the grid as a model instance: its bounds and sort value come from the
// occupant, and drawing calls the occupant back. Always dynamic (the occupant may change what it
// draws at any time without telling the renderer).
class cVX93DRender::cDirectModelInstance final : public cIY3DModelInstance, public cJNRefCount {
public:
    explicit cDirectModelInstance(cIVX9DirectModel* model) : mModel(model) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIY3DModelInstanceIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIY3DModelInstance*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    cIKWUnknown* GetOwner() const override { return nullptr; }
    void SetOwner(cIKWUnknown*) override {}
    void* GetCustomData() const override { return mData; }
    void SetCustomData(void* data) override { mData = data; }
    void GetBounds(cY3DBoundingBox& box) const override { GetWorldBounds(box); }
    void GetWorldBounds(cY3DBoundingBox& box) const override {
        float mn[3], mx[3];
        mModel->GetWorldBounds(mn, mx);
        box = cY3DBoundingBox(mn[0], mn[1], mn[2], mx[0], mx[1], mx[2]);
    }
    void GetTransform(cY3DTransform&) const override {}
    void SetTransform(const cY3DTransform&) override {}
    bool Pick(cVX9PickContext*) override { return false; }
    bool Draw(VX9DrawContext* context, bool highlightPass) override {
        mModel->Draw(context, highlightPass);
        return true;
    }
    int32 GetProperties() const override { return 0x04 | 0x20; }
    void SetProperties(int32) override {}
    VX9DrawAttributes GetDrawAttributes() const override { return {}; }
    void SetDrawAttributes(const VX9DrawAttributes&) override {}
    void GetSortValue(uint32& value) const override {
        value = 0;
        mModel->GetSortValue(value);
    }
    cIY3DResModel* GetResModel() const override { return nullptr; }

private:
    cIVX9DirectModel* mModel;
    void* mData = nullptr;
};

cIKWGDriver* cVX93DRender::sDriver = nullptr;
cIKWGBufferRegionExtension* cVX93DRender::sBufferRegions = nullptr;
cIKWGSnapshotExtension* cVX93DRender::sSnapshots = nullptr;
uint32 cVX93DRender::sColorBackingStore = 0;
uint32 cVX93DRender::sDepthBackingStore = 0;
int32 cVX93DRender::sBackingStoreWidth = 0;
int32 cVX93DRender::sBackingStoreHeight = 0;
bool cVX93DRender::sStaticInitialized = false;

cVX93DRender::cVX93DRender() : mCleanupTimer(cJNTimer::kMilliseconds), mShakeTimer(cJNTimer::kSeconds) {
    // A construction that runs out of memory lets go of what it made (no destructor runs for it).
    auto utilities = std::make_unique<VX9ViewUtilities>();
    mDrawContext = new VX9DrawContext();
    mViewUtilities = utilities.release();
    mViewUtilities->SetCameraSource(this);
}

cVX93DRender::~cVX93DRender() {
    Shutdown();
    // What a renderer that never started may still hold.
    Swap(mCamera, static_cast<cY3DCamera*>(nullptr));
    Swap(mCameraControl, static_cast<cVX9CameraControl*>(nullptr));
    Swap(mGraphicSystem, static_cast<cIKWGraphicSystem*>(nullptr));
    Swap(mGraphicSystem2, static_cast<cIKWGraphicSystem2*>(nullptr));
    Swap(mLightingManager, static_cast<cIVX9LightingManager*>(nullptr));
    Swap(mTerrainView, static_cast<cIVX9ViewObject3D*>(nullptr));
    Swap(mTerrain, static_cast<cILNDTerrain*>(nullptr));
    delete mDrawContext;
    delete mViewUtilities;
}

bool cVX93DRender::QueryInterface(uint32 iid, void** out) {
    switch (iid) {
    case kIKWUnknownIID:
    case kVX93DRenderClassID:
    case kVX93DRenderIID:
        *out = static_cast<cIVX93DRender*>(this);
        break;
    case kIKWMessageTarget2IID:
        *out = static_cast<cIKWMessageTarget2*>(this);
        break;
    case kIKWSerializableIID:
        *out = static_cast<cIKWSerializable*>(this);
        break;
    default:
        return false;
    }
    AddRef();
    return true;
}

uint32 cVX93DRender::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// ---- Shared driver state ----

namespace {
bool StaticShutdownCallback(void*) {
    return cVX93DRender::StaticShutdown();
}
} // namespace

bool cVX93DRender::StaticShutdown() {
    if (!sStaticInitialized)
        return true;
    sStaticInitialized = false;
    if (sDriver != nullptr) {
        DestroyBackingStore();
        sDriver->Release();
        sDriver = nullptr;
    }
    if (sBufferRegions != nullptr) {
        sBufferRegions->Release();
        sBufferRegions = nullptr;
    }
    if (sSnapshots != nullptr) {
        sSnapshots->Release();
        sSnapshots = nullptr;
    }
    return true;
}

void cVX93DRender::StaticSetGDriver(cIKWGDriver* driver) {
    if (driver == sDriver)
        return;
    if (sDriver != nullptr)
        DestroyBackingStore();
    Swap(sDriver, driver);
    if (sBufferRegions != nullptr) {
        sBufferRegions->Release();
        sBufferRegions = nullptr;
    }
    if (sSnapshots != nullptr) {
        sSnapshots->Release();
        sSnapshots = nullptr;
    }
    if (sDriver == nullptr)
        return;
    sDriver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&sBufferRegions));
    sDriver->QueryInterface(kIKWGSnapshotExtensionIID, reinterpret_cast<void**>(&sSnapshots));
    CreateBackingStore();
}

void cVX93DRender::SetGDriver(cIKWGDriver* driver) {
    StaticSetGDriver(driver);
    RefreshPartialCopyFlags();
    // The store went with the old driver: a running view takes the new one's as its start does,
    // and keeps nothing of the old picture in it.
    if (mInitialized) {
        FollowBackingStoreZoomLimit(mDrawContext->zoom);
        mBackingStoreValid = false;
        mFullUpdatePending = true;
    }
    if (mCamera != nullptr)
        mCamera->SetDepthSize(65536.0f);
    mDrawContext->driver = sDriver;
}

void cVX93DRender::RefreshPartialCopyFlags() {
    if (sBufferRegions != nullptr) {
        mPartialRegionWrites = sBufferRegions->CanDoPartialRegionWrites();
        mPartialCopiesUsable = mPartialRegionWrites && !BoolProperty(kRPNoPartialBackingStoreCopies, false);
    }
}

void cVX93DRender::SetGraphicSystem(cIKWGraphicSystem2* system) {
    Swap(mGraphicSystem2, system);
    if (mGraphicSystem != nullptr) {
        mGraphicSystem->Release();
        mGraphicSystem = nullptr;
    }
    if (mGraphicSystem2 != nullptr)
        mGraphicSystem2->QueryInterface(kIKWGraphicSystemIID, reinterpret_cast<void**>(&mGraphicSystem));
    mDriverName.clear();
    mDriverDescription.clear();
    mDrawContext->graphicSystem2 = mGraphicSystem2;
    mDrawContext->graphicSystem = mGraphicSystem;
}

// ---- Life cycle ----

bool cVX93DRender::Init() {
    if (mInitialized)
        return true;
    if (!sStaticInitialized) {
        sStaticInitialized = true;
        if (QP::spVX9 != nullptr)
            QP::spVX9->RegisterShutdownCallbackFunction(&StaticShutdownCallback, nullptr);
    }
    // A start that runs out of memory part way is undone as a shutdown undoes a start: nothing
    // stays registered or made.
    try {
        CreateQuadGrid();
        for (int r = 0; r < 4; ++r) {
            mContainerOffsetX[r] = kFVToCXBase[r] * float(mMapScaleFactor);
            mContainerOffsetY[r] = kFVToCYBase[r] * float(mMapScaleFactor);
        }
        Swap(mProperties, QP::spRenderProperties);
        RefreshPartialCopyFlags();
        if (QP::spMS2 != nullptr)
            for (uint32 id : kRendererMessages)
                QP::spMS2->AddNotification(this, id);
        if (mLightingManager == nullptr) {
            auto* lighting = new cVX9LightingManager();
            lighting->AddRef();
            mLightingManager = lighting;
        }
        mCamera2D = new cY3DCamera();
        mCamera2D->AddRef();
        mCamera2D->Init();
        mCamera2D->SetViewport(float(mViewportWidth), float(mViewportHeight));
        mCamera2D->SetOrtho(0.0f, float(mViewportWidth), float(mViewportHeight), 0.0f, 0.0f, 32767.0f);
        mCamera2D->MakeIdentity();
        const cY3DMatrix4& projection = mCamera2D->ProjectionMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                mUIProjection[c * 4 + r] = projection.m[r][c];
        mViewUtilities->SetCityExtent(4096.0f, 4096.0f);
        mCityExtentX = mCityExtentZ = 4096.0f;
        if (mCameraControl != nullptr)
            mViewUtilities->UpdateCameraPosition(mCameraControl);
        BuildWholeDrawFrustum();
        MarkFrustumRectsStale();
        VX9DrawContext& dc = *mDrawContext;
        dc.viewUtilities = mViewUtilities;
        dc.graphicSystem = mGraphicSystem;
        dc.graphicSystem2 = mGraphicSystem2;
        dc.driver = sDriver;
        dc.owner = this;
        dc.renderProperties = mProperties;
        dc.cameraControl = mCameraControl;
        dc.lightingManager = mLightingManager;
        dc.terrain = nullptr;
        dc.terrainView = nullptr;
        dc.viewportWidth = mViewportWidth;
        dc.viewportHeight = mViewportHeight;
        int32 zoom = 0, rotation = 0;
        mViewUtilities->GetZoomAndRotation(zoom, rotation);
        dc.zoomReal = float(zoom);
        dc.zoom = zoom;
        dc.rotation = rotation;
        dc.Init();
        ReadProperties();
        FollowBackingStoreZoomLimit(zoom);
        mLightingManager->Init();
        mDirtyQueue.SetAreaLimit(0x7FFFFFFF);
        Y3DSetInstanceRenderer(this);
        mFrameWanted = true;
    } catch (...) {
        mInitialized = true;
        Shutdown();
        throw;
    }
    mInitialized = true;
    // A renderer started after the city initialised takes the city now.
    if (QP::spCity != nullptr || QP::spTerrain != nullptr)
        TakeCity();
    return true;
}

void cVX93DRender::TakeCity() {
    if (QP::spCity != nullptr) {
        mCityExtentX = QP::spCity->SizeX();
        mCityExtentZ = QP::spCity->SizeZ();
        mViewUtilities->SetCityExtent(mCityExtentX, mCityExtentZ);
    }
    if (mTerrain == nullptr && QP::spTerrain != nullptr)
        Swap(mTerrain, QP::spTerrain);
    AttachTerrainView();
    UpdateVisibleTerrainMetrics();
}

bool cVX93DRender::AttachTerrainView() {
    // The terrain makes its view while the city initialises, perhaps after the renderer heard of
    // the city: it is looked for again until it is there.
    const bool attached =
        mTerrain != nullptr && mTerrainView == nullptr && mTerrain->GetView() != nullptr &&
        mTerrain->GetView()->QueryInterface(kIVX9ViewObject3DIID, reinterpret_cast<void**>(&mTerrainView));
    mDrawContext->terrain = mTerrain;
    mDrawContext->terrainView = mTerrainView;
    if (attached) {
        // The kept picture has no ground yet, and what the view sees was measured without it.
        ForceFullRedraw();
        UpdateVisibleTerrainMetrics();
    }
    return attached;
}

bool cVX93DRender::Shutdown() {
    if (!mInitialized)
        return true;
    ClearModelChangeQueue();
    ClearDirtyRectangleQueue();
    if (mQuadGrid != nullptr) {
        std::vector<VX9GridElement*> all(static_cast<size_t>(mQuadGrid->ElementCount()));
        int32 count = static_cast<int32>(all.size());
        mQuadGrid->GetAllElements(all.data(), count);
        for (int32 i = 0; i < count; ++i) {
            auto* element = static_cast<VX93DGridElement*>(all[static_cast<size_t>(i)]);
            if (element->model != nullptr) {
                element->model->SetCustomData(nullptr);
                element->model->Release();
                element->model = nullptr;
            }
        }
        mQuadGrid->RemoveAllElements();
    }
    for (auto& [direct, instance] : mDirectModels)
        instance->Release();
    mDirectModels.clear();
    for (auto& list : mViewObjects) {
        for (ViewObjectInfo& info : list)
            info.object->Release();
        list.clear();
    }
    mDrawContext->Shutdown();
    if (QP::spMS2 != nullptr)
        for (uint32 id : kRendererMessages)
            QP::spMS2->RemoveNotification(this, id);
    if (mLightingManager != nullptr) {
        mLightingManager->Shutdown();
        mLightingManager->Release();
        mLightingManager = nullptr;
    }
    if (mBackgroundTexture != 0 && sDriver != nullptr)
        sDriver->DeleteTextures(1, &mBackgroundTexture);
    mBackgroundTexture = 0;
    if (mBackgroundBuffer != nullptr)
        mBackgroundBuffer->Release();
    mBackgroundBuffer = nullptr;
    Swap(mCamera, static_cast<cY3DCamera*>(nullptr));
    Swap(mCameraControl, static_cast<cVX9CameraControl*>(nullptr));
    Swap(mGraphicSystem, static_cast<cIKWGraphicSystem*>(nullptr));
    Swap(mGraphicSystem2, static_cast<cIKWGraphicSystem2*>(nullptr));
    Swap(mTerrainView, static_cast<cIVX9ViewObject3D*>(nullptr));
    Swap(mTerrain, static_cast<cILNDTerrain*>(nullptr));
    if (mCamera2D != nullptr) {
        mCamera2D->Shutdown();
        mCamera2D->Release();
        mCamera2D = nullptr;
    }
    Swap(mProperties, static_cast<cIVX9RenderProperties*>(nullptr));
    delete mQuadGrid;
    mQuadGrid = nullptr;
    if (Y3DGetInstanceRenderer() == this)
        Y3DSetInstanceRenderer(nullptr);
    if (QP::spViewUtilities == mViewUtilities)
        QP::spViewUtilities = nullptr;
    if (QP::spRenderer == this)
        QP::spRenderer = nullptr;
    mInitialized = false;
    return true;
}

void cVX93DRender::SetViewportSize(uint32 width, uint32 height) {
    mViewportWidth = static_cast<int32>(std::min<uint32>(width, kLargestViewport));
    mViewportHeight = static_cast<int32>(std::min<uint32>(height, kLargestViewport));
    mViewportRect.right = mViewportWidth;
    mViewportRect.bottom = mViewportHeight;
    mDrawContext->viewportWidth = mViewportWidth;
    mDrawContext->viewportHeight = mViewportHeight;
    if (mCamera2D != nullptr) {
        mCamera2D->SetViewport(float(mViewportWidth), float(mViewportHeight));
        mCamera2D->SetOrtho(0.0f, float(mViewportWidth), float(mViewportHeight), 0.0f, 0.0f, 32767.0f);
        const cY3DMatrix4& projection = mCamera2D->ProjectionMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                mUIProjection[c * 4 + r] = projection.m[r][c];
    }
}

void cVX93DRender::FollowViewportSize() {
    if (sDriver == nullptr || !sDriver->IsDeviceReady())
        return;
    const sGDRect v = sDriver->GetViewport();
    const int32 w = int32(v.right) - int32(v.left), h = int32(v.bottom) - int32(v.top);
    if (w <= 0 || h <= 0 || (w == mViewportWidth && h == mViewportHeight))
        return;
    SetViewportSize(uint32(w), uint32(h));
    // The zoom's scale stays: the view shows more or less of the city, whose scroll bounds follow,
    // as after a change of zoom.
    if (mCameraControl != nullptr) {
        mCameraControl->SetViewportSize(w, h);
        mCameraControl->FollowNewViewportSize();
    }
    // The mode's regions went with its old size; the first renderer to hear makes them anew at the
    // new one, for all.
    if (sBackingStoreWidth != w || sBackingStoreHeight != h)
        ForgetBackingStore();
    TakeBackingStoreOfMode();
    mRetakeKeptPicture = true;
    mFrameWanted = true;
}

void cVX93DRender::TakeBackingStoreOfMode() {
    CreateBackingStore();
    RefreshPartialCopyFlags();
    if (mInitialized) {
        FollowBackingStoreZoomLimit(mDrawContext->zoom);
        mBackingStoreValid = false;
        mFullUpdatePending = true;
    }
}

void cVX93DRender::SetCamera(cY3DCamera* camera) {
    if (camera == mCamera)
        return;
    Swap(mCamera, camera);
    if (mCamera != nullptr) {
        mCamera->SetDepthSize(65536.0f);
        mProjectionStamp = mCamera->GetProjectionState() - 1;
    }
}

void cVX93DRender::SetCameraControl(cVX9CameraControl* control) {
    if (control == mCameraControl)
        return;
    Swap(mCameraControl, control);
    mDrawContext->cameraControl = mCameraControl;
    if (mCameraControl != nullptr)
        mViewUtilities->UpdateCameraPosition(mCameraControl);
}

void cVX93DRender::SetLightingManager(cIVX9LightingManager* manager) {
    mFrameWanted = mFrameWanted || manager != mLightingManager;
    Swap(mLightingManager, manager);
    mDrawContext->lightingManager = mLightingManager;
}

void cVX93DRender::SetTerrain(cILNDTerrain* terrain, cIVX9ViewObject3D* terrainView) {
    Swap(mTerrain, terrain);
    Swap(mTerrainView, terrainView);
    mDrawContext->terrain = mTerrain;
    mDrawContext->terrainView = mTerrainView;
}

bool cVX93DRender::BorrowRenderSystem() {
    mBorrowed = true;
    return true;
}

bool cVX93DRender::ReturnRenderSystem() {
    mBorrowed = false;
    // Whoever borrowed the driver drew what it liked.
    mFrameWanted = true;
    if (mCameraControl != nullptr)
        mCameraControl->UpdateCameraPosition(cVX9CameraControl::kReasonTweak);
    const int32 current = mCameraView;
    mCameraView = kCameraNone;
    if (current == kCamera2D)
        Set2DCameraView();
    else if (current == kCamera3D)
        Set3DCameraView();
    else if (current == kCameraUI)
        SetUICameraView();
    if (sDriver != nullptr)
        mDrawContext->SetDefaultRenderStateUnilaterally();
    return true;
}

bool cVX93DRender::BoolProperty(uint32 id, bool fallback) const {
    return mProperties != nullptr ? mProperties->BoolValue(id) : fallback;
}

int32 cVX93DRender::IntProperty(uint32 id, int32 fallback) const {
    return mProperties != nullptr ? mProperties->IntValue(id) : fallback;
}

void cVX93DRender::ReadProperties() {
    // The highlight colours come from the renderer's exemplar; a colour it does not give as four
    // values stays as the draw context has it.
    if (QP::spRM == nullptr || mDrawContext == nullptr)
        return;
    void* out = nullptr;
    if (!QP::spRM->GetResource(cKWPersistResourceKey(kRendererExemplarType, kRendererExemplarGroup,
                                                     kRendererExemplarInstance),
                               kIVXResExemplarIID, &out, 0, nullptr) ||
        out == nullptr)
        return;
    auto* exemplar = static_cast<cIVXResExemplar*>(out);
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    for (int32 i = 0; i < kVX9HighlightTypeCount; ++i) {
        float v[4];
        if (VX9GetFloatsProperty(holder, kPropHighlightColour0 + uint32(i), 4, v))
            mDrawContext->SetHighlightColor(i, cY3DVector4(v[0], v[1], v[2], v[3]));
    }
    exemplar->Release();
    mFrameWanted = true;
}

// ---- Grid ----

void cVX93DRender::CreateQuadGrid() {
    ElementsChanged();
    mContainerExtent = 8192.0f * float(mMapScaleFactor);
    delete mQuadGrid;
    mQuadGrid = new VX9QuadGrid(mContainerExtent, 32.0f * float(mMapScaleFactor));
}

bool cVX93DRender::MoveGridElement(VX93DGridElement* element, cIY3DModelInstance* model) {
    ElementsChanged();
    model->GetWorldBounds(element->bounds);
    VX9Rect<float> rect;
    WorldToContainerRect(&element->bounds.min.x, &element->bounds.max.x, rect, mDrawContext->rotation);
    const bool dynamicOrLit =
        (element->flags & kVX9ElementStatic) == 0 || (element->flags & kVX9ElementHighlighted) != 0;
    const bool moved = mQuadGrid->MoveElement(element, rect, dynamicOrLit ? 1u : 0u);
    if (!moved) {
        // Moved out of the grid: the element is gone, and so is the grid's hold on the model.
        model->SetCustomData(nullptr);
        model->Release();
    }
    return moved;
}

void cVX93DRender::RebuildQuadGrid(int32 oldZoom, int32 oldRotation, int32 newZoom, int32 newRotation) {
    if (oldZoom == newZoom && oldRotation == newRotation)
        return;
    if (mQuadGrid == nullptr || mQuadGrid->ElementCount() == 0)
        return;
    std::vector<VX9GridElement*> all(static_cast<size_t>(mQuadGrid->ElementCount()));
    int32 count = static_cast<int32>(all.size());
    mQuadGrid->GetAllElements(all.data(), count);
    // The old elements stay alive until the old grid goes.
    VX9QuadGrid* old = mQuadGrid;
    mQuadGrid = nullptr;
    CreateQuadGrid();
    for (int32 i = 0; i < count; ++i) {
        auto* was = static_cast<VX93DGridElement*>(all[static_cast<size_t>(i)]);
        auto* element = new VX93DGridElement();
        element->AddRef();
        element->flags = was->flags;
        element->model = was->model;
        element->bounds = was->bounds;
        VX9Rect<float> rect;
        if (element->model != nullptr) {
            GetModelContainerRect(element->model, rect, newRotation);
            mQuadGrid->SetGridRectForElement(rect, element);
            element->model->SetCustomData(element);
        }
        const bool staticUnlit =
            (element->flags & kVX9ElementStatic) != 0 && (element->flags & kVX9ElementHighlighted) == 0;
        if (!mQuadGrid->AddElement(element, staticUnlit ? 0u : 1u)) {
            element->gridRect = {0, 0, 1, 1};
            if (!mQuadGrid->AddElement(element, staticUnlit ? 0u : 1u) && element->model != nullptr)
                element->model->SetCustomData(nullptr);
        }
        element->Release();
    }
    delete old;
}

// ---- Model registry ----

void cVX93DRender::UpdateGridElementObjectFlags(cIY3DModelInstance* model, VX93DGridElement* element) const {
    const int32 p = model->GetProperties();
    const uint8 a = model->GetDrawAttributes().flags;
    // The highlight is no class: it stays as the last highlight change left it.
    uint16 f = static_cast<uint16>(element->flags & (0x001F | kVX9ElementHighlighted | 0xC000));
    if (p & 0x01)
        f |= kVX9ElementProperty1;
    if (a & 0x04)
        f |= kVX9ElementDynamic | kVX9ElementLastDynamicGroup;
    else if (a & 0x02)
        f |= kVX9ElementDynamic;
    else {
        if (p & 0x02)
            f |= kVX9ElementMayBeStatic;
        if (p & 0x04)
            f |= kVX9ElementDynamic;
    }
    if (p & 0x08)
        f |= kVX9ElementOwnRegion;
    if (p & 0xF0) {
        if (p & 0x10)
            f |= kVX9ElementTerrainClass;
        if (p & 0x20)
            f |= kVX9ElementBuildingClass;
        if (p & 0x40)
            f |= kVX9ElementPropClass;
        if (p & 0x80)
            f |= kVX9ElementFloraClass;
    } else {
        f |= kVX9ElementBuildingClass;
    }
    element->flags = f;
}

bool cVX93DRender::ModelShouldGoIntoBackingStore(const VX93DGridElement* element) const {
    const uint16 f = element->flags;
    if ((f & (kVX9ElementDynamic | kVX9ElementProperty1)) != 0 || (f & kVX9ElementMayBeStatic) == 0)
        return false;
    const int32 z = mDrawContext->zoom;
    if ((f & kVX9ElementTerrainClass) != 0 && z < IntProperty(kRPBackingStoreMaxZoomTerrain, 5))
        return true;
    if ((f & (kVX9ElementBuildingClass | kVX9ElementPropClass)) != 0 &&
        z < IntProperty(kRPBackingStoreMaxZoomBuildingsProps, 5))
        return true;
    return (f & kVX9ElementFloraClass) != 0 && z < IntProperty(kRPBackingStoreMaxZoomFlora, 5);
}

bool cVX93DRender::FindModelInChangeQueue(cIY3DModelInstance* model, ModelChangeQueueItem** out,
                                          bool onlyIfFlagged) {
    if (onlyIfFlagged) {
        VX93DGridElement* element = ElementOf(model);
        if (element == nullptr || (element->flags & kVX9ElementQueued) == 0)
            return false;
    }
    for (ModelChangeQueueItem& item : mChangeQueue)
        if (item.model == model) {
            if (out != nullptr)
                *out = &item;
            return true;
        }
    return false;
}

void cVX93DRender::QueueChange(cIY3DModelInstance* model, VX93DGridElement* element, int8 kind,
                               const cY3DBoundingBox& box) {
    model->AddRef();
    mChangeQueue.push_back({model, kind, box});
    element->flags |= kVX9ElementQueued;
    // A queue this long is cheaper to settle by redrawing everything; the queue itself is kept and
    // emptied at the next frame, so no change is lost.
    if (mChangeQueue.size() == kQueueOverflow)
        DoFullViewUpdate(kReasonOverflow);
}

bool cVX93DRender::InsertModel(cIY3DModelInstance* model) {
    if (model == nullptr || mQuadGrid == nullptr)
        return false;
    mFrameWanted = true;
    model->AddRef();
    if (ElementOf(model) != nullptr) {
        if (!FindModelInChangeQueue(model, nullptr, true)) {
            model->Release();
            return false;
        }
        ProcessModelChangeQueue();
        if (ElementOf(model) != nullptr) {
            model->Release();
            return false;
        }
    }
    auto* element = new VX93DGridElement();
    element->AddRef();
    model->SetCustomData(element);
    model->GetWorldBounds(element->bounds);
    VX9Rect<float> rect;
    WorldToContainerRect(&element->bounds.min.x, &element->bounds.max.x, rect, mDrawContext->rotation);
    mQuadGrid->SetGridRectForElement(rect, element);
    element->model = model;
    element->flags = 0;
    ElementsChanged();
    UpdateGridElementObjectFlags(model, element);
    // A model may come into view already highlighted (made or shown while its occupant was).
    if (model->GetDrawAttributes().highlight != 0)
        element->flags |= kVX9ElementHighlighted;
    bool inserted = mQuadGrid->AddElement(element, 1);
    if (!inserted) {
        model->SetCustomData(nullptr);
    } else {
        model->AddRef(); // the grid's reference
        element->flags |= kVX9ElementInGrid;
        if (ModelShouldGoIntoBackingStore(element))
            QueueChange(model, element, 0, cY3DBoundingBox());
    }
    element->Release();
    model->Release();
    return inserted;
}

bool cVX93DRender::RemoveModel(cIY3DModelInstance* model) {
    if (model == nullptr || ElementOf(model) == nullptr)
        return false;
    mFrameWanted = true;
    model->AddRef();
    VX93DGridElement* element = ElementOf(model);
    bool result = false;
    if ((element->flags & kVX9ElementStatic) != 0) {
        // A static model leaves the picture through the queue, as a dirty rectangle.
        if ((element->flags & kVX9ElementQueued) != 0) {
            ProcessModelChangeQueue();
            element = ElementOf(model);
        }
        if (element != nullptr) {
            QueueChange(model, element, 1, element->bounds);
            result = true;
        }
    } else {
        if ((element->flags & kVX9ElementQueued) != 0) {
            ProcessModelChangeQueue();
            element = ElementOf(model);
        }
        if (element != nullptr) {
            element->AddRef();
            result = mQuadGrid != nullptr && mQuadGrid->RemoveElement(element);
            if (result) {
                ElementsChanged();
                element->model = nullptr;
                if (mDrawingModels) {
                    // The pass drawing now may still list it: it stays alive, undrawn, until the
                    // pass ends.
                    model->AddRef();
                    element->AddRef();
                    mLetGoInPass.push_back({model, element});
                }
                model->Release(); // the grid's reference
            }
            model->SetCustomData(nullptr);
            element->Release();
        }
    }
    model->Release();
    return result;
}

bool cVX93DRender::MoveModel(cIY3DModelInstance* model) {
    if (model == nullptr)
        return false;
    VX93DGridElement* element = ElementOf(model);
    if (element == nullptr)
        return InsertModel(model);
    mFrameWanted = true;
    model->AddRef();
    if ((element->flags & kVX9ElementStatic) != 0)
        QueueChange(model, element, 2, element->bounds);
    else
        MoveGridElement(element, model);
    model->Release();
    return true;
}

bool cVX93DRender::ChangeModel(cIY3DModelInstance* model, int32 changeType) {
    if (changeType == 4)
        return MoveModel(model);
    if (model == nullptr)
        return false;
    VX93DGridElement* element = ElementOf(model);
    if (element == nullptr)
        return false;
    mFrameWanted = true;
    ElementsChanged();
    if (changeType == 1) {
        if (model->GetDrawAttributes().highlight != 0) {
            element->flags |= kVX9ElementHighlighted;
            mQuadGrid->SetQuadrantFlagsForElement(element, 1);
        } else {
            element->flags = static_cast<uint16>(element->flags & ~kVX9ElementHighlighted);
        }
        return true;
    }
    if ((element->flags & kVX9ElementStatic) == 0 && changeType != 5)
        return true;
    const int8 kind = changeType == 2 ? 3 : changeType == 3 ? 4 : 5;
    QueueChange(model, element, kind, cY3DBoundingBox());
    return true;
}

bool cVX93DRender::IsModelInserted(cIY3DModelInstance* model) {
    if (model == nullptr)
        return false;
    VX93DGridElement* element = ElementOf(model);
    if (element == nullptr)
        return false;
    if ((element->flags & kVX9ElementQueued) == 0)
        return true;
    for (const ModelChangeQueueItem& item : mChangeQueue)
        if (item.model == model && item.kind == 1)
            return false;
    if (mChangeQueue.size() > 8)
        ProcessModelChangeQueue();
    return true;
}

void cVX93DRender::ProcessModelChangeQueue() {
    if (mProcessingQueue)
        return;
    const bool dirty = !mFullUpdatePending && mBackingStoreEnabled;
    mProcessingQueue = true;
    // Items may be appended while the queue is worked through (a removal that processes): walk by
    // index over what is there now.
    std::vector<ModelChangeQueueItem> items;
    items.swap(mChangeQueue);
    auto layerOf = [](const VX93DGridElement* e) { return (e->flags & kVX9ElementOwnRegion) != 0 ? 1 : 0; };
    for (ModelChangeQueueItem& item : items) {
        cIY3DModelInstance* model = item.model;
        if (model == nullptr)
            continue;
        VX93DGridElement* element = ElementOf(model);
        if (element != nullptr) {
            ElementsChanged();
            element->flags = static_cast<uint16>(element->flags & ~kVX9ElementQueued);
            cY3DBoundingBox now;
            switch (item.kind) {
            case 0:
                element->flags |= kVX9ElementStatic;
                if (dirty) {
                    model->GetWorldBounds(now);
                    AddDirtyRectangle(layerOf(element), &now.min.x, &now.max.x, model, 0);
                }
                break;
            case 1:
                element->flags = static_cast<uint16>(element->flags & ~kVX9ElementStatic);
                if (dirty)
                    AddDirtyRectangle(2, &item.box.min.x, &item.box.max.x, model, 0);
                RemoveModel(model);
                break;
            case 2:
                if (!MoveGridElement(element, model)) {
                    // It left the grid: take its old picture out of the backing store.
                    if (dirty)
                        AddDirtyRectangle(2, &item.box.min.x, &item.box.max.x, model, 0);
                } else if (dirty) {
                    model->GetWorldBounds(now);
                    const int32 layer = layerOf(element);
                    // Drawing the model over the picture covers its new place only: where it was
                    // is a region to redraw, or its old picture stays in the backing store.
                    const int32 oldLayer = layer == 0 ? 2 : layer;
                    const cY3DBoundingBox& old = item.box;
                    const float e = 0.0001f;
                    const bool inside = !old.IsEmpty() && !now.IsEmpty() && now.min.x >= old.min.x - e &&
                                        now.min.y >= old.min.y - e && now.min.z >= old.min.z - e &&
                                        now.max.x <= old.max.x + e && now.max.y <= old.max.y + e &&
                                        now.max.z <= old.max.z + e;
                    if (inside || old.IsEmpty() || now.IsEmpty()) {
                        cY3DBoundingBox u = old.IsEmpty() ? now : old;
                        if (!old.IsEmpty() && !now.IsEmpty())
                            u = cY3DBoundingBox(
                                std::min(old.min.x, now.min.x), std::min(old.min.y, now.min.y),
                                std::min(old.min.z, now.min.z), std::max(old.max.x, now.max.x),
                                std::max(old.max.y, now.max.y), std::max(old.max.z, now.max.z));
                        AddDirtyRectangle(old.IsEmpty() ? layer : oldLayer, &u.min.x, &u.max.x, model, 0);
                    } else {
                        AddDirtyRectangle(oldLayer, &old.min.x, &old.max.x, model, 0);
                        AddDirtyRectangle(layer, &now.min.x, &now.max.x, model, 0);
                    }
                }
                break;
            case 3:
            case 4:
                if (dirty) {
                    model->GetWorldBounds(now);
                    AddDirtyRectangle(item.kind == 3 ? 0 : 3, &now.min.x, &now.max.x, model, 0);
                }
                break;
            default: {
                const bool was = (element->flags & kVX9ElementStatic) != 0;
                UpdateGridElementObjectFlags(model, element);
                const bool is = ModelShouldGoIntoBackingStore(element);
                if (is)
                    element->flags |= kVX9ElementStatic;
                else
                    element->flags = static_cast<uint16>(element->flags & ~kVX9ElementStatic);
                // From now on the dynamic pass draws it: its quadrants may have stopped being visited
                // (they held only static models), whether or not the change is redrawn as a region.
                if (!is && was)
                    mQuadGrid->SetQuadrantFlagsForElement(element, 1);
                if (dirty) {
                    model->GetWorldBounds(now);
                    if (is && !was)
                        AddDirtyRectangle(layerOf(element), &now.min.x, &now.max.x, model, 8);
                    else if (!is && was)
                        AddDirtyRectangle(2, &now.min.x, &now.max.x, model, 0);
                }
                break;
            }
            }
        }
        model->Release();
    }
    // Changes queued while this ran (none in practice) wait for the next round.
    mProcessingQueue = false;
}

void cVX93DRender::ClearModelChangeQueue() {
    if (mProcessingQueue)
        return;
    mProcessingQueue = true;
    std::vector<ModelChangeQueueItem> items;
    items.swap(mChangeQueue);
    for (ModelChangeQueueItem& item : items) {
        if (item.model != nullptr && ElementOf(item.model) != nullptr) {
            VX93DGridElement* element = ElementOf(item.model);
            ElementsChanged();
            element->flags = static_cast<uint16>(element->flags & ~(kVX9ElementStatic | kVX9ElementQueued));
            RemoveModel(item.model);
        }
        if (item.model != nullptr)
            item.model->Release();
    }
    mProcessingQueue = false;
}

// ---- The occupants' seam ----

namespace {
cIY3DModelInstance* AsInstance(cIKWUnknown* model) {
    cIY3DModelInstance* instance = nullptr;
    if (model == nullptr ||
        !model->QueryInterface(kIY3DModelInstanceIID, reinterpret_cast<void**>(&instance)))
        return nullptr;
    instance->Release(); // the caller holds the model
    return instance;
}
} // namespace

bool cVX93DRender::IsModelInserted(cIKWUnknown* model) const {
    cIY3DModelInstance* instance = AsInstance(model);
    return instance != nullptr && const_cast<cVX93DRender*>(this)->IsModelInserted(instance);
}
bool cVX93DRender::InsertModel(cIKWUnknown* model) {
    cIY3DModelInstance* instance = AsInstance(model);
    return instance != nullptr && InsertModel(instance);
}
bool cVX93DRender::RemoveModel(cIKWUnknown* model) {
    cIY3DModelInstance* instance = AsInstance(model);
    return instance != nullptr && RemoveModel(instance);
}
bool cVX93DRender::MoveModel(cIKWUnknown* model) {
    cIY3DModelInstance* instance = AsInstance(model);
    return instance != nullptr && MoveModel(instance);
}
bool cVX93DRender::ChangeModel(cIKWUnknown* model, int32 what) {
    cIY3DModelInstance* instance = AsInstance(model);
    return instance != nullptr && ChangeModel(instance, what);
}

bool cVX93DRender::IsModelInserted(cIVX9DirectModel* model) const {
    return mDirectModels.count(model) != 0;
}

bool cVX93DRender::InsertModel(cIVX9DirectModel* model) {
    if (model == nullptr || mDirectModels.count(model) != 0)
        return false;
    auto* instance = new cDirectModelInstance(model);
    instance->AddRef();
    if (!InsertModel(static_cast<cIY3DModelInstance*>(instance))) {
        instance->Release();
        return false;
    }
    mDirectModels[model] = instance;
    return true;
}

bool cVX93DRender::RemoveModel(cIVX9DirectModel* model) {
    auto it = mDirectModels.find(model);
    if (it == mDirectModels.end())
        return false;
    cIY3DModelInstance* instance = it->second;
    mDirectModels.erase(it);
    const bool removed = RemoveModel(instance);
    instance->Release();
    return removed;
}

bool cVX93DRender::PackRenderState(const int32 a[14], uint64& packed) {
    const cVX9PackedRenderState s =
        VX9PackRenderState(a[0] != 0, a[1] != 0, a[2] != 0, a[3] != 0, a[4] != 0, a[5], a[6] != 0, a[7], a[8],
                           a[9], a[10], float(a[11]), a[12], a[13]);
    packed = (uint64(s.mask) << 32) | s.value;
    return true;
}

bool cVX93DRender::PackRenderState(const int32 a[14], float alphaReference, uint64& packed) {
    const cVX9PackedRenderState s =
        VX9PackRenderState(a[0] != 0, a[1] != 0, a[2] != 0, a[3] != 0, a[4] != 0, a[5], a[6] != 0, a[7], a[8],
                           a[9], a[10], alphaReference, a[12], a[13]);
    packed = (uint64(s.mask) << 32) | s.value;
    return true;
}

void cVX93DRender::SetRenderState(VX9DrawContext* context, uint64 packed) {
    if (context != nullptr)
        context->SetRenderState(cVX9PackedRenderState(uint32(packed), uint32(packed >> 32)));
}

void cVX93DRender::SetSelfLitShade(VX9DrawContext* context, const float colour[3]) {
    if (context != nullptr)
        context->SetSelfLitShade(cY3DVector3(colour[0], colour[1], colour[2]));
}

void cVX93DRender::ResetShade(VX9DrawContext* context) {
    if (context != nullptr)
        context->ResetShade();
}

bool cVX93DRender::DrawTriangles(VX9DrawContext* context, cY3DTextureBinding* binding,
                                 const VX9ColouredVertex* vertices, uint32 vertexCount, const uint16* indices,
                                 uint32 indexCount, uint32 wrap) {
    static_assert(sizeof(VX9ColouredVertex) == sizeof(sVF_V3F_C4UB_T2F));
    static_assert(offsetof(VX9ColouredVertex, r) == offsetof(sVF_V3F_C4UB_T2F, color));
    static_assert(offsetof(VX9ColouredVertex, u) == offsetof(sVF_V3F_C4UB_T2F, u));
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (context == nullptr || binding == nullptr || factory == nullptr || vertices == nullptr ||
        indices == nullptr || indexCount < 3 || indexCount % 3 != 0)
        return false;
    for (uint32 i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return false;
    const uint32 texture = factory->GetBindingSortValue(binding);
    if (texture == 0)
        return false;
    context->ResetModelViewTransform();
    context->EnableTextureStateFlag(true, 0);
    context->SetTexture(texture, 0);
    context->SetTexWrapModes(wrap, wrap, 0);
    context->SetTexFiltering(1, 1, 0);
    // The same layout as the driver's vertex (checked above): the driver reads the array as it is.
    context->SetVertexBuffer(kGDVertexFormatV3F_C4UB_T2F, vertexCount, vertices);
    context->DrawPrimsIndexed(kGDPrimTriangleList, int32(indexCount), indices);
    return true;
}

bool cVX93DRender::PickBox(cVX9PickContext* context, const float min[3], const float max[3]) {
    if (context == nullptr)
        return false;
    const float origin[3] = {context->origin.x, context->origin.y, context->origin.z};
    const float direction[3] = {context->direction.x, context->direction.y, context->direction.z};
    float hit[3];
    if (!VX9GeometryUtilities::RayIntersectsBoundingBox(origin, direction, min, max, hit))
        return false;
    const float dx = hit[0] - origin[0], dy = hit[1] - origin[1], dz = hit[2] - origin[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance > context->nearest)
        return false;
    context->nearest = distance;
    return true;
}

bool cVX93DRender::DrawGroundQuad(VX9DrawContext* context, cY3DTextureBinding* binding, const VX9GroundQuad& quad,
                                  cIKWUnknown*) {
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (context == nullptr || binding == nullptr || factory == nullptr)
        return false;
    const uint32 texture = factory->GetBindingSortValue(binding);
    if (texture == 0)
        return false;
    // One texture repeat per repeatLength world units along x and z from the texture's origin.
    const float repeat = quad.repeatLength > 0.0f ? quad.repeatLength : 16.0f;
    sVF_V3F_T2F v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].x = quad.corners[i][0];
        v[i].y = quad.corners[i][1];
        v[i].z = quad.corners[i][2];
        v[i].u = (quad.corners[i][0] - quad.textureOrigin[0]) / repeat;
        v[i].v = (quad.corners[i][2] - quad.textureOrigin[2]) / repeat;
    }
    context->ResetModelViewTransform();
    if (quad.renderState != 0)
        context->SetRenderState(cVX9PackedRenderState(uint32(quad.renderState), uint32(quad.renderState >> 32)));
    const int32 offset = context->GetDepthOffset();
    context->SetDepthOffset(quad.depthOffset);
    context->EnableTextureStateFlag(true, 0);
    context->SetTexture(texture, 0);
    context->DrawPrims(kGDPrimTriangleFan, kGDVertexFormatV3F_T2F, 4, v);
    context->SetDepthOffset(offset);
    return true;
}

void cVX93DRender::RenderModelInstance(VX9DrawContext* context, cIY3DModelInstance* instance,
                                       cIY3DMeshAndMaterial* meshes, VX9DrawAttributes* attributes,
                                       bool highlightPass) {
    if (context != nullptr && attributes != nullptr)
        context->RenderModelInstance(instance, meshes, *attributes, highlightPass);
}

bool cVX93DRender::GetSpriteView(VX9DrawContext* context, cY3DSpriteView& view) {
    if (context == nullptr)
        return false;
    cY3DCamera* camera = context->GetCamera();
    if (camera == nullptr && context->cameraControl != nullptr)
        camera = context->cameraControl->GetCamera();
    if (camera == nullptr)
        return false;
    view.zoom = context->zoom;
    view.rotation = context->rotation;
    view.cameraRotation = camera->LocalXform().GetRotation();
    view.magnification = 1.0f;
    view.unitsPerPixel = 0.0f;
    if (context->cameraControl != nullptr) {
        view.magnification = context->cameraControl->GetCustomMagnification();
        if (context->viewUtilities != nullptr)
            view.unitsPerPixel = context->cameraControl->GetUnitsPerPixel();
    }
    if (!(view.unitsPerPixel > 0.0f) && context->viewportWidth > 0) {
        float left, right, bottom, top, nearZ, farZ;
        camera->GetViewVolume(left, right, bottom, top, nearZ, farZ);
        view.unitsPerPixel = (right - left) / float(context->viewportWidth);
    }
    return view.unitsPerPixel > 0.0f;
}

bool cVX93DRender::DrawSpriteQuad(VX9DrawContext* context, cIY3DModelInstance* instance,
                                  const cY3DSpriteVertex* corners, uint32 texture,
                                  const VX9DrawAttributes& attributes) {
    if (context == nullptr || corners == nullptr)
        return false;
    context->RenderSpriteQuad(instance, corners, texture, attributes);
    return true;
}

// ---- View objects ----

bool cVX93DRender::AddViewObject(cIVX9ViewObject3D* object, int32 stage, uint32 priority) {
    const int list = ListOfStage(stage);
    if (list < 0 || object == nullptr)
        return false;
    object->AddRef();
    auto& objects = mViewObjects[list];
    auto at = std::find_if(objects.begin(), objects.end(),
                           [&](const ViewObjectInfo& i) { return i.priority > priority; });
    objects.insert(at, {object, priority});
    mFrameWanted = true;
    if (stage == 0 || stage == 2)
        mBackingStoreValid = false;
    return true;
}

bool cVX93DRender::RemoveViewObject(cIVX9ViewObject3D* object) {
    if (object == nullptr)
        return false;
    bool found = false;
    if (object == mTerrainView) {
        mTerrainView->Release();
        mTerrainView = nullptr;
        mDrawContext->terrainView = nullptr;
        found = true;
    }
    for (int list = 0; list < 4; ++list) {
        auto& objects = mViewObjects[list];
        for (auto it = objects.begin(); it != objects.end();) {
            if (it->object == object) {
                cIVX9ViewObject3D* held = it->object;
                it = objects.erase(it);
                held->Release();
                found = true;
                mFrameWanted = true;
                if (list < 2)
                    mBackingStoreValid = false;
            } else {
                ++it;
            }
        }
    }
    return found;
}

bool cVX93DRender::FindViewObject(cIVX9ViewObject3D* object) const {
    if (object != nullptr && object == mTerrainView)
        return true;
    for (const auto& list : mViewObjects)
        for (const ViewObjectInfo& info : list)
            if (info.object == object)
                return true;
    return false;
}

// ---- Messages ----

bool cVX93DRender::DoMessage(cIKWMessage2* message) {
    if (message == nullptr)
        return true;
    cIKWMessage2Standard* standard = nullptr;
    message->QueryInterface(kIKWMessage2StandardIID, reinterpret_cast<void**>(&standard));
    auto pair = [&](bool second) -> const int32* {
        if (standard == nullptr)
            return nullptr;
        return static_cast<const int32*>(second ? standard->GetVoid2() : standard->GetVoid1());
    };
    switch (message->GetType()) {
    case kMsgViewZoomRotation: {
        const int32* a = pair(false);
        const int32* b = pair(true);
        if (a != nullptr && b != nullptr && a[1] != b[1])
            DoViewRotationChange2(a[0], a[1], b[0], b[1]);
        break;
    }
    case kMsgViewZoomRotation2: {
        mPendingTranslationX = mPendingTranslationY = 0;
        const int32* a = pair(false);
        const int32* b = pair(true);
        if (a != nullptr && b != nullptr) {
            if (a[0] != b[0])
                DoViewZoomChange3(a[0], a[1], b[0], b[1]);
            if (a[1] != b[1])
                DoViewRotationChange3(a[0], a[1], b[0], b[1]);
        }
        break;
    }
    case kMsgViewMoved:
        DoViewTranslationChange3();
        break;
    case kMsgViewOther:
    case kMsgDeviceRestored:
        ForceFullRedraw();
        break;
    case kMsgCameraChanged:
        if (mTerrain != nullptr)
            UpdateVisibleTerrainMetrics();
        break;
    case kMsgTerrainRedisplay:
        if (mTerrain != nullptr && mTerrain->IsInitialized() && standard != nullptr) {
            const uint32 d1 = standard->GetData1(), d2 = standard->GetData2(), d3 = standard->GetData3();
            const uint32 kind = standard->GetData4();
            const float s = mTerrain->CellWidth();
            const float mn[3] = {float(d1 >> 16) * s, float(d3 >> 16), float(d2 >> 16) * s};
            const float mx[3] = {float(d1 & 0xFFFF) * s, float(d3 & 0xFFFF), float(d2 & 0xFFFF) * s};
            AddDirtyRectangle(3, mn, mx, nullptr, kind >= 1 && kind <= 3 ? 8 : 0);
        }
        break;
    case kMsgCityInitialised:
        TakeCity();
        break;
    case kMsgVideoPreferences:
        RefreshPartialCopyFlags();
        FollowBackingStoreZoomLimit(mDrawContext->zoom);
        // The render properties switch what is drawn (water effects, the dynamic view, shadows).
        mFrameWanted = true;
        break;
    case kMsgExemplarAdded:
        ReadProperties();
        break;
    case kMsgTexturesRecreate:
        // The device came back without its textures: upload the background picture again.
        if (mBackgroundBuffer != nullptr && mBackgroundTexture != 0) {
            cIKWBuffer* picture = mBackgroundBuffer;
            picture->AddRef();
            const bool groundPlane = mGroundPlane;
            SetBackgroundPicture(static_cast<cIKWBuffer*>(nullptr), false);
            SetBackgroundPicture(picture, groundPlane);
            picture->Release();
        }
        break;
    case kKWCanvasMessageType: {
        // A display-mode change drops every driver texture, and the driver hands their handles out
        // again: the background's is forgotten with the old mode, never drawn with or freed, and the
        // picture of a buffer is made again in the new one.
        cJNAutoRefCount<cIKWCanvasMessage> canvas;
        if (!message->QueryInterface(kIKWCanvasMessageIID, canvas.AsPPVoidParam()) || !canvas)
            break;
        if (canvas->EventType() == cIKWCanvasMessage::kCanvasEventWindowDestroyed) {
            mBackgroundTexture = 0;
            if (mBackgroundBuffer == nullptr)
                mBackgroundWidth = mBackgroundHeight = 0;
            // The kept picture's buffer regions went the same way, and their handles too.
            ForgetBackingStore();
            mBackingStoreEnabled = mBackingStoreValid = false;
        } else if (canvas->EventType() == cIKWCanvasMessage::kCanvasEventSized) {
            FollowViewportSize();
        } else if (canvas->EventType() == cIKWCanvasMessage::kCanvasEventWindowCreated) {
            if (mBackgroundBuffer != nullptr && mBackgroundTexture == 0) {
                cJNAutoRefCount<cIKWBuffer> picture(mBackgroundBuffer);
                const bool groundPlane = mGroundPlane;
                SetBackgroundPicture(static_cast<cIKWBuffer*>(nullptr), false);
                SetBackgroundPicture(picture.get(), groundPlane);
            }
            // Regions of the new mode (the first renderer to hear makes them for all), and a whole
            // frame drawn into them.
            TakeBackingStoreOfMode();
        }
        break;
    }
    default:
        break;
    }
    if (standard != nullptr)
        standard->Release();
    return true;
}

// ---- Saved record ----

bool cVX93DRender::Write(cIKWOStream& stream) const {
    stream.SetUint16(kRecordVersion);
    stream.SetSint32(mViewportWidth);
    stream.SetSint32(mViewportHeight);
    stream.SetSint32(mViewportRect.left);
    stream.SetSint32(mViewportRect.top);
    stream.SetSint32(mViewportRect.right);
    stream.SetSint32(mViewportRect.bottom);
    if (mCameraControl != nullptr) {
        stream.SetKWSerializable(*mCameraControl);
    } else {
        // A fresh control in place of the missing one, so the record keeps its shape.
        cIKWUnknown* fresh = KWCOM_CreatecVX9CameraControl();
        auto* control = static_cast<cVX9CameraControl*>(static_cast<cIKWSerializable*>(fresh));
        control->AddRef();
        stream.SetKWSerializable(*control);
        control->Release();
    }
    stream.SetUint32(mProjectionStamp);
    stream.SetUint32(mViewStamp);
    stream.SetSint32(mCameraView);
    return !stream.GetError();
}

bool cVX93DRender::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kRecordVersion)
        return false;
    int32 v[6] = {};
    for (int32& x : v)
        stream.GetSint32(x);
    if (stream.GetError())
        return false;
    const int32 w = v[0], h = v[1];
    const cJNRect rect(v[2], v[3], v[4], v[5]);
    if (w < 0 || h < 0 || w > kLargestViewport || h > kLargestViewport || rect.left < 0 || rect.top < 0 ||
        rect.left > rect.right || rect.top > rect.bottom || rect.right > kLargestViewport ||
        rect.bottom > kLargestViewport)
        return false;
    // The control is read into a fresh one and kept only when the whole record holds.
    cIKWUnknown* fresh = KWCOM_CreatecVX9CameraControl();
    auto* control = static_cast<cVX9CameraControl*>(static_cast<cIKWSerializable*>(fresh));
    control->AddRef();
    uint32 projection = 0, view = 0;
    int32 cameraView = 0;
    const bool ok = stream.GetKWSerializable(*control) && stream.GetUint32(projection) &&
                    stream.GetUint32(view) && stream.GetSint32(cameraView) && !stream.GetError() &&
                    cameraView >= kCameraNone && cameraView <= kCameraUI;
    if (ok) {
        SetViewportSize(uint32(w), uint32(h));
        mViewportRect = rect;
        if (mCameraControl == nullptr)
            SetCameraControl(control);
        else {
            // The control the view already holds takes the saved view: zoom and turn, then the
            // target the player had moved to (a turn may move the target, so it goes last).
            mCameraControl->SetZoomAndRotation(control->GetZoom(), control->GetRotation());
            mCameraControl->SetViewTargetPosition(control->GetViewTargetPosition());
        }
        mProjectionStamp = projection;
        mViewStamp = view;
        mCameraView = cameraView;
    }
    control->Release();
    return ok;
}

void cVX93DRender::GetStatsString1(std::string& out) const {
    char text[256];
    std::snprintf(text, sizeof text, "SPS:%.1f BST:%u BRT:%u VCT:%u PrVDT:%u TeDT:%u PoVDT:%u ToDT:%u", 0.0,
                  mStats[0], mStats[1], mStats[2], mStats[3], mStats[4], mStats[5], mStats[6]);
    out = text;
}

void cVX93DRender::GetStatsString2(std::string& out) const {
    char text[256];
    std::snprintf(text, sizeof text, "QGT:%u MST:%u MTC:%u, MC1:%u MDC:%u AIT:%u AMT:%u ART:%u TPT%u MPT:%u",
                  mStats[7], mStats[8], mStats[9], mStats[10], mStats[11], mStats[12], mStats[13], mStats[14],
                  mStats[15], mStats[16]);
    out = text;
}

cIKWUnknown* KWCOM_CreatecVX93DRender() {
    return static_cast<cIVX93DRender*>(new cVX93DRender());
}

uint32 KWCOM_cVX93DRenderCLSID() {
    return kVX93DRenderClassID;
}

cVX93DRender* VX9CityRenderer() {
    cIVX93DRender* renderer = QP::spRenderer;
    void* found = nullptr;
    if (renderer == nullptr || !renderer->QueryInterface(kVX93DRenderClassID, &found) || found == nullptr)
        return nullptr;
    // The cached pointer holds no reference: the one the query added goes back at once.
    renderer->Release();
    return static_cast<cVX93DRender*>(static_cast<cIVX93DRender*>(found));
}
