// A posted message whose send, as the tick takes it from the queue, finds no memory to gather its
// targets (more of them than the send has room for on the stack, or a delayed addition to make):
// no target has heard it yet, so it stays first in the queue and goes out whole on a later tick,
// where it used to be dropped and the failure thrown out of the tick. A direct send still tells
// its sender.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "allocation_failure/failing_allocations.h"
#include "framework/messages/kw_message_server.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/message_test_targets.h"

using namespace allocfail;
using msgtest::Journal;
using msgtest::MakeMessage;

namespace {

enum class Gathering { ManyTargets, DelayedAddition };

TEST(PostedMessagesUnderFailingAllocations, AMessageWhoseTargetsCannotBeGatheredWaitsForTheNextTick) {
    for (const Gathering gathering : {Gathering::ManyTargets, Gathering::DelayedAddition})
        for (const bool alwaysClear : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (gathering == Gathering::ManyTargets ? "many targets" : "a delayed addition")
                         << (alwaysClear ? ", queue cleared each tick" : ""));
            Journal journal;
            cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
            server->SetAlwaysClearQueueOnTick(alwaysClear);
            std::vector<cJNAutoRefCount<msgtest::Target2>> targets;
            Journal heard; // what every target hearing both messages once writes
            const int count = gathering == Gathering::ManyTargets ? 65 : 2;
            for (int i = 0; i < count; ++i)
                targets.emplace_back(new msgtest::Target2("t" + std::to_string(i), journal));
            if (gathering == Gathering::ManyTargets) {
                for (auto& t : targets)
                    server->AddNotification(t, 5);
            } else {
                // The first target registers the second as a send gathers it: the addition waits.
                server->AddNotification(targets[0], 5);
                bool hooked = true;
                targets[0]->onAddRef = [&] {
                    if (std::exchange(hooked, false))
                        server->AddNotification(targets[1], 5);
                };
                server->MessageSend(MakeMessage(5));
                ASSERT_EQ(server->GetDelayedChangeCount(), 1u);
                journal.clear();
            }
            for (int message = 0; message < 2; ++message)
                for (int i = 0; i < count; ++i)
                    heard.push_back("t" + std::to_string(i) + ":5");
            server->MessagePost(MakeMessage(5, 1), false);
            server->MessagePost(MakeMessage(5, 2), false);
            const uint64 delivered = server->GetDeliveredCount();

            bool threw = false; // checked once memory is back: a failing check needs some
            try {
                const FailingAllocation none(1, true);
                server->OnTick(0);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            EXPECT_FALSE(threw);
            EXPECT_TRUE(journal.empty()) << journal.size() << " deliveries of a message that failed";
            EXPECT_EQ(server->GetMessageQueueSize(), 2u);
            EXPECT_EQ(server->GetDeliveredCount(), delivered);

            std::vector<uint32> order;
            for (auto& t : targets)
                t->onMessage = [&, first = t.get() == targets[0].get()](cIKWMessage2* m) {
                    if (first)
                        order.push_back(static_cast<cIKWMessage2Standard*>(m)->GetData1());
                };
            server->OnTick(0);
            EXPECT_EQ(journal, heard);
            EXPECT_EQ(order, (std::vector<uint32>{1, 2}));
            EXPECT_EQ(server->GetMessageQueueSize(), 0u);
            EXPECT_EQ(server->GetDeliveredCount(), delivered + 2);
            if (HasFailure())
                return;
        }
}

// The same on the first server, whose sends have room for 256 targets.
TEST(PostedMessagesUnderFailingAllocations, TheFirstServerKeepsAMessageItCouldNotGatherFor) {
    Journal journal;
    cJNAutoRefCount<cKWMessageServer> server(new cKWMessageServer);
    std::vector<cJNAutoRefCount<msgtest::Target>> targets;
    for (int i = 0; i < 257; ++i) {
        targets.emplace_back(new msgtest::Target("t" + std::to_string(i), journal));
        server->AddNotification(targets.back(), 5);
    }
    server->MessagePost(cKWMessage{5, 1, 0, 0}, false);
    bool threw = false;
    try {
        const FailingAllocation none(1, true);
        server->OnTick(0);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    EXPECT_FALSE(threw);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(server->GetMessageQueueSize(), 1u);
    EXPECT_EQ(server->GetDeliveredCount(), 0u);

    server->OnTick(0);
    EXPECT_EQ(journal.size(), targets.size());
    for (auto& t : targets)
        ASSERT_EQ(t->received.size(), 1u) << t->name;
    EXPECT_EQ(targets.back()->received[0].data1, 1u);
    EXPECT_EQ(server->GetMessageQueueSize(), 0u);
    EXPECT_EQ(server->GetDeliveredCount(), 1u);
}

// A sender that sends at once is told that its message went nowhere.
TEST(PostedMessagesUnderFailingAllocations, ADirectSendWithoutMemoryForItsTargetsStillFails) {
    Journal journal;
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    std::vector<cJNAutoRefCount<msgtest::Target2>> targets;
    for (int i = 0; i < 65; ++i) {
        targets.emplace_back(new msgtest::Target2("t" + std::to_string(i), journal));
        server->AddNotification(targets.back(), 5);
    }
    const auto message = MakeMessage(5);
    bool threw = false;
    try {
        const FailingAllocation none(1, true);
        server->MessageSend(message);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_TRUE(journal.empty());
}

} // namespace
