// The running game with a city built up as a long-played one is: the three city sizes (64, 128 and
// 256 cells a side, the last the largest the game founds), each cell holding a building, a prop
// showing the starter house model (every other one a lamp that lights at night) and four trees
// (some 393,000 occupants at the largest). The game runs over its own packed data folder on SDL's
// offscreen display, with the background model loader on as the game has it, so each idle pass
// draws the city view as the game does.
//
// One run a size; the counters (milliseconds unless named otherwise):
// - fill_ms: filing the occupants; rss_mb: the process's resident memory with the city open,
//   city_mb: what the city added to it since it was founded, start_mb: what the started game and
//   the empty city took (only the first run starts from nothing);
// - frame_ms: the median idle pass of 33 ms of the clock with the simulation paused and the view
//   still (nothing to draw again);
// - turn_zoomN_ms: a quarter turn of the camera at zoom N (0 the farthest, the whole city in view;
//   5 the closest) and the slowest of the four passes after it, which draw the view again (the
//   median of four turns); scroll_ms: a scroll of 64 units and the pass after it (median of eight);
// - day_ms: the median pass that brings a day at the fastest speed (of 60 at least); month_ms: the
//   slowest pass that brings a month (one at least); worst_ms: the slowest pass or camera move of
//   all those. The passes are timed once the background loader has let the simulation go again;
//   a run in which it holds it for a minute, or the days or the month do not come, fails;
// - bulldoze_ms: removing the 1,536 occupants of 16 x 16 cells in the middle of the city, one by
//   one, and the pass after it;
// - save_ms: saving the city to its file (file_mb its size); close_ms: closing the city;
//   load_ms: loading the file again.
//
// The iteration time is the paused frame's. Read how each figure grows from one size to the next:
// the city grows four times with each. A turn walks the whole city (every model made for another
// rotation goes); the other passes only what changed or what is in view.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/city_view/city_camera.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_new_city_specification.h"
#include "city/city/vx9_city_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "gdriver/gl/mac_display.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "os/fake_clock.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/interfaces/resource_manager_ids.h"
#include "platform/desktop/display.h"
#include "props/vx_property.h"
#include "props/vx_property_help.h"
#include "render/camera/vx9_camera_control.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

// The starter models' group in Models.dat and the box house in it.
constexpr uint32 kStarterGroup = 0x6B0D4A00;
constexpr uint32 kHouseModel = 1;
constexpr uint32 kPlainProp = 0x5100;
constexpr uint32 kTreeType = 0x7E57F10A;
constexpr uint32 kBuildingType = 0x7E570000;

double ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

