// The city view in the running game: it makes the animation tick manager and the model maker before
// the city is set up, and occupants placed in the city get their models from the packed starter
// models, inserted into the city view's renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_message_pumps.h"
#include "app/city_view/city_camera.h"
#include "app/game/vx9_game_utilities.h"
#include "app/platform/platform_preference_keys.h"
#include "app/win_vx9_app.h"
#include "at_scope_end.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/mac_display.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_canvas.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "model3d/instance/y3d_model_instance.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/vx9_placeable_object.h"
#include "os/preferences_store.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_property.h"
#include "render/animation/vx9_animatable_occupant_filter.h"
#include "render/camera/vx9_camera_control.h"
#include "render/context/vx9_draw_context.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_render_services.h"
#include "render/maker/vx9_model_maker_services.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/placeable/vx9_3d_placeable_object.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/renderer/vx9_3d_render.h"
#include "render/view/vx9_view_utilities.h"
#include "util/data/jn_fast_allocator.h"

namespace cityviewmodels {

// The starter models' group in Models.dat and the box house in it.
constexpr uint32 kStarterGroup = 0x6B0D4A00;
constexpr uint32 kHouseModel = 1;
// The game window's frame-rate line.
constexpr uint32 kFrameRateLineID = 0x6104489b;

class CityViewModels : public citylife::CityAppTest {
protected:
    // Near enough that every starter model is larger on screen than the render property
    // kRenderModelThreshold (6 pixels), below which the maker makes no model: the sign post, the
    // smallest at 2.5 m, is some 9 pixels at zoom 3 but under 4 at zoom 2; the house (4.4 m) under
    // 2 pixels at the farthest zoom.
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:3"; }

    void SetUp() override {
        folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/Models.dat", folder.DataDirectory() + "Models.dat");
        CityAppTest::SetUp();
    }

    // A prop showing the box house, its foot at (x, z) world units, filed in the city.
    cVX9PropOccupant* PlaceProp(float x, float z) {
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(0x5100);
        const float lo[3] = {x, 0, z}, hi[3] = {x + 32, 16, z + 32};
        prop->SetBoundingBox(lo, hi);
        const uint32 key[3] = {kVX9ModelResourceType, kStarterGroup, kHouseModel};
        cJNAutoRefCount<cVXProperty> p(new cVXProperty(kVX9ModelKeySingle));
        p->RefUint32(key, 3);
        prop->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
        // As the prop manager does: set up (the city hears of it), then filed.
        EXPECT_TRUE(prop->Init());
        EXPECT_TRUE(QP::spOccupantManager->InsertOccupant(prop, 0));
        props.push_back(prop);
        return prop;
    }

    void TearDown() override {
        if (QP::spOccupantManager != nullptr)
            for (cVX9PropOccupant* prop : props)
                QP::spOccupantManager->RemoveOccupant(prop, false, 0);
        for (cVX9PropOccupant* prop : props) {
            prop->Shutdown();
            prop->Release();
        }
        props.clear();
        CityAppTest::TearDown();
    }

    // The models of the occupant's placeable object.
    static std::vector<cIY3DModelInstance*> ModelsOf(cIVX9Occupant* occupant) {
        std::vector<cIY3DModelInstance*> out;
        cIVX93DPlaceableObject* placeable = occupant->GetPlaceableObject();
        if (placeable == nullptr)
            return out;
        std::vector<cIKWUnknown*> models(placeable->GetModelCount());
        models.resize(placeable->GetModels(models.data(), static_cast<uint32>(models.size())));
        for (cIKWUnknown* model : models) {
            void* face = nullptr;
            if (model && model->QueryInterface(kIY3DModelInstanceIID, &face) && face) {
                out.push_back(static_cast<cIY3DModelInstance*>(face));
                static_cast<cIY3DModelInstance*>(face)->Release();
            }
        }
        return out;
    }

    // A city of the standard size (256 x 256 cells), as the game founds one outside a region.
    cIVX9City* MakeStandardCity() {
        app->GetNewCitySpecification()->citySize = 4096.0f;
        return MakeCity();
    }

