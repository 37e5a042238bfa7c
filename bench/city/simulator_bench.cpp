// The scheduler's overhead per frame: 100 day agents served through cVX9Simulator (time step, agent
// sets, one standard message per agent) against calling the same agents' DoMessage directly with
// one reused message. Each frame is one simulated day.
//
// The scheduler reads the clock at the tick's start, after each stretch of agent messages (about
// six for 100 quick agents) and between turns: about 8 readings a frame. BM_SchedulerFrame uses a
// clock that only advances between frames (a load and a call per reading);
// BM_SchedulerFrameRealClock reads the system's monotonic clock, moved on by a day between frames,
// so it shows what those readings cost on the machine at hand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "city/simulator/vx9_simulator.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/jn_message2_standard.h"
#include "os/clock.h"
#include "util/text/jn_string.h"

namespace {

uint64 gNow = 1000000000000ull;
uint64 FakeNow() { return gNow; }
uint64 RealNowPlusDays() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return uint64(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) + gNow;
}

class cCountingAgent final : public cJNUnknown, public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool DoMessage(cIKWMessage2* message) override {
        sum += message->GetType();
        return true;
    }
    uint64 sum = 0;
};

constexpr int kAgents = 100;

// Each frame moves the clock on by one day length (100 ms at the fastest speed), so each brings a
// day. On the real clock the frames' own time adds to the clock as well, and a day counts from when
// it fell due, so that time brings the odd extra day (two in one frame, once the lateness reaches a
// day length within a tick), never a missed one. Returns the fault, or null when every agent had
// the same days and as many as the clock allows.
const char* DayCountFault(const std::vector<cJNAutoRefCount<cCountingAgent>>& agents, uint64 frames,
                          std::chrono::steady_clock::duration realTime, bool realClock) {
    const uint64 extra = realClock ? uint64(std::chrono::duration_cast<std::chrono::milliseconds>(realTime).count()) / 100 + 1 : 0;
    const uint64 days = agents.empty() ? 0 : agents.front()->sum / kVX9MsgSimulatorDay;
    for (const auto& agent : agents) {
        if (agent->sum != days * kVX9MsgSimulatorDay)
            return "the agents had different days";
    }
    if (days < frames)
        return "an agent missed a day";
    if (days > frames + extra)
        return "more days than the clock allows";
    return nullptr;
}

void SchedulerFrames(benchmark::State& state, platform::MonotonicClockFunction clock) {
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        return fw;
    }();
    (void)framework;
    platform::SetMonotonicClock(clock);
    cJNAutoRefCount<cVX9Simulator> sim(new cVX9Simulator);
    sim->Init();
    sim->HiddenResume();
    sim->SetSimSpeed(2);
    std::vector<cJNAutoRefCount<cCountingAgent>> agents;
    for (int i = 0; i < kAgents; ++i) {
        agents.emplace_back(new cCountingAgent);
        sim->AddAgent(agents.back(), kVX9IntervalDay, cJNString("agent"), 3);
    }
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        gNow += 100000000; // 100 ms: one day
        sim->OnTick(0);
    }
    if (const char* fault = DayCountFault(agents, uint64(state.iterations()), std::chrono::steady_clock::now() - started,
                                          clock != &FakeNow))
        state.SkipWithError(fault);
    state.counters["agents"] = kAgents;
    sim->Shutdown();
    platform::SetMonotonicClock(nullptr);
}

void BM_SchedulerFrame(benchmark::State& state) {
    SchedulerFrames(state, &FakeNow);
}
BENCHMARK(BM_SchedulerFrame);

void BM_SchedulerFrameRealClock(benchmark::State& state) {
    SchedulerFrames(state, &RealNowPlusDays);
}
BENCHMARK(BM_SchedulerFrameRealClock);

