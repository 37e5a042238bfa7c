// Log lines per second into a file log made from a group specification: flushed after every line
// (the "CreateKWLog" command's logs) and buffered, and the cost of a line that no back end shows,
// which must be a fraction of a buffered line's; beside them the loop with the same arguments and
// no log call, the floor of all three.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/commands/log/kw_log_service.h"
#include "framework/commands/log/vx9_create_kw_log.h"
#include "framework/core/kw_framework.h"
#include "util/io/jn_temp_name.h"
#include "util/text/jn_cmd_line.h"

namespace {

std::string LogBenchFolder() {
    static std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/kwlog_bench_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/";
    }();
    return folder;
}

void BenchUserData(cIKWString& out, bool) {
    out.FromChar(LogBenchFolder().c_str());
}

// A framework with a started log service and no back end but the file log of `spec`.
class LogBench {
public:
    LogBench(const char* spec, bool buffered) : mService(new nKWLog::cService) {
        JNSetUserDataDirectorySource(&BenchUserData);
        mFramework = new cKWFramework;
        cKWFramework::sSetFrameWork(mFramework);
        mFramework->SetCommandLine(cJNCmdLine("bench"));
        mFramework->AddSystemService(mService);
        mService->Init();
        mService->RemoveAllOutputBackEnds();
        if (!VX9CreateKWLog("bench.log", spec, buffered, false))
            std::abort();
    }
    ~LogBench() {
        mService->Shutdown();
        cKWFramework::sSetFrameWork(nullptr);
        delete mFramework;
        unlink((LogBenchFolder() + "bench.log").c_str());
        JNSetUserDataDirectorySource(nullptr);
    }
    nKWLog::cService& Service() { return *mService; }

private:
    cKWFramework* mFramework;
    cJNAutoRefCount<nKWLog::cService> mService;
};

void BM_LogLineToFile(benchmark::State& state) {
    const bool buffered = state.range(0) != 0;
    LogBench bench("all", buffered);
    int32 n = 0;
    for (auto _ : state) {
        bench.Service().OutputLevel("Simulator", 3, "tick %d: %s advanced to month %d\n", n, "city", n % 12);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(buffered ? "buffered" : "flush each line");
}
BENCHMARK(BM_LogLineToFile)->Arg(0)->Arg(1);

void BM_LogLineHidden(benchmark::State& state) {
    LogBench bench("2 Simulator", true);
    int32 n = 0;
    for (auto _ : state) {
        bench.Service().OutputLevel("Simulator", 3, "tick %d: %s advanced to month %d\n", n, "city", n % 12);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineHidden);

// The reference: the loop of the others with its arguments made and no call.
void BM_LogLineLoopAlone(benchmark::State& state) {
    int32 n = 0;
    for (auto _ : state) {
        int32 month = n % 12;
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(month);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineLoopAlone);

} // namespace
