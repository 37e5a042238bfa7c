#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "../core/framework_fixture.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/vx9_message2.h"
#include "message_test_targets.h"

using msgtest::FixedTarget2;
using msgtest::Journal;
using msgtest::MakeMessage;
using msgtest::Target2;

namespace {

using TargetRef = cJNAutoRefCount<Target2>;

class MessageServer2Test : public ::testing::Test {
protected:
    MessageServer2Test() : server(new cKWMessageServer2) {}

    TargetRef NewTarget(const char* name) { return TargetRef(new Target2(name, journal)); }
    void Send(uint32 type) { server->MessageSend(MakeMessage(type)); }
    void Post(uint32 type, bool atFront = false) { server->MessagePost(MakeMessage(type), atFront); }

    Journal journal;
    cJNAutoRefCount<cKWMessageServer2> server;
};

TEST_F(MessageServer2Test, SendRoutesByTypeThenToTypeZeroTargets) {
    TargetRef a = NewTarget("a"), b = NewTarget("b"), all = NewTarget("all");
    server->AddNotification(a, 5);
    server->AddNotification(b, 5);
    server->AddNotification(a, 0); // a also hears every message
    server->AddNotification(all, 0);
    server->AddNotification(b, 6);

    Send(5);
    EXPECT_EQ(journal, (Journal{"a:5", "b:5", "a:5", "all:5"}));
    journal.clear();
    // Type 0 reaches the every-message targets once.
    Send(0);
    EXPECT_EQ(journal, (Journal{"a:0", "all:0"}));
    journal.clear();
    Send(7);
    EXPECT_EQ(journal, (Journal{"a:7", "all:7"}));
}

TEST_F(MessageServer2Test, ACarrierReachesItsOwnTargetsOnlyNotThoseOfEveryMessage) {
    TargetRef relay = NewTarget("relay"), all = NewTarget("all");
    server->AddNotification(relay, kKWMessage2CarrierType);
    server->AddNotification(all, 0);
    Send(kKWMessage2CarrierType);
    Post(kKWMessage2CarrierType);
    server->OnTick(0);
    const std::string carried = "relay:" + std::to_string(kKWMessage2CarrierType);
    EXPECT_EQ(journal, (Journal{carried, carried}));
}

TEST_F(MessageServer2Test, RegistrationIsOncePerTypeAndFalseResultsDoNotStopDelivery) {
    TargetRef a = NewTarget("a"), b = NewTarget("b");
    server->AddNotification(a, 5);
    server->AddNotification(a, 5);
    server->AddNotification(b, 5);
    a->result = false;
    EXPECT_EQ(server->GetNotificationCount(5), 2u);
    EXPECT_EQ(a->refs, 2u); // ours and one registration

    Send(5);
    EXPECT_EQ(journal, (Journal{"a:5", "b:5"}));
}

TEST_F(MessageServer2Test, RemovingIsQuietAndDropsEmptyTypes) {
    TargetRef a = NewTarget("a"), b = NewTarget("b");
    EXPECT_TRUE(server->RemoveNotification(a, 9)); // no entry for the type
    server->AddNotification(a, 9);
    EXPECT_TRUE(server->RemoveNotification(b, 9)); // not in the list
    EXPECT_EQ(server->GetNotificationCount(9), 1u);
    EXPECT_TRUE(server->RemoveNotification(a, 9));
    EXPECT_EQ(server->GetNotificationCount(9), 0u);
    EXPECT_EQ(a->refs, 1u);
    Send(9);
    EXPECT_TRUE(journal.empty());
}

TEST_F(MessageServer2Test, NullArgumentsAreRefused) {
    EXPECT_FALSE(server->MessageSend(nullptr));
    EXPECT_FALSE(server->MessagePost(nullptr, false));
    EXPECT_FALSE(server->AddNotification(nullptr, 1));
    EXPECT_FALSE(server->GeneralMessagePostToTarget(nullptr, NewTarget("a")));
    EXPECT_FALSE(server->GeneralMessagePostToTarget(MakeMessage(1), nullptr));
    EXPECT_EQ(server->GetMessageQueueSize(), 0u);
    EXPECT_EQ(server->GetGeneralPostCount(), 0u);
}

// Re-entrancy: the targets of one send are gathered before any of them runs.
TEST_F(MessageServer2Test, ChangesMadeDuringASendApplyFromTheNextMessage) {
    TargetRef a = NewTarget("a"), b = NewTarget("b"), c = NewTarget("c");
    server->AddNotification(a, 5);
    server->AddNotification(b, 5);
    a->onMessage = [&](cIKWMessage2*) {
        server->RemoveNotification(b, 5); // b still gets this message
        server->AddNotification(c, 5);    // c does not
    };
    Send(5);
    EXPECT_EQ(journal, (Journal{"a:5", "b:5"}));
    journal.clear();
    a->onMessage = nullptr;
    Send(5);
    EXPECT_EQ(journal, (Journal{"a:5", "c:5"}));
}

TEST_F(MessageServer2Test, ATargetCanUnregisterItselfAndDieDuringItsOwnDelivery) {
    int deaths = 0;
    auto* self = new Target2("self", journal);
    self->deaths = &deaths;
    TargetRef other = NewTarget("other");
    server->AddNotification(self, 5); // the server holds the only reference
    server->AddNotification(other, 5);
    self->onMessage = [&](cIKWMessage2*) {
        // The send's own reference keeps it alive until its call is over.
        server->RemoveNotification(self, 5);
        EXPECT_EQ(deaths, 0);
        server->MessageSend(MakeMessage(6)); // nested send
    };
    Send(5);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(journal, (Journal{"self:5", "other:5"}));
}

TEST_F(MessageServer2Test, ChangesRequestedWhileTheTableIsInUseAreDelayedThenApplied) {
    // A target that answers AddRef by changing the table re-enters the server while it gathers
    // targets: the additions wait, in order, and apply at the start of the next send; the removal
    // takes b out at once (b is neither handed the message being gathered nor held any more).
    TargetRef a = NewTarget("a"), b = NewTarget("b"), c = NewTarget("c");
    server->AddNotification(a, 5);
    server->AddNotification(b, 5);
    bool hooked = true;
    a->onAddRef = [&] {
        if (!hooked)
            return;
        hooked = false;
        server->RemoveNotification(b, 5);
        server->AddNotification(c, 5);
        server->AddNotification(c, 5); // a duplicate request leaves one registration
    };
    Send(5);
    EXPECT_EQ(journal, (Journal{"a:5"}));
    EXPECT_EQ(server->GetDelayedChangeCount(), 3u); // the removal's empty entry, the two additions
    EXPECT_EQ(c->refs, 3u);                         // ours and the two delayed additions
    EXPECT_EQ(b->refs, 1u);

    journal.clear();
    Send(5);
    EXPECT_EQ(journal, (Journal{"a:5", "c:5"}));
    EXPECT_EQ(server->GetDelayedChangeCount(), 0u);
    EXPECT_EQ(c->refs, 2u);
    EXPECT_EQ(b->refs, 1u);
}

TEST_F(MessageServer2Test, ARemovalAfterAWaitingAdditionLeavesTheTargetOut) {
    // b's addition waits (asked while a send gathers); b then unregisters before the addition is
    // made: the later request holds, as it would had the addition not waited, and the table keeps
    // no reference to b (whose owner may free it at once).
    TargetRef a = NewTarget("a"), b = NewTarget("b"), d = NewTarget("d");
    server->AddNotification(a, 5);
    bool hooked = true;
    a->onAddRef = [&] {
        if (hooked)
            server->AddNotification(b, 8);
        hooked = false;
    };
    Send(5);
    ASSERT_EQ(server->GetDelayedChangeCount(), 1u);
    server->RemoveNotification(b, 8);
    EXPECT_EQ(b->refs, 1u) << "the waiting addition's reference went with the removal";
    server->AddNotification(d, 9);
    Send(8);
    EXPECT_EQ(server->GetNotificationCount(8), 0u);
    EXPECT_EQ(server->GetDelayedChangeCount(), 0u);
    EXPECT_EQ(b->refs, 1u);
}

TEST_F(MessageServer2Test, DelayedChangesAlsoApplyAfterTheNextDirectChange) {
    TargetRef a = NewTarget("a"), b = NewTarget("b"), d = NewTarget("d");
    server->AddNotification(a, 5);
    bool hooked = true;
    a->onAddRef = [&] {
        if (hooked)
            server->AddNotification(b, 8);
        hooked = false;
    };
    Send(5);
    EXPECT_EQ(server->GetDelayedChangeCount(), 1u);
    server->AddNotification(d, 9);
    EXPECT_EQ(server->GetDelayedChangeCount(), 0u);
    EXPECT_EQ(server->GetNotificationCount(8), 1u);
}

TEST_F(MessageServer2Test, TargetDestructorMayChangeTheTableWhenItsRegistrationGoes) {
    // Dropping a registration can destroy the target; its destructor unregisters another target
    // and registers a third. Nothing of this runs under the server's lock, nothing is lost.
    TargetRef keep = NewTarget("keep"), late = NewTarget("late");
    int deaths = 0;
    auto* dying = new Target2("dying", journal);
    dying->deaths = &deaths;
    dying->onDestroy = [&] {
        server->RemoveNotification(keep, 5);
        server->AddNotification(late, 5);
        server->RemoveNotification(dying, 5); // itself again: nothing to do
    };
    server->AddNotification(dying, 5);
    server->AddNotification(keep, 5);
    server->RemoveNotification(dying, 5);
    EXPECT_EQ(deaths, 1);
    Send(5);
    EXPECT_EQ(journal, (Journal{"late:5"}));
}

TEST_F(MessageServer2Test, DestroyingTheServerReleasesEverythingItHolds) {
    int deaths = 0;
    auto* t = new Target2("t", journal);
    t->deaths = &deaths;
    auto* posted = new Target2("posted", journal);
    posted->deaths = &deaths;
    cKWMessageServer2* raw = server.Detach(); // the only reference
    raw->AddNotification(t, 1);
    raw->AddNotification(t, 2);
    raw->GeneralMessagePostToTarget(MakeMessage(3), posted);
    raw->MessagePost(MakeMessage(4), false);
    // The target unregisters itself from its destructor while the server is going.
    t->onDestroy = [&] { raw->RemoveNotification(t, 2); };
    raw->Release();
    EXPECT_EQ(deaths, 2);
}

// Posting, sending and general posts.

TEST_F(MessageServer2Test, SendIsImmediatePostWaitsForTheTick) {
    TargetRef a = NewTarget("a");
    server->AddNotification(a, 5);
    Post(5);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(server->GetMessageQueueSize(), 1u);
    Send(5);
    EXPECT_EQ(journal, (Journal{"a:5"}));
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"a:5", "a:5"}));
    EXPECT_EQ(server->GetMessageQueueSize(), 0u);
    EXPECT_EQ(server->GetDeliveredCount(), 1u);
}

