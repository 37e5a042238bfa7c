#include "app/city_view/city_view_frame.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "app/city_life/city_life_ids.h"
#include "app_interface/vx9_preferences.h"
#include "city/city/vx9_city_interface.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/message_target2_unknown.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "ground/auto_ref_count.h"
#include "ground/kw_unknown.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/instance/y3d_model_instance.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/vx9_placeable_object.h"
#include "os/alerts.h"
#include "props/vx_property.h"
#include "render/animation/vx9_animation_tick_manager.h"
#include "render/camera/vx9_camera_control.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_services.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/renderer/vx9_3d_render.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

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

// What the view hears on message server 2.
constexpr uint32 kViewMessages[] = {kVX9MsgCityInited, kVX9MsgClockVisualFiveMinutes};

} // namespace

// The view's face on message server 2. The server holds a target by a reference while it delivers
// to it, so the face outlives a view stopped or gone in the middle of a delivery: the view lets go
// of it as it stops, and what comes after reaches nothing.
class cVX9CityViewFrame::cMessages final : public cJNMessageTarget2Unknown {
public:
    explicit cMessages(cVX9CityViewFrame* view) : mView(view) {}

    bool DoMessage(cIKWMessage2* message) override {
        if (mView != nullptr && message != nullptr)
            mView->DoMessage(message);
        return true;
    }
    void Detach() { mView = nullptr; }

private:
    cVX9CityViewFrame* mView;
};

bool cVX9CityViewFrame::Start() {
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
    } catch (...) {
        Stop();
        throw;
    }
    return true;
}

void cVX9CityViewFrame::ApplyDayNightMode() {
    cIVX924HourClock* clock = QP::sp24HourClock;
    if (clock == nullptr)
        return;
    clock->EnableDayNightTransitionNotifications(true);
    const uint8 mode = QP::spPreferences != nullptr ? QP::spPreferences->view.dayNightMode : 0;
    // A mode the game does not know (a damaged preferences file) follows the clock: taken as it
    // stands, it would hold the light at whatever hour it had for good.
    clock->SetVisualTimeMode(mode <= cIVX924HourClock::kFixedMidnight
                                 ? static_cast<cIVX924HourClock::EVisualTimeMode>(mode)
                                 : cIVX924HourClock::kFollowClock);
}

void cVX9CityViewFrame::DoMessage(cIKWMessage2* message) {
    if (mRenderer == nullptr)
        return;
    switch (message->GetType()) {
    case kVX9MsgCityInited:
        TakeCitySize();
        ApplyDayNightMode();
        UpdateAmbientLightLevel();
        break;
    case kVX9MsgClockVisualFiveMinutes:
        UpdateAmbientLightLevel();
        break;
    default:
        break;
    }
}

void cVX9CityViewFrame::UpdateAmbientLightLevel() {
    cIVX924HourClock* clock = QP::sp24HourClock;
    cIVX9LightingManager* lighting = mRenderer != nullptr ? mRenderer->GetLightingManager() : nullptr;
    if (clock == nullptr || lighting == nullptr)
        return;
    const float time = float(clock->GetVisualHour()) + float(clock->GetVisualMinute()) / 60.0f;
    if (lighting->SetTimeOfDay(time))
        mRenderer->ForceFullRedraw();
}

void cVX9CityViewFrame::TakeCitySize() {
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
    if (!mControl->IsLoaded() && mControl->SetViewTargetPosition(cY3DVector3(sizeX / 2.0f, 0.0f, sizeZ / 2.0f)))
        mTargetOnGround = false;
}

void cVX9CityViewFrame::PutViewTargetOnGround() {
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

void cVX9CityViewFrame::PlaceStarterProps() {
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

uint32 cVX9CityViewFrame::CountStarterPropsInRenderer() const {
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

void cVX9CityViewFrame::ReportStarterProps() {
    // The background loader hands the models over some passes later: the count is said once all
    // props have theirs, or after a while with those that have.
    const uint32 shown = CountStarterPropsInRenderer();
    if (shown < mStarterProps.size() && ++mStarterPropPasses < kStarterPropReportPasses)
        return;
    mStarterPropsReported = true;
    MacDebug::MessageToConsole("Starter props: %u of %u have their models in the renderer.", shown,
                               unsigned(mStarterProps.size()));
}

void cVX9CityViewFrame::FileStarterProps(bool filed) {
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

void cVX9CityViewFrame::RemoveStarterProps() {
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

void cVX9CityViewFrame::StartAnimationAndModels() {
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

void cVX9CityViewFrame::StopAnimationAndModels() {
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

void cVX9CityViewFrame::Stop() {
    // Also what a start cut short had made.
    if (mRenderer == nullptr)
        return;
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

bool cVX9CityViewFrame::Draw() {
    if (mRenderer == nullptr || QP::spGDriver == nullptr)
        return false;
    Step();
    if (mGraphics != nullptr && QP::spGS == mGraphics) {
        // A frame only when the city's picture may have changed: a still city draws nothing, and the
        // graphic system presents nothing unless it has its own reasons (a window, the cursor).
        if (mRenderer->IsFrameNeeded())
            mGraphics2->RequestFrame();
        return mGraphics->Draw();
    }
    PaintScene();
    QP::spGDriver->Flush();
    return true;
}

void cVX9CityViewFrame::Step() {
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

void cVX9CityViewFrame::PaintScene() {
    if (mRenderer != nullptr)
        mRenderer->Draw();
}