    // A light map darkening from noon to midnight on the view's lighting (this test's data folder
    // has none).
    static void InstallDarkeningLightMap() {
        auto* manager = dynamic_cast<cVX9LightingManager*>(QP::spLightingManager);
        ASSERT_NE(manager, nullptr);
        auto ramp = std::make_unique<cVX9ColorMap>();
        ramp->width = ramp->height = 64;
        ramp->image.rowLength = 64;
        ramp->image.pixels.resize(64 * 64 * 4);
        for (uint32 y = 0; y < 64; ++y)
            for (uint32 x = 0; x < 64; ++x) {
                uint8* p = ramp->image.Pixel(x, y);
                p[0] = p[1] = p[2] = uint8(x < 32 ? x * 8 : (64 - x) * 8 - 1);
                p[3] = 255;
            }
        manager->SetColorMap(kVX9LightMapInstance, std::move(ramp));
    }

    std::vector<cVX9PropOccupant*> props;
};

TEST_F(CityViewModels, TheCityViewMakesTheModelMakerAndTheTickManagerBeforeTheCityIsSetUp) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    ASSERT_NE(QP::spModelMaker, nullptr);
    auto* maker = static_cast<cVX9ModelMaker*>(QP::spModelMaker);
    // The city's post-init reached the maker: it knows the city and the occupants.
    EXPECT_NE(maker->GetOccupantManager(), nullptr);
    EXPECT_GT(maker->GetCityRect().right, 0);
    // Its services and model-class test are installed, and the coordinator runs over the city.
    ASSERT_NE(maker->GetRenderServices(), nullptr);
    EXPECT_EQ(VX9ModelMakerServices(), maker->GetRenderServices());
    EXPECT_NE(VX9GetModelClassTest(), nullptr);
    ASSERT_NE(maker->GetRenderServices()->GetCoordinator(), nullptr);
    EXPECT_GT(maker->GetRenderServices()->GetCoordinator()->GetGridSize(), 0);
    // The tick manager is the framework's service, ticked once an idle pass, and the maker is
    // registered with it for its own tick.
    nJNSysServ::tAnimationTickManager ticks;
    ASSERT_NE(ticks.get(), nullptr);
    EXPECT_TRUE(ticks->FindTickableObject(maker, kVX9AnyTickPriority));
    const uint32 before = ticks->GetCurrentTickTime();
    clock.AdvanceMs(100);
    Run(3);
    EXPECT_GE(ticks->GetCurrentTickTime(), before);

    // Closing the city stops the view: the maker is gone and its services with it.
    app->CloseCity();
    Run(2);
    EXPECT_EQ(QP::spModelMaker, nullptr);
    EXPECT_EQ(VX9ModelMakerServices(), nullptr);
}

// The city's light follows the 24-hour clock's visual time each time the clock says it moved on
// (every five minutes, or to a fixed noon or midnight chosen by the player).
TEST_F(CityViewModels, TheLightFollowsTheClocksVisualTime) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    cIVX9LightingManager* lighting = QP::spLightingManager;
    cIVX924HourClock* clock = QP::sp24HourClock;
    ASSERT_NE(lighting, nullptr);
    ASSERT_NE(clock, nullptr);
    const auto visualTime = [clock] {
        return float(clock->GetVisualHour()) + float(clock->GetVisualMinute()) / 60.0f;
    };
    // The move to midnight changes the light, and the whole view is drawn again, the kept picture lit
    // as at noon.
    InstallDarkeningLightMap();
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    Run(3);
    ASSERT_FALSE(renderer->IsFullUpdatePending());
    clock->SetVisualTimeMode(cIVX924HourClock::kFixedMidnight);
    VX9PumpCityMessages();
    EXPECT_EQ(lighting->GetTimeOfDay(), 0.0f);
    EXPECT_TRUE(renderer->IsFullUpdatePending());
    Run(1);
    clock->SetVisualTimeMode(cIVX924HourClock::kFollowClock);
    Run(1);
    EXPECT_NEAR(lighting->GetTimeOfDay(), visualTime(), 1e-4f);
    // Two game hours go by (10 game seconds a frame): the light keeps within a five-minute step.
    const float start = visualTime();
    Run(720);
    EXPECT_GT(std::fmod(visualTime() - start + 24.0f, 24.0f), 1.9f);
    EXPECT_NEAR(lighting->GetTimeOfDay(), visualTime(), 5.0f / 60.0f);
}