TEST_F(MessageServer2Test, FrontPostsGoBeforeWaitingMessagesInReverseOrder) {
    TargetRef all = NewTarget("all");
    server->AddNotification(all, 0);
    Post(1);
    Post(2, true);
    Post(3, true);
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"all:3", "all:2", "all:1"}));
}

TEST_F(MessageServer2Test, WithoutAlwaysClearPostsMadeDuringATickWaitForTheNext) {
    server->SetAlwaysClearQueueOnTick(false);
    TargetRef all = NewTarget("all");
    server->AddNotification(all, 0);
    all->onMessage = [&](cIKWMessage2* m) {
        if (m->GetType() == 1)
            Post(10);
        if (m->GetType() == 2)
            Post(20, true); // at the front: taken within this tick's count
    };
    Post(1);
    Post(2);
    Post(3);
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"all:1", "all:2", "all:20"}));
    journal.clear();
    server->OnTick(1);
    EXPECT_EQ(journal, (Journal{"all:3", "all:10"}));
}

TEST_F(MessageServer2Test, WithAlwaysClearATickDrainsTheQueue) {
    server->SetAlwaysClearQueueOnTick(true);
    TargetRef all = NewTarget("all");
    server->AddNotification(all, 0);
    all->onMessage = [&](cIKWMessage2* m) {
        if (m->GetType() == 1)
            Post(10);
    };
    Post(1);
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"all:1", "all:10"}));
}

