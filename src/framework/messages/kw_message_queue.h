// The queue of the legacy message server's posted messages: message values, front to back. Every
// operation takes the queue's own lock; the blocking getters wait for a push.
#pragma once

#include <deque>

#include "framework/messages/kw_message.h"
#include "framework/messages/message_queue_wakeup.h"
#include "util/system/threads/jn_critical_section.h"

class cKWMessageQueue : public cIKWMessageQueue {
public:
    cKWMessageQueue() = default;
    ~cKWMessageQueue() override = default;
    cKWMessageQueue(const cKWMessageQueue&) = delete;
    cKWMessageQueue& operator=(const cKWMessageQueue&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    // Destroys the queue at a count of 0 or 1.
    uint32 Release() override;

    void PushBack(const cKWMessage& message) override;
    void PushFront(const cKWMessage& message) override;
    bool RemoveFirstFound(const cKWMessage& message) override;
    // Removes the last matching message, searching back to front.
    bool RemoveLastFound(const cKWMessage& message) override;
    uint32 RemoveAllFound(const cKWMessage& message) override;
    bool RemoveFirstFound(uint32 type) override;
    bool RemoveLastFound(uint32 type) override;
    uint32 RemoveAllFound(uint32 type) override;
    uint32 RemoveAll() override;
    uint32 PeekFrontType() override;
    uint32 PeekBackType() override;
    bool PeekAnywhereType(uint32 type) override;
    const cKWMessage* PeekFrontMessage() override;
    const cKWMessage* PeekBackMessage() override;
    bool PeekAnywhereMessage(const cKWMessage& message) override;
    uint32 GetFrontType() override;
    uint32 GetBackType() override;
    bool GetAnywhereType(uint32 type) override;
    bool GetFrontMessage(cKWMessage& out) override;
    bool GetBackMessage(cKWMessage& out) override;
    bool GetAnywhereMessage(const cKWMessage& message) override;
    uint32 GetFrontTypeBlock() override;
    uint32 GetBackTypeBlock() override;
    bool GetFrontMessageBlock(cKWMessage& out) override;
    bool GetBackMessageBlock(cKWMessage& out) override;
    uint32 GetMessageCount() override;

private:
    void Push(const cKWMessage& message, bool atFront);
    template <typename Match> bool RemoveFirst(Match match);
    template <typename Match> bool RemoveLast(Match match);
    template <typename Match> uint32 RemoveEvery(Match match);
    template <typename Get> bool Block(Get get);

    cJNCriticalSection mCS;
    std::deque<cKWMessage> mMessages;
    cKWMessageQueueWakeup mWakeup;
    uint32 mRefCount = 0;
};
