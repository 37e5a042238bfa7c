// The city view window: its life as the city screen and as the city's 3D view, its messages, the
// input it routes, its camera moves and its saved state.
#include "view/vx9_view3d_win.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "city/city/vx9_city_interface.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/message_target2_unknown.h"
#include "ground/auto_ref_count.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ground/kw_unknown.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/cursors/cursor_manager.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/instance/y3d_model_instance.h"
#include "occupants/filters/view_occupant_filters.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/vx9_placeable_object.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "os/alerts.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_property.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/animation/vx9_animation_tick_manager.h"
#include "render/camera/vx9_camera_control.h"
#include "render/context/vx9_draw_context.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_services.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/renderer/vx9_3d_render.h"
#include "render/view/vx9_view_utilities.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "ui/base/keys/jn_win_key_accelerator_res.h"
#include "ui/base/keys/kw_win_key_accelerator_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"
#include "view/vx9_cursor_text_win.h"
#include "view/vx9_view_host.h"
#include "view/vx9_view_input_control_city_scroll.h"
#include "view/vx9_view_input_control_network_tool.h"
#include "view/vx9_view_input_control_interface.h"
#include "view/vx9_zone_overlay_view.h"

namespace {

// The sky behind the city where no ground is drawn.
constexpr float kClearColour[4] = {0.42f, 0.58f, 0.74f, 1.0f};

// The packed starter models: their group and the house, tree and sign post in it.
constexpr uint32 kStarterModelGroup = 0x6B0D4A00;
constexpr uint32 kStarterModels[3] = {1, 2, 3};
// The starter props' square: its side in props, the spacing and a prop's footprint (world units).
constexpr int32 kStarterPropSide = 5;
constexpr float kStarterPropSpacing = 48.0f;
constexpr float kStarterPropFoot = 32.0f;
constexpr uint32 kStarterPropType = 0x5100;

// Passes the starter props wait for all their models before the view says how many have them.
constexpr uint32 kStarterPropReportPasses = 300;

cIKWCmdLine* CommandLine() {
    cIKWFrameWork* fw = JNGetFramework();
    return fw != nullptr ? fw->CommandLine() : nullptr;
}

bool StarterPropsSwitch() {
    cIKWCmdLine* cmd = CommandLine();
    return cmd != nullptr && cmd->IsSwitchPresent(cJNString("StarterProps"));
}

// The zoom the view starts at: -CityZoom:N, N from 0 (farthest) to 4 (nearest); -1 when the switch
// is absent or its value is no such zoom (said on the console).
int32 StartZoomSwitch() {
    cIKWCmdLine* cmd = CommandLine();
    cJNString value;
    if (cmd == nullptr || !cmd->IsSwitchPresent(cJNString("CityZoom"), value, true))
        return -1;
    const std::string& text = value.str();
    int32 zoom = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), zoom);
    if (error != std::errc() || end != text.data() + text.size() || zoom < 0 || zoom > 4) {
        MacDebug::MessageToConsole("CityZoom: \"%s\" is not a zoom from 0 (farthest) to 4 (nearest).",
                                   text.c_str());
        return -1;
    }
    return zoom;
}

// The city's life, its saves and loads, and the camera's moves, as the view hears them on message
// server 2 (the city saver and loader send the segment as void 1).
constexpr uint32 kMsgCityInited = 0x26D31EC1;
constexpr uint32 kMsgCityShuttingDown = 0x26D31EC2;
constexpr uint32 kMsgLoadRead = 0x26C63341;
constexpr uint32 kMsgSaveBegin = 0x26C63343;
constexpr uint32 kMsgViewChanged = 0xA6B79602;
constexpr uint32 kMsgViewTargetMoved = 0xA6B79612;
constexpr uint32 kMsgMagnificationChanged = 0xA6B79621;
constexpr uint32 kCommandQuitGame = 0x6A935E3C;
// The budget simulator's monthly pass found the city bankrupt.
constexpr uint32 kMsgBudgetFailure = 0xAA5CF1E3;
// Posted as a scroll starts and as it ends, for the subsystems that do less while the view moves.
constexpr uint32 kMsgScrollBegin = 0xCAD61E00;
constexpr uint32 kMsgScrollEnd = 0xEAD61E16;
// The view's tuning exemplar and its scroll properties.
constexpr uint32 kTuningType = 0x6534284A;
constexpr uint32 kTuningGroup = 0x690F693F;
constexpr uint32 kTuningInstance = 0xE90F6C84;
constexpr uint32 kTuningStopFactor = 0x4975DD20;
constexpr uint32 kTuningRelativeStop = 0x4975DD25;
constexpr uint32 kTuningEdgeSpeed = 0x49E5522F;
constexpr uint32 kTuningKeyboardSpeed = 0xA9E581FB;

void PostPlainMessage(uint32 type) {
    if (QP::spMS2 == nullptr)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(type);
    QP::spMS2->MessagePost(message, false);
}
constexpr uint32 kViewMessages[] = {kMsgCityInited,  kVX9MsgClockVisualFiveMinutes, kMsgCityShuttingDown,
                                    kMsgLoadRead,    kMsgSaveBegin,
                                    kMsgViewChanged, kMsgViewTargetMoved,           kMsgMagnificationChanged,
                                    kMsgBudgetFailure};

} // namespace

// The view's face on message server 2. The server holds a target by a reference while it delivers
// to it, so the face outlives a view stopped or gone in the middle of a delivery: the view lets go
// of it as it stops, and what comes after reaches nothing.
class cVX9View3DWin::cMessages final : public cJNMessageTarget2Unknown {
public:
    explicit cMessages(cVX9View3DWin* view) : mView(view) {}

    bool DoMessage(cIKWMessage2* message) override {
        if (mView != nullptr && message != nullptr)
            mView->DoMessage2(message);
        return true;
    }
    void Detach() { mView = nullptr; }

private:
    cVX9View3DWin* mView;
};

bool cVX9View3DWin::Start() {
    if (mRenderer != nullptr)
        return true;
    cIKWGDriver* driver = QP::spGDriver;
    if (driver == nullptr || KWCOM() == nullptr)
        return false;
    const sGDRect viewport = driver->GetViewport();
    const int32 width = viewport.right - viewport.left, height = viewport.bottom - viewport.top;
    if (width <= 0 || height <= 0)
        return false;

    cIVX93DRender* face = nullptr;
    if (!KWCOM()->GetClassObject(kVX93DRenderCLSID, kVX93DRenderIID, reinterpret_cast<void**>(&face)) ||
        face == nullptr)
        return false;
    cIKWSerializable* controlFace = nullptr;
    bool controlMade = false;
    try {
        controlMade = KWCOM()->GetClassObject(kVX9CameraControlCLSID, kVX9CameraControlIID,
                                              reinterpret_cast<void**>(&controlFace)) &&
                      controlFace != nullptr;
    } catch (...) {
        face->Release();
        throw;
    }
    if (!controlMade) {
        face->Release();
        return false;
    }
    // A start that runs out of memory part way is undone: the view does not run, and what it made
    // and told others of goes again.
    try {
        // The class ids name these very classes: the faces are theirs.
        mRenderer = static_cast<cVX93DRender*>(face);
        mControl = static_cast<cVX9CameraControl*>(controlFace);
        mCamera = new cY3DCamera();
        mCamera->AddRef();

        QP::spRenderer = mRenderer;
        QP::spViewUtilities = mRenderer->GetViewUtilities();
        mRenderer->SetViewportSize(uint32(width), uint32(height));
        mRenderer->SetGraphicSystem(QP::spGS2);
        mRenderer->SetGDriver(driver);
        mRenderer->SetCamera(mCamera);
        mControl->SetViewportSize(width, height);
        mControl->Init(cY3DVector3(2048.0f, 0.0f, 2048.0f), mCamera);
        mRenderer->SetCameraControl(mControl);
        mRenderer->Init();
        // The renderer makes its lighting manager as it starts.
        QP::spLightingManager = mRenderer->GetLightingManager();
        mControl->UpdateCameraPosition(cVX9CameraControl::kReasonSetUp);
        if (const int32 zoom = StartZoomSwitch(); zoom >= 0)
            mRenderer->SetZoom(zoom);
        mRenderer->SetViewportClearColor(kClearColour);
        StartAnimationAndModels();
        // The graphic system paints the city under its windows, when it runs over this very driver.
        if (QP::spGS != nullptr && QP::spGS2 != nullptr && QP::spGS2->GetGDriver() == driver &&
            QP::spGS2->GetScene() == nullptr) {
            mGraphics = QP::spGS;
            mGraphics2 = QP::spGS2;
            mGraphics2->SetScene(this);
        }
        mStarterPropsAsked = StarterPropsSwitch();
        mStartToolPending = true;
        mStarterPropsPlaced = mStarterPropsReported = false;
        mStarterPropPasses = 0;
        mTargetOnGround = false;
        mMessages = new cMessages(this);
        mMessages->AddRef();
        if (QP::spMS2 != nullptr)
            for (uint32 type : kViewMessages)
                QP::spMS2->AddNotification(mMessages, type);
        // A view started after its city was set up (the video mode came later) missed that message.
        if (QP::sp24HourClock != nullptr) {
            ApplyDayNightMode();
            UpdateAmbientLightLevel();
        }
        TakeCitySize();
        QP::spView3D = this;
        QP::spView3DWin = this;
        mLastFrameMicroseconds = VX9ViewClockMicroseconds();
        mViewMoved = true;
        if (mLoadedPending)
            ApplyLoadedState();
    } catch (...) {
        Stop();
        throw;
    }
    return true;
}

