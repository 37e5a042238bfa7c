#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "city/simulator/vx9_simulator_interface.h"
#include "framework/messages/kw_message2.h"
#include "sim/frame/sim_agent_registration.h"
#include "sim/sim_city.h"

namespace {

// A clock agent that notes the messages it is sent.
class NotingAgent final : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        types.push_back(message->GetType());
        return true;
    }
    int Count(uint32 type) const { return int(std::count(types.begin(), types.end(), type)); }
    std::vector<uint32> types;
};

using SimAgentRegistrationTest = simtest::SimCity;

// A simulator that runs once the city is founded registers a begin agent too: it must not hold the
// date of a city not yet founded, and it has its one begin message, its days waiting for the
// founding; unregistered, it hears nothing more.
TEST_F(SimAgentRegistrationTest, ABeginAgentHoldsNoDateBeforeTheCityIsFounded) {
    StartCity(16);
    scheduler->SetCityEstablished(false);
    NotingAgent agent;
    {
        cVX9SimAgentRegistration registration;
        registration.Register(&agent, "NotingAgent", {kVX9IntervalBegin, kVX9IntervalDay},
                              kVX9AgentWhenEstablished, {});
        EXPECT_TRUE(registration.IsRegistered());
        const uint32 start = scheduler->GetSimDateNumber();
        RunDays(3);
        EXPECT_EQ(scheduler->GetSimDateNumber(), start + 3);
        EXPECT_EQ(agent.Count(kVX9MsgSimulatorAgentBase), 1);
        EXPECT_EQ(agent.Count(kVX9MsgSimulatorDay), 0);
        scheduler->SetCityEstablished(true);
        RunDays(2);
        EXPECT_EQ(agent.Count(kVX9MsgSimulatorDay), 2);
        EXPECT_EQ(agent.Count(kVX9MsgSimulatorAgentBase), 1);
    }
    const size_t heard = agent.types.size();
    RunDays(2);
    EXPECT_EQ(agent.types.size(), heard);
}

} // namespace
