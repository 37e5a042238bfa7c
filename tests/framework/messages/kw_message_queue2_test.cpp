#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "framework/messages/kw_message_queue2.h"
#include "framework/messages/kw_message_queue_manager2.h"
#include "live_heap.h"
#include "message_test_targets.h"

using msgtest::MakeMessage;

namespace {

using MsgRef = cJNAutoRefCount<cIKWMessage2>;
using QueueRef = cJNAutoRefCount<cKWMessageQueue2>;

uint32 RefsOf(cIKWMessage2* m) {
    return static_cast<cJNMessage2Standard*>(static_cast<cIKWMessage2Standard*>(m))->RefCount();
}

// Types of the queue front to back, taken off one by one.
std::vector<uint32> Drain(cKWMessageQueue2& q) {
    std::vector<uint32> types;
    MsgRef m;
    while (q.GetFrontMessage(m.AsPPTypeParam()))
        types.push_back(m->GetType());
    return types;
}

TEST(MessageQueue2, PushesPeeksAndGets) {
    QueueRef q(new cKWMessageQueue2);
    MsgRef m;
    EXPECT_EQ(q->PeekFrontType(), 0u);
    EXPECT_FALSE(q->PeekFrontMessage(m.AsPPTypeParam()));
    EXPECT_EQ(m.get(), nullptr);
    EXPECT_FALSE(q->GetBackMessage(m.AsPPTypeParam()));

    auto two = MakeMessage(2);
    q->PushBack(MakeMessage(1));
    q->PushBack(two);
    q->PushFront(MakeMessage(3));
    EXPECT_EQ(RefsOf(two), 2u);
    EXPECT_EQ(q->GetMessageCount(), 3u);
    EXPECT_EQ(q->PeekFrontType(), 3u);
    EXPECT_EQ(q->PeekBackType(), 2u);
    EXPECT_TRUE(q->PeekAnywhereType(1));
    EXPECT_FALSE(q->PeekAnywhereType(9));

    ASSERT_TRUE(q->PeekBackMessage(m.AsPPTypeParam()));
    EXPECT_EQ(m.get(), two.get());
    EXPECT_EQ(RefsOf(two), 3u);
    ASSERT_TRUE(q->PeekAnywhereMessage(*MakeMessage(2), m.AsPPTypeParam()));
    EXPECT_EQ(m.get(), two.get());

    ASSERT_TRUE(q->GetBackMessage(m.AsPPTypeParam()));
    EXPECT_EQ(m.get(), two.get());
    EXPECT_EQ(RefsOf(two), 2u); // ours and m: the queue's passed to m
    EXPECT_TRUE(q->GetAnywhereMessage(*MakeMessage(1), m.AsPPTypeParam()));
    EXPECT_FALSE(q->GetAnywhereMessage(*MakeMessage(1), m.AsPPTypeParam()));
    EXPECT_EQ(Drain(*q), (std::vector<uint32>{3}));
}

TEST(MessageQueue2, RemovalByMessageAndByType) {
    QueueRef q(new cKWMessageQueue2);
    auto first = MakeMessage(5, 1);
    auto last = MakeMessage(5, 3);
    struct Case {
        const char* name;
        uint32 result;
        std::vector<uint32> left; // data word 1 of what is left, front to back
    };
    auto refill = [&] {
        q->RemoveAll();
        q->PushBack(first);
        q->PushBack(MakeMessage(6, 2));
        q->PushBack(last);
    };
    auto left = [&] {
        std::vector<uint32> words;
        MsgRef m;
        while (q->GetFrontMessage(m.AsPPTypeParam())) {
            cJNAutoRefCount<cIKWMessage2Standard> s;
            m->QueryInterface(kIKWMessage2StandardIID, s.AsPPVoidParam());
            words.push_back(s->GetData1());
        }
        return words;
    };
    // Matching by message is by type: any message of type 5 matches `first`.
    const std::vector<std::pair<std::function<uint32()>, Case>> cases = {
        {[&] { return uint32(q->RemoveFirstFound(*MakeMessage(5))); }, {"first by message", 1, {2, 3}}},
        {[&] { return uint32(q->RemoveLastFound(*MakeMessage(5))); }, {"last by message", 1, {1, 2}}},
        {[&] { return q->RemoveAllFound(*MakeMessage(5)); }, {"all by message", 2, {2}}},
        {[&] { return uint32(q->RemoveFirstFound(5u)); }, {"first by type", 1, {2, 3}}},
        {[&] { return uint32(q->RemoveLastFound(5u)); }, {"last by type", 1, {1, 2}}},
        {[&] { return q->RemoveAllFound(6u); }, {"all by type", 1, {1, 3}}},
        {[&] { return uint32(q->RemoveLastFound(9u)); }, {"none", 0, {1, 2, 3}}},
        {[&] { return q->RemoveAll(); }, {"everything", 3, {}}},
    };
    for (const auto& [op, c] : cases) {
        refill();
        EXPECT_EQ(op(), c.result) << c.name;
        EXPECT_EQ(left(), c.left) << c.name;
    }
    EXPECT_EQ(RefsOf(first), 1u);
    EXPECT_EQ(RefsOf(last), 1u);
}

// A queue filled and drained, or emptied by type, again and again keeps no message and no memory.
TEST(MessageQueue2, FilledAndDrainedAgainAndAgainKeepsNothing) {
    QueueRef q(new cKWMessageQueue2);
    const auto round = [&] {
        for (uint32 i = 0; i < 500; ++i)
            q->PushBack(MakeMessage(1 + i % 3));
        EXPECT_EQ(q->RemoveAllFound(uint32(2)), 167u);
        EXPECT_EQ(Drain(*q).size(), 333u);
        EXPECT_EQ(q->GetMessageCount(), 0u);
    };
    const int64_t growth = LiveBlocksAddedBy(round, 2, 30);
    if (growth >= 0)
        EXPECT_LT(growth, 10);
}

TEST(MessageQueue2, BlockingReaderWakesForAPushFromAnotherThread) {
    QueueRef q(new cKWMessageQueue2);
    MsgRef got;
    std::thread reader([&] { q->GetFrontMessageBlock(got.AsPPTypeParam()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let it block (not required)
    q->PushBack(MakeMessage(11));
    reader.join();
    ASSERT_NE(got.get(), nullptr);
    EXPECT_EQ(got->GetType(), 11u);
}

TEST(MessageQueue2, ManyReadersAndWritersLoseNoMessageAndNoWakeUp) {
    // Each push wakes the readers, so a reader that loses the race for one message is not left
    // waiting while the queue holds others. A lost wake-up would hang this test.
    QueueRef q(new cKWMessageQueue2);
    constexpr int kWriters = 3, kReaders = 3, kPerWriter = 2000;
    std::vector<uint64> sums(kReaders, 0);
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&, r] {
            for (int i = 0; i < kWriters * kPerWriter / kReaders; ++i) {
                MsgRef m;
                if (i % 2)
                    q->GetBackMessageBlock(m.AsPPTypeParam());
                else
                    q->GetFrontMessageBlock(m.AsPPTypeParam());
                sums[r] += m->GetType();
            }
        });
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&] {
            for (int i = 1; i <= kPerWriter; ++i) {
                if (i % 3)
                    q->PushBack(MakeMessage(uint32(i)));
                else
                    q->PushFront(MakeMessage(uint32(i)));
            }
        });
    for (auto& t : threads)
        t.join();
    uint64 total = 0;
    for (uint64 s : sums)
        total += s;
    EXPECT_EQ(total, uint64(kWriters) * kPerWriter * (kPerWriter + 1) / 2);
    EXPECT_EQ(q->GetMessageCount(), 0u);
}