void cVX9View3DWin::ApplyDayNightMode() {
    cIVX924HourClock* clock = QP::sp24HourClock;
    if (clock == nullptr)
        return;
    clock->EnableDayNightTransitionNotifications(true);
    const cIVX9ViewHost* host = VX9GetViewHost();
    const uint8 mode = host != nullptr ? host->DayNightMode() : 0;
    // A mode the game does not know (a damaged preferences file) follows the clock: taken as it
    // stands, it would hold the light at whatever hour it had for good.
    clock->SetVisualTimeMode(mode <= cIVX924HourClock::kFixedMidnight
                                 ? static_cast<cIVX924HourClock::EVisualTimeMode>(mode)
                                 : cIVX924HourClock::kFollowClock);
}

void cVX9View3DWin::DoMessage2(cIKWMessage2* message) {
    // The game window leaves the quit command to the city screen while there is one.
    if (message->GetType() == kCommandQuitGame) {
        if (cIVX9ViewHost* host = VX9GetViewHost(); host != nullptr && GetFlag(kWinFlagInit))
            host->Quit();
        return;
    }
    if (mRenderer == nullptr)
        return;
    auto* standard = static_cast<cIKWMessage2Standard*>(nullptr);
    void* face = nullptr;
    if (message->QueryInterface(kIKWMessage2StandardIID, &face) && face != nullptr)
        standard = static_cast<cIKWMessage2Standard*>(face);
    const cJNAutoRefCount<cIKWMessage2Standard> held(standard);
    if (standard != nullptr)
        standard->Release(); // the holder keeps the one reference
    auto* segment = standard != nullptr ? static_cast<cIKWPersistDBSegment*>(standard->GetVoid1()) : nullptr;
    switch (message->GetType()) {
    case kMsgCityInited:
        if (mViewFilter == nullptr) {
            auto* filter = new cVX9RealisticOccupantFilter();
            filter->mShowEmptyLotBaseTextures = filter->mShowHiddenGroup = filter->mShowSignsAndTextDecals = true;
            filter->AddRef();
            mViewFilter = filter;
        }
        TakeCitySize();
        ApplyDayNightMode();
        UpdateAmbientLightLevel();
        ReadScrollTuning();
        SetZoomLimits(0, 5);
        if (mStartToolPending) {
            mStartToolPending = false;
            VX9TakeStartTool(this);
        }
        break;
    case kVX9MsgClockVisualFiveMinutes:
        UpdateAmbientLightLevel();
        break;
    case kMsgBudgetFailure:
        DeferBudgetFailure(message);
        break;
    case kMsgCityShuttingDown:
        DropDeferredMessages();
        mRouting.RemoveAll(true);
        mRouting.RemoveAllPersistent();
        mCost.Clear(false);
        break;
    case kMsgSaveBegin:
        mRouting.RemoveAll(false);
        break;
    case kMsgLoadRead:
        if (segment != nullptr)
            LoadViewState(segment);
        break;
    case kMsgViewChanged:
    case kMsgViewTargetMoved:
    case kMsgMagnificationChanged:
        // A new picture is due. The hidden pause follows the player's own moves of the view (its
        // scroll, zoom and turn calls), not every move of the camera: the city's set-up, a load or a
        // script placing the camera leaves the simulation as it runs.
        mViewMoved = true;
        // The tools see the ground under a cursor that stayed where it was.
        if (message->GetType() == kMsgViewTargetMoved && mMouseInside && GetWindowManager() != nullptr) {
            int32 x = 0, y = 0;
            if (GetWindowManager()->GetCursorRelativePosition(this, x, y))
                KWOnMouseMove(x, y, mLastModifiers);
        }
        break;
    default:
        break;
    }
}

void cVX9View3DWin::UpdateAmbientLightLevel() {
    cIVX924HourClock* clock = QP::sp24HourClock;
    cIVX9LightingManager* lighting = mRenderer != nullptr ? mRenderer->GetLightingManager() : nullptr;
    if (clock == nullptr || lighting == nullptr)
        return;
    const float time = float(clock->GetVisualHour()) + float(clock->GetVisualMinute()) / 60.0f;
    if (lighting->SetTimeOfDay(time))
        mRenderer->ForceFullRedraw();
}

void cVX9View3DWin::TakeCitySize() {
    // The camera looks from the city's corner for each turn of the view and holds its target within
    // bounds built from the city's corners; the renderer heard of the city first (it registered
    // before the view did) and has given its view utilities the city's extent, from which those
    // bounds are built. A city without an extent yet keeps the standard one.
    cIVX9City* city = QP::spCity;
    if (city == nullptr || mControl == nullptr)
        return;
    const float sizeX = city->SizeX(), sizeZ = city->SizeZ();
    if (!(sizeX > 0.0f && sizeZ > 0.0f))
        return;
    mControl->SetCitySize(sizeX, sizeZ);
    // The view opens on the middle of the city it shows, dropped onto its ground at the next frame.
    if (mNewCity && !mControl->IsLoaded() && mControl->SetViewTargetPosition(cY3DVector3(sizeX / 2.0f, 0.0f, sizeZ / 2.0f)))
        mTargetOnGround = false;
}

void cVX9View3DWin::PutViewTargetOnGround() {
    // The target starts on the plane y = 0, under ground that stands higher, and a turn of the view
    // turns about the target. It goes where the line of sight through it meets the terrain: the
    // camera stays where it is, and with it the picture.
    mTargetOnGround = true;
    cIVX9TerrainGrid* grid = VX9QueryTerrainGrid(QP::spTerrain);
    if (grid == nullptr)
        return;
    const cY3DVector3 sight = mControl->ConvertCameraPlanePointToWorldPoint(
        mControl->ConvertWorldPointToCameraPlanePoint(mControl->GetViewTargetPosition()));
    cY3DVector3 ground;
    if (grid->RayPick(sight, mControl->GetForward(), ground))
        mControl->SetViewTargetPosition(ground);
    grid->Release();
}