// A turn of the view turns it about the ground at the middle of the screen: the point the player
// looked at stays there through every quarter turn, at the nearest zoom as at the farthest.
TEST_F(CityViewModels, TurningTheViewKeepsTheGroundAtTheCentreInTheMiddle) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    for (int i = 0; i < 20 && renderer->GetDrawContext()->terrainView == nullptr; ++i)
        Run(1);
    ASSERT_NE(renderer->GetDrawContext()->terrainView, nullptr);
    cVX9CameraControl* control = VX9CityCameraControl();
    ASSERT_NE(control, nullptr);
    uint32 width = 0, height = 0;
    renderer->GetViewportSize(width, height);
    for (int32 zoom : {4, 0}) {
        renderer->SetZoom(zoom);
        Run(1);
        float ground[3] = {0, 0, 0};
        ASSERT_TRUE(renderer->PickTerrain(int32(width / 2), int32(height / 2), ground, false, true));
        ASSERT_GT(ground[1], 1.0f) << "the new city's ground stands above the plane y = 0";
        for (int32 rotation : {2, 3, 1, 0}) {
            ASSERT_TRUE(control->SetRotation(rotation));
            Run(1);
            float p[3] = {ground[0], ground[1], ground[2]};
            ASSERT_TRUE(VX9ProjectToViewport2D(p));
            EXPECT_NEAR(p[0], float(width) / 2.0f, 2.0f) << "zoom " << zoom << ", rotation " << rotation;
            EXPECT_NEAR(p[1], float(height) / 2.0f, 2.0f) << "zoom " << zoom << ", rotation " << rotation;
        }
    }
}

// A model smaller on screen than the render property kRenderModelThreshold is not made, nor a
// place-holder in its place; nearer, the same prop gets it.
TEST_F(CityViewModels, AModelTooSmallOnScreenIsMadeOnlyNearer) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    ASSERT_NE(QP::spRenderProperties, nullptr);
    EXPECT_FLOAT_EQ(QP::spRenderProperties->FloatValue(kRPRenderModelThreshold), 6.0f);
    renderer->SetZoom(0);
    Run(2);
    float centre[2] = {0, 0};
    ASSERT_TRUE(VX9DefaultModelMakerView()->GetCentreGroundPoint(centre));
    cVX9PropOccupant* prop = PlaceProp(std::clamp(centre[0], 96.0f, 4000.0f) - 16.0f,
                                       std::clamp(centre[1], 96.0f, 4032.0f) - 16.0f);
    Run(5);
    EXPECT_TRUE(ModelsOf(prop).empty()) << "a house under 2 pixels across";
    renderer->SetZoom(3);
    std::vector<cIY3DModelInstance*> models;
    for (int i = 0; i < 100 && models.empty(); ++i) {
        Run(1);
        models = ModelsOf(prop);
    }
    ASSERT_FALSE(models.empty()) << "the house, some 15 pixels across at zoom 3";
    for (cIY3DModelInstance* model : models)
        EXPECT_TRUE(QP::spRenderer->IsModelInserted(model));
}

// The city is the graphic system's scene: its frames are the graphic system's frames, the windows
// drawn over it, so a paused graphic system draws no city either.
TEST_F(CityViewModels, TheCityIsDrawnInTheGraphicSystemsFramesUnderTheWindows) {
    ASSERT_NE(QP::spGS, nullptr);
    ASSERT_NE(QP::spGS2, nullptr);
    EXPECT_EQ(QP::spGS2->GetScene(), nullptr) << "no city, no scene";
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    EXPECT_NE(QP::spGS2->GetScene(), nullptr);
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    uint32 frames = renderer->FrameCount();
    Run(12);
    EXPECT_GT(renderer->FrameCount(), frames);

    QP::spGS->PauseDraw();
    frames = renderer->FrameCount();
    Run(12);
    EXPECT_EQ(renderer->FrameCount(), frames) << "the graphic system drew no frame, nor did the city";
    // A change made meanwhile is drawn once the graphic system draws again.
    renderer->ForceFullRedraw();
    Run(12);
    EXPECT_EQ(renderer->FrameCount(), frames);
    QP::spGS->UnpauseDraw();
    Run(12);
    EXPECT_GT(renderer->FrameCount(), frames);

    app->CloseCity();
    Run(4);
    EXPECT_EQ(QP::spGS2->GetScene(), nullptr);
}

// A snapshot of the whole view: its pixels, row after row (empty when there is none).
struct ViewShot {
    uint32 width = 0, height = 0;
    std::vector<uint32> pixels; // 0xRRGGBB

    uint32 At(uint32 x, uint32 y) const { return pixels[size_t(y) * width + x]; }
};

