// Resource registration at start-up against the number of packed files in the user plug-in folder
// and their size: every plug-in file is checked for being a packed database, opened and registered
// as a segment of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/vx9_app.h"
#include "framework/core/kw_framework.h"
#include "framework/object/auto_ref_count.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/resources/kw_persist_resource_manager.h"
#include "persist/packed/packed_file_segment.h"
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

void UnregisterAllSegments() {
    cJNAutoRefCount<cIKWPersistResourceManager> rm;
    if (!JNGetFramework()->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                                            rm.AsPPVoidParam()))
        return;
    while (rm->GetSegmentCount() > 0) {
        cJNAutoRefCount<cIKWPersistDBSegment> segment(rm->GetSegmentByIndex(0));
        rm->UnregisterDBSegment(*segment);
        segment->Close();
        segment->Shutdown();
    }
}

void BM_SetupResources(benchmark::State& state) {
    const uint32 files = static_cast<uint32>(state.range(0));
    const uint32 bytes = static_cast<uint32>(state.range(1));
    std::string root = (std::filesystem::temp_directory_path() / "vd_setup_bench_XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_DOCUMENTS_DIR", (root + "/docs").c_str(), 1);
    const std::string data = root + "/data/";
    const std::string plugins = root + "/docs/Veldrane 4/Plugins/";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(plugins);
    for (uint32 i = 0; i < 3; ++i)
        WritePackedFile(data + "base" + std::to_string(i) + ".dat", i, 64);
    for (uint32 i = 0; i < files; ++i)
        WritePackedFile(plugins + "lot" + std::to_string(i) + ".pkg", i, bytes);

    auto* fw = new cKWFramework;
    cKWFramework::sSetFrameWork(fw);
    auto* app = new cVX9App("Veldrane 4");
    app->SetStartupDataDirectory(cJNString(data.c_str()));
    cKWFramework::sSetApplication(app);
    if (!cKWFramework::sInit(cJNCmdLine("-AllowMultipleInstances"), false))
        state.SkipWithError("the game did not start");

    for (auto _ : state) {
        state.PauseTiming();
        UnregisterAllSegments();
        state.ResumeTiming();
        benchmark::DoNotOptimize(app->SetupResources());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * files);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files * bytes);

    cKWFramework::sShutdown();
    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete fw;
    delete app;
    std::filesystem::remove_all(root);
}

BENCHMARK(BM_SetupResources)
    ->ArgsProduct({{10, 100, 1000}, {1024, 64 * 1024}})
    ->ArgNames({"files", "bytes"})
    ->Unit(benchmark::kMillisecond);

} // namespace