void cVX9View3DWin::PlaceStarterProps() {
    // Once the city is set up: the maker then knows its occupants.
    if (mModelMaker == nullptr || mModelMaker->GetOccupantManager() == nullptr || QP::spOccupantManager == nullptr)
        return;
    mStarterPropsPlaced = true;
    cIVX9ModelMakerView* view = VX9DefaultModelMakerView();
    float centre[2] = {0.0f, 0.0f};
    if (view == nullptr || !view->GetCentreGroundPoint(centre))
        return;
    const VX9Rect<int32>& city = mModelMaker->GetCityRect();
    const float side = kStarterPropSpacing * float(kStarterPropSide);
    const float extentX = float(city.right + 1) * 16.0f, extentZ = float(city.bottom + 1) * 16.0f;
    if (extentX < side || extentZ < side)
        return;
    // The square lies wholly inside the city, as near the view's centre as it can.
    const float x0 = std::clamp(centre[0] - side / 2.0f, 0.0f, extentX - side);
    const float z0 = std::clamp(centre[1] - side / 2.0f, 0.0f, extentZ - side);
    for (int32 i = 0; i < kStarterPropSide * kStarterPropSide; ++i) {
        const float x = x0 + kStarterPropSpacing * float(i % kStarterPropSide) + 8.0f;
        const float z = z0 + kStarterPropSpacing * float(i / kStarterPropSide) + 8.0f;
        auto* prop = new cVX9PropOccupant;
        if (prop == nullptr)
            continue; // the heap is exhausted (the class's operator new answers null)
        prop->AddRef();
        prop->SetPropType(kStarterPropType);
        // On the ground, or on the water where the ground lies under it.
        float y = 0.0f;
        if (QP::spTerrain != nullptr) {
            const float cx = x + kStarterPropFoot / 2.0f, cz = z + kStarterPropFoot / 2.0f;
            y = std::max(QP::spTerrain->GetAltitude(cx, cz), QP::spTerrain->GetWaterLevel(cx, cz));
        }
        const float lo[3] = {x, y, z}, hi[3] = {x + kStarterPropFoot, y + 16.0f, z + kStarterPropFoot};
        prop->SetBoundingBox(lo, hi);
        const uint32 key[3] = {kVX9ModelResourceType, kStarterModelGroup, kStarterModels[i % 3]};
        cJNAutoRefCount<cVXProperty> property(new cVXProperty(kVX9ModelKeySingle));
        property->RefUint32(key, 3);
        prop->AddProperty(static_cast<cIVXProperty*>(property.get()), false);
        prop->Init();
        if (!QP::spOccupantManager->InsertOccupant(prop, 0)) {
            prop->Shutdown();
            prop->Release();
            continue;
        }
        mStarterProps.push_back(prop);
    }
    MacDebug::MessageToConsole("Starter props: %u placed around (%.0f, %.0f).", unsigned(mStarterProps.size()),
                               double(x0), double(z0));
}

uint32 cVX9View3DWin::CountStarterPropsInRenderer() const {
    uint32 shown = 0;
    for (cVX9PropOccupant* prop : mStarterProps) {
        cIVX93DPlaceableObject* placeable = prop->GetPlaceableObject();
        if (placeable == nullptr || placeable->GetModelCount() == 0)
            continue;
        std::vector<cIKWUnknown*> models(placeable->GetModelCount());
        models.resize(placeable->GetModels(models.data(), static_cast<uint32>(models.size())));
        bool inserted = !models.empty();
        for (cIKWUnknown* model : models) {
            void* face = nullptr;
            if (model == nullptr || !model->QueryInterface(kIY3DModelInstanceIID, &face) || face == nullptr) {
                inserted = false;
                continue;
            }
            auto* instance = static_cast<cIY3DModelInstance*>(face);
            inserted = inserted && mRenderer->IsModelInserted(instance);
            instance->Release();
        }
        shown += inserted ? 1 : 0;
    }
    return shown;
}

void cVX9View3DWin::ReportStarterProps() {
    // The background loader hands the models over some passes later: the count is said once all
    // props have theirs, or after a while with those that have.
    const uint32 shown = CountStarterPropsInRenderer();
    if (shown < mStarterProps.size() && ++mStarterPropPasses < kStarterPropReportPasses)
        return;
    mStarterPropsReported = true;
    MacDebug::MessageToConsole("Starter props: %u of %u have their models in the renderer.", shown,
                               unsigned(mStarterProps.size()));
}

void cVX9View3DWin::FileStarterProps(bool filed) {
    if (mStarterProps.empty() || QP::spOccupantManager == nullptr || mStarterPropsOut == !filed)
        return;
    mStarterPropsOut = !filed;
    for (cVX9PropOccupant* prop : mStarterProps) {
        if (filed)
            QP::spOccupantManager->InsertOccupant(prop, 0);
        else
            QP::spOccupantManager->RemoveOccupant(prop, false, 0);
    }
}

void cVX9View3DWin::RemoveStarterProps() {
    mStarterPropsOut = false;
    for (cVX9PropOccupant* prop : mStarterProps) {
        if (QP::spOccupantManager != nullptr)
            QP::spOccupantManager->RemoveOccupant(prop, false, 0);
        // The maker stops right after this and would not hear of the shutdown any more: the models
        // go now, and with them their hold on the prop.
        if (cIVX93DPlaceableObject* placeable = prop->GetPlaceableObject())
            placeable->RemoveAll();
        prop->Shutdown();
        prop->Release();
    }
    mStarterProps.clear();
}

namespace {

// Starts the object made for the view; one that does not start is let go of, and one whose start
// ran out of memory part way is shut down first (its start is undone) and the failure goes on.
template <typename tObject> bool StartOrLetGo(tObject* object) {
    bool started = false;
    try {
        started = object->Init();
    } catch (...) {
        object->Shutdown();
        object->Release();
        throw;
    }
    if (!started)
        object->Release();
    return started;
}

} // namespace

void cVX9View3DWin::StartAnimationAndModels() {
    cIVX9AnimationTickManager* ticks = nullptr;
    if (KWCOM()->GetClassObject(kVX9AnimationTickManagerCLSID, kIVX9AnimationTickManagerIID,
                                reinterpret_cast<void**>(&ticks)) &&
        ticks != nullptr && StartOrLetGo(ticks))
        mTicks = ticks;
    // The maker takes the tick manager from the framework when the city is set up.
    cIKWMessageTarget2* makerFace = nullptr;
    if (KWCOM()->GetClassObject(kVX9ModelMakerCLSID, kVX9ModelMakerCLSID, reinterpret_cast<void**>(&makerFace)) &&
        makerFace != nullptr) {
        // The class id names this very class: the face is its own.
        auto* maker = static_cast<cVX9ModelMaker*>(makerFace);
        if (StartOrLetGo(maker)) {
            mModelMaker = maker;
            QP::spModelMaker = maker;
        }
    }
}

void cVX9View3DWin::StopAnimationAndModels() {
    if (mModelMaker != nullptr) {
        if (QP::spModelMaker == static_cast<cIVX9ModelMaker*>(mModelMaker))
            QP::spModelMaker = nullptr;
        mModelMaker->Shutdown();
        mModelMaker->Release();
        mModelMaker = nullptr;
    }
    if (mTicks != nullptr) {
        mTicks->Shutdown();
        mTicks->Release();
        mTicks = nullptr;
    }
}

