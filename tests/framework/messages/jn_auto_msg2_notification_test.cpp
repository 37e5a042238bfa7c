#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../core/framework_fixture.h"
#include "framework/messages/jn_auto_msg2_notification.h"
#include "framework/messages/kw_message_server2.h"
#include "message_test_targets.h"

using msgtest::FixedTarget2;
using msgtest::Journal;
using msgtest::MakeMessage;

namespace {

// Records the registrations it is asked for, in order.
struct RecordingServer : cKWMessageServer2 {
    bool AddNotification(cIKWMessageTarget2* target, uint32 type) override {
        calls.emplace_back('+', type);
        return cKWMessageServer2::AddNotification(target, type);
    }
    bool RemoveNotification(cIKWMessageTarget2* target, uint32 type) override {
        calls.emplace_back('-', type);
        return cKWMessageServer2::RemoveNotification(target, type);
    }
    std::vector<std::pair<char, uint32>> calls;
};

TEST(AutoMsg2Notification, TypesAreASetRegisteredInAscendingOrder) {
    cJNAutoRefCount<RecordingServer> server(new RecordingServer);
    Journal journal;
    FixedTarget2 target("t", journal);
    {
        cJNAutoMsg2Notification n;
        const uint32 types[] = {7, 5, 7};
        EXPECT_FALSE(n.AddMessageTypes(types, 3));
        const uint32 fresh[] = {9, 3};
        EXPECT_TRUE(n.AddMessageTypes(fresh, 2));
        n.AddMessageType(5);
        EXPECT_EQ(n.GetMessageTypes().size(), 4u);

        n.AddAllNotifications(&target, server);
        using Calls = std::vector<std::pair<char, uint32>>;
        EXPECT_EQ(server->calls, (Calls{{'+', 3}, {'+', 5}, {'+', 7}, {'+', 9}}));
        server->MessageSend(MakeMessage(7));
        EXPECT_EQ(journal, (Journal{"t:7"}));

        server->calls.clear();
        n.RemoveAllNotifications(&target, server);
        EXPECT_EQ(server->calls, (Calls{{'-', 3}, {'-', 5}, {'-', 7}, {'-', 9}}));
        server->calls.clear();
    }
    // Nothing was left registered, so the destructor had nothing to remove.
    EXPECT_TRUE(server->calls.empty());
    EXPECT_EQ(target.refs, 0u);
}

TEST(AutoMsg2Notification, DestructionRemovesRegistrationsStillInPlace) {
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    Journal journal;
    {
        FixedTarget2 target("t", journal);
        cJNAutoMsg2Notification n;
        n.AddMessageType(4);
        n.AddMessageType(6);
        n.AddAllNotifications(&target, server);
        EXPECT_EQ(server->GetNotificationCount(4), 1u);
        // The component goes away without its Shutdown.
    }
    EXPECT_EQ(server->GetNotificationCount(4), 0u);
    EXPECT_EQ(server->GetNotificationCount(6), 0u);
    server->MessageSend(MakeMessage(4)); // would reach a destroyed target otherwise
    EXPECT_TRUE(journal.empty());

    // Each target the set was given, on each server, is remembered apart: registered twice, the
    // first taken off by hand, the others still go at the end.
    cJNAutoRefCount<cKWMessageServer2> other(new cKWMessageServer2);
    {
        FixedTarget2 first("first", journal), second("second", journal), third("third", journal);
        cJNAutoMsg2Notification n;
        n.AddMessageType(4);
        n.AddAllNotifications(&first, server);
        n.AddAllNotifications(&second, server);
        n.AddAllNotifications(&second, server);
        n.AddAllNotifications(&third, server);
        n.AddAllNotifications(&third, other);
        EXPECT_EQ(server->GetNotificationCount(4), 3u);
        EXPECT_EQ(other->GetNotificationCount(4), 1u);
        n.RemoveAllNotifications(&first, server);
        EXPECT_EQ(server->GetNotificationCount(4), 2u);
    }
    EXPECT_EQ(server->GetNotificationCount(4), 0u);
    EXPECT_EQ(other->GetNotificationCount(4), 0u);
}

class AutoMsg2NotificationFrameworkTest : public fwtest::FrameworkTest {};

TEST_F(AutoMsg2NotificationFrameworkTest, WithoutAServerItUsesTheFrameworksOrDoesNothing) {
    Journal journal;
    FixedTarget2 target("t", journal);
    cJNAutoMsg2Notification n;
    n.AddMessageType(8);
    n.AddAllNotifications(&target); // no message server 2 yet: nothing happens
    EXPECT_EQ(target.refs, 0u);

    auto* server = new cKWMessageServer2;
    ASSERT_TRUE(fw->AddSystemService(server));
    n.AddAllNotifications(&target);
    EXPECT_EQ(server->GetNotificationCount(8), 1u);
    n.RemoveAllNotifications(&target);
    EXPECT_EQ(server->GetNotificationCount(8), 0u);

    n.AddAllNotifications(&target);
    fw->RemoveSystemService(server); // the server goes first (and drops its registrations)
    // The destructor then finds no server and leaves it at that.
}

} // namespace
