#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/system/graphic_world.h"
#include "gfx2d/system/kw_screen_buffer.h"
#include "platform/desktop/display.h"
#include "platform/desktop/gl_window.h"

namespace {

using namespace gfx2dtest;

class GraphicSystem : public GraphicWorld {
protected:
    // An ini file with these lines, used by the next start.
    void Ini(const std::string& text) {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        const std::string path = std::string(tmp ? tmp : "/tmp") + "/KWGraphic2_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        std::ofstream(path) << text;
        gs->SetDriverSettingsIniFilePath(path.c_str());
    }
};

TEST_F(GraphicSystem, DriversComeFromTheIniOrTheBuiltInListAndAnyLoadedDriverIsBetterThanNone) {
    struct Case {
        const char* ini; // null: no ini file
        bool softwareRegistered;
        uint32 defaultId;
        uint32 chosen; // 0: start-up fails
        uint32 loaded;
    };
    const Case cases[] = {
        // The built-in list: only the hardware driver's class exists.
        {nullptr, false, 0, kKWHardwareDriverID, 1},
        // Ids that name no class, lines without a comma or hex digits add nothing.
        {"[Graphics Drivers]\nA = x.dll, C4554841\nB = nothing\nC = y.dll, zz\nD = z.dll,  BADB6906\n", false,
         0, kKWHardwareDriverID, 1},
        // The ini's current driver is not loaded, nor is the software one: the loaded one is used.
        {"[Current Graphics Driver]\nDriver = 7ACA35C6\n", false, 0, kKWHardwareDriverID, 1},
        {"[Current Graphics Driver]\nDriver = 7ACA35C6\n", true, 0, kKWSoftwareDriverID, 2},
        {"[Current Graphics Driver]\nDriver = BADB6906\n", true, 0, kKWHardwareDriverID, 2},
        // A default id that names a loaded driver wins over the ini.
        {"[Current Graphics Driver]\nDriver = BADB6906\n", true, kKWSoftwareDriverID, kKWSoftwareDriverID, 2},
        // A section of drivers that loads none.
        {"[Graphics Drivers]\nA = x.dll, 12345678\n", false, 0, 0, 0},
        // Ids are read as "%X" reads them: small letters and a 0x in front too; more than 32 bits
        // name nothing.
        {"[Graphics Drivers]\nA = z.dll, 0xbadb6906\nB = y.dll, 1BADB6906\n", false, 0, kKWHardwareDriverID, 1},
        {"[Current Graphics Driver]\nDriver = 7aca35c6\n", true, 0, kKWSoftwareDriverID, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no ini)");
        gs->Shutdown();
        DriverClasses::SoftwareToo() = c.softwareRegistered;
        if (c.ini)
            Ini(c.ini);
        else
            gs->SetDriverSettingsIniFilePath("");
        gs->SetDefaultDriverClassID(c.defaultId);
        gs->PreInitSetWindowedMode(true);
        gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{800, 600, 32, {}});
        EXPECT_EQ(gs->Init(), c.chosen != 0);
        EXPECT_EQ(gs->GetGDriverCount(), c.loaded);
        if (c.chosen != 0) {
            ASSERT_NE(gs->GetGDriver(), nullptr);
            EXPECT_EQ(gs->GetGDriver()->GetKWCLSID(), c.chosen);
            EXPECT_EQ(gs->GetGDriverByID(c.chosen), gs->GetGDriver());
        } else {
            EXPECT_EQ(gs->GetGDriver(), nullptr);
        }
        EXPECT_EQ(gs->GetGDriverByIndex(c.loaded), nullptr);
    }
}

// The framework starts its services from the highest priority down. The screen buffer's start,
// inside the graphic system's, adds its engine factory to the draw system, so the draw system must
// come first whatever order the two were added in.
TEST_F(GraphicSystem, TheDrawSystemStartsBeforeTheGraphicSystem) {
    struct Order : cIKWUnknownEnumerator {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 1; }
        uint32 Release() override { return 1; }
        bool Enumerate(cIKWUnknown* element, cIKWUnknown*, uint32) override {
            cIKWSystemService* service = nullptr;
            if (element->QueryInterface(kIKWSystemServiceIID, reinterpret_cast<void**>(&service))) {
                ids.push_back(service->GetServiceID());
                service->Release();
            }
            return true;
        }
        std::vector<uint32> ids;
    } order;
    ASSERT_TRUE(fw->EnumSystemServices(order, nullptr, 0));
    const auto at = [&](uint32 id) { return std::find(order.ids.begin(), order.ids.end(), id) - order.ids.begin(); };
    ASSERT_LT(at(kKWGraphicSystemServiceID), std::ptrdiff_t(order.ids.size()));
    EXPECT_LT(at(kKWDrawSystemServiceID), at(kKWGraphicSystemServiceID));
}

TEST_F(GraphicSystem, ADriverWhoseStartFailsIsNotLoaded) {
    DriverClasses::Setup() = [](RecordingDriver& d) { d.failInit = true; };
    gs->SetDriverSettingsIniFilePath("");
    EXPECT_FALSE(gs->Init());
    EXPECT_EQ(gs->GetGDriverCount(), 0u);
}

