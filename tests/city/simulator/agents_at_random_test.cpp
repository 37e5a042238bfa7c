// Agents that, as they are served, register and unregister agents (themselves, the next one, any
// other) at any interval, empty a set or every set, pause and resume, change the speed, enable and
// disable agents by name, change the city's establishment, and ask to be called again, picked at
// random. However they do it, no agent is sent an interval's message while it is not registered
// there, and every run ends cleanly (the sanitizers watch the memory).
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "city/simulator/city_clock_fixture.h"
#include "city/simulator/vx9_simulator.h"
#include "os/clock.h"
#include "util/text/jn_string.h"

using namespace citytest;

namespace {

constexpr int32 kIntervals[] = {kVX9IntervalBegin, kVX9IntervalContinuous, kVX9IntervalMinute,
                                kVX9IntervalHour,  kVX9IntervalDay,        kVX9IntervalWeek,
                                kVX9IntervalMonth, kVX9IntervalYear,       kVX9IntervalIdle};
constexpr uint32 kFirstAgentMessage = 0x66956810;
constexpr int kAgents = 6;

// A clock on which every reading takes a tenth of a millisecond, as work does on a real one: a
// tick spends its budget and ends, whatever its agents do.
uint64 gNowNs = 1000000000000ull;
uint64 ReadingClock() {
    return gNowNs += 100000;
}

class AgentsAtRandom : public CityClockTest {
protected:
    AgentsAtRandom() : sim(new cVX9Simulator) {
        platform::SetMonotonicClock(&ReadingClock);
        sim->SetMessageServer(server);
        sim->Init();
        sim->HiddenResume();
        sim->SetSimSpeed(2);
    }
    // The base's fake clock puts the real one back when the fixture goes.
    ~AgentsAtRandom() override { sim->Shutdown(); }

    int32 AnyInterval() {
        return kIntervals[std::uniform_int_distribution<size_t>(0, std::size(kIntervals) - 1)(rng)];
    }
    int AnyAgent() { return std::uniform_int_distribution<int>(0, kAgents - 1)(rng); }
    cJNString Name(int agent) const { return cJNString(("agent" + std::to_string(agent)).c_str()); }

    void Add(int agent, int32 interval) {
        sim->AddAgent(agents[agent], interval, Name(agent),
                      kVX9AgentBeforeEstablished | kVX9AgentWhenEstablished);
        registered[agent][interval] = true;
    }

    bool Serve(int agent, const Received& r) {
        const int32 interval = int32(r.type - kFirstAgentMessage);
        EXPECT_TRUE(interval >= 0 && interval < kVX9IntervalCount && registered[agent][interval])
            << "seed " << seed << ": agent " << agent << " was sent the message of interval " << interval
            << " where it is not registered";
        // A simulation-begin agent is taken out after its one message, whatever it does meanwhile.
        const bool begin = interval == kVX9IntervalBegin;
        if (depth < 2 && std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
            ++depth;
            Act(agent);
            --depth;
        }
        if (begin)
            registered[agent][kVX9IntervalBegin] = false;
        return std::uniform_int_distribution<int>(0, 3)(rng) != 0;
    }

    void Act(int self) {
        const int other = std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? self : AnyAgent();
        const int32 interval = AnyInterval();
        switch (std::uniform_int_distribution<int>(0, 11)(rng)) {
        case 0:
        case 1:
            Add(other, interval);
            break;
        case 2:
        case 3:
            sim->RemoveAgent(agents[other], interval);
            registered[other][interval] = false;
            break;
        case 4:
            sim->RemoveAgent(agents[other]);
            registered[other].fill(false);
            break;
        case 5:
            sim->RemoveAllAgents(interval);
            for (auto& r : registered)
                r[interval] = false;
            break;
        case 6:
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
                sim->RemoveAllAgents();
                for (auto& r : registered)
                    r.fill(false);
            }
            break;
        case 7:
            if (std::uniform_int_distribution<int>(0, 1)(rng) == 0)
                sim->Pause();
            else
                sim->Resume();
            break;
        case 8:
            sim->SetSimSpeed(std::uniform_int_distribution<int>(0, 2)(rng));
            break;
        case 9:
            sim->SetAgentEnabled(Name(other), std::uniform_int_distribution<int>(0, 1)(rng) == 0);
            break;
        case 10:
            sim->SetCityEstablished(std::uniform_int_distribution<int>(0, 1)(rng) == 0);
            break;
        case 11:
            sim->HiddenPause();
            sim->OnTick(0); // a nested tick delivers nothing
            sim->HiddenResume();
            break;
        }
    }

    cJNAutoRefCount<cVX9Simulator> sim;
    std::mt19937 rng;
    uint32 seed = 0;
    int depth = 0;
    size_t served = 0;
    std::array<cJNAutoRefCount<Recorder>, kAgents> agents;
    std::array<std::array<bool, kVX9IntervalCount>, kAgents> registered{};
};

TEST_F(AgentsAtRandom, NoAgentIsSentAMessageOfAnIntervalItIsNotRegisteredFor) {
    for (seed = 1; seed <= 2000; ++seed) {
        rng.seed(seed);
        for (int a = 0; a < kAgents; ++a) {
            agents[a] = cJNAutoRefCount<Recorder>(new Recorder);
            agents[a]->onMessage = [this, a](const Received& r) { return Serve(a, r); };
        }
        for (int a = 0; a < kAgents; ++a)
            Add(a, AnyInterval());
        for (int frame = 0; frame < 20; ++frame) {
            gNowNs += uint64(std::uniform_int_distribution<int>(1, 200)(rng)) * 1000000;
            sim->OnTick(0);
        }
        sim->RemoveAllAgents();
        for (auto& r : registered)
            r.fill(false);
        while (sim->IsPaused())
            sim->Resume();
        for (auto& agent : agents) {
            served += agent->received.size();
            agent->onMessage = nullptr;
        }
        if (HasFailure())
            break;
    }
    EXPECT_GT(served, size_t(seed)) << "the agents were served";
}

} // namespace