template <typename F> double TimeMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Ms(std::chrono::steady_clock::now() - start);
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The game started over its packed data folder, in a temporary home of its own.
class Game {
public:
    Game() {
        root = (std::filesystem::temp_directory_path() / "vd_big_city_XXXXXX").string();
        if (::mkdtemp(root.data()) == nullptr) {
            root.clear();
            return;
        }
        ::setenv("XDG_DOCUMENTS_DIR", (root + "/docs").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string reason;
        if (!platform::StartDisplay(reason))
            return;
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        app = new cVX9App("Veldrane 4");
        app->SetStartupDataDirectory(cJNString((std::string(VELDRANE_DATA_FOLDER) + "/").c_str()));
        cKWFramework::sSetApplication(app);
        started = cKWFramework::sInit(cJNCmdLine("-AllowMultipleInstances -CityZoom:3"), false);
        if (started) {
            app->SetPopupDialogsEnabled(false);
            // As the game's loop has it at a frame rate: the idle services (the city view's drawing
            // among them) run at every pass.
            fw->SetOnIdleInterval(1);
        }
    }
    ~Game() {
        if (fw != nullptr) {
            cKWFramework::sShutdown();
            cKWFramework::sSetApplication(nullptr);
            cKWFramework::sSetFrameWork(nullptr);
            delete fw;
            delete app;
        }
        MacDisplay::Reset();
        platform::StopDisplay();
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void Frame(uint64 ms) {
        clock.AdvanceMs(ms);
        fw->OnIdle();
    }

    std::string root;
    FakeMonotonicClock clock;
    cKWFramework* fw = nullptr;
    cVX9App* app = nullptr;
    bool started = false;
};

bool File(cIVX9Occupant* o) {
    const bool filed = QP::spOccupantManager->InsertOccupant(o, 0);
    o->Release(); // the city holds what it filed
    return filed;
}

// A building, a prop with the house model and four trees in each cell; false when the city refused one.
bool Fill(int32 cells) {
    for (int32 cz = 0; cz < cells; ++cz)
        for (int32 cx = 0; cx < cells; ++cx) {
            const float x = float(cx) * 16, z = float(cz) * 16;
            auto* building = new cVX9BuildingOccupant;
            building->AddRef();
            building->SetBuildingType(kBuildingType + uint32(cx + cz) % 4);
            const float blo[3] = {x, 0, z}, bhi[3] = {x + 16, float(8 + (cx * 7 + cz * 13) % 40), z + 16};
            building->SetBoundingBox(blo, bhi);
            if (!File(building))
                return false;

            auto* prop = new cVX9PropOccupant;
            prop->AddRef();
            prop->SetPropType(kPlainProp);
            const float plo[3] = {x + 2, 0, z + 2}, phi[3] = {x + 10, 6, z + 10};
            prop->SetBoundingBox(plo, phi);
            const uint32 key[3] = {kVX9ModelResourceType, kStarterGroup, kHouseModel};
            cJNAutoRefCount<cVXProperty> p(new cVXProperty(kVX9ModelKeySingle));
            p->RefUint32(key, 3);
            prop->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
            // Every other prop a lamp that lights at night, as a city's street lamps are.
            if ((cx + cz) % 2 == 0)
                cVXPropertyHelp::SetPropertyValue(prop->AsPropertyHolder(), kVX9PropertyNightChange,
                                                  uint8(1));
            if (!prop->Init() || !File(prop))
                return false;

            for (int t = 0; t < 4; ++t) {
                auto* tree = new cVX9FloraOccupant;
                tree->AddRef();
                tree->SetFloraType(kTreeType);
                const float at[3] = {x + 12 + float(t % 2) * 2, 0, z + 1 + float(t) * 3.5f};
                tree->SetPosition(at);
                if (!File(tree))
                    return false;
            }
        }
    return true;
}

// Why the started game's resources lack the starter house model every prop shows (empty when they
// have it): without it the props show nothing and the figures are of another city.
std::string MissingStarterModel() {
    cJNAutoRefCount<cIKWPersistResourceManager> rm;
    if (!JNGetFramework()->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                                            rm.AsPPVoidParam()))
        return "the game has no resource manager";
    if (!rm->TestForKey(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, kHouseModel)))
        return std::string("the starter house model is not in the packed data folder ") +
               VELDRANE_DATA_FOLDER;
    return {};
}