TEST_F(GraphicSystem, DepthScoresAndTheDowngradeLadder) {
    const struct {
        uint32 a, b;
        int32 score;
    } scores[] = {{32, 32, 5}, {24, 32, 4}, {32, 24, 4}, {16, 32, 2},
                  {32, 16, 2}, {24, 16, 1}, {8, 16, 0},  {8, 8, 5}};
    for (const auto& s : scores)
        EXPECT_EQ(cKWGraphicSystem::IsCompatibleScreenBPP(s.a, s.b), s.score) << s.a << " " << s.b;

    struct Case {
        std::vector<std::tuple<uint32, uint32, uint32>> fullScreenModes;
        cKWDisplayMetrics wanted, result;
        bool found;
    };
    const Case cases[] = {
        // 1024 x 768 x 32, then 1024 x 768 x 16, 800 x 600 x 32 and 800 x 600 x 16.
        {{{800, 600, 16}}, {1024, 768, 32, {}}, {800, 600, 16, {}}, true},
        // A driver with deep modes only still finds the smaller screen at the wanted depth; 24 and 32
        // bits count as one depth.
        {{{800, 600, 24}, {640, 480, 24}}, {1280, 1024, 32, {}}, {800, 600, 32, {}}, true},
        {{{1024, 768, 32}}, {1024, 768, 32, {}}, {1024, 768, 32, {}}, true},
        // Nothing fits: the wanted metrics stay as they were.
        {{{4000, 3000, 32}}, {1024, 768, 32, {}}, {1024, 768, 32, {}}, false},
    };
    for (const Case& c : cases) {
        gs->Shutdown();
        DriverClasses::Setup() = [&](RecordingDriver& d) {
            d.modes.clear();
            for (const auto& [w, h, bits] : c.fullScreenModes) {
                sGDMode mode;
                mode.width = w;
                mode.height = h;
                mode.bitsPerPixel = bits;
                mode.fullScreen = 1;
                d.modes.push_back(mode);
            }
        };
        gs->PreInitSetWindowedMode(false);
        gs->PreInitSetDesiredGameResolution(c.wanted);
        gs->Init(); // full screen: the ladder runs at the start
        cKWDisplayMetrics m = c.wanted;
        EXPECT_EQ(gs->DowngradeToAvailableScreenSetting(m, 0), c.found) << c.wanted.width;
        EXPECT_EQ(std::tie(m.width, m.height, m.bitsPerPixel),
                  std::tie(c.result.width, c.result.height, c.result.bitsPerPixel));
        EXPECT_EQ(gs->IsScreenSettingAvailable(c.result, 0), c.found);
        EXPECT_FALSE(gs->IsScreenSettingAvailable(c.result, 0x12345678)) << "no such driver";
    }
}

TEST_F(GraphicSystem, StartOpensTheWindowModeAndSetsTheScreenUp) {
    ASSERT_TRUE(Start(800, 600, true));
    EXPECT_TRUE(gs->IsInitialised());
    EXPECT_FALSE(gs->IsFullScreenMode());
    EXPECT_TRUE(canvas->IsInitialized());
    EXPECT_EQ(gs->CanvasState(), 0);
    // The canvas opened the windowed 800 x 600 mode (index 3 of the recording driver).
    EXPECT_EQ(driver().Calls("SetVideoMode"), std::vector<std::string>{"SetVideoMode 3"});
    EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, 800, 600));
    // A 32-bit mode: depth 32 in the top six bits of the first byte, bits 1 and 23 for a deep
    // mode, no bit 0 while the listed mode has no masks yet; the mode's masks after it opened.
    cKWGPixelFormatDesc format;
    gs->GetScreenPixelFormat(format);
    EXPECT_EQ(format.words[0], 0x82800000u);
    EXPECT_EQ(format.words[2], 0x00FF0000u);
    EXPECT_EQ(gs->GetScreenColorType(), cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32));
    // Buffers of the screen's type are made 32-bit from now on.
    cJNAutoRefCount<cIKWBuffer> buffer;
    ASSERT_TRUE(gs->CreateBuffer(buffer.AsPPTypeParam()));
    ASSERT_TRUE(buffer->Init(4, 4, cKWBufferColorType(cKWBufferColorType::kColorTypeDefault16, 16)));
    EXPECT_EQ(buffer->GetColorType().type, cKWBufferColorType::kColorTypeARGB8888);
    ASSERT_NE(gs->ScreenBuffer(), nullptr);
    EXPECT_EQ(gs->ScreenBuffer()->GetBufferWidthInPixels(), 800u);
    EXPECT_NE(gs->ActiveDrawBuffer(), gs->ScreenBuffer()->AsIKWBuffer()) << "a draw context over the screen";

    // Shutting the canvas down gives the window up.
    driver().Forget();
    canvas->Shutdown();
    EXPECT_EQ(driver().Calls("SetVideoMode"), std::vector<std::string>{"SetVideoMode -1"});
    EXPECT_EQ(gs->CanvasState(), 2);
}