TEST_F(MessageServer2Test, GeneralPostsReachTheirTargetOnlyAndCanBeCancelled) {
    TargetRef a = NewTarget("a"), b = NewTarget("b"), registered = NewTarget("registered");
    server->AddNotification(registered, 0);
    server->GeneralMessagePostToTarget(MakeMessage(1), a);
    server->GeneralMessagePostToTarget(MakeMessage(2), b);
    server->GeneralMessagePostToTarget(MakeMessage(3), a);
    server->GeneralMessagePostToTarget(MakeMessage(4), b);
    server->CancelGeneralMessagePostsToTarget(a);
    EXPECT_EQ(a->refs, 1u);
    EXPECT_TRUE(journal.empty());
    server->OnTick(0);
    // No registration is needed, and registered targets do not see general posts.
    EXPECT_EQ(journal, (Journal{"b:2", "b:4"}));
}

TEST_F(MessageServer2Test, GeneralPostsKeepTheirTargetAliveAndAddedOnesWait) {
    int deaths = 0;
    auto* t = new Target2("t", journal);
    t->deaths = &deaths;
    server->GeneralMessagePostToTarget(MakeMessage(1), t); // the post holds the only reference
    t->onMessage = [&](cIKWMessage2* m) {
        if (m->GetType() == 1)
            server->GeneralMessagePostToTarget(MakeMessage(2), t);
    };
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"t:1"}));
    EXPECT_EQ(deaths, 0);
    server->OnTick(1);
    EXPECT_EQ(journal, (Journal{"t:1", "t:2"}));
    EXPECT_EQ(deaths, 1);
}

