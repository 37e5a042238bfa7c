#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/messages/kw_message_queue.h"
#include "ground/auto_ref_count.h"

namespace {

using QueueRef = cJNAutoRefCount<cKWMessageQueue>;

std::vector<uint32> Types(cKWMessageQueue& q) {
    std::vector<uint32> types;
    cKWMessage m{};
    while (q.GetFrontMessage(m))
        types.push_back(m.type);
    return types;
}

TEST(MessageQueue, TypeGettersOnEmptyAndFullQueues) {
    QueueRef q(new cKWMessageQueue);
    EXPECT_EQ(q->GetFrontType(), 0u);
    EXPECT_EQ(q->GetBackType(), 0u);
    EXPECT_EQ(q->PeekFrontMessage(), nullptr);
    EXPECT_EQ(q->GetMessageCount(), 0u);

    q->PushBack({1, 0, 0, 0});
    q->PushBack({2, 0, 0, 0});
    q->PushBack({1, 5, 0, 0});
    q->PushFront({3, 0, 0, 0});
    EXPECT_EQ(q->PeekFrontType(), 3u);
    EXPECT_EQ(q->PeekBackMessage()->data1, 5u);
    // Of a type queued twice, only the first goes.
    EXPECT_TRUE(q->GetAnywhereType(1));
    EXPECT_EQ(q->PeekBackMessage()->data1, 5u);
    EXPECT_EQ(q->GetBackType(), 1u);
    EXPECT_EQ(q->GetFrontType(), 3u);
    EXPECT_EQ(Types(*q), (std::vector<uint32>{2}));
}

TEST(MessageQueue, MessagesMatchOnAllFourWords) {
    QueueRef q(new cKWMessageQueue);
    const cKWMessage m{7, 1, 2, 3};
    q->PushBack(m);
    q->PushBack({7, 1, 2, 4});
    q->PushBack(m);
    EXPECT_TRUE(q->PeekAnywhereMessage(m));
    EXPECT_FALSE(q->PeekAnywhereMessage({7, 1, 2, 5}));
    EXPECT_FALSE(q->PeekAnywhereMessage({7, 0, 2, 3}));

    // The last equal message goes, searching from the back.
    EXPECT_TRUE(q->RemoveLastFound(m));
    EXPECT_EQ(q->PeekBackMessage()->data3, 4u);
    EXPECT_TRUE(q->RemoveLastFound(7u));
    EXPECT_FALSE(q->RemoveLastFound(8u));
    EXPECT_EQ(q->GetMessageCount(), 1u);
    EXPECT_TRUE(q->GetAnywhereMessage(m));
    EXPECT_FALSE(q->GetAnywhereMessage(m));

    for (int i = 0; i < 3; ++i)
        q->PushBack(m);
    q->PushBack({8, 0, 0, 0});
    EXPECT_EQ(q->RemoveAllFound(m), 3u);
    EXPECT_FALSE(q->RemoveFirstFound(m));
    EXPECT_TRUE(q->RemoveFirstFound(8u));
    q->PushBack({9, 0, 0, 0});
    q->PushBack({9, 0, 0, 0});
    EXPECT_EQ(q->RemoveAllFound(9u), 2u);
    q->PushBack(m);
    EXPECT_EQ(q->RemoveAll(), 1u);
}

TEST(MessageQueue, BlockingGettersWaitForAPushAndPassOverTypeZero) {
    QueueRef q(new cKWMessageQueue);
    q->PushBack({0, 0, 0, 0});
    q->PushBack({0, 0, 0, 0});
    uint32 type = 0;
    std::thread reader([&] { type = q->GetFrontTypeBlock(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q->PushBack({6, 0, 0, 0});
    reader.join();
    EXPECT_EQ(type, 6u);
    EXPECT_EQ(q->GetMessageCount(), 0u);

    // Type 0 messages ahead of a real one do not make the reader wait.
    q->PushBack({4, 0, 0, 0});
    q->PushBack({0, 0, 0, 0});
    EXPECT_EQ(q->GetBackTypeBlock(), 4u);

    cKWMessage got{};
    std::thread reader2([&] { q->GetBackMessageBlock(got); });
    q->PushFront({12, 1, 2, 3});
    reader2.join();
    EXPECT_EQ(got, (cKWMessage{12, 1, 2, 3}));
}

TEST(MessageQueue, ProducerAndConsumerAcrossThreads) {
    QueueRef q(new cKWMessageQueue);
    constexpr uint32 kCount = 5000;
    uint64 sum = 0;
    std::thread consumer([&] {
        for (uint32 i = 0; i < kCount; ++i) {
            cKWMessage m{};
            q->GetFrontMessageBlock(m);
            sum += m.data1;
        }
    });
    for (uint32 i = 1; i <= kCount; ++i)
        q->PushBack({1, i, 0, 0});
    consumer.join();
    EXPECT_EQ(sum, uint64(kCount) * (kCount + 1) / 2);
}

} // namespace