TEST_F(GraphicSystem, NoModeOfTheGameSizeFailsTheStartAndAWindowTooLargeForNothingStaysWindowed) {
    gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{1000, 700, 32, {}});
    gs->PreInitSetWindowedMode(true);
    EXPECT_FALSE(gs->Init());
    EXPECT_FALSE(gs->IsInitialised());
}

// A desktop too small for a window of the size asked for, and no full-screen mode at that size or
// below: the game runs in the largest window within both the size and the desktop, or, when no
// window is as small, in the smallest there is; never in a window larger than it needs nor in none.
TEST_F(GraphicSystem, WithoutAFullScreenModeAWindowTooLargeForTheDesktopBecomesOneThatFits) {
    std::string reason;
    ASSERT_TRUE(platform::StartDisplay(reason)) << reason;
    platform::DisplayMode desktop;
    ASSERT_TRUE(platform::GetDesktopMode(0, desktop));
    const uint32 w = uint32(desktop.width), h = uint32(desktop.height);
    struct Case {
        std::vector<std::pair<uint32, uint32>> windows;
        std::pair<uint32, uint32> asked, opened;
    };
    const Case cases[] = {
        {{{800, 600}, {w, h}, {w + 256, h + 256}}, {w + 256, h + 256}, {w, h}},
        // The desktop's size is wider than asked: the window within both is the smaller one.
        {{{800, 600}, {w, h}}, {w - 24, h + 100}, {800, 600}},
        {{{w + 200, h + 200}, {w + 100, h + 100}}, {w + 300, h + 300}, {w + 100, h + 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.first);
        gs->Shutdown();
        DriverClasses::Setup() = [&](RecordingDriver& d) {
            d.modes.clear();
            for (const auto& [width, height] : c.windows) {
                sGDMode mode;
                mode.index = int32(d.modes.size());
                mode.width = width;
                mode.height = height;
                mode.bitsPerPixel = 32;
                d.modes.push_back(mode);
            }
        };
        gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{c.asked.first, c.asked.second, 32, {}});
        gs->PreInitSetWindowedMode(false);
        ASSERT_TRUE(gs->Init());
        EXPECT_FALSE(gs->IsFullScreenMode());
        EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, int32(c.opened.first), int32(c.opened.second)));
        const cKWDisplayMetrics game = gs->GetGameMetrics();
        EXPECT_EQ(std::make_pair(game.width, game.height), c.opened);
    }
    gs->Shutdown();
    platform::StopDisplay();
}

// The start hooks the service to the framework's ticks and hooks and to message server 2 before it
// looks the canvas up: without one it fails and must let all of that go again, since the framework
// never stops a service whose start failed. A service let go of after such a start is told nothing
// more, and a later start begins afresh.
TEST_F(GraphicSystem, AStartWithoutACanvasFailsAndLeavesNothingHooked) {
    cJNAutoRefCount<cKWCanvas> keep(canvas);
    ASSERT_TRUE(fw->RemoveSystemService(canvas));
    gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{800, 600, 32, {}});
    gs->PreInitSetWindowedMode(true);
    auto* failed = new cKWGraphicSystem;
    failed->AddRef();
    EXPECT_FALSE(failed->Init());
    EXPECT_FALSE(fw->RemoveFromTick(failed)) << "still ticked";
    EXPECT_FALSE(fw->RemoveHook(failed)) << "still hooked";
    failed->Release();
    cJNAutoRefCount<cJNMessage2Standard> restored(new cJNMessage2Standard);
    restored->SetType(kKWGDriverRecreateTexturesMessage);
    ms2->MessageSend(restored.get()); // reaches nothing that is gone

    EXPECT_FALSE(gs->Init());
    ASSERT_TRUE(fw->AddSystemService(canvas));
    ASSERT_TRUE(Start());
    gs->Draw();
    ASSERT_FALSE(gs->IsFramePending());
    ms2->MessageSend(restored.get());
    EXPECT_TRUE(gs->IsFramePending()) << "told once more of the driver's messages";
}

TEST_F(GraphicSystem, TheFrameIsPresentedOnlyWhenSomethingChanged) {
    ASSERT_TRUE(Start());
    RecordingDriver& d = driver();
    d.Forget();
    ASSERT_TRUE(gs->Draw()); // the window just opened: one present, then the background for the next
    EXPECT_EQ(d.flushes, 1);
    EXPECT_EQ(d.Calls("Clear"), (std::vector<std::string>{"ClearColor", "ClearDepth", "Clear 20480"}));
    for (int i = 0; i < 5; ++i)
        gs->Draw();
    EXPECT_EQ(d.flushes, 1) << "an unchanged screen is not presented again";

    gs->LazyFlush(); // something drew
    gs->Draw();
    EXPECT_EQ(d.flushes, 2);
    canvas->OnPaint(nullptr, nullptr); // the platform exposed the window
    gs->Draw();
    EXPECT_EQ(d.flushes, 3);
    canvas->OnActivate(nullptr, 1, nullptr, 0);
    gs->Draw();
    EXPECT_EQ(d.flushes, 4);

    EXPECT_EQ(gs->PauseDraw(), 1);
    gs->LazyFlush();
    EXPECT_FALSE(gs->Draw());
    EXPECT_EQ(d.flushes, 4);
    EXPECT_EQ(gs->UnpauseDraw(), 0);
    gs->Draw();
    EXPECT_EQ(d.flushes, 5);
    // A resume with no pause to end (a script's "GamePause 0 Draw") leaves drawing on, and the next
    // pause still pauses.
    EXPECT_EQ(gs->UnpauseDraw(), 0);
    EXPECT_FALSE(gs->IsDrawPaused());
    gs->LazyFlush();
    EXPECT_TRUE(gs->Draw());
    EXPECT_EQ(d.flushes, 6);
    EXPECT_EQ(gs->PauseDraw(), 1);
    EXPECT_TRUE(gs->IsDrawPaused());
    EXPECT_EQ(gs->UnpauseDraw(), 0);

    // A device that is lost presents nothing, and the frame stays due.
    d.deviceReady = false;
    gs->LazyFlush();
    gs->Draw();
    EXPECT_EQ(d.flushes, 6);
}