// A target that cancels waiting posts during a delivery pass and posts again (a reschedule) gets
// its new post at the next tick, not in the same pass in the places the cancelled posts left.
TEST_F(MessageServer2Test, PostsAddedAfterACancelDuringAPassWaitForTheNextTick) {
    TargetRef a = NewTarget("a"), b = NewTarget("b");
    cIKWMessageServer2* s = server;
    Target2* self = a;
    Target2* other = b;
    a->onMessage = [s, self, other](cIKWMessage2* m) {
        if (m->GetType() == 1) {
            s->CancelGeneralMessagePostsToTarget(other);
            s->GeneralMessagePostToTarget(MakeMessage(7), self);
        }
    };
    server->GeneralMessagePostToTarget(MakeMessage(1), a);
    server->GeneralMessagePostToTarget(MakeMessage(2), b);
    server->GeneralMessagePostToTarget(MakeMessage(3), b);
    server->GeneralMessagePostToTarget(MakeMessage(4), a);
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"a:1", "a:4"}));
    server->OnTick(1);
    EXPECT_EQ(journal, (Journal{"a:1", "a:4", "a:7"}));
}

// Cancelling drops the last reference of a target whose destructor cancels, unregisters and posts
// again: the general-post queue stays whole and the new post is delivered.
TEST_F(MessageServer2Test, ATargetDestroyedByACancelMayUseTheServerFromItsDestructor) {
    int deaths = 0;
    auto* a = new Target2("a", journal);
    TargetRef b = NewTarget("b");
    a->deaths = &deaths;
    cIKWMessageServer2* s = server;
    Target2* other = b;
    a->onDestroy = [s, a, other] {
        s->CancelGeneralMessagePostsToTarget(a);
        s->RemoveNotification(a, 5);
        s->GeneralMessagePostToTarget(MakeMessage(9), other);
    };
    server->GeneralMessagePostToTarget(MakeMessage(1), a);
    server->GeneralMessagePostToTarget(MakeMessage(2), b);
    server->GeneralMessagePostToTarget(MakeMessage(3), a);
    server->CancelGeneralMessagePostsToTarget(a);
    EXPECT_EQ(deaths, 1);
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"b:2", "b:9"}));
}