ViewShot TakeViewShot() {
    ViewShot shot;
    if (QP::spRenderer == nullptr)
        return shot;
    static_cast<cVX93DRender*>(QP::spRenderer)->GetViewportSize(shot.width, shot.height);
    cIKWUnknown* taken = VX9TakeSnapshot(0, 0, shot.width, shot.height);
    if (taken == nullptr)
        return shot;
    cJNAutoRefCount<cIKWBuffer> buffer;
    const bool isBuffer = taken->QueryInterface(kIKWBufferIID, buffer.AsPPVoidParam());
    taken->Release();
    if (!isBuffer || buffer->Width() != shot.width || buffer->Height() != shot.height)
        return shot;
    shot.pixels.resize(size_t(shot.width) * shot.height);
    for (uint32 y = 0; y < shot.height; ++y)
        for (uint32 x = 0; x < shot.width; ++x)
            shot.pixels[size_t(y) * shot.width + x] = buffer->GetPixel(int32(x), int32(y)) & 0xFFFFFFu;
    return shot;
}

// A snapshot (a script's TakeSnapshot, taken between two frames) holds the city the player sees,
// not the colour buffer the graphic system cleared after presenting the last frame.
TEST_F(CityViewModels, ASnapshotBetweenFramesHoldsTheCityOnTheScreen) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(12);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    uint32 width = 0, height = 0;
    static_cast<cVX93DRender*>(QP::spRenderer)->GetViewportSize(width, height);
    ASSERT_GT(width * height, 0u);

    cIKWUnknown* shot = VX9TakeSnapshot(0, 0, width, height);
    ASSERT_NE(shot, nullptr);
    cJNAutoRefCount<cIKWBuffer> buffer;
    ASSERT_TRUE(shot->QueryInterface(kIKWBufferIID, buffer.AsPPVoidParam()));
    shot->Release();
    ASSERT_EQ(buffer->Width(), width);
    ASSERT_EQ(buffer->Height(), height);
    // The view shows ground and sky from edge to edge: no pixel is the cleared black.
    uint32 black = 0;
    for (uint32 y = 0; y < height; y += 8)
        for (uint32 x = 0; x < width; x += 8)
            black += (buffer->GetPixel(int32(x), int32(y)) & 0xFFFFFFu) == 0 ? 1 : 0;
    EXPECT_EQ(black, 0u) << "of " << (width / 8) * (height / 8) << " pixels looked at";
    // The snapshot presented nothing: the frames go on as they were. (Counted from after the
    // snapshot, whose own painting of the view counts as one of the renderer's frames.)
    const uint32 frames = static_cast<cVX93DRender*>(QP::spRenderer)->FrameCount();
    Run(4);
    EXPECT_GT(static_cast<cVX93DRender*>(QP::spRenderer)->FrameCount(), frames);

    // While the graphic system draws nothing there is no picture to take, only that black.
    QP::spGS->PauseDraw();
    shot = VX9TakeSnapshot(0, 0, width, height);
    EXPECT_EQ(shot, nullptr);
    if (shot != nullptr)
        shot->Release();
    QP::spGS->UnpauseDraw();
}

// The game started with the frame-rate line on ("show-fps", a preference of the process: off again
// once the test is over, however it ends).
class CityViewWithFrameRateLine : public CityViewModels {
protected:
    CityViewWithFrameRateLine() { MacPreferences::PutBoolean(kShowFps, true); }
    const AtScopeEnd<void (*)()> fpsOff{[] { MacPreferences::PutBoolean(kShowFps, false); }};
};