void cVX9View3DWin::Stop() {
    // Also what a start cut short had made.
    if (mRenderer == nullptr)
        return;
    mRouting.RemoveAll(true);
    mRouting.RemoveAllPersistent();
    mScrolling.Set(false, 0.0f, 0.0f);
    SyncScrollDetail();
    mCost.Clear(false);
    DropDeferredMessages();
    DoTemporarySimHiddenResume();
    if (mViewFilter != nullptr) {
        mViewFilter->Release();
        mViewFilter = nullptr;
    }
    if (QP::spView3D == this)
        QP::spView3D = nullptr;
    if (QP::spView3DWin == this)
        QP::spView3DWin = nullptr;
    if (mMessages != nullptr) {
        if (QP::spMS2 != nullptr)
            for (uint32 type : kViewMessages)
                QP::spMS2->RemoveNotification(mMessages, type);
        mMessages->Detach();
        mMessages->Release();
        mMessages = nullptr;
    }
    if (mGraphics2 != nullptr && QP::spGS2 == mGraphics2 && mGraphics2->GetScene() == this)
        mGraphics2->SetScene(nullptr);
    mGraphics = nullptr;
    mGraphics2 = nullptr;
    RemoveStarterProps();
    StopAnimationAndModels();
    if (mZoneOverlay != nullptr) {
        mRenderer->RemoveViewObject(mZoneOverlay);
        mZoneOverlay->Release();
        mZoneOverlay = nullptr;
    }
    if (QP::spLightingManager == mRenderer->GetLightingManager())
        QP::spLightingManager = nullptr;
    mRenderer->Shutdown();
    // The renderer lets go of these as it shuts down once it has started.
    if (QP::spRenderer == mRenderer)
        QP::spRenderer = nullptr;
    if (QP::spViewUtilities == mRenderer->GetViewUtilities())
        QP::spViewUtilities = nullptr;
    mRenderer->Release();
    mRenderer = nullptr;
    mControl->Shutdown();
    mControl->Release();
    mControl = nullptr;
    if (mCamera != nullptr) {
        mCamera->Release();
        mCamera = nullptr;
    }
}

void cVX9View3DWin::ShowZones() {
    // Drawn with the ground's overlays, before the tools' previews.
    constexpr int32 kZoneOverlayStage = 3;
    constexpr uint32 kZoneOverlayPriority = 800;
    if (mRenderer == nullptr || mZoneOverlay != nullptr || QP::spZoneManager == nullptr)
        return;
    mZoneOverlay = new cVX9ZoneOverlayView();
    mZoneOverlay->AddRef();
    if (!mRenderer->AddViewObject(mZoneOverlay, kZoneOverlayStage, kZoneOverlayPriority)) {
        mZoneOverlay->Release();
        mZoneOverlay = nullptr;
    }
}

size_t cVX9View3DWin::ZoneCellsDrawn() const {
    return mZoneOverlay != nullptr ? mZoneOverlay->CellsDrawn() : 0;
}

bool cVX9View3DWin::Draw() {
    // The start switch's tool, for a view that came up after its city was set up.
    if (mRenderer != nullptr && mStartToolPending && QP::spCity != nullptr &&
        mRenderer->GetDrawContext()->terrainView != nullptr) {
        mStartToolPending = false;
        VX9TakeStartTool(this);
    }
    if (mRenderer == nullptr || QP::spGDriver == nullptr)
        return false;
    ShowZones();
    Step();
    if (mGraphics != nullptr && QP::spGS == mGraphics) {
        // A frame only when the city's picture may have changed: a still city draws nothing, and the
        // graphic system presents nothing unless it has its own reasons (a window, the cursor).
        if (mRenderer->IsFrameNeeded() || mViewMoved) {
            ++mFramesRequested;
            mGraphics2->RequestFrame();
        }
        mViewMoved = false;
        const bool drawn = mGraphics->Draw();
        ShowDeferredMessage();
        return drawn;
    }
    mViewMoved = false;
    ++mFramesRequested;
    PaintScene();
    QP::spGDriver->Flush();
    ShowDeferredMessage();
    return true;
}

void cVX9View3DWin::DeferBudgetFailure(cIKWMessage2* message) {
    cIVX9ViewHost* host = VX9GetViewHost();
    if (host != nullptr && host->PopupModalDialogsSafe()) {
        host->ShowBudgetFailure();
        return;
    }
    for (cIKWMessage2* waiting : mDeferred)
        if (waiting->GetType() == message->GetType())
            return;
    mDeferred.reserve(mDeferred.size() + 1);
    message->AddRef();
    mDeferred.push_back(message);
}

void cVX9View3DWin::ShowDeferredMessage() {
    // At the end of a frame, once a dialog may open: the first waiting message goes out again (and
    // comes back to the view, which shows it now), or is dropped when the player allows no pop-ups.
    if (mDeferred.empty())
        return;
    cIVX9ViewHost* host = VX9GetViewHost();
    if (host == nullptr || !host->PopupModalDialogsSafe())
        return;
    cIKWMessage2* message = mDeferred.front();
    mDeferred.erase(mDeferred.begin());
    if (host->PopupModalDialogsEnabled() && QP::spMS2 != nullptr)
        QP::spMS2->MessagePost(message, false);
    message->Release();
}

void cVX9View3DWin::DropDeferredMessages() {
    for (cIKWMessage2* message : mDeferred)
        message->Release();
    mDeferred.clear();
}

void cVX9View3DWin::Step() {
    // The frame's time on the view's clock, for the scroll; a stall is taken as half a second.
    const uint64 now = VX9ViewClockMicroseconds();
    const float seconds = now > mLastFrameMicroseconds ? float(double(now - mLastFrameMicroseconds) / 1e6) : 0.0f;
    mLastFrameMicroseconds = now;
    // The rising figure wants the frames of its fade.
    if (mCost.Update(std::min(seconds, cVX9ViewScrolling::kMaxStepSeconds)))
        mViewMoved = true;
    if (mScrolling.IsScrolling()) {
        const float distance = mScrolling.Step(seconds);
        if (distance > 0.0f && mControl->ScrollByViewportAngle(mScrolling.Angle(), distance)) {
            mViewMoved = true;
            DoTemporarySimHiddenPause();
        }
    }
    SyncScrollDetail();
    if (mHiddenPaused && now - mLastCameraMoveMicroseconds > uint64(kVX9HiddenPauseHoldMilliseconds) * 1000)
        DoTemporarySimHiddenResume();
    // The target and the props wait for the terrain's view: until it is there the view cannot tell
    // which ground it shows, and the props would go to the wrong place.
    const bool terrainShown = mRenderer->GetDrawContext()->terrainView != nullptr;
    if (!mTargetOnGround && terrainShown)
        PutViewTargetOnGround();
    if (mStarterPropsAsked && !mStarterPropsPlaced && terrainShown)
        PlaceStarterProps();
    else if (mStarterPropsPlaced && !mStarterPropsReported && !mStarterProps.empty())
        ReportStarterProps();
    // Animations (and the models the background loader finished) move on once a pass, whether a
    // frame is drawn or not: what they change tells the renderer, which then draws.
    if (mTicks != nullptr)
        mTicks->DoAnimationTick();
}

void cVX9View3DWin::PaintScene() {
    if (mRenderer != nullptr)
        mRenderer->Draw();
}

namespace {

// The view's key accelerator table.
constexpr uint32 kAcceleratorType = 0xA2E3D533;
constexpr uint32 kAcceleratorGroup = 0x6A231EAA;
constexpr uint32 kAcceleratorInstance = 0x6A9362EF;
// The camera commands of the view's keys.
constexpr uint32 kCommandZoomIn = 0x6A935CB7;
constexpr uint32 kCommandZoomOut = 0x6A935CBA;
constexpr uint32 kCommandRotateCW = 0x6A935CC9;
constexpr uint32 kCommandRotateCCW = 0x6A935CCC;
// Takes the road tool.
constexpr uint32 kCommandRoadTool = 0x6A935D10;

// The change of the current control: the old control as void 1 and as the message's object, the
// new one as void 2, held by the message until it is delivered.
class cJNMessage2ChangeInputControl final : public cJNMessage2Standard {
public:
    cJNMessage2ChangeInputControl(cIVX9ViewInputControl* old, cIVX9ViewInputControl* now) : mNew(now) {
        SetType(kVX9MsgChangeInputControl);
        SetVoid1(old);
        SetIKWUnknown(old);
        SetVoid2(now);
        if (mNew != nullptr)
            mNew->AddRef();
    }
    ~cJNMessage2ChangeInputControl() override {
        if (mNew != nullptr)
            mNew->Release();
    }

private:
    cIVX9ViewInputControl* mNew;
};

} // namespace

cVX9View3DWin::cVX9View3DWin() {
    SetID(kVX9View3DWinID);
}