// A target that runs the server's tick from inside a delivery: every posted message still goes
// out once, in order.
TEST_F(MessageServer2Test, ATickFromInsideADeliveryDeliversEachMessageOnce) {
    server->SetAlwaysClearQueueOnTick(false);
    TargetRef a = NewTarget("a");
    server->AddNotification(a, 0);
    cIKWMessageServer2* s = server;
    a->onMessage = [s](cIKWMessage2* m) {
        if (m->GetType() == 1)
            s->OnTick(9);
    };
    for (uint32 type = 1; type <= 4; ++type)
        Post(type);
    server->OnTick(0);
    server->OnTick(1);
    EXPECT_EQ(journal, (Journal{"a:1", "a:2", "a:3", "a:4"}));
}

TEST_F(MessageServer2Test, PostedMessagesGoBeforeGeneralPostsInATick) {
    TargetRef a = NewTarget("a");
    server->AddNotification(a, 1);
    server->GeneralMessagePostToTarget(MakeMessage(2), a);
    Post(1);
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"a:1", "a:2"}));
}

// A target that cancels its own waiting posts while one of them is being delivered gets no more of
// them in that pass; the other targets' posts of the pass still arrive, and the next tick delivers
// every post made after it, not the few the cancelled ones left in the count.
TEST_F(MessageServer2Test, ATargetCancellingItsOwnPostsFromItsDeliveryLeavesTheOthersWhole) {
    TargetRef a = NewTarget("a"), b = NewTarget("b");
    cIKWMessageServer2* s = server;
    Target2* self = a;
    a->onMessage = [s, self](cIKWMessage2* m) {
        if (m->GetType() == 1)
            s->CancelGeneralMessagePostsToTarget(self);
    };
    for (uint32 type = 1; type <= 3; ++type) {
        server->GeneralMessagePostToTarget(MakeMessage(type), a);
        server->GeneralMessagePostToTarget(MakeMessage(10 + type), b);
    }
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"a:1", "b:11", "b:12", "b:13"}));
    journal.clear();
    for (uint32 type = 5; type <= 7; ++type)
        server->GeneralMessagePostToTarget(MakeMessage(type), a);
    server->OnTick(1);
    EXPECT_EQ(journal, (Journal{"a:5", "a:6", "a:7"}));
}