// With the frame-rate line over the city, a snapshot holds the city under the line: outside the
// line's box the same picture as with the line hidden, pixel for pixel, the sky's colour above the
// ground (seen from the farthest zoom) as the view paints them, and the line's own fill in its box.
TEST_F(CityViewWithFrameRateLine, ASnapshotHoldsTheCityUnderTheLine) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(12);
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    ASSERT_NE(renderer, nullptr) << "the city view did not start";
    ASSERT_TRUE(renderer->SetZoom(0));
    // The light held at noon, so that the frames between the snapshots change nothing but the line.
    ASSERT_NE(QP::sp24HourClock, nullptr);
    QP::sp24HourClock->SetVisualTimeMode(cIVX924HourClock::kFixedNoon);
    Run(12);
    ASSERT_NE(app->GetGameWindow(), nullptr);
    cIKWWin* line = app->GetGameWindow()->GetChildWindowFromID(kFrameRateLineID);
    ASSERT_NE(line, nullptr) << "the line is made at start while \"show-fps\" is on";
    ASSERT_TRUE(line->IsVisible());
    cJNRect box;
    line->GetAreaAbsolute(box);
    const auto inBox = [&](uint32 x, uint32 y) {
        return int32(x) >= box.left && int32(x) < box.right && int32(y) >= box.top && int32(y) < box.bottom;
    };

    const ViewShot shown = TakeViewShot();
    line->HideWindow();
    const ViewShot hidden = TakeViewShot();
    line->ShowWindow();
    Run(4); // the line's new numbers
    const ViewShot later = TakeViewShot();
    ASSERT_FALSE(shown.pixels.empty());
    ASSERT_EQ(hidden.pixels.size(), shown.pixels.size());
    ASSERT_EQ(later.pixels.size(), shown.pixels.size());

    // The view's sky colour, as the renderer clears to it (within rounding).
    const auto isSky = [](uint32 p) {
        const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        return std::abs(r - 107) <= 2 && std::abs(g - 148) <= 2 && std::abs(b - 189) <= 2;
    };
    uint32 outside = 0, sky = 0, ground = 0, differing = 0, differingLater = 0, blackInBox = 0, blackHidden = 0;
    for (uint32 y = 0; y < shown.height; ++y)
        for (uint32 x = 0; x < shown.width; ++x) {
            const uint32 p = shown.At(x, y);
            if (inBox(x, y)) {
                blackInBox += p == 0 ? 1 : 0;
                blackHidden += hidden.At(x, y) == 0 ? 1 : 0;
                continue;
            }
            ++outside;
            sky += isSky(p) ? 1 : 0;
            ground += !isSky(p) && p != 0 ? 1 : 0;
            differing += p != hidden.At(x, y) ? 1 : 0;
            differingLater += p != later.At(x, y) ? 1 : 0;
        }
    EXPECT_EQ(differing, 0u) << "of " << outside << " pixels outside the line: the city under the line";
    EXPECT_EQ(differingLater, 0u) << "a few frames on, with the line's new number";
    EXPECT_GT(sky, outside / 50) << "the sky";
    EXPECT_GT(ground, outside / 2) << "the ground";
    const uint32 boxPixels = uint32(box.Width() * box.Height());
    EXPECT_GT(blackInBox, boxPixels / 2) << "the line's black fill";
    EXPECT_EQ(blackHidden, 0u) << "the city where the line was";
}

