// What a player does again and again for hours holds no more of the system's handles after many
// rounds than after the first few: open descriptors, threads, mapped files, GL textures and frame
// buffers, FreeType faces and SDL windows. Each operation of the table runs a few times to warm up
// (first-use caches, the kept save and load workers), then many times, and every count must come
// back to where it stood. A leak of any of these brings the game down after hours, which no heap
// count sees: the open-file limit, the thread limit or the video memory runs out.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/city_view/city_camera.h"
#include "app/game_folder.h"
#include "app/started_app.h"
#include "app/vx9_app.h"
#include "app/win_vx9_app.h"
#include "app_interface/vx9_new_city_specification.h"
#include "city/city/vx9_city_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "gameui/vx9_config_dialog.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl_names.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/png_file.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "open_handles.h"
#include "os/fake_clock.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/write_packed.h"
#include "platform/desktop/main_sdl_window.h"
#include "platform/loop/events_waiting.h"
#include "platform/loop/frame_loop.h"
#include "render/camera/vx9_camera_control.h"
#include "render/renderer/vx9_3d_render.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/fonts/freetype_glue.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_font_sys_interface.h"
#include "ui/script/service/ui_script_interfaces.h"
#include "util/io/jn_file.h"
#include "util/system/threads/jn_worker_pool.h"
#include "util/text/jn_string.h"

namespace {

// SDL's windows: the game's own and any made on the side (the probe of the GL's strings). SDL
// numbers its windows from 1 and never reuses a number.
int SdlWindows() {
    int windows = 0;
    for (uint32 id = 1; id < 100000; ++id)
        windows += SDL_GetWindowFromID(id) != nullptr ? 1 : 0;
    return windows;
}

// Everything counted at one moment.
struct Held {
    OpenHandles system;
    GLNames gl;
    uint32 faces = 0;
    int windows = 0;
};

class OperationHandles : public ::testing::Test {
protected:
    void SetUp() override {
        started.emplace(folder, "-AllowMultipleInstances -w -intro:off", VELDRANE_DATA_FOLDER "/");
        ASSERT_TRUE(started->started);
        fw = started->fw;
        app = started->app;
        app->SetPopupDialogsEnabled(false);
        window = app->GetGameWindow();
        ASSERT_NE(window, nullptr);
        RunEventsWaiting();
    }
    void TearDown() override { started.reset(); }

    // Frames of the framework's idle entry, each 100 ms of the fake clock.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.AdvanceMs(100);
            fw->OnIdle();
        }
    }
    static Held Now() {
        if (GL().Finish)
            GL().Finish();
        Held held{OpenHandles::Now(), GLNames::Now(), nKWFontGlue::OpenFaceCount(), SdlWindows()};
        // The process's save and load workers are kept once started, and a busy machine may start
        // one more in a later round (a task finds every worker still busy): they are not counted.
        held.system.threads -= JNWorkerCount();
        return held;
    }

