// The game's start as a player meets it: the program started (fork and exec) with the intro off on
// SDL's offscreen video driver (Mesa, no display server), timed from just before the exec to its
// first presented frame, which the program reports on its standard error when
// VELDRANE_REPORT_FIRST_FRAME is set; the resident memory at that frame; and the share of one core
// that the first screen takes while nothing happens. Goals: the first frame within 1 s with a warm
// disk cache, an idle first screen at most 5 % of a core.
//
// "Cold" is the first start of the run (the data folder may still be in the disk cache from the
// build: the cache is shared by the whole machine and is not dropped here); "Warm" starts again.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace nStartupBench {
namespace {

struct tStarted {
    pid_t pid = -1;
    int errors = -1; // the read end of the program's standard error
    double seconds = 0.0;
    long residentKB = 0;
    bool ok = false;
};

long long SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Starts the game with its own folders and waits (at most 30 s) for its first frame.
tStarted StartGame(const std::string& scratch) {
    tStarted started;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return started;
    std::filesystem::create_directories(scratch + "/config");
    std::filesystem::create_directories(scratch + "/documents");
    const long long before = SteadyNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (scratch + "/documents").c_str(), 1);
        setenv("VELDRANE_REPORT_FIRST_FRAME", "1", 1);
        execl(VELDRANE_PROGRAM, VELDRANE_PROGRAM, "-w", "-intro:off", "-AllowMultipleInstances", nullptr);
        _exit(127);
    }
    close(pipeEnds[1]);
    started.pid = pid;
    started.errors = pipeEnds[0];
    if (pid < 0)
        return started;
    FILE* in = fdopen(pipeEnds[0], "r");
    char line[512];
    while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
        long long at = 0;
        long resident = 0;
        if (std::sscanf(line, "first-frame %lld %ld", &at, &resident) == 2) {
            started.seconds = double(at - before) * 1e-9;
            started.residentKB = resident;
            started.ok = true;
            break;
        }
    }
    // Keep draining the program's output so that it never blocks on a full pipe.
    std::thread([in] {
        char rest[512];
        while (in != nullptr && std::fgets(rest, sizeof rest, in) != nullptr) {
        }
        if (in != nullptr)
            std::fclose(in);
    }).detach();
    return started;
}

void StopGame(tStarted& started) {
    if (started.pid > 0) {
        kill(started.pid, SIGTERM);
        int status = 0;
        waitpid(started.pid, &status, 0);
    }
    started.pid = -1;
}

// The process's user and system time, in seconds.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    if (paren == std::string::npos || paren + 2 > text.size())
        return 0.0;
    std::istringstream fields(text.substr(paren + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// A new folder of the run's own under $TMPDIR (else /tmp); empty when none could be made. Never the
// shared folder itself: the run removes its scratch folder, and everything in it, at the end.
std::string Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/veldrane_startup_XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void Start(benchmark::State& state) {
    const std::string scratch = Scratch();
    if (scratch.empty()) {
        state.SkipWithError("no scratch folder could be made");
        return;
    }
    double resident = 0;
    for (auto _ : state) {
        tStarted started = StartGame(scratch);
        StopGame(started);
        if (!started.ok) {
            state.SkipWithError("the game showed no frame");
            break;
        }
        state.SetIterationTime(started.seconds);
        resident = double(started.residentKB);
    }
    state.counters["resident_MiB"] = resident / 1024.0;
    std::filesystem::remove_all(scratch);
}

// The first screen left alone for three seconds, one second after its first frame.
void IdleFirstScreen(benchmark::State& state) {
    const std::string scratch = Scratch();
    if (scratch.empty()) {
        state.SkipWithError("no scratch folder could be made");
        return;
    }
    double share = 0;
    for (auto _ : state) {
        tStarted started = StartGame(scratch);
        if (!started.ok) {
            StopGame(started);
            state.SkipWithError("the game showed no frame");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpuBefore = ProcessCpuSeconds(started.pid);
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double cpu = ProcessCpuSeconds(started.pid) - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        StopGame(started);
        share = 100.0 * cpu / wall;
        state.SetIterationTime(wall);
    }
    state.counters["core_percent"] = share;
    std::filesystem::remove_all(scratch);
}

BENCHMARK(Start)->Name("Startup/Cold")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Start)->Name("Startup/Warm")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleFirstScreen)->Name("Startup/IdleFirstScreen")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nStartupBench
