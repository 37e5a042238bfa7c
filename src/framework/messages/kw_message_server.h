// The legacy message server: the same design as message server 2 (synchronous send, posting for
// the next tick, general posts to one target, table changes delayed while the table is in use),
// for cKWMessage values. A message is copied into the queue or post; a send reaches only the
// targets registered for the message's own type, and a message of type 0 reaches nobody.
#pragma once

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/message_general_posts.h"
#include "framework/messages/message_notification_table.h"
#include "util/system/threads/jn_critical_section.h"

class cKWMessageQueue;

inline constexpr uint32 kKWMessageServerCLSID = 0x04063236;
inline constexpr uint32 kKWMessageServerServiceID = 0x64063387;
inline constexpr int32 kKWMessageServerPriority = 5000000;

class cKWMessageServer : public cJNSystemService, public cIKWMessageServer {
public:
    cKWMessageServer();
    ~cKWMessageServer() override;
    cKWMessageServer(const cKWMessageServer&) = delete;
    cKWMessageServer& operator=(const cKWMessageServer&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool MessageSend(const cKWMessage& message) override;
    bool MessagePost(const cKWMessage& message, bool atFront) override;
    // A null target is refused with false.
    bool AddNotification(cIKWMessageTarget* target, uint32 type) override;
    bool RemoveNotification(cIKWMessageTarget* target, uint32 type) override;
    // The post holds a reference on its target until it is delivered or cancelled.
    bool GeneralMessagePostToTarget(const cKWMessage& message, cIKWMessageTarget* target) override;
    bool CancelGeneralMessagePostsToTarget(cIKWMessageTarget* target) override;
    bool OnTick(uint32 tick) override;
    uint32 GetMessageQueueSize() override;
    bool SetAlwaysClearQueueOnTick(bool alwaysClear) override;
    bool MessageSendForAnswer(cKWMessage& message) override;

    // On and off the framework's tick list; without a framework Init fails.
    bool Init() override;
    bool Shutdown() override;

    uint32 GetNotificationCount(uint32 type) { return mNotifications.GetTargetCount(type); }
    uint32 GetDelayedChangeCount() { return mNotifications.GetDelayedCount(); }
    uint32 GetGeneralPostCount() { return mGeneralPosts.GetCount(); }
    uint64 GetDeliveredCount();

private:
    void ApplyDelayedChanges();
    // Each target gets its own copy of the message, or, with an answer, that one message.
    bool Send(const cKWMessage& message, cKWMessage* answer);

    tKWMessageNotificationTable<cIKWMessageTarget> mNotifications;
    cJNCriticalSection mPostingCS;
    cKWMessageQueue* mpPosted;
    uint64 mDelivered = 0;
    bool mAlwaysClear = true;
    tKWGeneralPosts<cIKWMessageTarget, cKWMessage> mGeneralPosts;
};