void BM_BigCity(benchmark::State& state) {
    const int32 cells = int32(state.range(0));
    std::error_code missing;
    if (!std::filesystem::is_directory(VELDRANE_DATA_FOLDER, missing)) {
        state.SkipWithError("the packed data folder " VELDRANE_DATA_FOLDER " was not found");
        return;
    }
    for (auto _ : state) {
        const double before = ResidentMb();
        Game game;
        if (!game.started) {
            state.SkipWithError("the game did not start");
            return;
        }
        if (const std::string why = MissingStarterModel(); !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        game.app->GetNewCitySpecification()->citySize = float(cells) * 16;
        if (!game.app->NewCity() || game.app->GetCity() == nullptr) {
            state.SkipWithError("no city");
            return;
        }
        cIVX9City* city = game.app->GetCity();
        city->SetCityName(cJNString("Big"));
        game.Frame(33);
        cIVX9Simulator* sim = city->GetSimulator();
        const double opened = ResidentMb();
        bool filled = false;
        state.counters["fill_ms"] = TimeMs([&] { filled = Fill(cells); });
        if (!filled) {
            state.SkipWithError("the city refused an occupant");
            return;
        }
        // The models are made over the first passes.
        for (int i = 0; i < 30; ++i)
            game.Frame(33);

        sim->Pause();
        std::vector<double> frames;
        for (int i = 0; i < 30; ++i)
            frames.push_back(TimeMs([&] { game.Frame(33); }));
        const double frame = Median(frames);
        double worst = *std::max_element(frames.begin(), frames.end());

        // Whole views drawn again: the frame after a turn of the camera, at the farthest zoom (the
        // whole city in view), the middle one and the closest; and a scroll at the middle zoom.
        cVX9CameraControl* camera = VX9CityCameraControl();
        if (camera == nullptr) {
            state.SkipWithError("no city view");
            return;
        }
        for (int zoom : {0, 3, 5}) {
            camera->SetZoom(float(zoom));
            for (int i = 0; i < 5; ++i)
                game.Frame(33);
            // The view is drawn again within a few passes of the turn: the slowest of them.
            std::vector<double> turns;
            for (int i = 0; i < 4; ++i) {
                double slowest = TimeMs([&] { camera->RotateLeft(); });
                for (int f = 0; f < 4; ++f)
                    slowest = std::max(slowest, TimeMs([&] { game.Frame(33); }));
                turns.push_back(slowest);
                worst = std::max(worst, slowest);
            }
            state.counters["turn_zoom" + std::to_string(zoom) + "_ms"] = Median(turns);
        }
        camera->SetZoom(3);
        for (int i = 0; i < 5; ++i)
            game.Frame(33);
        std::vector<double> scrolls;
        for (int i = 0; i < 8; ++i) {
            scrolls.push_back(TimeMs([&] {
                camera->ScrollByViewportAngle(float(i % 4) * 1.5707963f, 64.0f);
                game.Frame(33);
            }));
            worst = std::max(worst, scrolls.back());
        }
        state.counters["scroll_ms"] = Median(scrolls);

        sim->Resume();
        sim->SetSimSpeed(2);
        // The background loader holds the simulation back (a hidden pause) while it makes the models
        // the turns and the scroll asked for. Its thread works in real time, which passes on the
        // fake clock hardly take: a pass is timed once it has let go, or the run fails, so that the
        // day and month figures are of passes that brought a day or a month.
        const auto loaderLetGo = [&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (sim->IsHiddenPaused() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                game.Frame(1);
            }
            return !sim->IsHiddenPaused();
        };
        std::vector<double> days;
        double month = 0;
        for (int i = 0; i < 1000 && (days.size() < 60 || month == 0); ++i) {
            if (!loaderLetGo()) {
                state.SkipWithError("the background loader held the simulation for a minute");
                return;
            }
            int32 m0 = 0, m1 = 0;
            const uint32 date = sim->GetSimDateNumber();
            sim->GetSimDate(nullptr, &m0, nullptr, nullptr, nullptr);
            const double t = TimeMs([&] { game.Frame(100); });
            sim->GetSimDate(nullptr, &m1, nullptr, nullptr, nullptr);
            worst = std::max(worst, t);
            if (m1 != m0)
                month = std::max(month, t);
            else if (sim->GetSimDateNumber() != date)
                days.push_back(t);
        }
        if (days.size() < 60 || month == 0) {
            state.SkipWithError("fewer than 60 days and a month passed in 1,000 passes of a day's length");
            return;
        }
        // A district bulldozed: every occupant of 16 x 16 cells in the middle of the city.
        {
            const float mid = float(cells / 2 - 8) * 16;
            const float lo[3] = {mid + 0.5f, -1.0e6f, mid + 0.5f},
                        hi[3] = {mid + 255.5f, 1.0e6f, mid + 255.5f};
            tVX9OccupantList district;
            QP::spOccupantManager->GetOccupantsByBBox(district, lo, hi, uint32(0), 0xFFFFFFFF);
            bool removed = true;
            state.counters["bulldoze_ms"] = TimeMs([&] {
                for (cIVX9Occupant* o : district)
                    removed = QP::spOccupantManager->RemoveOccupant(o, true, 0) && removed;
                game.Frame(33);
            });
            state.counters["bulldozed"] = double(district.size());
            QP::spOccupantManager->ReleaseOccupantList(district);
            if (!removed) {
                state.SkipWithError("an occupant could not be bulldozed");
                return;
            }
        }
        state.counters["rss_mb"] = ResidentMb();
        state.counters["city_mb"] = ResidentMb() - opened;
        state.counters["start_mb"] = opened - before;

        sim->Pause();
        bool saved = false;
        state.counters["save_ms"] = TimeMs([&] { saved = game.app->SaveCity(false); });
        cJNString path;
        city->GetCitySaveFilePath(path);
        std::error_code error;
        state.counters["file_mb"] = double(std::filesystem::file_size(path.str(), error)) / (1024.0 * 1024.0);
        bool loaded = false;
        state.counters["close_ms"] = TimeMs([&] { game.app->CloseCity(); });
        state.counters["load_ms"] = TimeMs([&] { loaded = game.app->LoadCity(path, nullptr); });
        if (!saved || !loaded) {
            state.SkipWithError(saved ? "the saved city did not load" : "the city did not save");
            return;
        }
        state.counters["frame_ms"] = frame;
        state.counters["day_ms"] = Median(days);
        state.counters["month_ms"] = month;
        state.counters["worst_ms"] = worst;
        state.SetIterationTime(frame / 1000);
    }
}
BENCHMARK(BM_BigCity)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->ArgName("cells")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