cVX9View3DWin::~cVX9View3DWin() {
    Stop();
    DropDeferredMessages();
    RemoveOverlays();
    if (mViewFilter != nullptr)
        mViewFilter->Release();
    ReleaseScreenMessages();
    if (mAccelerator != nullptr)
        mAccelerator->Release();
}

bool cVX9View3DWin::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIVX9View3DWinIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVX9View3DWin*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cVX9View3DWin::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    if (!cKWWin::Init())
        return false;
    SetCaption(cJNString("cVX9View3DWin"));
    SetID(kVX9View3DWinID);
    SetFlag(kWinFlagSortable, false);
    if (cIKWWin* main = GetMainWindow(); main != nullptr && main != this)
        SetArea(0, 0, main->GetW(), main->GetH());
    ShowCursor(nullptr);
    LoadKeyAccelerator();
    if (mScreenMessages == nullptr) {
        mScreenMessages = new cMessages(this);
        mScreenMessages->AddRef();
        if (QP::spMS2 != nullptr)
            QP::spMS2->AddNotification(mScreenMessages, kCommandQuitGame);
    }
    ShowWindow();
    return true;
}

void cVX9View3DWin::LoadKeyAccelerator() {
    if (mAccelerator != nullptr || QP::spRM == nullptr || KWCOM() == nullptr)
        return;
    cJNAutoRefCount<cIKWWinKeyAcceleratorRes> table;
    const cKWPersistResourceKey key(kAcceleratorType, kAcceleratorGroup, kAcceleratorInstance);
    if (!QP::spRM->GetResource(key, kIKWWinKeyAcceleratorResIID, table.AsPPVoidParam(), 0, nullptr) || !table)
        return;
    void* made = nullptr;
    if (KWCOM()->GetClassObject(kJNWinKeyAcceleratorClassID, kIKWWinKeyAcceleratorIID, &made) && made != nullptr) {
        mAccelerator = static_cast<cIKWWinKeyAccelerator*>(made);
        table->RegisterResources(mAccelerator);
    }
}

bool cVX9View3DWin::Shutdown() {
    if (!GetFlag(kWinFlagInit))
        return true;
    mRouting.RemoveAll(true);
    mRouting.RemoveAllPersistent();
    SetKeyAccelerator(nullptr);
    ReleaseScreenMessages();
    RemoveOverlays();
    mMouseInside = false;
    return cKWWin::Shutdown();
}

void cVX9View3DWin::ReleaseScreenMessages() {
    if (mScreenMessages == nullptr)
        return;
    if (QP::spMS2 != nullptr)
        QP::spMS2->RemoveNotification(mScreenMessages, kCommandQuitGame);
    mScreenMessages->Detach();
    mScreenMessages->Release();
    mScreenMessages = nullptr;
}

bool cVX9View3DWin::KWPaint() {
    // The city is the graphic system's scene, painted under the windows: the window itself draws
    // nothing over it.
    return true;
}

void cVX9View3DWin::SetKeyAccelerator(cIKWWinKeyAccelerator* accelerator) {
    if (accelerator == mAccelerator)
        return;
    if (accelerator != nullptr)
        accelerator->AddRef();
    if (mAccelerator != nullptr)
        mAccelerator->Release();
    mAccelerator = accelerator;
}

bool cVX9View3DWin::DoMessage(cKWMessage& message) {
    switch (message.type) {
    case nKWWinMsg::kMouseEnter:
        mMouseInside = true;
        break;
    case nKWWinMsg::kMouseExit:
        mMouseInside = false;
        break;
    case nKWWinMsg::kKillFocus:
        if (QP::spCity != nullptr) {
            mScrolling.SetKeyboard(0, 0);
            mScrolling.SetEdge(0, 0);
            RecalcScrollVelocity();
            ScrollStop();
            KWOnMouseExit(nullptr);
        }
        return true;
    case nKWWinMsg::kKeyNotHandled:
        if (HandleUnhandledKey(message))
            return true;
        break;
    default:
        break;
    }
    return cKWWin::DoMessage(message);
}

bool cVX9View3DWin::HandleUnhandledKey(const cKWMessage& message) {
    if ((message.data2 != nKWWinMsg::kKeyDown && message.data2 != nKWWinMsg::kKeyUp) || message.data3 == 0)
        return false;
    const auto* key = reinterpret_cast<const cKWMessage*>(message.data3);
    const bool down = message.data2 == nKWWinMsg::kKeyDown;
    const uint32 code = uint32(key->data1), modifiers = uint32(key->data2);
    if (down ? ProcessKeyDown(code, modifiers) : ProcessKeyUp(code, modifiers))
        return true;
    uint32 command = 0;
    if (mAccelerator == nullptr || !mAccelerator->TestForAccelerator(code, modifiers, down, command))
        return false;
    // The view's own camera commands are the view's to carry out; the others go to the command
    // server, which runs the tools' commands.
    switch (command) {
    case kCommandZoomIn:
        ZoomIn();
        return true;
    case kCommandZoomOut:
        ZoomOut();
        return true;
    case kCommandRotateCW:
        RotateLeft();
        return true;
    case kCommandRotateCCW:
        RotateRight();
        return true;
    case kCommandRoadTool:
        if (QP::spCity != nullptr && mRenderer != nullptr)
            VX9TakeNetworkTool(this, 0);
        return true;
    default:
        break;
    }
    if (QP::spCommandServer != nullptr)
        QP::spCommandServer->ExecuteCommand(command, nullptr, nullptr);
    return true;
}

bool cVX9View3DWin::ProcessKeyDown(uint32 key, uint32 modifiers) {
    mLastModifiers = modifiers;
    return mRouting.KeyDown(key, modifiers);
}

bool cVX9View3DWin::ProcessKeyUp(uint32 key, uint32 modifiers) {
    mLastModifiers = modifiers;
    return mRouting.KeyUp(key, modifiers);
}

bool cVX9View3DWin::KWOnCharacter(char c) {
    mRouting.Character(c);
    return true;
}

bool cVX9View3DWin::KWOnMouseDownL(int32 x, int32 y, uint32 modifiers) {
    mLastModifiers = modifiers;
    mRouting.MouseDownL(x, y, modifiers);
    return true;
}

bool cVX9View3DWin::KWOnMouseDownR(int32 x, int32 y, uint32 modifiers) {
    mLastModifiers = modifiers;
    if (cIKWWinMgr* manager = GetWindowManager())
        manager->KWSetCapture(this);
    if (!mRouting.MouseDownR(x, y, modifiers))
        StartRightDrag(x, y);
    return true;
}

bool cVX9View3DWin::KWOnMouseUpL(int32 x, int32 y, uint32 modifiers) {
    mLastModifiers = modifiers;
    cIKWWinMgr* manager = GetWindowManager();
    cIVX9ViewInputControl* top = mRouting.Current();
    if (manager != nullptr && manager->KWGetCapture() == this && top != nullptr && !top->IsSelfScrollingView() &&
        top->AmCapturing())
        RecalcScrollVelocity();
    mRouting.MouseUpL(x, y, modifiers);
    return true;
}

bool cVX9View3DWin::KWOnMouseUpR(int32 x, int32 y, uint32 modifiers) {
    mLastModifiers = modifiers;
    if (cIKWWinMgr* manager = GetWindowManager(); manager != nullptr && manager->KWGetCapture() == this)
        manager->KWReleaseCapture(this);
    if (!mRightDrag && (modifiers & kVX9ViewKeyModifierMask) == 0)
        CentreOn(x, y);
    mRouting.MouseUpR(x, y, modifiers);
    return true;
}

bool cVX9View3DWin::KWOnMouseMove(int32 x, int32 y, uint32 modifiers) {
    mLastModifiers = modifiers;
    if (!mRightDrag && VX9IsRightDrag(mRightPressX, mRightPressY, x, y))
        mRightDrag = true;
    mRouting.MouseMove(x, y, modifiers);
    UpdateEdgeScrolling(x, y);
    UpdateCursorTextPositions(x, y);
    return true;
}