public:
    // The operations, each one round of it.

    // A city founded and run, looked at from every zoom and turned (the city view's worker fetches
    // models for each), saved, closed, loaded and closed again.
    void CityRound() {
        app->GetNewCitySpecification()->citySize = 1024.0f; // 64 x 64 cells
        ASSERT_TRUE(app->NewCity());
        cIVX9City* city = app->GetCity();
        ASSERT_NE(city, nullptr);
        city->SetCityName(cJNString("Handles"));
        Run(3);
        city->GetSimulator()->SetSimSpeed(2);
        auto* renderer = static_cast<cVX93DRender*>(QP::spRenderer);
        ASSERT_NE(renderer, nullptr) << "the city view did not start";
        for (int32 zoom : {4, 2, 0}) {
            renderer->SetZoom(zoom);
            Run(2);
            if (cVX9CameraControl* control = VX9CityCameraControl())
                for (int32 rotation : {1, 2, 3, 0}) {
                    control->SetRotation(rotation);
                    Run(1);
                }
        }
        ASSERT_TRUE(app->SaveCity(false));
        cJNString path;
        city->GetCitySaveFilePath(path);
        const std::string saved = path.str();
        ASSERT_TRUE(app->CloseCity());
        Run(2);
        ASSERT_TRUE(app->LoadCity(cJNString(saved.c_str()), nullptr));
        Run(3);
        ASSERT_TRUE(app->CloseCity());
        Run(2);
        std::remove(saved.c_str());
    }

    // The first screens taken down and made again: the intro (which passes over its missing movies)
    // and the splash with its picture.
    void FirstScreensRound() {
        if (window->CurrentScreen() != nullptr)
            ASSERT_TRUE(window->DestroyCurrentScreen());
        ASSERT_TRUE(window->CreateIntroVideoScreen());
        Run(2);
        if (window->CurrentScreen() != nullptr)
            ASSERT_TRUE(window->DestroyCurrentScreen());
        ASSERT_TRUE(window->CreateSplashScreen());
        Run(2);
    }

    // The configuration dialog built over the main window, drawn and taken away.
    void ConfigDialogRound() {
        cIKWWin* main = JN::WM()->GetMainWindow();
        cJNAutoRefCount<cVX9ConfigDialog> dialog(new cVX9ConfigDialog());
        ASSERT_TRUE(dialog->Build(main));
        Run(2);
        main->ChildDelete(dialog.get());
        Run(1);
    }

    // The window made smaller and larger from outside, as a window manager does, and the video mode
    // switched to another and back (the driver goes and comes back with its context).
    void WindowAndModeRound() {
        SDL_Window* sdl = MainSdlWindow();
        ASSERT_NE(sdl, nullptr);
        for (const auto& [w, h] : {std::pair{800, 600}, {1200, 900}, {1024, 768}}) {
            SDL_SetWindowSize(sdl, w, h);
            RunEventsWaiting();
            Run(1);
        }
        cJNAutoRefCount<cIKWGraphicSystemModeSwitch> modes;
        ASSERT_TRUE(QP::spGS->QueryInterface(kIKWGraphicSystemModeSwitchIID, modes.AsPPVoidParam()));
        const uint32 count = QP::spGS2->GetGDriver()->CountVideoModes();
        ASSERT_GT(count, 0u);
        for (uint32 mode : {count - 1, 0u}) {
            EXPECT_TRUE(modes->SwitchToMode(0, mode)) << "mode " << mode;
            RunEventsWaiting();
            Run(1);
        }
    }

    // Fonts of the data folder at many sizes, private and shared, their glyphs made and the fonts
    // let go.
    void FontsRound() {
        cIKWFontSys* fonts = JN::FO();
        ASSERT_NE(fonts, nullptr);
        const std::string text = "The quick brown fox 0123456789 \xc3\xa9";
        for (bool shared : {false, true})
            for (uint32 size = 8; size <= 40; size += 4) {
                cIKWFont* font = fonts->FontAcquire(cJNString("DejaVu Sans"), 0, size, 0, shared);
                ASSERT_NE(font, nullptr) << size;
                EXPECT_TRUE(font->PreloadChars(text.data(), uint32(text.size())));
                if (shared)
                    fonts->FontRelease(font);
                else
                    font->Release();
            }
    }

    // Pictures read from files through the image reader: a good one and one cut short.
    void ImagesRound() {
        for (const std::string& path : {good, cut}) {
            cJNAutoRefCount<cJNFile> file(new cJNFile(path.c_str()));
            ASSERT_TRUE(file->Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead));
            auto* reader = new cKWDravoReader;
            reader->AddRef();
            uint32 frames = 0;
            if (reader->SetInput(file.get()) && reader->BeginRead(kDravoFormatByExtensionThenProbe, frames)) {
                if (cKWDravoInfo* info = reader->GetFrameInfo(0)) {
                    std::vector<uint8> pixels(64 * 48 * 4);
                    const bool read = reader->GetFramePixels(info, pixels.data(), 64 * 4);
                    EXPECT_EQ(read, path == good);
                    reader->FreeGInfo(info);
                }
                reader->EndRead();
            }
            reader->Release();
            file->Close();
        }
    }

    // A UI script's windows made, shown and let go.
    void UIScriptRound() {
        nJNSysServ::tUIScriptService scripts;
        ASSERT_NE(scripts.get(), nullptr);
        const char* script = "<LEGACY clsid=KWWinGen id=0x7101 area=(0,0,200,150) fillcolor=(10,20,30)>\n"
                             "<CHILDREN>\n"
                             "<LEGACY clsid=KWWinBtn id=0x7102 area=(10,10,80,30) caption=\"Go\">\n"
                             "<LEGACY clsid=KWWinText id=0x7103 area=(10,40,180,60) caption=\"Text\">\n"
                             "<LEGACY clsid=KWWinListBox id=0x7104 area=(10,70,180,140) listelement=\"a\">\n"
                             "</CHILDREN>\n";
        cIKWScriptableControlSet* set = scripts->ExecuteScriptString(cJNString(script));
        ASSERT_NE(set, nullptr);
        cIKWWin* made = set->GetByIndexAsIKWWin(0);
        cIKWWin* main = JN::WM()->GetMainWindow();
        if (made != nullptr && main->ChildAdd(made)) {
            made->ShowWindow();
            Run(1);
            main->ChildDelete(made);
        }
        set->Release();
        Run(1);
    }

    // A packed file opened, a record read and the file closed.
    void PackedFileRound() {
        auto* segment = new cKWDBSegmentPackedFile;
        segment->AddRef();
        const cJNString name(packed.c_str());
        ASSERT_TRUE(segment->Init(0x7105, &name, false));
        ASSERT_TRUE(segment->Open(true, false));
        char bytes[64] = {};
        uint32 size = sizeof bytes;
        EXPECT_EQ(segment->ReadRecord(cKWPersistResourceKey(1, 1, 7), bytes, size), 5u);
        segment->Close();
        segment->Shutdown();
        segment->Release();
    }