// A city that nothing moves draws no frame: the view asks the graphic system for one only when the
// renderer says the picture may have changed, and the graphic system presents nothing else unless a
// window, the cursor or the window's return asks; each of those frames paints the city again.
TEST_F(CityViewModels, AStillCityDrawsNoFrameUntilSomethingChanges) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    ASSERT_NE(renderer, nullptr) << "the city view did not start";
    cIVX924HourClock* hours = QP::sp24HourClock;
    ASSERT_NE(hours, nullptr);
    // The light held at noon: the clock runs on at its fastest, and the light does not move.
    InstallDarkeningLightMap();
    hours->SetVisualTimeMode(cIVX924HourClock::kFixedNoon);
    auto settle = [&] {
        for (int i = 0; i < 400 && renderer->IsFrameNeeded(); ++i) {
            Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the loader's worker
        }
        ASSERT_FALSE(renderer->IsFrameNeeded());
        Run(2);
    };
    settle();
    auto still = [&](const char* after) {
        const uint32 frames = renderer->FrameCount(), swaps = MacDisplay::SwapCount();
        Run(30);
        EXPECT_EQ(renderer->FrameCount(), frames) << after;
        EXPECT_EQ(MacDisplay::SwapCount(), swaps) << after << ": nothing is presented";
    };
    still("a settled city");

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    cKWCanvas* canvas = cKWCanvas::mspThis;
    ASSERT_NE(canvas, nullptr);
    const Change changes[] = {
        {"a zoom", [&] { ASSERT_TRUE(renderer->SetZoom(renderer->GetZoom() == 4 ? 3 : 4)); }},
        {"a turn", [&] { ASSERT_TRUE(renderer->RotateLeft()); }},
        {"the light", [&] { hours->SetVisualTimeMode(cIVX924HourClock::kFixedMidnight); }},
        {"the window back in front", [&] { canvas->OnActivate(nullptr, 1, nullptr, 0); }},
        {"the window exposed", [&] { canvas->OnPaint(nullptr, nullptr); }},
        {"a window over the city", [&] { QP::spGS2->RequestFrame(); }},
        // A snapshot paints the zoomed view for its copy without presenting it: the screen still
        // gets the frame that shows the zoom.
        {"a zoom a snapshot painted first", [&] {
             ASSERT_TRUE(renderer->SetZoom(renderer->GetZoom() == 4 ? 3 : 4));
             cIKWUnknown* shot = VX9TakeSnapshot(0, 0, 16, 16);
             ASSERT_NE(shot, nullptr);
             shot->Release();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const uint32 frames = renderer->FrameCount(), swaps = MacDisplay::SwapCount();
        change.make();
        Run(8); // the view draws from the framework's idle services, which run every fourth pass here
        EXPECT_GT(renderer->FrameCount(), frames) << "the city is painted in the frame";
        EXPECT_GT(MacDisplay::SwapCount(), swaps);
        settle();
        still(change.what);
    }
    EXPECT_EQ(QP::spLightingManager->GetTimeOfDay(), 0.0f) << "the frames after the change are lit anew";
}

TEST_F(CityViewModels, PropsPlacedInTheViewGetStarterModelsInsertedIntoTheRenderer) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    ASSERT_NE(QP::spOccupantManager, nullptr);
    // Near the ground point the view looks at (inside the city), where the maker loads models.
    float centre[2] = {0, 0};
    ASSERT_TRUE(VX9DefaultModelMakerView()->GetCentreGroundPoint(centre));
    const float x = std::clamp(centre[0], 96.0f, 4000.0f), z = std::clamp(centre[1], 96.0f, 4032.0f);
    for (float dx : {-64.0f, 0.0f, 64.0f})
        PlaceProp(x + dx - 16.0f, z - 48.0f);
    Run(5);
    for (cVX9PropOccupant* prop : props) {
        cIVX93DPlaceableObject* placeable = prop->GetPlaceableObject();
        ASSERT_NE(placeable, nullptr);
        // The occupants' placeable objects are the renderer's own.
        EXPECT_NE(dynamic_cast<cVX93DPlaceableObject*>(placeable), nullptr);
        const std::vector<cIY3DModelInstance*> models = ModelsOf(prop);
        ASSERT_FALSE(models.empty());
        for (cIY3DModelInstance* model : models)
            EXPECT_TRUE(QP::spRenderer->IsModelInserted(model));
    }
    // Taking a prop out of the city takes its models out of the renderer.
    cVX9PropOccupant* first = props.front();
    const std::vector<cIY3DModelInstance*> models = ModelsOf(first);
    for (cIY3DModelInstance* model : models)
        model->AddRef();
    ASSERT_TRUE(QP::spOccupantManager->RemoveOccupant(first, false, 0));
    Run(2);
    for (cIY3DModelInstance* model : models) {
        EXPECT_FALSE(QP::spRenderer->IsModelInserted(model));
        model->Release();
    }
}

// The game started with -StarterProps: once the city is set up, the view places a square of props
// showing the starter models near where it looks, and those inside the load area get their models
// in the renderer; when the city closes they are taken out of it again.
class StarterPropsSwitch : public CityViewModels {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -StarterProps -CityZoom:3"; }

    // Frames (bounded) until the 25 starter props are placed with all their models in the renderer;
    // the last count.
    std::vector<bool> RunUntilAllStarterPropsHaveModels() {
        std::vector<bool> placed;
        for (int i = 0; i < 200; ++i) {
            Run(1);
            placed = StarterProps();
            if (placed.size() == 25u && std::count(placed.begin(), placed.end(), true) == 25)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the loader's worker
        }
        return placed;
    }

    // The starter props filed in the city, each with whether all its models are in the renderer.
    static std::vector<bool> StarterProps() {
        std::vector<bool> out;
        tVX9OccupantList list;
        const float lo[3] = {0, -1.0e6f, 0}, hi[3] = {1.0e6f, 1.0e6f, 1.0e6f};
        if (QP::spOccupantManager == nullptr ||
            !QP::spOccupantManager->GetOccupantsByBBox(list, lo, hi, kVX9OccupantTypeProp, 1000))
            return out;
        for (cIVX9Occupant* occupant : list) {
            const std::vector<cIY3DModelInstance*> models = ModelsOf(occupant);
            bool inserted = !models.empty() && QP::spRenderer != nullptr;
            for (cIY3DModelInstance* model : models)
                inserted = inserted && QP::spRenderer->IsModelInserted(model);
            out.push_back(inserted);
            occupant->Release();
        }
        return out;
    }
};