bool cVX9View3DWin::KWOnMouseWheel(int32 x, int32 y, uint32 modifiers, int32 delta) {
    mLastModifiers = modifiers;
    if (mRouting.MouseWheel(x, y, modifiers, delta))
        return true;
    if (delta > 0)
        ZoomIn();
    else
        ZoomOut();
    return true;
}

bool cVX9View3DWin::KWOnMouseExit(cIKWWin*) {
    mScrolling.SetEdge(0, 0);
    RecalcScrollVelocity();
    mRouting.MouseExit();
    UpdateCursorTextPositions(-10000, -10000);
    return true;
}

void cVX9View3DWin::StartRightDrag(int32 x, int32 y) {
    mRightPressX = x;
    mRightPressY = y;
    mRightDrag = false;
    auto* scroll = new cVX9ViewInputControlCityScroll();
    scroll->AddRef();
    mRouting.SetCurrent(scroll, kPush);
    if (mRouting.Current() == scroll)
        scroll->SetMouseScroll(x, y);
    scroll->Release();
}

void cVX9View3DWin::CentreOn(int32 x, int32 y) {
    if (mRenderer == nullptr || mControl == nullptr)
        return;
    cIY3DModelInstance* model = nullptr;
    if (mRenderer->Pick(x, y, nullptr, model) && model != nullptr) {
        cY3DBoundingBox box;
        model->GetWorldBounds(box);
        model->Release();
        mControl->SetViewTargetPosition((box.min + box.max) * 0.5f);
        return;
    }
    float point[3] = {0.0f, 0.0f, 0.0f};
    if (mRenderer->PickTerrain(x, y, point, false, true))
        mControl->SetViewTargetPosition(cY3DVector3(point[0], point[1], point[2]));
}

void cVX9View3DWin::UpdateEdgeScrolling(int32 x, int32 y) {
    const cIVX9ViewHost* host = VX9GetViewHost();
    const bool preference = host == nullptr || host->EdgeScrolling();
    mScrolling.SetEdgeScrollingPreference(preference);
    if (!preference) {
        mScrolling.SetEdge(0, 0);
        RecalcScrollVelocity();
        return;
    }
    cIVX9ViewInputControl* top = mRouting.Current();
    if (top != nullptr && top->IsSelfScrollingView()) {
        if (host != nullptr && host->FullScreen())
            return;
        if (mScrolling.EdgeX() != 0 || mScrolling.EdgeY() != 0) {
            mScrolling.SetEdge(0, 0);
            RecalcScrollVelocity();
        }
        return;
    }
    mScrolling.SetEdge(VX9EdgeDirection(x, GetW()), VX9EdgeDirection(y, GetH()));
    RecalcScrollVelocity();
}

void cVX9View3DWin::RecalcScrollVelocity() {
    const bool was = mScrolling.IsScrolling();
    mScrolling.Recalculate(mControl != nullptr ? mControl->GetVirtualZoom() : 0);
    if (mScrolling.IsScrolling() != was)
        mViewMoved = true;
    SyncScrollDetail();
}

void cVX9View3DWin::SetScrolling(bool on, float angle, float speed) {
    mScrolling.Set(on, angle, speed);
    mViewMoved = true;
    SyncScrollDetail();
}

void cVX9View3DWin::SyncScrollDetail() {
    if (mScrolling.IsScrolling() && !mScrollBegun)
        DoScrollBegin();
    else if (!mScrolling.IsScrolling() && mScrollBegun)
        DoScrollEnd();
}

void cVX9View3DWin::DoScrollBegin() {
    mScrollBegun = true;
    PostPlainMessage(kMsgScrollBegin);
    // Where the renderer keeps no partial copies of its picture, a scroll draws everything anew each
    // frame: it draws less while the view moves, and the light turns a little yellow.
    cIVX9RenderProperties* properties = QP::spRenderProperties;
    if (properties == nullptr || !properties->BoolValue(kRPNoPartialBackingStoreCopies))
        return;
    mDetailReduced = true;
    mSavedShadows = properties->BoolValue(kRPRenderShadows);
    mSavedDecals = properties->BoolValue(kRPRenderDecals);
    mSavedAutomata = properties->BoolValue(kRPRenderAutomata);
    mSavedParticles = properties->BoolValue(kRPRenderParticleEffects);
    mSavedModelThreshold = properties->FloatValue(kRPRenderModelThreshold);
    properties->SetBoolValue(kRPRenderShadows, false);
    properties->SetBoolValue(kRPRenderDecals, false);
    properties->SetBoolValue(kRPRenderAutomata, false);
    properties->SetBoolValue(kRPRenderParticleEffects, false);
    properties->SetFloatValue(kRPRenderModelThreshold, properties->FloatValue(kRPRenderModelThresholdScroll));
    if (cIVX9LightingManager* lighting = mRenderer != nullptr ? mRenderer->GetLightingManager() : nullptr)
        lighting->SetLightingTint(cY3DVector3(1.0f, 1.0f, 0.0f), 0.1f);
}

void cVX9View3DWin::DoScrollEnd() {
    mScrollBegun = false;
    PostPlainMessage(kMsgScrollEnd);
    if (!mDetailReduced)
        return;
    mDetailReduced = false;
    if (cIVX9RenderProperties* properties = QP::spRenderProperties) {
        properties->SetBoolValue(kRPRenderShadows, mSavedShadows);
        properties->SetBoolValue(kRPRenderDecals, mSavedDecals);
        properties->SetBoolValue(kRPRenderAutomata, mSavedAutomata);
        properties->SetBoolValue(kRPRenderParticleEffects, mSavedParticles);
        properties->SetFloatValue(kRPRenderModelThreshold, mSavedModelThreshold);
    }
    if (mRenderer != nullptr) {
        if (cIVX9LightingManager* lighting = mRenderer->GetLightingManager())
            lighting->ResetLightingTint();
        mRenderer->ForceFullRedraw();
    }
}

void cVX9View3DWin::ReadScrollTuning() {
    // Properties the exemplar does not hold keep their values.
    if (QP::spRM == nullptr)
        return;
    void* out = nullptr;
    if (!QP::spRM->GetResource(cKWPersistResourceKey(kTuningType, kTuningGroup, kTuningInstance), kIVXResExemplarIID,
                               &out, 0, nullptr) ||
        out == nullptr)
        return;
    auto* exemplar = static_cast<cIVXResExemplar*>(out);
    if (const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder()) {
        sVX9ScrollTuning tuning = mScrolling.Tuning();
        cVXPropertyHelp::GetPropertyValue(holder, kTuningStopFactor, tuning.stopFactor);
        cVXPropertyHelp::GetPropertyValue(holder, kTuningRelativeStop, tuning.relativeStop);
        cVXPropertyHelp::GetPropertyValue(holder, kTuningEdgeSpeed, tuning.edgeSpeed);
        cVXPropertyHelp::GetPropertyValue(holder, kTuningKeyboardSpeed, tuning.keyboardSpeed);
        // A stop factor of 0 or less would never stop a scroll; a speed that is no number, or
        // below 0, would throw the camera about.
        const auto speed = [](float v) { return std::isfinite(v) && v >= 0.0f && v <= 1000.0f; };
        if (std::isfinite(tuning.stopFactor) && tuning.stopFactor > 0.0f && speed(tuning.edgeSpeed) &&
            speed(tuning.keyboardSpeed))
            mScrolling.SetTuning(tuning);
        else
            MacDebug::MessageToConsole(
                "Scroll tuning (0x%08X, 0x%08X, 0x%08X) refused: its stop factor must lie above 0 and its "
                "speeds from 0 to 1000; keeping %g, %g and %g.",
                kTuningType, kTuningGroup, kTuningInstance, double(mScrolling.Tuning().stopFactor),
                double(mScrolling.Tuning().edgeSpeed), double(mScrolling.Tuning().keyboardSpeed));
    }
    exemplar->Release();
}

