#include <gtest/gtest.h>

#include "../core/framework_fixture.h"
#include "framework/messages/kw_message_server.h"
#include "message_test_targets.h"

using msgtest::Journal;
using msgtest::Target;

namespace {

using TargetRef = cJNAutoRefCount<Target>;

class MessageServerTest : public ::testing::Test {
protected:
    MessageServerTest() : server(new cKWMessageServer) {}
    TargetRef NewTarget(const char* name) { return TargetRef(new Target(name, journal)); }

    Journal journal;
    cJNAutoRefCount<cKWMessageServer> server;
};

TEST_F(MessageServerTest, SendCopiesTheValueToTheTargetsOfItsTypeOnly) {
    TargetRef a = NewTarget("a"), b = NewTarget("b"), zero = NewTarget("zero");
    server->AddNotification(a, 5);
    server->AddNotification(b, 5);
    server->AddNotification(a, 5); // once only
    server->AddNotification(zero, 0);
    EXPECT_EQ(a->refs, 2u);

    int object = 0;
    const cKWMessage m{5, 1, reinterpret_cast<uintptr_t>(&object), 0xFFFFFFFFu};
    a->onMessage = [](cKWMessage& copy) { copy.data1 = 99; }; // a changes its own copy only
    EXPECT_TRUE(server->MessageSend(m));
    EXPECT_EQ(journal, (Journal{"a:5", "b:5"}));
    ASSERT_EQ(b->received.size(), 1u);
    EXPECT_EQ(b->received[0], m);
    // A pointer word keeps all its bits.
    EXPECT_EQ(reinterpret_cast<int*>(b->received[0].data2), &object);

    // Type 0 reaches nobody, not even a target registered for type 0.
    journal.clear();
    server->MessageSend(cKWMessage{0, 0, 0, 0});
    EXPECT_TRUE(journal.empty());
}

// A question is one message handed round: a target's answer reaches the targets after it and the
// asker, and only targets of its type are asked.
TEST_F(MessageServerTest, AQuestionComesBackWithTheAnswerItsTargetsWrote) {
    TargetRef a = NewTarget("a"), b = NewTarget("b"), other = NewTarget("other");
    server->AddNotification(a, 5);
    server->AddNotification(b, 5);
    server->AddNotification(other, 6);
    a->onMessage = [](cKWMessage& m) { m.data1 = 1; };
    b->onMessage = [](cKWMessage& m) { m.data2 = m.data1 + 40; };
    cKWMessage question{5, 0, 2, 2};
    EXPECT_TRUE(server->MessageSendForAnswer(question));
    EXPECT_EQ(journal, (Journal{"a:5", "b:5"}));
    EXPECT_EQ(question, (cKWMessage{5, 1, 41, 2}));
    ASSERT_EQ(b->received.size(), 1u);
    EXPECT_EQ(b->received[0].data1, 1u) << "b was asked after a had answered";
    // An ordinary send still hands each target its own copy.
    EXPECT_TRUE(server->MessageSend(cKWMessage{5, 0, 2, 2}));
    ASSERT_EQ(b->received.size(), 2u);
    EXPECT_EQ(b->received[1].data1, 0u) << "a's change stayed in a's copy";
}

TEST_F(MessageServerTest, ATargetRemovedDuringASendIsStillCalledThenLetGo) {
    int deaths = 0;
    auto* b = new Target("b", journal);
    b->deaths = &deaths;
    TargetRef a = NewTarget("a"), c = NewTarget("c");
    server->AddNotification(a, 5);
    server->AddNotification(b, 5); // only the registration holds b
    a->onMessage = [&](cKWMessage&) {
        server->RemoveNotification(b, 5);
        server->AddNotification(c, 5);
    };
    server->MessageSend(cKWMessage{5, 0, 0, 0});
    EXPECT_EQ(journal, (Journal{"a:5", "b:5"}));
    EXPECT_EQ(deaths, 1); // the send's reference went right after b's call

    journal.clear();
    a->onMessage = nullptr;
    server->MessageSend(cKWMessage{5, 0, 0, 0});
    EXPECT_EQ(journal, (Journal{"a:5", "c:5"}));
}

TEST_F(MessageServerTest, PostsWaitForTheTickAndLaterPostsForTheNextOne) {
    server->SetAlwaysClearQueueOnTick(false);
    TargetRef a = NewTarget("a");
    server->AddNotification(a, 1);
    server->AddNotification(a, 2);
    server->AddNotification(a, 3);
    a->onMessage = [&](cKWMessage& m) {
        if (m.type == 1)
            server->MessagePost(cKWMessage{3, 0, 0, 0}, false);
    };
    server->MessagePost(cKWMessage{1, 0, 0, 0}, false);
    server->MessagePost(cKWMessage{2, 0, 0, 0}, true);
    EXPECT_EQ(server->GetMessageQueueSize(), 2u);
    EXPECT_TRUE(journal.empty());
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"a:2", "a:1"}));
    server->OnTick(1);
    EXPECT_EQ(journal, (Journal{"a:2", "a:1", "a:3"}));
    EXPECT_EQ(server->GetDeliveredCount(), 3u);
}

