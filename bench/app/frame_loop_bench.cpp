// The cost of one pass of the game's frame loop (take an event, translate and dispatch it to the
// shell's input handler, fire due timers, the framework's idle entry with 40 idle services, which
// run at every pass as in the game's paced loop), against a bare SDL_PollEvent loop; and the share
// of a core that an idle game's loop takes, paced to its frame rate against the unpaced loop that
// waits at most 1 ms per pass, idles every pass and runs the idle services every fourth; and the
// pass again with the frame log on.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <utility>

#include "app/platform/platform_input.h"
#include "framework/core/jn_system_service.h"
#include "framework/core/kw_framework.h"
#include "os/frame_log.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct IdleService : cJNSystemService {
    explicit IdleService(uint32 id) : cJNSystemService(id, 0) {}
    bool OnTick(uint32 tick) override {
        sum += tick;
        return true;
    }
    bool OnIdle(uint32 pass) override {
        sum += pass;
        return true;
    }
    uint64 sum = 0;
};

// A framework with 40 services, each ticking and on the idle list.
struct Game {
    Game() {
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        for (uint32 i = 0; i < 40; ++i) {
            auto* s = new IdleService(0x1000 + i);
            fw.AddSystemService(s);
            fw.AddToTick(s);
            fw.AddToOnIdle(s);
        }
        fw.ToggleTick(true);
        // As the game's run loop has it at a frame rate: the idle services run at every pass.
        fw.SetOnIdleInterval(1);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) { input.HandleEvent(e); });
    }
    ~Game() {
        platform::SetInputEventHandler(nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    void Pass() {
        bool done = false;
        platform::RunFrameLoop([&] { return std::exchange(done, true); }, [this] { fw.OnIdle(); });
    }
    cKWFramework fw;
    cVX9PlatformInput input{[] { return true; }};
};

// The queue is empty and a frame is due: the pass idles at once.
void BM_FrameLoopPassEmptyQueue(benchmark::State& state) {
    Game game;
    for (auto _ : state)
        game.Pass();
}
BENCHMARK(BM_FrameLoopPassEmptyQueue)->Unit(benchmark::kMicrosecond);

// Passes with one mouse move waiting in the queue each: no wait, so each costs its own work only.
void PassesWithOneEvent(benchmark::State& state, Game& game) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    for (auto _ : state) {
        state.PauseTiming();
        SDL_PushEvent(&move);
        state.ResumeTiming();
        game.Pass();
    }
}

void BM_FrameLoopPassOneEvent(benchmark::State& state) {
    Game game;
    PassesWithOneEvent(state, game);
}
BENCHMARK(BM_FrameLoopPassOneEvent)->Unit(benchmark::kMicrosecond);

// The same pass with the frame log on (written to /dev/null): what the log costs a frame when it
// is asked for. Off, it costs the loop a test of a pointer at each place that feeds it.
void BM_FrameLoopPassOneEventFrameLogOn(benchmark::State& state) {
    Game game;
    if (!platform::OpenFrameLog("/dev/null")) {
        state.SkipWithError("/dev/null could not be opened");
        return;
    }
    PassesWithOneEvent(state, game);
    platform::OpenFrameLog(nullptr);
}
BENCHMARK(BM_FrameLoopPassOneEventFrameLogOn)->Unit(benchmark::kMicrosecond);

// Argument: the frame rate (0: unpaced). Each iteration runs the idle loop for one second of wall
// time; the counters are the processor time the thread took, in percent of that second, and the
// frames it idled a second (each second's first frame starts it, at once: the rate is in the rest).
void BM_IdleLoopShareOfACore(benchmark::State& state) {
    Game game;
    platform::SetFrameRate(uint32(state.range(0)));
    // Unpaced, the game's run loop keeps the framework's own interval: every fourth pass.
    if (state.range(0) == 0)
        game.fw.SetOnIdleInterval(4);
    double cpu = 0, wall = 0;
    uint64 frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        platform::RunFrameLoop(
            [&] { return std::chrono::steady_clock::now() - start >= std::chrono::seconds(1); },
            [&] {
                ++frames;
                game.fw.OnIdle();
            });
        cpu += ThreadCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    platform::SetFrameRate(platform::kDefaultFrameRate);
    state.counters["core_percent"] = 100 * cpu / wall;
    state.counters["frames_per_second"] = double(frames - state.iterations()) / wall;
}
BENCHMARK(BM_IdleLoopShareOfACore)->Arg(0)->Arg(30)->Iterations(3)->Unit(benchmark::kMillisecond);

// The reference: polling SDL's empty queue.
void BM_BareSdlPollEvent(benchmark::State& state) {
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    SDL_Event e;
    for (auto _ : state)
        benchmark::DoNotOptimize(SDL_PollEvent(&e));
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
BENCHMARK(BM_BareSdlPollEvent)->Unit(benchmark::kMicrosecond);

} // namespace