// The cancel drops the last reference of the target whose DoMessage is running: it lives until
// its delivery has returned.
TEST_F(MessageServer2Test, ATargetMayCancelItsLastPostsFromInsideItsDelivery) {
    int deaths = 0;
    auto* a = new Target2("a", journal);
    a->deaths = &deaths;
    cIKWMessageServer2* s = server;
    a->onMessage = [s, a, &deaths](cIKWMessage2*) {
        s->CancelGeneralMessagePostsToTarget(a);
        EXPECT_EQ(deaths, 0);
        a->journal.push_back("still here");
    };
    server->GeneralMessagePostToTarget(MakeMessage(1), a);
    server->GeneralMessagePostToTarget(MakeMessage(2), a);
    server->OnTick(0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(journal, (Journal{"a:1", "still here"}));
}

// A tick run from inside a general post's delivery continues the running pass: a post added just
// before it waits for the next tick.
TEST_F(MessageServer2Test, ATickFromInsideAGeneralPostContinuesThePass) {
    TargetRef a = NewTarget("a");
    cIKWMessageServer2* s = server;
    Target2* self = a;
    a->onMessage = [s, self](cIKWMessage2* m) {
        if (m->GetType() == 1) {
            s->GeneralMessagePostToTarget(MakeMessage(9), self);
            s->OnTick(5);
        }
    };
    for (uint32 type = 1; type <= 3; ++type)
        server->GeneralMessagePostToTarget(MakeMessage(type), a);
    server->OnTick(0);
    EXPECT_EQ(journal, (Journal{"a:1", "a:2", "a:3"}));
    server->OnTick(1);
    EXPECT_EQ(journal, (Journal{"a:1", "a:2", "a:3", "a:9"}));
}

// A frame's worth of work stays bounded: with always clear off, a tick delivers the posted and the
// general messages waiting when it began, even when every delivery posts its message again.
TEST_F(MessageServer2Test, ATickDeliversOnlyWhatWaitedWhenItBeganEvenWhenEveryMessageIsPostedAgain) {
    constexpr int kPosts = 100000;
    server->SetAlwaysClearQueueOnTick(false);
    TargetRef a = NewTarget("a");
    server->AddNotification(a, 1);
    cIKWMessageServer2* s = server;
    Target2* self = a;
    int posted = 0, general = 0;
    a->onMessage = [s, self, &posted, &general](cIKWMessage2* m) {
        if (m->GetType() == 1) {
            ++posted;
            s->MessagePost(m, false);
        } else {
            ++general;
            s->GeneralMessagePostToTarget(m, self);
        }
    };
    a->journal.reserve(4 * kPosts);
    for (int i = 0; i < kPosts; ++i) {
        server->MessagePost(MakeMessage(1), false);
        server->GeneralMessagePostToTarget(MakeMessage(2), a);
    }
    server->OnTick(0);
    EXPECT_EQ(posted, kPosts);
    EXPECT_EQ(general, kPosts);
    EXPECT_EQ(server->GetMessageQueueSize(), static_cast<uint32>(kPosts));
    EXPECT_EQ(server->GetGeneralPostCount(), static_cast<uint32>(kPosts));
    server->OnTick(1);
    EXPECT_EQ(posted, 2 * kPosts);
    EXPECT_EQ(general, 2 * kPosts);
    server->CancelGeneralMessagePostsToTarget(a);
    EXPECT_EQ(server->GetGeneralPostCount(), 0u);
}

// The service on the framework.

class MessageServer2FrameworkTest : public fwtest::FrameworkTest {};

TEST_F(MessageServer2FrameworkTest, DeliversOnTheFrameworkTickBetweenInitAndShutdown) {
    auto* server = new cKWMessageServer2;
    ASSERT_TRUE(fw->AddSystemService(server));
    server->SetAlwaysClearQueueOnTick(false);
    Journal journal;
    cJNAutoRefCount<Target2> t(new Target2("t", journal));
    server->AddNotification(t, 0x77);

    EXPECT_TRUE(VX9PostMessage2(0x77, 1, 2, 3, 4, nullptr));
    fw->OnIdle();
    EXPECT_TRUE(journal.empty()); // not on the tick list yet

    ASSERT_TRUE(server->Init());
    fw->OnIdle();
    EXPECT_EQ(journal, (Journal{"t:119"}));

    // Send: at once, with the data words and the object.
    t->onMessage = [&](cIKWMessage2* m) {
        cJNAutoRefCount<cIKWMessage2Standard> s;
        ASSERT_TRUE(m->QueryInterface(kIKWMessage2StandardIID, s.AsPPVoidParam()));
        EXPECT_EQ(s->GetData1(), 5u);
        EXPECT_EQ(s->GetData4(), 8u);
        EXPECT_EQ(s->GetIKWUnknown(), static_cast<cIKWUnknown*>(t.get()));
    };
    EXPECT_TRUE(VX9SendMessage2(0x77, 5, 6, 7, 8, t));
    EXPECT_EQ(journal.size(), 2u);

    ASSERT_TRUE(server->Shutdown());
    t->onMessage = nullptr;
    VX9PostMessage2(0x77, 0, 0, 0, 0, nullptr);
    fw->OnIdle();
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(server->GetMessageQueueSize(), 1u);
    server->RemoveNotification(t, 0x77);
    fw->RemoveSystemService(server);
}

TEST_F(MessageServer2FrameworkTest, HelpersFailWithoutAServer) {
    EXPECT_FALSE(VX9PostMessage2(1, 0, 0, 0, 0, nullptr));
    EXPECT_FALSE(VX9SendMessage2(1, 0, 0, 0, 0, nullptr));
}

TEST(MessageServer2Service, AnswersItsFacesAndFailsInitWithoutAFramework) {
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    EXPECT_EQ(server->GetServiceID(), 0x04fa845bu);
    EXPECT_EQ(server->GetServicePriority(), 5000000);
    cJNAutoRefCount<cIKWMessageServer2> face;
    ASSERT_TRUE(server->QueryInterface(kIKWMessageServer2IID, face.AsPPVoidParam()));
    EXPECT_EQ(face->GetRefCount(), 2u);
    cJNAutoRefCount<cIKWSystemService> service;
    EXPECT_TRUE(server->QueryInterface(kIKWSystemServiceIID, service.AsPPVoidParam()));
    EXPECT_FALSE(server->Init());
    EXPECT_TRUE(server->Shutdown());
    EXPECT_EQ(KWCOM_cKWMessageServer2CLSID(), 0x252294e9u);
    cIKWUnknown* made = KWCOM_CreatecKWMessageServer2();
    cJNAutoRefCount<cIKWMessageServer2> viaFactory;
    EXPECT_TRUE(made->QueryInterface(kIKWMessageServer2IID, viaFactory.AsPPVoidParam()));
}

} // namespace