// Stands in for the window manager: counts the paints that the canvas asks for, and while
// `animating` is above zero asks for the next frame from inside its paint, as a running fade does.
class PaintCounter : public cIKWMessageTarget2, public cJNRefCount {
public:
    explicit PaintCounter(cKWGraphicSystem* graphics) : gs(graphics) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWMessage2* m) override {
        cJNAutoRefCount<cIKWCanvasMessage> canvasMessage;
        if (!m->QueryInterface(kIKWCanvasMessageIID, canvasMessage.AsPPVoidParam()) ||
            canvasMessage->EventType() != cIKWCanvasMessage::kCanvasEventPaint)
            return true;
        ++paints;
        if (animating > 0) {
            --animating;
            gs->RequestFrame();
        }
        gs->LazyFlush(); // what a draw context does when it hands the driver back
        return true;
    }
    cKWGraphicSystem* gs;
    int paints = 0;
    int animating = 0;
};

TEST_F(GraphicSystem, TheWindowsArePaintedOnlyForAFrameThatSomethingAskedFor) {
    cJNAutoRefCount<PaintCounter> counter(new PaintCounter(gs));
    ms2->AddNotification(counter, kKWCanvasMessageType);
    ASSERT_TRUE(Start());
    RecordingDriver& d = driver();
    gs->Draw(); // the first frame of the new window
    const int first = counter->paints;
    EXPECT_GE(first, 1);
    d.Forget();
    for (int i = 0; i < 5; ++i)
        gs->Draw();
    EXPECT_EQ(counter->paints, first) << "an unchanged screen paints nothing, and drawing asks for no frame";
    EXPECT_EQ(d.flushes, 0);
    EXPECT_TRUE(d.calls.empty()) << "nor does it touch the driver";

    gs->RequestFrame(); // a window changed
    gs->Draw();
    gs->Draw();
    EXPECT_EQ(counter->paints, first + 1);
    EXPECT_EQ(d.flushes, 1);

    // A window that asks again while it paints gets the next frame, and rests once it stops asking.
    counter->animating = 3;
    gs->RequestFrame();
    for (int i = 0; i < 8; ++i)
        gs->Draw();
    EXPECT_EQ(counter->paints, first + 1 + 4);
    EXPECT_EQ(d.flushes, 1 + 4);

    // A frame asked for while the device is lost waits for it.
    d.deviceReady = false;
    gs->RequestFrame();
    gs->Draw();
    EXPECT_EQ(counter->paints, first + 5);
    d.deviceReady = true;
    gs->Draw();
    EXPECT_EQ(counter->paints, first + 6);
    ms2->RemoveNotification(counter, kKWCanvasMessageType);
}

// A scene under the windows: writes down when it was painted, and how many driver calls came before.
class SceneLog : public cIKWGraphicSystemScene {
public:
    explicit SceneLog(RecordingDriver& driver) : d(driver) {}
    void PaintScene() override {
        ++paints;
        callsBefore = d.calls.size();
        flushesBefore = d.flushes;
    }
    RecordingDriver& d;
    int paints = 0;
    size_t callsBefore = 0;
    int flushesBefore = 0;
};

TEST_F(GraphicSystem, ASceneIsPaintedFirstInEveryFramePresentedAndAsksForNone) {
    cJNAutoRefCount<PaintCounter> counter(new PaintCounter(gs));
    ms2->AddNotification(counter, kKWCanvasMessageType);
    ASSERT_TRUE(Start());
    RecordingDriver& d = driver();
    gs->Draw();
    SceneLog scene(d);
    gs->SetScene(&scene);
    EXPECT_EQ(gs->GetScene(), &scene);
    for (int i = 0; i < 3; ++i)
        gs->Draw();
    EXPECT_EQ(scene.paints, 0) << "a scene alone asks for no frame";

    // Each frame asked for: the scene before anything else of the frame, then the windows, one present.
    const int paints = counter->paints;
    for (int frame = 1; frame <= 3; ++frame) {
        d.Forget();
        const int flushes = d.flushes;
        gs->RequestFrame();
        ASSERT_TRUE(gs->Draw());
        EXPECT_EQ(scene.paints, frame);
        EXPECT_EQ(scene.callsBefore, 0u) << "the scene comes first";
        EXPECT_EQ(scene.flushesBefore, flushes);
        EXPECT_EQ(counter->paints, paints + frame);
        EXPECT_EQ(d.flushes, flushes + 1);
    }
    // A paused graphic system paints nothing; taken away, the scene is not painted again.
    gs->PauseDraw();
    gs->RequestFrame();
    EXPECT_FALSE(gs->Draw());
    EXPECT_EQ(scene.paints, 3);
    gs->UnpauseDraw();
    gs->SetScene(nullptr);
    gs->RequestFrame();
    gs->Draw();
    EXPECT_EQ(scene.paints, 3);
    EXPECT_EQ(counter->paints, paints + 4);
    ms2->RemoveNotification(counter, kKWCanvasMessageType);
}