TEST(MessageQueueManager2, KeepsQueuesByIdInIdOrder) {
    cJNAutoRefCount<cKWMessageQueueManager2> mgr(new cKWMessageQueueManager2);
    EXPECT_EQ(mgr->GetServiceID(), 0x64fa8434u);
    EXPECT_TRUE(mgr->Init());
    cJNAutoRefCount<cIKWMessageQueue2> q;
    EXPECT_FALSE(mgr->GetQueue(1, q.AsPPTypeParam()));
    EXPECT_EQ(q.get(), nullptr);

    EXPECT_TRUE(mgr->AddQueue(1));
    EXPECT_FALSE(mgr->AddQueue(1));
    cJNAutoRefCount<cIKWMessageQueue2> shared(new cKWMessageQueue2);
    EXPECT_TRUE(mgr->AddQueue(3, shared));
    EXPECT_TRUE(mgr->AddQueue(2, shared));
    EXPECT_FALSE(mgr->AddQueue(3, shared));
    EXPECT_FALSE(mgr->AddQueue(4, nullptr));
    EXPECT_EQ(mgr->GetQueueCount(), 3u);

    ASSERT_TRUE(mgr->GetQueue(1, q.AsPPTypeParam()));
    q->PushBack(MakeMessage(1));
    cJNAutoRefCount<cIKWMessageQueue2> again;
    ASSERT_TRUE(mgr->GetQueue(1, again.AsPPTypeParam()));
    EXPECT_EQ(again->GetMessageCount(), 1u);

    // By queue: the first entry in id order, 2 before 3.
    EXPECT_TRUE(mgr->RemoveQueue(shared.get()));
    EXPECT_FALSE(mgr->GetQueue(2, again.AsPPTypeParam()));
    EXPECT_TRUE(mgr->GetQueue(3, again.AsPPTypeParam()));
    EXPECT_TRUE(mgr->RemoveQueue(3u));
    EXPECT_FALSE(mgr->RemoveQueue(3u));
    EXPECT_FALSE(mgr->RemoveQueue(shared.get()));
    EXPECT_TRUE(mgr->RemoveAllQueues());
    EXPECT_EQ(mgr->GetQueueCount(), 0u);
    // Our reference keeps the removed queue usable.
    EXPECT_EQ(q->GetMessageCount(), 1u);
    EXPECT_EQ(KWCOM_cKWMessageQueueManager2CLSID(), 0x452294dfu);
    cIKWUnknown* made = KWCOM_CreatecKWMessageQueueManager2();
    cJNAutoRefCount<cIKWMessageQueueManager2> viaFactory;
    EXPECT_TRUE(made->QueryInterface(kIKWMessageQueueManager2IID, viaFactory.AsPPVoidParam()));
}

} // namespace