protected:
    FakeMonotonicClock clock;
    GameFolder folder;
    std::optional<StartedApp> started;
    cKWFramework* fw = nullptr;
    cVX9App* app = nullptr;
    cWinVX9App* window = nullptr;
    std::string good, cut, packed;
};

TEST_F(OperationHandles, EveryRepeatedOperationGivesBackWhatItHeld) {
    // The fixtures the rounds read.
    RGBAImage picture;
    picture.width = 64;
    picture.height = 48;
    picture.pixels.assign(size_t(64) * 48 * 4, 0x80);
    good = folder.root / "picture.png";
    cut = folder.root / "cut.png";
    ASSERT_TRUE(WritePNG(good, picture));
    {
        std::ifstream in(good, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    packed = folder.root / "pack.dat";
    WritePacked(packed,
                std::map<cKWPersistResourceKey, std::string>{{cKWPersistResourceKey(1, 1, 7), "seven"}});

    const struct {
        const char* name;
        void (OperationHandles::*round)();
        int warmUp;
        int times;
    } operations[] = {
        // The city's texture pool and the kept workers settle over its first rounds.
        {"found, view, save, close, load and close a city", &OperationHandles::CityRound, 5, 8},
        {"take down and make the first screens", &OperationHandles::FirstScreensRound, 2, 10},
        {"open and close the configuration dialog", &OperationHandles::ConfigDialogRound, 2, 10},
        {"resize the window and switch the video mode", &OperationHandles::WindowAndModeRound, 2, 6},
        {"acquire fonts and make their glyphs", &OperationHandles::FontsRound, 2, 10},
        {"read pictures from files", &OperationHandles::ImagesRound, 2, 20},
        {"run a UI script", &OperationHandles::UIScriptRound, 2, 20},
        {"read a packed file", &OperationHandles::PackedFileRound, 2, 30},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        for (int i = 0; i < operation.warmUp; ++i)
            (this->*operation.round)();
        ASSERT_FALSE(HasFatalFailure());
        const Held before = Now();
        EXPECT_TRUE(before.gl.counted) << "the GL's objects could not be counted";
        for (int i = 0; i < operation.times && !HasFatalFailure(); ++i)
            (this->*operation.round)();
        const Held after = Now();
        EXPECT_EQ(after.system, before.system) << OpenHandles::Difference(before.system, after.system);
        EXPECT_EQ(after.faces, before.faces) << "FreeType faces";
        EXPECT_EQ(after.windows, before.windows) << "SDL windows";
        // The texture bindings' free pool keeps a freed texture or two for reuse and lets them go by
        // age, so the count may stand one or two off where it stood; a texture kept each round is
        // several more.
        EXPECT_LE(after.gl.textures, before.gl.textures + 2) << "GL textures";
        EXPECT_EQ(after.gl.framebuffers, before.gl.framebuffers) << "GL frame buffers";
        EXPECT_EQ(after.gl.renderbuffers, before.gl.renderbuffers) << "GL render buffers";
        std::printf("[ handles ] %s: %zu descriptors, %zu threads, %zu file mappings, %d textures, %d frame "
                    "buffers, %u faces, %d windows\n",
                    operation.name, after.system.DescriptorCount(), after.system.threads,
                    after.system.MappedFileCount(), after.gl.textures, after.gl.framebuffers, after.faces,
                    after.windows);
    }
}

} // namespace