TEST_F(GraphicSystem, UIRenderingModeSetsTheStatesInOrderWithAPixelMatrix) {
    ASSERT_TRUE(Start());
    RecordingDriver& d = driver();
    d.Forget();
    gs->SetUIRenderingMode();
    const std::vector<std::string> expected = {
        "TexStage 1",    "Disable 5",          "TexStage 0",      "Enable 5",        "TexStageMatrix",
        "TexStageCoord", "Disable 2",          "Disable 1",       "Disable 0",       "Disable 4",
        "Disable 3",     "Disable 6",          "AlphaMultiplier", "ColorMultiplier", "DepthMask",
        "ColorMask",     "EnableVertexColors", "PolygonOffset",   "SetViewport",     "MatrixMode 1",
        "LoadMatrix",    "MatrixMode 0",       "LoadIdentity"};
    EXPECT_EQ(d.calls, expected);
    const std::vector<float> ortho = {2.0f / 800, 0, 0, 0, 0, -2.0f / 600, 0, 0, 0, 0, 0, 0, -1, 1, 0.5f, 1};
    EXPECT_EQ(d.matrix, ortho);
    d.deviceReady = false;
    d.Forget();
    gs->SetUIRenderingMode();
    EXPECT_TRUE(d.calls.empty()) << "nothing while the device is lost";
}

// Counts the canvas's size events, as the window manager and the game window hear them.
class SizeEvents : public cIKWMessageTarget2, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWMessage2* m) override {
        cJNAutoRefCount<cIKWCanvasMessage> canvasMessage;
        if (m->QueryInterface(kIKWCanvasMessageIID, canvasMessage.AsPPVoidParam()) &&
            canvasMessage->EventType() == cIKWCanvasMessage::kCanvasEventSized)
            ++sized;
        return true;
    }
    int sized = 0;
};

// The window kept at a size from outside: the mode takes it, and the canvas area, the screen
// buffer, the pixel matrix and two whole frames follow; the windows hear of it once. Full screen, a
// driver that cannot resize its mode and the size the mode has already change nothing.
TEST_F(GraphicSystem, AWindowKeptAtAnotherSizeIsFollowedByTheModeTheCanvasAndTheFrames) {
    cJNAutoRefCount<SizeEvents> events(new SizeEvents);
    ms2->AddNotification(events, kKWCanvasMessageType);
    ASSERT_TRUE(Start(1024, 768));
    RecordingDriver& d = driver();
    gs->Draw();
    d.Forget();
    const int flushes = d.flushes;

    canvas->OnSize(nullptr, 900, 700);
    EXPECT_EQ(events->sized, 1);
    EXPECT_EQ(canvas->GetArea(), cJNRect(0, 0, 900, 700));
    EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, 900, 700));
    ASSERT_NE(gs->ScreenBuffer(), nullptr);
    EXPECT_EQ(gs->ScreenBuffer()->GetBufferWidthInPixels(), 900u);
    EXPECT_EQ(gs->ScreenBuffer()->GetBufferHeightInPixels(), 700u);
    for (int i = 0; i < 5; ++i)
        gs->Draw();
    EXPECT_EQ(d.flushes, flushes + 2) << "the frame at the new size, and one more for a GL that took it late";
    gs->SetUIRenderingMode();
    ASSERT_EQ(d.matrix.size(), 16u);
    EXPECT_EQ(d.matrix[0], 2.0f / 900);
    EXPECT_EQ(d.matrix[5], -2.0f / 700);

    // The size the mode has already (a window below the smallest mode keeps that mode): no size
    // event, but the whole picture is drawn again, the driver perhaps drawing it into another frame.
    const int before = d.flushes;
    canvas->OnSize(nullptr, 900, 700);
    for (int i = 0; i < 5; ++i)
        gs->Draw();
    EXPECT_EQ(d.flushes, before + 2);
    d.resizable = false;
    canvas->OnSize(nullptr, 1000, 700);
    EXPECT_EQ(events->sized, 1) << "the same size again, and a driver without the resize";
    EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, 900, 700));

    ms2->RemoveNotification(events, kKWCanvasMessageType);
}

TEST_F(GraphicSystem, AFullScreenModeDoesNotFollowAWindowSize) {
    ASSERT_TRUE(Start(1024, 768, false));
    ASSERT_TRUE(gs->IsFullScreenMode());
    canvas->OnSize(nullptr, 800, 600);
    EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, 1024, 768));
    EXPECT_TRUE(driver().Calls("ResizeWindowMode").empty());
}