void cVX9View3DWin::ScrollStop() {
    mScrolling.Stop();
}

void cVX9View3DWin::KillKeyboardScrolling() {
    mScrolling.SetKeyboard(0, 0);
    RecalcScrollVelocity();
}

bool cVX9View3DWin::PickTerrain(int32 x, int32 y, float* point, bool groundFallback) {
    if (point == nullptr)
        return false;
    if (mRenderer == nullptr) {
        point[0] = point[1] = point[2] = 0.0f;
        return false;
    }
    return mRenderer->PickTerrain(x, y, point, groundFallback, false);
}

bool cVX9View3DWin::PickOccupant(int32 x, int32 y, cIVX9Occupant*& occupant) {
    occupant = nullptr;
    if (mRenderer == nullptr)
        return false;
    cIY3DModelInstance* model = nullptr;
    if (!mRenderer->Pick(x, y, nullptr, model) || model == nullptr)
        return false;
    cIKWUnknown* owner = model->GetOwner();
    void* face = nullptr;
    const bool found = owner != nullptr && owner->QueryInterface(kIVX9OccupantIID, &face) && face != nullptr;
    model->Release();
    if (found)
        occupant = static_cast<cIVX9Occupant*>(face);
    return found;
}

void cVX9View3DWin::MakeOverlays() {
    // Made the first time a tool shows a text or a cost, as children of the window while it is the
    // city screen.
    if (!GetFlag(kWinFlagInit))
        return;
    if (mCursorTextWin == nullptr) {
        auto* box = new cVX9CursorTextWin();
        box->AddRef();
        bool added = false;
        try {
            box->HideWindow();
            added = ChildAdd(box);
        } catch (...) {
            box->Release();
            throw;
        }
        if (added)
            mCursorTextWin = box;
        else
            box->Release();
    }
    mCost.Attach(this);
}

void cVX9View3DWin::RemoveOverlays() {
    mCost.Detach();
    if (mCursorTextWin != nullptr) {
        cVX9CursorTextWin* box = mCursorTextWin;
        mCursorTextWin = nullptr;
        ChildRemove(box);
        box->Shutdown();
        box->Release();
    }
}

cIKWWin* cVX9View3DWin::CursorTextWindow() const {
    return mCursorTextWin;
}

void cVX9View3DWin::SetCursorText(uint32 id, uint32 priority, const cIKWString* title, const cIKWString* text,
                                  CursorTextIcon icon) {
    mCursorTexts.Set(id, priority, title, text, icon);
    if (mCursorTextWin == nullptr && mCursorTexts.Shown() != nullptr)
        MakeOverlays();
    CursorTextChanged();
}

void cVX9View3DWin::ClearCursorText(uint32 id) {
    mCursorTexts.Clear(id);
    CursorTextChanged();
}

void cVX9View3DWin::CursorTextChanged() {
    // Without the box the texts are kept, and shown once there is one.
    if (mCursorTextWin == nullptr)
        return;
    const sVX9CursorText* shown = mCursorTexts.Shown();
    if (shown == nullptr) {
        if (mCursorTextWin->IsVisible()) {
            mCursorTextWin->HideWindow();
            InvalidateSelfAndParents();
        }
        return;
    }
    mCursorTextWin->SetTitleAndText(shown->title, shown->text);
    mCursorTextWin->SetIcon(shown->icon == kCursorTextIcon);
    if (!mCursorTextWin->IsVisible()) {
        int32 x = -10000, y = -10000;
        if (cIKWWinMgr* manager = GetWindowManager())
            manager->GetCursorRelativePosition(this, x, y);
        mCursorTextWin->SetPointOfInterest(x, y);
        mCursorTextWin->ShowWindow();
        ChildToFront(mCursorTextWin);
    }
}

void cVX9View3DWin::UpdateCursorTextPositions(int32 x, int32 y) {
    if (mCursorTextWin != nullptr && mCursorTextWin->IsVisible())
        mCursorTextWin->SetPointOfInterest(x, y);
    mCost.SetAnchor(x, y);
}

void cVX9View3DWin::SetCursorTextPosition3D(const cY3DVector3& point) {
    VX9ViewUtilities* utilities = mRenderer != nullptr ? mRenderer->GetViewUtilities() : nullptr;
    if (utilities == nullptr)
        return;
    float p[3] = {point.x, point.y, point.z};
    utilities->ProjectPointToViewportCoordinates2D(p);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
        return;
    UpdateCursorTextPositions(int32(std::clamp(p[0], -1e6f, 1e6f)), int32(std::clamp(p[1], -1e6f, 1e6f)));
}

void cVX9View3DWin::SetCostIndicator(int64 cost, int64 amount) {
    if (!mCost.IsAttached())
        MakeOverlays();
    // A city without a budget builds free: nothing is beyond its funds.
    const int64 funds = QP::spBudgetSim != nullptr ? QP::spBudgetSim->GetTotalFunds() : std::numeric_limits<int64>::max();
    const bool wasShown = mCost.GetState() == cVX9CostIndicator::kShown;
    mCost.Set(cost, amount, funds);
    if (!wasShown && mCost.Window() != nullptr)
        ChildToFront(mCost.Window());
}

void cVX9View3DWin::ClearCostIndicator(bool fade) {
    mCost.Clear(fade);
    if (fade)
        mViewMoved = true;
}

bool cVX9View3DWin::GetCurrentViewFilterInfo(cVX9ViewFilterInformation& info) const {
    info.filter = mViewFilter;
    if (mViewFilter != nullptr)
        mViewFilter->AddRef();
    return true;
}

bool cVX9View3DWin::SetCurrentViewFilterInfo(const cVX9ViewFilterInformation& info) {
    cVX9ViewFilterInformation old;
    old.filter = mViewFilter;
    // The old record keeps its filter while both messages go out.
    if (old.filter != nullptr)
        old.filter->AddRef();
    const auto send = [&](uint32 type) {
        if (QP::spMS2 == nullptr)
            return;
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
        message->SetType(type);
        message->SetVoid1(&old);
        message->SetVoid2(const_cast<cVX9ViewFilterInformation*>(&info));
        QP::spMS2->MessageSend(message);
    };
    send(kVX9MsgViewFilterWillChange);
    if (info.filter != mViewFilter) {
        if (info.filter != nullptr)
            info.filter->AddRef();
        if (mViewFilter != nullptr)
            mViewFilter->Release();
        mViewFilter = info.filter;
    }
    send(kVX9MsgViewFilterDidChange);
    if (mRenderer != nullptr)
        mRenderer->ForceFullRedraw();
    mViewMoved = true;
    if (old.filter != nullptr)
        old.filter->Release();
    return true;
}

bool cVX9View3DWin::IsOccupantInViewFilter(cIVX9Occupant* occupant) const {
    return occupant != nullptr && mViewFilter != nullptr && mViewFilter->IsOccupantIncluded(occupant);
}

bool cVX9View3DWin::GetCurrentViewLevelInfo(cVX9ViewLevelInformation& info) const {
    info.level = mViewLevel;
    return true;
}

bool cVX9View3DWin::SetCurrentViewLevelInfo(const cVX9ViewLevelInformation& info) {
    if (info.level == mViewLevel)
        return true;
    cVX9ViewLevelInformation old;
    old.level = mViewLevel;
    mViewLevel = info.level;
    for (uint32 type : {kVX9MsgViewLevelWillChange, kVX9MsgViewLevelDidChange}) {
        if (QP::spMS2 == nullptr)
            break;
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
        message->SetType(type);
        message->SetVoid1(&old);
        message->SetVoid2(const_cast<cVX9ViewLevelInformation*>(&info));
        QP::spMS2->MessageSend(message);
    }
    return true;
}

bool cVX9View3DWin::SetCurrentViewLevel(uint32 level) {
    if (level == mViewLevel)
        return true;
    cVX9ViewLevelInformation info;
    info.level = level;
    return SetCurrentViewLevelInfo(info);
}

