#include <gtest/gtest.h>

#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/spare_message2.h"
#include "message_test_targets.h"

using msgtest::Journal;
using msgtest::Target2;

namespace {

using TargetRef = cJNAutoRefCount<Target2>;

// The kept message lent to one notice. A listener that keeps a reference to it owns it from then
// on: what it carried stays as the listener got it, and the next notice goes out on a new one.
TEST(SpareMessage2, AListenerThatKeepsTheMessageKeepsItWholeAndTheNextNoticeGetsAnother) {
    Journal journal;
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    TargetRef keeper(new Target2("keeper", journal));
    cJNAutoRefCount<cIKWMessage2> kept;
    keeper->onMessage = [&](cIKWMessage2* message) {
        if (!kept)
            kept = message;
    };
    ASSERT_TRUE(server->AddNotification(keeper, 0x51));
    ASSERT_TRUE(server->AddNotification(keeper, 0x52));

    JNKeepSpareMessage2();
    const cJNMessage2Standard* lent = nullptr;
    ASSERT_TRUE(JNSendOnSpareMessage2(server.get(), [&](cJNMessage2Standard& message) {
        lent = &message;
        message.SetType(0x51);
        message.SetData2(7);
    }));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.get(), static_cast<const cIKWMessage2*>(lent));
    EXPECT_EQ(kept->GetType(), 0x51u) << "the kept message was cleared under its listener";
    auto* standard = static_cast<cIKWMessage2Standard*>(kept.get());
    EXPECT_EQ(standard->GetData2(), 7u);

    // The next notice: another message, the kept one left alone.
    JNKeepSpareMessage2();
    const cJNMessage2Standard* next = nullptr;
    ASSERT_TRUE(JNSendOnSpareMessage2(server.get(), [&](cJNMessage2Standard& message) {
        next = &message;
        message.SetType(0x52);
    }));
    EXPECT_NE(next, lent);
    EXPECT_EQ(kept->GetType(), 0x51u);
    EXPECT_EQ(standard->GetData2(), 7u);
    EXPECT_EQ(journal, (Journal{"keeper:81", "keeper:82"}));

    // One that nobody kept comes back cleared, ready for the notice after.
    JNKeepSpareMessage2();
    const cJNMessage2Standard* again = nullptr;
    ASSERT_TRUE(JNSendOnSpareMessage2(server.get(), [&](cJNMessage2Standard& message) {
        again = &message;
        EXPECT_EQ(message.GetType(), 0u);
        message.SetType(0x52);
    }));
    EXPECT_EQ(again, next) << "the message nobody kept was not taken back";
    server->RemoveNotification(keeper, 0x51);
    server->RemoveNotification(keeper, 0x52);
}

} // namespace