TEST_F(StarterPropsSwitch, PlacesPropsWhoseModelsReachTheRendererAndTakesThemAwayWithTheCity) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    // The props are placed once the terrain's view is attached, where the camera looks, and all get
    // their models from the background loader within a few frames.
    const std::vector<bool> placed = RunUntilAllStarterPropsHaveModels();
    ASSERT_EQ(placed.size(), 25u);
    EXPECT_EQ(std::count(placed.begin(), placed.end(), true), 25);
    // One of them, held past the city's end: it was shut down, not left behind in a closed city.
    tVX9OccupantList list;
    const float lo[3] = {0, -1.0e6f, 0}, hi[3] = {1.0e6f, 1.0e6f, 1.0e6f};
    ASSERT_TRUE(QP::spOccupantManager->GetOccupantsByBBox(list, lo, hi, kVX9OccupantTypeProp, 1));
    ASSERT_FALSE(list.empty());
    cIVX9Occupant* held = list.front();
    app->CloseCity();
    Run(4);
    EXPECT_EQ(QP::spModelMaker, nullptr);
    EXPECT_FALSE(held->IsInitialized());
    EXPECT_EQ(held->GetPlaceableObject() ? held->GetPlaceableObject()->GetModelCount() : 0u, 0u);
    for (cIVX9Occupant* occupant : list)
        occupant->Release();
}

// With the heap exhausted as the props are made, the props that could not be made are left out and
// the rest are placed; the view goes on drawing.
TEST_F(StarterPropsSwitch, APropThatCannotBeMadeIsLeftOut) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    // Each frame until the props are placed starts with the next fast allocation failing: the frame
    // that places them fails the first prop it makes.
    std::vector<bool> placed;
    for (int i = 0; i < 200 && placed.empty(); ++i) {
        tJNFastAllocationFailures = 1;
        Run(1);
        placed = StarterProps();
    }
    tJNFastAllocationFailures = 0;
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    EXPECT_EQ(placed.size(), 24u);
    EXPECT_EQ(RunUntilAllStarterPropsHaveModels().size(), 24u);
}

// The starter props are a viewing aid: a save leaves them out of the file and they stay in the
// running city with their models. Loaded again with the switch, the city shows one square, not two.
TEST_F(StarterPropsSwitch, AreNotSavedWithTheCityAndStayInTheView) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    const std::vector<bool> placed = RunUntilAllStarterPropsHaveModels();
    ASSERT_EQ(std::count(placed.begin(), placed.end(), true), 25);

    ASSERT_TRUE(app->SaveCity(false));
    const std::string saved = SavePathOfCity();
    ASSERT_FALSE(saved.empty());
    const std::vector<bool> afterSave = RunUntilAllStarterPropsHaveModels();
    EXPECT_EQ(afterSave.size(), 25u);
    EXPECT_EQ(std::count(afterSave.begin(), afterSave.end(), true), 25);

    ASSERT_TRUE(app->LoadCity(cJNString(saved), nullptr));
    Run(2);
    EXPECT_EQ(RunUntilAllStarterPropsHaveModels().size(), 25u);
}

// A start zoom that is no zoom is said on the console and left out: the view starts at the farthest.
class NoSuchCityZoom : public StarterPropsSwitch {
protected:
    const char* CommandLine() const override { return "-AllowMultipleInstances -CityZoom:7"; }
};

TEST_F(NoSuchCityZoom, LeavesTheViewAtTheFarthestZoom) {
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    EXPECT_EQ(QP::spRenderer->GetZoom(), 0);
}

// Started nearer (-CityZoom:2), the view shows the starter props: the frame differs from the bare
// land drawn after the props are gone where the props stand, and nowhere else. At this zoom the
// whole square is on the screen but the sign posts are below the model threshold, so the test lets
// every model be made whatever its size (the threshold has a test of its own above).
class StarterPropsDrawn : public StarterPropsSwitch {
protected:
    void SetUp() override {
        // The land's textures and the renderer's light, as the game has them.
        for (const char* name : {"Terrain.dat", "TerrainTextures.dat", "Rendering.dat"})
            folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/" + name, folder.DataDirectory() + name);
        StarterPropsSwitch::SetUp();
    }
    const char* CommandLine() const override { return "-AllowMultipleInstances -StarterProps -CityZoom:2"; }

    // Idle passes (bounded) until the view is still: every change it was told of is drawn. The
    // maker hears of occupants' changes by messages some passes later.
    void RunUntilStill(cVX93DRender* renderer) {
        Run(8);
        for (int i = 0; i < 400 && renderer->IsFrameNeeded(); ++i)
            Run(1);
        EXPECT_FALSE(renderer->IsFrameNeeded());
    }