cIVX93DRender* cVX9View3DWin::GetRenderer() const {
    return mRenderer;
}

bool cVX9View3DWin::SetZoom(int32 zoom) {
    if (mControl == nullptr)
        return false;
    const bool done = mControl->SetZoom(float(std::clamp(zoom, mZoomMin, mZoomMax)));
    if (done)
        DoTemporarySimHiddenPause();
    return done;
}

bool cVX9View3DWin::ZoomIn() {
    if (mControl == nullptr || !CanZoomIn())
        return false;
    const bool done = mControl->ZoomIn();
    if (done)
        DoTemporarySimHiddenPause();
    return done;
}

bool cVX9View3DWin::ZoomOut() {
    if (mControl == nullptr || !CanZoomOut())
        return false;
    const bool done = mControl->ZoomOut();
    if (done)
        DoTemporarySimHiddenPause();
    return done;
}

void cVX9View3DWin::SetZoomLimits(int32 minimum, int32 maximum) {
    // The camera has five zooms, 0 to 4: a limit past the nearest is the nearest.
    constexpr int32 kNearest = 4;
    mZoomMin = std::clamp(minimum, 0, kNearest);
    mZoomMax = std::clamp(maximum, mZoomMin, kNearest);
    if (mControl == nullptr)
        return;
    const int32 zoom = mControl->GetZoom();
    if (zoom < mZoomMin || zoom > mZoomMax)
        SetZoom(std::clamp(zoom, mZoomMin, mZoomMax));
}

bool cVX9View3DWin::CanZoomIn() const {
    return mControl != nullptr && mControl->GetVirtualZoom() < mZoomMax;
}

bool cVX9View3DWin::CanZoomOut() const {
    return mControl != nullptr && mZoomMin < mControl->GetVirtualZoom();
}

bool cVX9View3DWin::SetRotation(int32 rotation) {
    const bool done = mControl != nullptr && mControl->SetRotation(rotation);
    if (done)
        DoTemporarySimHiddenPause();
    return done;
}

bool cVX9View3DWin::RotateLeft() {
    const bool done = mControl != nullptr && mControl->RotateLeft();
    if (done)
        DoTemporarySimHiddenPause();
    return done;
}

bool cVX9View3DWin::RotateRight() {
    const bool done = mControl != nullptr && mControl->RotateRight();
    if (done)
        DoTemporarySimHiddenPause();
    return done;
}

bool cVX9View3DWin::SetZoomAndRotation(int32 zoom, int32 rotation) {
    const bool done =
        mControl != nullptr && mControl->SetZoomAndRotation(std::clamp(zoom, mZoomMin, mZoomMax), rotation);
    if (done)
        DoTemporarySimHiddenPause();
    return done;
}

void cVX9View3DWin::DoTemporarySimHiddenPause() {
    mViewMoved = true;
    cIVX9Simulator* simulator = QP::spSimulator;
    if (!mHiddenPaused && simulator != nullptr) {
        mHiddenPaused = true;
        simulator->HiddenPause();
    }
    mLastCameraMoveMicroseconds = VX9ViewClockMicroseconds();
}

void cVX9View3DWin::DoTemporarySimHiddenResume() {
    if (mHiddenPaused) {
        mHiddenPaused = false;
        if (QP::spSimulator != nullptr)
            QP::spSimulator->HiddenResume();
    }
    mLastCameraMoveMicroseconds = VX9ViewClockMicroseconds();
}

bool cVX9View3DWin::GetGlobalEffectTriggerState(uint32 triggerId) const {
    return mTriggers.contains(triggerId);
}

void cVX9View3DWin::AssertGlobalEffectTrigger(uint32 triggerId) {
    const bool first = ++mTriggers[triggerId] == 1;
    if (first && QP::spMS2 != nullptr) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
        message->SetType(kVX9MsgEffectTrigger);
        message->SetData1(triggerId);
        message->SetData2(1);
        QP::spMS2->MessagePost(message, false);
    }
}

void cVX9View3DWin::RetractGlobalEffectTrigger(uint32 triggerId) {
    const auto at = mTriggers.find(triggerId);
    if (at == mTriggers.end())
        return;
    if (--at->second > 0)
        return;
    mTriggers.erase(at);
    if (QP::spMS2 != nullptr) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
        message->SetType(kVX9MsgEffectTrigger);
        message->SetData1(triggerId);
        message->SetData2(0);
        QP::spMS2->MessagePost(message, false);
    }
}

void cVX9View3DWin::ReleaseMouseCapture() {
    if (cIKWWinMgr* manager = GetWindowManager(); manager != nullptr && manager->KWGetCapture() == this)
        manager->KWReleaseCapture(this);
}

void cVX9View3DWin::ShowCursor(cIKWCursor* cursor) {
    if (cursor == nullptr) {
        cIKWWinMgr* manager = GetWindowManager();
        cIKWCursorManager* cursors = manager != nullptr ? manager->GetCursorManager() : nullptr;
        cursor = cursors != nullptr ? cursors->GetCursor(kVX9ViewDefaultCursor) : nullptr;
    }
    if (cursor != nullptr)
        SetCursor(cursor, true);
}

void cVX9View3DWin::PostControlChange(cIVX9ViewInputControl* old, cIVX9ViewInputControl* now) {
    if (QP::spMS2 == nullptr)
        return;
    cJNAutoRefCount<cJNMessage2ChangeInputControl> message(new cJNMessage2ChangeInputControl(old, now));
    QP::spMS2->MessagePost(message, false);
}

bool cVX9View3DWin::SaveViewState(cIKWPersistDBSegment* segment) {
    // The object references stay empty (see sVX9SavedView): the view the camera control shows goes
    // after the triggers.
    sVX9SavedView view;
    if (mControl != nullptr) {
        view.zoom = mControl->GetZoom();
        view.rotation = mControl->GetRotation();
        const cY3DVector3& target = mControl->GetViewTargetPosition();
        view.target[0] = target.x;
        view.target[1] = target.y;
        view.target[2] = target.z;
    }
    return VX9SaveViewState(segment, nullptr, nullptr, nullptr, nullptr, mTriggers,
                            mControl != nullptr ? &view : nullptr);
}

bool cVX9View3DWin::LoadViewState(cIKWPersistDBSegment* segment) {
    std::string why;
    sVX9ViewState state;
    switch (VX9LoadViewState(segment, state, why)) {
    case eVX9ViewStateLoad::kMissing:
        return false;
    case eVX9ViewStateLoad::kRefused:
        MacDebug::MessageToConsole("The saved city's view is not taken (%s): the city opens as a new one is seen.",
                                   why.c_str());
        return false;
    case eVX9ViewStateLoad::kLoaded:
        break;
    }
    mLoaded = std::move(state);
    mLoadedPending = true;
    mNewCity = false;
    if (mControl != nullptr)
        ApplyLoadedState();
    return true;
}

void cVX9View3DWin::ApplyLoadedState() {
    // The view's own camera control, renderer and model maker keep running: the saved view (or a
    // saved camera control's) goes into the running control, zoom and turn first, since a turn may
    // move the target; the saved triggers replace the view's.
    mLoadedPending = false;
    mTriggers = mLoaded.triggers;
    bool has = mLoaded.hasView;
    sVX9SavedView view = mLoaded.view;
    if (auto* control = static_cast<cVX9CameraControl*>(mLoaded.cameraControl.get()); control != nullptr && !has) {
        const cY3DVector3& target = control->GetViewTargetPosition();
        view = {control->GetZoom(), control->GetRotation(), {target.x, target.y, target.z}};
        has = true;
    }
    if (has && mControl != nullptr) {
        mControl->SetZoomAndRotation(view.zoom, view.rotation);
        mControl->SetViewTargetPosition(cY3DVector3(view.target[0], view.target[1], view.target[2]));
        // The saved target lies on the ground already.
        mTargetOnGround = true;
        mViewMoved = true;
    }
    mLoaded = sVX9ViewState();
}
