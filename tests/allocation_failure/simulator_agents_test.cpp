// Agents registered with the scheduler with one allocation after another failing: an agent is
// registered whole (and can be removed again) or not at all, never left in the schedule where its
// removal cannot find it.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "city/simulator/vx9_simulator.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "util/text/jn_string.h"

using namespace allocfail;

namespace {

class cAgent final : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWMessageTarget2IID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    bool DoMessage(cIKWMessage2*) override { return true; }
    uint32 refs = 1;
};

TEST(SimulatorAgentsUnderFailingAllocations, AnAgentIsRegisteredWholeOrNotAtAll) {
    cJNAutoRefCount<cVX9Simulator> sim(new cVX9Simulator);
    cAgent agent;
    const cJNString name("Traffic");
    const Tally tally = WalkAllocations(
        [&] { return sim->AddAgent(&agent, kVX9IntervalDay, name, kVX9AgentBeforeEstablished); },
        [&](Outcome outcome) {
            std::vector<cJNString> names;
            sim->EnumerateAgentsByName(names);
            EXPECT_EQ(sim->RemoveAgent(&agent), !names.empty())
                << "an agent scheduled that cannot be removed";
            if (outcome == Outcome::kSucceeded)
                EXPECT_EQ(1u, names.size());
            sim->EnumerateAgentsByName(names);
            EXPECT_TRUE(names.empty());
            EXPECT_EQ(1u, agent.refs) << "the schedule holds the agent still";
        });
    EXPECT_GT(tally.tried, 0u) << tally;
}

} // namespace
