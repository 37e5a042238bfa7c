// A message server's registrations changed while its table is in use (from a target's AddRef, as a
// send gathers its targets), with allocations failing. A removal needs no memory: a target removed
// so and gone afterwards is never reached again. A delayed addition that finds no memory when it is
// made again is left out, without its failure coming out of the change that made it again or
// holding the changes after it back.
#include <gtest/gtest.h>

#include <new>

#include "allocation_failure/failing_allocations.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/message_test_targets.h"

using namespace allocfail;
using msgtest::FixedTarget2;
using msgtest::Journal;
using msgtest::MakeMessage;
using msgtest::Target2;

namespace {

using TargetRef = cJNAutoRefCount<Target2>;

// Whatever number of additions wait before it (the waiting list grows in blocks, so one of them
// is the one whose removal would need a new block), a removal asked for with no memory left takes
// the target out; its owner then deletes it, and the sends after that do not reach it.
TEST(MessageTableUnderFailingAllocations, ARemovalWhileTheTableIsInUseNeedsNoMemory) {
    for (int waiting = 0; waiting < 40; ++waiting) {
        SCOPED_TRACE(testing::Message() << waiting << " additions waiting");
        Journal journal;
        cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
        TargetRef a(new Target2("a", journal));
        TargetRef filler(new Target2("filler", journal));
        auto* member = new FixedTarget2("member", journal); // its owner deletes it
        server->AddNotification(a, 5);
        server->AddNotification(member, 5);
        bool hooked = true;
        bool threw = false;
        a->onAddRef = [&] {
            if (!hooked)
                return;
            hooked = false;
            for (int i = 0; i < waiting; ++i)
                server->AddNotification(filler, 100 + i);
            try {
                const FailingAllocation none(1, true);
                server->RemoveNotification(member, 5);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        };
        server->MessageSend(MakeMessage(5));
        EXPECT_FALSE(threw) << "the removal needed memory";
        EXPECT_EQ(server->GetNotificationCount(5), 1u);
        delete member;
        journal.clear();
        server->MessageSend(MakeMessage(5));
        server->MessageSend(MakeMessage(5));
        EXPECT_EQ(journal, (Journal{"a:5", "a:5"}));
        EXPECT_EQ(server->GetDelayedChangeCount(), 0u);
        if (HasFailure())
            return;
    }
}

// Two additions wait; the next change, which makes them again, runs out of memory at each of its
// allocations in turn. A change that went through itself does not fail with another's failure, and
// the additions left waiting are made by the change after it.
TEST(MessageTableUnderFailingAllocations, ADelayedAdditionWithoutMemoryHoldsNothingBack) {
    for (uint64_t n = 1; n <= 12; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of the change fails");
        Journal journal;
        cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
        TargetRef a(new Target2("a", journal)), b(new Target2("b", journal)), c(new Target2("c", journal)),
            d(new Target2("d", journal)), e(new Target2("e", journal));
        server->AddNotification(a, 5);
        bool hooked = true;
        a->onAddRef = [&] {
            if (!hooked)
                return;
            hooked = false;
            server->AddNotification(b, 8);
            server->AddNotification(c, 9);
        };
        server->MessageSend(MakeMessage(5));
        ASSERT_EQ(server->GetDelayedChangeCount(), 2u);
        bool threw = false;
        try {
            const FailingAllocation failing(n);
            server->AddNotification(d, 10);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        if (server->GetNotificationCount(10) == 1u)
            EXPECT_FALSE(threw) << "a registration made threw another's failure";
        server->AddNotification(e, 11);
        EXPECT_EQ(server->GetDelayedChangeCount(), 0u) << "additions held back";
        EXPECT_EQ(server->GetNotificationCount(11), 1u);
        // The additions waiting when memory ran out were all made in the end: each requester was
        // told its registration was taken.
        EXPECT_EQ(server->GetNotificationCount(8), 1u) << "b's registration lost";
        EXPECT_EQ(server->GetNotificationCount(9), 1u) << "c's registration lost";
        if (HasFailure())
            return;
    }
}

} // namespace