// The scheduled frames and the direct calls in pairs: each iteration times kFramesAPair frames of each,
// in turn which goes first, so that both see the machine as it is at that moment (a machine others
// share may change between two benchmarks). The figure to read is `ratio`, the median of the pairs'
// ratios; the iteration time is the scheduler's frames' own, `direct_ms` the median direct batch.
//
// The direct calls go through each agent's message-target interface, as the scheduler's do and as
// any caller holding agents must: called on the agents' own final class, the compiler would inline
// DoMessage and the reference would be 100 calls of GetType instead.
//
// BM_SchedulerOverDirect uses the clock that moves only between frames; the RealClock form reads
// the system's monotonic clock, as the game does.
constexpr int kFramesAPair = 2000;

void SchedulerOverDirect(benchmark::State& state, platform::MonotonicClockFunction clock) {
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        return fw;
    }();
    (void)framework;
    platform::SetMonotonicClock(clock);
    cJNAutoRefCount<cVX9Simulator> sim(new cVX9Simulator);
    sim->Init();
    sim->HiddenResume();
    sim->SetSimSpeed(2);
    std::vector<cJNAutoRefCount<cCountingAgent>> agents, direct;
    for (int i = 0; i < kAgents; ++i) {
        agents.emplace_back(new cCountingAgent);
        sim->AddAgent(agents.back(), kVX9IntervalDay, cJNString("agent"), 3);
        direct.emplace_back(new cCountingAgent);
    }
    std::vector<cIKWMessageTarget2*> targets;
    for (auto& agent : direct)
        targets.push_back(agent.get());
    benchmark::DoNotOptimize(targets.data());
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgSimulatorDay);
    const auto seconds = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios, directs;
    bool scheduledFirst = true;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        double scheduled = 0, called = 0;
        const auto schedule = [&] {
            scheduled = seconds([&] {
                for (int f = 0; f < kFramesAPair; ++f) {
                    gNow += 100000000; // 100 ms: one day
                    sim->OnTick(0);
                }
            });
        };
        if (scheduledFirst)
            schedule();
        called = seconds([&] {
            for (int f = 0; f < kFramesAPair; ++f) {
                for (cIKWMessageTarget2* agent : targets)
                    agent->DoMessage(message);
                benchmark::ClobberMemory();
            }
        });
        if (!scheduledFirst)
            schedule();
        scheduledFirst = !scheduledFirst;
        ratios.push_back(scheduled / called);
        directs.push_back(called);
        state.SetIterationTime(scheduled);
    }
    const uint64 frames = uint64(state.iterations()) * kFramesAPair;
    if (const char* fault = DayCountFault(agents, frames, std::chrono::steady_clock::now() - started, clock != &FakeNow))
        state.SkipWithError(fault);
    for (const auto& agent : direct)
        if (agent->sum != frames * kVX9MsgSimulatorDay)
            state.SkipWithError("a direct call was lost");
    std::sort(ratios.begin(), ratios.end());
    std::sort(directs.begin(), directs.end());
    state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["direct_ms"] = directs.empty() ? 0 : directs[directs.size() / 2] * 1000;
    sim->Shutdown();
    platform::SetMonotonicClock(nullptr);
}

void BM_SchedulerOverDirect(benchmark::State& state) {
    SchedulerOverDirect(state, &FakeNow);
}
BENCHMARK(BM_SchedulerOverDirect)->Iterations(61)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SchedulerOverDirectRealClock(benchmark::State& state) {
    SchedulerOverDirect(state, &RealNowPlusDays);
}
BENCHMARK(BM_SchedulerOverDirectRealClock)->Iterations(61)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DirectCalls(benchmark::State& state) {
    std::vector<cJNAutoRefCount<cCountingAgent>> agents;
    std::vector<cIKWMessageTarget2*> targets;
    for (int i = 0; i < kAgents; ++i) {
        agents.emplace_back(new cCountingAgent);
        targets.push_back(agents.back().get());
    }
    benchmark::DoNotOptimize(targets.data());
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgSimulatorDay);
    for (auto _ : state) {
        for (cIKWMessageTarget2* agent : targets) // through the interface, as in the pairs above
            agent->DoMessage(message);
    }
    benchmark::DoNotOptimize(agents[0]->sum);
}
BENCHMARK(BM_DirectCalls);

} // namespace