namespace {

// Targets that, as they hear a message (sent, posted or addressed to them), register and
// unregister targets (themselves among them) for any type, post, send and address messages, cancel
// general posts, tick the server from inside and let go of targets, picked at random: every run
// ends cleanly with each target destroyed once, when the server lets go of the last of it (the
// sanitizers watch the memory).
TEST(MessageServer2AtRandom, TargetsChangingEverythingAsTheyHearMessagesLeaveTheServerSound) {
    constexpr int kTargets = 6;
    for (uint32 seed = 1; seed <= 1500; ++seed) {
        std::mt19937 rng(seed);
        Journal journal;
        int deaths = 0;
        int depth = 0;
        std::vector<Target2*> live; // the test's own references, let go of at random
        {
            cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
            server->SetAlwaysClearQueueOnTick(false);
            const auto anyLive = [&]() -> Target2* {
                if (live.empty())
                    return nullptr;
                return live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng)];
            };
            const auto anyType = [&] { return std::uniform_int_distribution<uint32>(0, 3)(rng); };
            std::function<void()> act = [&] {
                Target2* other = anyLive();
                if (other == nullptr)
                    return;
                switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
                case 0:
                case 1:
                    server->AddNotification(other, anyType());
                    break;
                case 2:
                    server->RemoveNotification(other, anyType());
                    break;
                case 3:
                    server->MessagePost(MakeMessage(1 + anyType() % 3),
                                        std::uniform_int_distribution<int>(0, 1)(rng));
                    break;
                case 4:
                    server->MessageSend(MakeMessage(anyType()));
                    break;
                case 5:
                    server->GeneralMessagePostToTarget(MakeMessage(7), other);
                    break;
                case 6:
                    server->CancelGeneralMessagePostsToTarget(other);
                    break;
                case 7:
                    server->OnTick(0);
                    break;
                case 8:
                case 9:
                    // The test lets go of its reference: the server's registrations and posts keep
                    // the target as long as they hold it.
                    std::erase(live, other);
                    other->Release();
                    break;
                }
            };
            for (int i = 0; i < kTargets; ++i) {
                auto* t = new Target2("t" + std::to_string(i), journal);
                t->AddRef();
                t->deaths = &deaths;
                t->onMessage = [&](cIKWMessage2*) {
                    if (depth > 2 || std::uniform_int_distribution<int>(0, 2)(rng) != 0)
                        return;
                    ++depth;
                    act();
                    --depth;
                };
                live.push_back(t);
                server->AddNotification(t, anyType());
            }
            for (int step = 0; step < 30; ++step) {
                switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
                case 0:
                    server->MessageSend(MakeMessage(anyType()));
                    break;
                case 1:
                    server->MessagePost(MakeMessage(1 + anyType() % 3), false);
                    break;
                case 2:
                    server->OnTick(0);
                    break;
                }
            }
            for (Target2* t : live)
                t->Release();
            live.clear();
        }
        EXPECT_EQ(deaths, kTargets) << "seed " << seed << ": each target destroyed once, with the server";
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
