// Resource registration at start-up against the number of packed files in the user plug-in folder
// and their size: every plug-in file is checked for being a packed database, opened and registered
// as a segment of its own.
//
// The game starts here as the program starts it: on a display that runs before the framework does
// (SDL's offscreen driver, no display server needed), in a temporary home of its own. Every case
// starts and stops that display itself, so none depends on what an earlier case left running. A case
// that cannot run skips with its reason, and so do its later repetitions: a repetition measured
// beside one that skipped is a set whose statistics the benchmark library cannot compute.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/vx9_app.h"
#include "framework/core/kw_framework.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "gdriver/gl/mac_display.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_segment.h"
#include "platform/desktop/display.h"
#include "util/text/jn_cmd_line.h"

namespace {

void WritePackedFile(const std::string& path, uint32 instance, uint32 bytes) {
    auto* segment = new cKWDBSegmentPackedFile();
    segment->AddRef();
    const cJNString name(path.c_str());
    segment->Init(1, &name, false);
    segment->Open(true, true);
    const std::vector<uint8> body(bytes, static_cast<uint8>(instance));
    segment->WriteRecord(cKWPersistResourceKey(0x6534284a, 0x1234, instance), body.data(), bytes);
    segment->Close();
    segment->Shutdown();
    segment->Release();
}

cJNAutoRefCount<cIKWPersistResourceManager> ResourceManager() {
    cJNAutoRefCount<cIKWPersistResourceManager> rm;
    JNGetFramework()->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                                       rm.AsPPVoidParam());
    return rm;
}

void UnregisterAllSegments() {
    cJNAutoRefCount<cIKWPersistResourceManager> rm = ResourceManager();
    if (!rm)
        return;
    while (rm->GetSegmentCount() > 0) {
        cJNAutoRefCount<cIKWPersistDBSegment> segment(rm->GetSegmentByIndex(0));
        rm->UnregisterDBSegment(*segment);
        segment->Close();
        segment->Shutdown();
    }
}

// Why a case (its files and bytes) could not run, kept for its later repetitions.
std::map<std::pair<int64_t, int64_t>, std::string>& SkippedCases() {
    static std::map<std::pair<int64_t, int64_t>, std::string> skipped;
    return skipped;
}

void Skip(benchmark::State& state, const std::string& reason) {
    SkippedCases().emplace(std::make_pair(state.range(0), state.range(1)), reason);
    state.SkipWithError(reason.c_str());
}

// The game started over a data folder of three packed files and a plug-in folder of `files` packed
// files of `bytes` each, on SDL's offscreen display; `error` says why it did not start.
class StartedGame {
public:
    StartedGame(uint32 files, uint32 bytes) {
        std::error_code failed;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(failed);
        root = (temporary / "vd_setup_bench_XXXXXX").string();
        if (failed || ::mkdtemp(root.data()) == nullptr) {
            root.clear();
            error = "no temporary folder";
            return;
        }
        ::setenv("XDG_DOCUMENTS_DIR", (root + "/docs").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        const std::string data = root + "/data/";
        const std::string plugins = root + "/docs/Veldrane 4/Plugins/";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(plugins);
        for (uint32 i = 0; i < 3; ++i)
            WritePackedFile(data + "base" + std::to_string(i) + ".dat", i, 64);
        for (uint32 i = 0; i < files; ++i)
            WritePackedFile(plugins + "lot" + std::to_string(i) + ".pkg", i, bytes);

        // The graphic system reads the display's depth and size while the framework starts: the
        // display runs first, as in the program.
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string reason;
        if (!platform::StartDisplay(reason)) {
            error = "no display (SDL's offscreen video driver): " + reason;
            return;
        }
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        app = new cVX9App("Veldrane 4");
        app->SetStartupDataDirectory(cJNString(data.c_str()));
        cKWFramework::sSetApplication(app);
        if (!cKWFramework::sInit(cJNCmdLine("-AllowMultipleInstances"), false))
            error = "the game did not start (its reason is on the console above)";
    }
    ~StartedGame() {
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
    StartedGame(const StartedGame&) = delete;
    StartedGame& operator=(const StartedGame&) = delete;

    std::string root;
    std::string error;
    cKWFramework* fw = nullptr;
    cVX9App* app = nullptr;
};

void BM_SetupResources(benchmark::State& state) {
    const auto skipped = SkippedCases().find(std::make_pair(state.range(0), state.range(1)));
    if (skipped != SkippedCases().end()) {
        state.SkipWithError(skipped->second.c_str());
        return;
    }
    const uint32 files = static_cast<uint32>(state.range(0));
    const uint32 bytes = static_cast<uint32>(state.range(1));
    StartedGame game(files, bytes);
    if (!game.error.empty()) {
        Skip(state, game.error);
        return;
    }
    // The start registered the data and plug-in files: a set-up that registers fewer measures
    // something else.
    cJNAutoRefCount<cIKWPersistResourceManager> rm = ResourceManager();
    const uint32 registered = rm ? rm->GetSegmentCount() : 0;
    if (registered < files + 3) {
        Skip(state, "the start registered " + std::to_string(registered) + " packed files of the " +
                        std::to_string(files + 3) + " written");
        return;
    }

    for (auto _ : state) {
        state.PauseTiming();
        UnregisterAllSegments();
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.app->SetupResources());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * files);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files * bytes);
}

BENCHMARK(BM_SetupResources)
    ->ArgsProduct({{10, 100, 1000}, {1024, 64 * 1024}})
    ->ArgNames({"files", "bytes"})
    ->Unit(benchmark::kMillisecond);

} // namespace