TEST_F(MessageServerTest, GeneralPostsAreCancellableAndHoldTheirTarget) {
    int deaths = 0;
    auto* gone = new Target("gone", journal);
    gone->deaths = &deaths;
    TargetRef owner(gone);
    TargetRef kept = NewTarget("kept"), cancelled = NewTarget("cancelled");
    server->GeneralMessagePostToTarget(cKWMessage{1, 10, 0, 0}, kept);
    server->GeneralMessagePostToTarget(cKWMessage{2, 0, 0, 0}, cancelled);
    server->GeneralMessagePostToTarget(cKWMessage{3, 0, 0, 0}, gone);
    server->CancelGeneralMessagePostsToTarget(cancelled);
    EXPECT_EQ(cancelled->refs, 1u);
    // The owner lets go of `gone` before the tick without cancelling: the post keeps it alive
    // until it has been delivered.
    owner = nullptr;
    EXPECT_EQ(deaths, 0);
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"kept:1", "gone:3"}));
    EXPECT_EQ(kept->received[0].data1, 10u);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(server->GetGeneralPostCount(), 0u);
}

// A general post whose target cancels its own posts, posts again and runs a tick from inside the
// delivery: the cancelled post never arrives and the new one arrives once.
TEST_F(MessageServerTest, AGeneralPostMayCancelPostAndTickFromItsDelivery) {
    TargetRef a = NewTarget("a");
    cIKWMessageServer* s = server;
    Target* self = a;
    a->onMessage = [s, self](cKWMessage& m) {
        if (m.type == 1) {
            s->CancelGeneralMessagePostsToTarget(self);
            s->GeneralMessagePostToTarget(cKWMessage{3, 0, 0, 0}, self);
            s->OnTick(3);
        }
    };
    server->GeneralMessagePostToTarget(cKWMessage{1, 0, 0, 0}, a);
    server->GeneralMessagePostToTarget(cKWMessage{2, 0, 0, 0}, a);
    server->OnTick(0);
    server->OnTick(1);
    server->OnTick(2);
    EXPECT_EQ(journal, (Journal{"a:1", "a:3"}));
}

TEST_F(MessageServerTest, TableChangesFromADyingTargetAreSafe) {
    int deaths = 0;
    TargetRef other = NewTarget("other");
    auto* dying = new Target("dying", journal);
    dying->deaths = &deaths;
    server->AddNotification(dying, 4);
    server->AddNotification(other, 4);
    // A target whose destructor unregisters others; it dies with its registration.
    struct Unregisterer : Target {
        using Target::Target;
        ~Unregisterer() override { server->RemoveNotification(victim, 4); }
        cKWMessageServer* server = nullptr;
        cIKWMessageTarget* victim = nullptr;
    };
    auto* u = new Unregisterer("u", journal);
    u->server = server;
    u->victim = other;
    server->AddNotification(u, 9);
    server->RemoveNotification(u, 9);
    server->RemoveNotification(dying, 4);
    EXPECT_EQ(deaths, 1);
    server->MessageSend(cKWMessage{4, 0, 0, 0});
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(other->refs, 1u);
}

TEST_F(MessageServerTest, ManyTargetsForOneTypeAreAllReached) {
    // More than the stack room of one send.
    std::vector<TargetRef> targets;
    for (int i = 0; i < 300; ++i) {
        targets.push_back(NewTarget("t"));
        server->AddNotification(targets.back(), 2);
    }
    server->MessageSend(cKWMessage{2, 0, 0, 0});
    EXPECT_EQ(journal.size(), 300u);
    for (const TargetRef& t : targets)
        EXPECT_EQ(t->refs, 2u);
}

class MessageServerFrameworkTest : public fwtest::FrameworkTest {};

TEST_F(MessageServerFrameworkTest, TicksWithTheFrameworkAndAnswersItsFaces) {
    auto* server = new cKWMessageServer;
    ASSERT_TRUE(fw->AddSystemService(server));
    EXPECT_EQ(server->GetServiceID(), 0x64063387u);
    cJNAutoRefCount<cIKWMessageServer> face;
    ASSERT_TRUE(fw->GetSystemService(0x64063387, kIKWMessageServerIID, face.AsPPVoidParam()));
    EXPECT_EQ(face.get(), static_cast<cIKWMessageServer*>(server));

    Journal journal;
    TargetRef t(new Target("t", journal));
    face->AddNotification(t, 3);
    face->MessagePost(cKWMessage{3, 0, 0, 0}, false);
    ASSERT_TRUE(server->Init());
    fw->OnIdle();
    EXPECT_EQ(journal, (Journal{"t:3"}));
    ASSERT_TRUE(server->Shutdown());
    face->RemoveNotification(t, 3);
    face = nullptr;
    fw->RemoveSystemService(server);
}

TEST(MessageServerService, InitFailsWithoutAFramework) {
    cJNAutoRefCount<cKWMessageServer> server(new cKWMessageServer);
    EXPECT_FALSE(server->Init());
    EXPECT_TRUE(server->Shutdown());
}

} // namespace