    // The colour buffer as the renderer left it (rows top first, 4 bytes a pixel).
    static std::vector<uint8> ReadFrame(uint32 width, uint32 height) {
        std::vector<uint8> rows(size_t(width) * height * 4);
        GL().ReadPixels(0, 0, int32(width), int32(height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint8> frame(rows.size());
        for (uint32 y = 0; y < height; ++y)
            std::copy_n(rows.data() + size_t(height - 1 - y) * width * 4, width * 4,
                        frame.data() + size_t(y) * width * 4);
        return frame;
    }
};

TEST_F(StarterPropsDrawn, ThePropsModelsAreDrawnWhereThePropsStand) {
    ASSERT_NE(app->GetRenderProperties(), nullptr);
    app->GetRenderProperties()->SetFloatValue(kRPRenderModelThreshold, 0.0f);
    ASSERT_NE(MakeStandardCity(), nullptr);
    Run(2);
    ASSERT_NE(QP::spRenderer, nullptr) << "the city view did not start";
    auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
    EXPECT_EQ(renderer->GetZoom(), 2);
    const std::vector<bool> placed = RunUntilAllStarterPropsHaveModels();
    ASSERT_EQ(placed.size(), 25u);
    ASSERT_EQ(std::count(placed.begin(), placed.end(), true), 25);

    // Where the square of props lies on the screen, from their boxes.
    uint32 width = 0, height = 0;
    renderer->GetViewportSize(width, height);
    ASSERT_GT(width * height, 0u);
    tVX9OccupantList list;
    const float lo[3] = {0, -1.0e6f, 0}, hi[3] = {1.0e6f, 1.0e6f, 1.0e6f};
    ASSERT_TRUE(QP::spOccupantManager->GetOccupantsByBBox(list, lo, hi, kVX9OccupantTypeProp, 1000));
    std::vector<std::array<float, 6>> boxes;
    for (cIVX9Occupant* occupant : list) {
        std::array<float, 6> box;
        occupant->GetBoundingBox(box.data(), box.data() + 3);
        boxes.push_back(box);
    }
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const std::array<float, 6>& box : boxes) {
        const float* a = box.data();
        const float* b = box.data() + 3;
        for (int corner = 0; corner < 8; ++corner) {
            float p[3] = {corner & 1 ? b[0] : a[0], corner & 2 ? b[1] : a[1], corner & 4 ? b[2] : a[2]};
            renderer->GetViewUtilities()->ProjectPointToViewportCoordinates(p);
            left = std::min(left, p[0]), right = std::max(right, p[0]);
            top = std::min(top, p[1]), bottom = std::max(bottom, p[1]);
        }
    }
    // Models that became static join the kept picture a few frames later (the dirty rectangles
    // wait to be merged).
    RunUntilStill(renderer);
    ASSERT_TRUE(renderer->Draw());
    const std::vector<uint8> withProps = ReadFrame(width, height);
    // The same view with the props gone: their models leave the renderer.
    for (cIVX9Occupant* occupant : list) {
        EXPECT_TRUE(QP::spOccupantManager->RemoveOccupant(occupant, false, 0));
        occupant->Release();
    }
    // The square is in the view, not cut by its edges.
    ASSERT_GT(left, 0.0f);
    ASSERT_GT(top, 0.0f);
    ASSERT_LT(right, float(width));
    ASSERT_LT(bottom, float(height));
    RunUntilStill(renderer);
    ASSERT_TRUE(renderer->Draw());
    const std::vector<uint8> bare = ReadFrame(width, height);

    uint32 inside = 0, outside = 0;
    for (uint32 y = 0; y < height; ++y)
        for (uint32 x = 0; x < width; ++x) {
            const size_t at = (size_t(y) * width + x) * 4;
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(int(withProps[at + c]) - int(bare[at + c])));
            if (difference <= 8)
                continue;
            const bool within =
                float(x) >= left && float(x) <= right && float(y) >= top && float(y) <= bottom;
            ++(within ? inside : outside);
        }
    // At this zoom a house is some six pixels across, a tree four: the 25 props change more than a
    // hundred pixels (a model left out would not show otherwise).
    EXPECT_GT(inside, 100u) << "square " << left << "," << top << " - " << right << "," << bottom;
    EXPECT_EQ(outside, 0u);
}

} // namespace cityviewmodels