TEST_F(GraphicSystem, CursorCountsAndTheSoftwareCursorIsDrawnWhereThePointerIs) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(gs->ShowCursor(false), 1);
    EXPECT_EQ(gs->ShowCursor(false), 2);
    EXPECT_EQ(gs->ShowCursor(true), 1);
    EXPECT_EQ(gs->ShowCursor(true), 0);
    EXPECT_TRUE(gs->DoesSystemHaveCursorSupport());
    gs->EnableCursorEmulation(true);
    EXPECT_FALSE(gs->DoesSystemHaveCursorSupport());

    cJNAutoRefCount<cKWBuffer> cursor(new cKWBuffer);
    ASSERT_TRUE(cursor->Init(32, 32, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    gs->SetCursorBuffer(cursor, 5, 7);
    gs->Draw();
    RecordingDriver& d = driver();
    d.Forget();
    canvas->SetLastCursorPosition(100, 200);
    gs->Draw();
    // Drawn through the screen's draw context: one quad of 32 x 32 at the pointer less the click
    // point, then the frame presented.
    ASSERT_EQ(d.vertices.size(), 4u);
    EXPECT_EQ(d.vertices[0].x, 95.0f);
    EXPECT_EQ(d.vertices[0].y, 193.0f);
    EXPECT_EQ(d.vertices[2].x, 127.0f);
    EXPECT_EQ(d.vertices[2].y, 225.0f);
    EXPECT_EQ(d.flushes, 1);
    d.Forget();
    gs->Draw();
    EXPECT_TRUE(d.vertices.empty()) << "a cursor that did not move is not drawn again";
    gs->ShowCursor(false);
    canvas->SetLastCursorPosition(10, 10);
    gs->Draw();
    EXPECT_TRUE(d.vertices.empty()) << "a hidden cursor is not drawn";
}

// With the screen buffer turned off the cursor goes straight to the screen as a textured quad.
TEST_F(GraphicSystem, WithTheScreenBufferOffTheCursorIsDrawnStraightToTheScreen) {
    gs->DisableScreenBuffer();
    ASSERT_TRUE(Start());
    gs->EnableCursorEmulation(true);
    cJNAutoRefCount<cKWBuffer> cursor(new cKWBuffer);
    ASSERT_TRUE(cursor->Init(32, 32, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    gs->SetCursorBuffer(cursor, 5, 7);
    RecordingDriver& d = driver();
    d.Forget();
    canvas->SetLastCursorPosition(100, 200);
    gs->Draw();
    ASSERT_EQ(d.vertices.size(), 6u);
    EXPECT_EQ(d.vertices[0].x, 95.0f);
    EXPECT_EQ(d.vertices[0].y, 193.0f);
    EXPECT_EQ(d.vertices[2].x, 127.0f);
    EXPECT_EQ(d.vertices[2].y, 225.0f);
    EXPECT_EQ(d.flushes, 1);
    d.Forget();
    gs->Draw();
    EXPECT_TRUE(d.vertices.empty()) << "a cursor that did not move is not drawn again";
}

// The driver's device-restored message lets every texture copy go and asks for a whole frame; any
// other message changes nothing.
TEST_F(GraphicSystem, TheDevicesRestoredMessageEmptiesTheTextureCachesAndAsksForAFrame) {
    ASSERT_TRUE(Start());
    RecordingDriver& d = driver();
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(16, 16, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    ASSERT_TRUE(gs->RenderBufferToScreen(image, cJNRect(0, 0, 16, 16), cJNRect(0, 0, 16, 16)));
    gs->Draw();
    ASSERT_FALSE(gs->IsFramePending());
    const int32 live = d.liveTextures;
    ASSERT_GT(live, 0);
    cJNAutoRefCount<cJNMessage2Standard> other(new cJNMessage2Standard);
    other->SetType(kKWGDriverRecreateTexturesMessage + 1);
    EXPECT_TRUE(gs->DoMessage(other.get()));
    EXPECT_EQ(d.liveTextures, live);
    EXPECT_FALSE(gs->IsFramePending());
    cJNAutoRefCount<cJNMessage2Standard> restored(new cJNMessage2Standard);
    restored->SetType(kKWGDriverRecreateTexturesMessage);
    EXPECT_TRUE(gs->DoMessage(restored.get()));
    EXPECT_EQ(d.liveTextures, live - 1) << "the image's texture is let go";
    EXPECT_TRUE(gs->IsFramePending());
}

TEST_F(GraphicSystem, BuffersReachTheScreenAsTexturedQuads) {
    ASSERT_TRUE(Start());
    RecordingDriver& d = driver();
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(64, 32, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));

    d.Forget();
    ASSERT_TRUE(gs->RenderBufferToScreen(image, cJNRect(10, 0, 30, 20), cJNRect(100, 50, 120, 70)));
    // One 64 x 32 texture holds the image; the quad covers the source part at texel corners.
    EXPECT_EQ(d.Calls("CreateTexture"), std::vector<std::string>{"CreateTexture 4 64x32 1 1"});
    EXPECT_EQ(d.Calls("LoadTextureLevel").size(), 1u);
    EXPECT_EQ(d.Calls("DrawElements"), std::vector<std::string>{"DrawElements 0 6 3"});
    ASSERT_EQ(d.vertices.size(), 6u);
    EXPECT_EQ(d.vertices[0].x, 100.0f);
    EXPECT_EQ(d.vertices[2].x, 120.0f);
    EXPECT_EQ(d.vertices[2].y, 70.0f);
    EXPECT_FLOAT_EQ(d.vertices[0].u, 10.0f / 64);
    EXPECT_FLOAT_EQ(d.vertices[2].u, 30.0f / 64);
    EXPECT_EQ(d.vertices[0].color, 0xFFFFFFFFu);
    EXPECT_FALSE(d.Calls("TexEnv 0").empty());
    EXPECT_FALSE(d.Calls("Enable 4").empty()) << "ARGB blends";

    // Stretched: the texture rectangle is pulled in by half a texel; a shade colour tints.
    d.Forget();
    ASSERT_TRUE(image->SetShadeColor(10, 20, 30, 255));
    ASSERT_TRUE(gs->RenderBufferToScreen(image, cJNRect(0, 0, 40, 20), cJNRect(0, 0, 80, 40)));
    EXPECT_TRUE(d.Calls("LoadTextureLevel").empty()) << "the pixels did not change";
    ASSERT_EQ(d.vertices.size(), 6u);
    EXPECT_FLOAT_EQ(d.vertices[0].u, 0.5f / 64);
    EXPECT_FLOAT_EQ(d.vertices[2].u, 39.5f / 64);
    EXPECT_EQ(d.vertices[2].x, 80.0f);
    const uint8 shade[4] = {10, 20, 30, 255};
    uint32 tint;
    std::memcpy(&tint, shade, 4);
    EXPECT_EQ(d.vertices[0].color, tint);
    EXPECT_EQ(d.Calls("TexEnv"), (std::vector<std::string>{"TexEnv 1", "TexEnv 0"}));
    EXPECT_EQ(d.Calls("TexParameter 1"), std::vector<std::string>{"TexParameter 1 1"})
        << "linear when stretched";

    // Buffers the driver cannot texture from.
    cJNAutoRefCount<cKWBuffer> gray(new cKWBuffer);
    ASSERT_TRUE(gray->Init(4, 4, cKWBufferColorType(cKWBufferColorType::kColorType8Bit, 8)));
    EXPECT_FALSE(gs->RenderBufferToScreen(gray, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 4, 4)));
    d.deviceReady = false;
    EXPECT_FALSE(gs->RenderBufferToScreen(image, cJNRect(0, 0, 4, 4), cJNRect(0, 0, 4, 4)));
}

TEST_F(GraphicSystem, OnlyTypesWithAlphaAreTestedAndBlendedOnTheirWayToTheScreen) {
    ASSERT_TRUE(Start());
    RecordingDriver& d = driver();
    struct Case {
        cKWBufferColorType type;
        bool forceOpaque;
        bool alphaTest, blending;
    };
    using T = cKWBufferColorType;
    for (const Case& c : {Case{T(T::kColorTypeXRGB8888, 32), false, false, false},
                          Case{T(T::kColorTypeRGB555, 16), false, false, false},
                          Case{T(T::kColorTypeARGB4444, 16), false, true, true},
                          Case{T(T::kColorTypeARGB1555, 16), false, true, true},
                          Case{T(T::kColorTypeARGB8888, 32), true, true, false}}) {
        gs->SetForceNoTranslucency(c.forceOpaque, 0.25f);
        cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
        ASSERT_TRUE(image->Init(16, 16, c.type));
        d.Forget();
        ASSERT_TRUE(gs->RenderBufferToScreen(image, cJNRect(0, 0, 16, 16), cJNRect(0, 0, 16, 16)));
        const std::string what = "type " + std::to_string(c.type.type) + (c.forceOpaque ? " forced opaque" : "");
        EXPECT_EQ(d.Calls("Enable 0").size(), c.alphaTest ? 1u : 0u) << what;
        EXPECT_EQ(d.Calls("AlphaFunc"), c.alphaTest ? std::vector<std::string>{"AlphaFunc 4 0.250"}
                                                     : std::vector<std::string>{})
            << what;
        EXPECT_EQ(d.Calls("Enable 4").size(), c.blending ? 1u : 0u) << what;
        EXPECT_EQ(d.Calls("Disable 4").size(), c.blending ? 0u : 1u) << what;
        // The alpha test is left off afterwards.
        std::string lastAlpha;
        for (const std::string& call : d.calls)
            if (call == "Enable 0" || call == "Disable 0")
                lastAlpha = call;
        EXPECT_EQ(lastAlpha, "Disable 0") << what;
        EXPECT_EQ(d.Calls("DrawElements").size(), 1u) << what;
    }
    gs->SetForceNoTranslucency(false, 0.0f);
}

TEST_F(GraphicSystem, RectanglesSpanningTheWholeRangeReachTheScreenClipped) {
    ASSERT_TRUE(Start(800, 600, true));
    RecordingDriver& d = driver();
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(64, 32, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    const cJNRect everything(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);

    // Unstretched: the image's own pixels, where the rectangle puts them.
    d.Forget();
    ASSERT_TRUE(gs->RenderBufferToScreen(image, everything, everything));
    ASSERT_EQ(d.vertices.size(), 6u);
    EXPECT_EQ(d.vertices[0].x, 0.0f);
    EXPECT_EQ(d.vertices[2].x, 64.0f);
    EXPECT_EQ(d.vertices[2].y, 32.0f);
    // Stretched over the range: the quad spans it.
    d.Forget();
    ASSERT_TRUE(gs->RenderBufferToScreen(image, cJNRect(0, 0, 64, 32), everything));
    ASSERT_EQ(d.vertices.size(), 6u);
    EXPECT_EQ(d.vertices[0].x, -2147483648.0f);
    EXPECT_EQ(d.vertices[2].x, 2147483648.0f);

    // The screen buffer: a blit of the whole range puts the image's pixels where the rectangles
    // say (off the screen, or at its corner), and a fill of the whole range clears the screen.
    ASSERT_NE(gs->ScreenBuffer(), nullptr);
    cIKWBuffer* screen = gs->ScreenBuffer()->AsIKWBuffer();
    d.Forget();
    EXPECT_TRUE(screen->Blt(image, everything, cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_TRUE(d.vertices.empty()) << "the image's first pixel lands at 2^31";
    EXPECT_TRUE(screen->Blt(image, everything, everything, nullptr));
    ASSERT_EQ(d.vertices.size(), 6u);
    EXPECT_EQ(d.vertices[0].x, 0.0f);
    EXPECT_EQ(d.vertices[2].x, 64.0f);
    d.Forget();
    EXPECT_TRUE(screen->Fill(0, everything, nullptr));
    const std::vector<std::string> viewports = d.Calls("SetViewport ");
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ(viewports.front(), "SetViewport 0 0 800 600");
}

TEST_F(GraphicSystem, ModeSwitchAndDriverInformation) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(gs->GetDriverCount(), 1u);
    EXPECT_FALSE(gs->SwitchToMode(0, driver().CountVideoModes())) << "a mode index past the end";
    EXPECT_FALSE(gs->SwitchToMode(1, 0)) << "no second driver";
    cJNString first, second;
    ASSERT_TRUE(gs->GetVideoDriverInfo(first, second, 0));
    EXPECT_EQ(first.str(), "line two");
    EXPECT_EQ(second.str(), "line three");
    EXPECT_FALSE(gs->GetVideoDriverInfo(first, second, 1));
    cJNString current, currentSecond, signature;
    ASSERT_TRUE(gs->GetVideoDriverInfoCurrent(current, currentSecond));
    EXPECT_EQ(current.str(), "line two");
    EXPECT_EQ(currentSecond.str(), "line three");
    ASSERT_TRUE(gs->GetDriverSignature(0, signature));
    EXPECT_EQ(signature.str(), "Recording driver\nline two\nline three\n") << "the whole text";
    EXPECT_FALSE(gs->GetDriverSignature(1, signature));
    EXPECT_TRUE(gs->IsModeAvailable(0, 0, 0, 0));
    EXPECT_FALSE(gs->IsModeAvailable(1, 0, 0, 0));
    float rate = 1.0f;
    gs->GetRefreshRate(rate);
    EXPECT_EQ(rate, 0.0f);
    EXPECT_EQ(gs->VideoMemoryTotal(2), 16u << 20);
    EXPECT_EQ(gs->VideoMemoryFree(1), 0u);
}

// A switch takes the driver out and puts it back at the mode the index names, which the canvas
// opens: its size (the canvas area and the screen buffer follow) and its window or full screen.
// A mode the driver cannot open fails the switch.
TEST_F(GraphicSystem, ASwitchOpensTheModeTheIndexNames) {
    ASSERT_TRUE(Start(800, 600, true));
    RecordingDriver& d = driver();
    const struct {
        uint32 index;
        uint32 width, height;
        bool fullScreen;
    } switches[] = {{0, 1024, 768, true}, {3, 800, 600, false}, {1, 1024, 768, false}, {2, 800, 600, true}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.index);
        d.Forget();
        ASSERT_TRUE(gs->SwitchToMode(0, s.index));
        EXPECT_EQ(d.Calls("SetVideoMode"),
                  (std::vector<std::string>{"SetVideoMode -1", "SetVideoMode " + std::to_string(s.index)}));
        EXPECT_EQ(gs->CanvasRect(), cJNRect(0, 0, int32(s.width), int32(s.height)));
        EXPECT_EQ(gs->IsFullScreenMode(), s.fullScreen);
        EXPECT_TRUE(canvas->IsInitialized());
        ASSERT_NE(gs->ScreenBuffer(), nullptr);
        EXPECT_EQ(gs->ScreenBuffer()->GetBufferWidthInPixels(), s.width);
        EXPECT_EQ(gs->ScreenBuffer()->GetBufferHeightInPixels(), s.height);
    }
    d.failModes = true;
    EXPECT_FALSE(gs->SwitchToMode(0, 3));
    EXPECT_FALSE(canvas->IsInitialized());
}

} // namespace
