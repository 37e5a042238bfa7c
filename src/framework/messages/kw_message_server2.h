// Message server 2: the system service through which components tell each other what happened.
//
// A target registers for the message types it wants (type 0: every message). A sender either
// sends a message, in which case every registered target has handled it before the call returns,
// or posts it, in which case the server delivers it from its tick. A general post hands a message
// to one particular target at the next tick, whatever that target registered for.
//
// Any thread may call the server; posted and general messages are delivered on the thread that
// ticks the framework. Targets are gathered under a lock and called after it is released, pinned
// by references, so a target may send, post, register and unregister from its DoMessage.
#pragma once

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/message_general_posts.h"
#include "framework/messages/message_notification_table.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "util/system/threads/jn_critical_section.h"

inline constexpr uint32 kKWMessageServer2ServiceID = 0x04fa845b;
inline constexpr int32 kKWMessageServer2Priority = 5000000;

class cKWMessageServer2 : public cIKWMessageServer2, public cJNSystemService {
public:
    cKWMessageServer2();
    ~cKWMessageServer2() override;
    cKWMessageServer2(const cKWMessageServer2&) = delete;
    cKWMessageServer2& operator=(const cKWMessageServer2&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // A null message or target is refused with false; everything else returns true.
    bool MessageSend(cIKWMessage2* message) override;
    bool MessagePost(cIKWMessage2* message, bool atFront) override;
    bool AddNotification(cIKWMessageTarget2* target, uint32 type) override;
    // True also when there was no such registration.
    bool RemoveNotification(cIKWMessageTarget2* target, uint32 type) override;
    bool GeneralMessagePostToTarget(cIKWMessage2* message, cIKWMessageTarget2* target) override;
    bool CancelGeneralMessagePostsToTarget(cIKWMessageTarget2* target) override;
    // Delivers posted messages, then general posts. The tick value is not read.
    bool OnTick(uint32 tick) override;
    uint32 GetMessageQueueSize() override;
    bool SetAlwaysClearQueueOnTick(bool alwaysClear) override;
    uint32 GetRefCount() override { return RefCount(); }
    // Makes a standard message (class 0x46df45e7) asked for `iid`; false for any other class.
    bool CreateMessage(uint32 clsid, uint32 iid, void** out) override;

    // On and off the framework's tick list.
    bool Init() override;
    bool Shutdown() override;

    // How many targets are registered for the type, and how many table changes wait to be applied.
    uint32 GetNotificationCount(uint32 type) { return mNotifications.GetTargetCount(type); }
    uint32 GetDelayedChangeCount() { return mNotifications.GetDelayedCount(); }
    uint32 GetGeneralPostCount() { return mGeneralPosts.GetCount(); }
    // How many posted messages have been taken off the queue for delivery so far.
    uint64 GetDeliveredCount();

private:
    void ApplyDelayedChanges();

    tKWMessageNotificationTable<cIKWMessageTarget2> mNotifications;
    // Guards the posted queue and the delivered count.
    cJNCriticalSection mPostingCS;
    cJNAutoRefCount<cIKWMessageQueue2> mPosted;
    uint64 mDelivered = 0;
    bool mAlwaysClear = true;
    tKWGeneralPosts<cIKWMessageTarget2, cJNAutoRefCount<cIKWMessage2>> mGeneralPosts;
};

cIKWUnknown* KWCOM_CreatecKWMessageServer2();
uint32 KWCOM_cKWMessageServer2CLSID();
