// The queue of message server 2's posted messages, also kept by the queue manager under an id.
// Every operation takes the queue's own lock; the blocking getters wait for a push.
#pragma once

#include <deque>

#include "framework/messages/kw_message2.h"
#include "framework/messages/message_queue_wakeup.h"
#include "ground/auto_ref_count.h"
#include "util/system/threads/jn_critical_section.h"

class cKWMessageQueue2 : public cIKWMessageQueue2 {
public:
    cKWMessageQueue2() = default;
    virtual ~cKWMessageQueue2() = default;
    cKWMessageQueue2(const cKWMessageQueue2&) = delete;
    cKWMessageQueue2& operator=(const cKWMessageQueue2&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    // Destroys the queue at a count of 0 or 1.
    uint32 Release() override;

    void PushBack(cIKWMessage2* message) override;
    void PushFront(cIKWMessage2* message) override;
    bool RemoveFirstFound(const cIKWMessage2& message) override;
    bool RemoveLastFound(const cIKWMessage2& message) override;
    uint32 RemoveAllFound(const cIKWMessage2& message) override;
    bool RemoveFirstFound(uint32 type) override;
    bool RemoveLastFound(uint32 type) override;
    uint32 RemoveAllFound(uint32 type) override;
    uint32 RemoveAll() override;
    uint32 PeekFrontType() override;
    uint32 PeekBackType() override;
    bool PeekAnywhereType(uint32 type) override;
    bool PeekFrontMessage(cIKWMessage2** out) override;
    bool PeekBackMessage(cIKWMessage2** out) override;
    bool PeekAnywhereMessage(const cIKWMessage2& message, cIKWMessage2** out) override;
    bool GetFrontMessage(cIKWMessage2** out) override;
    bool GetBackMessage(cIKWMessage2** out) override;
    bool GetFrontMessageBlock(cIKWMessage2** out) override;
    bool GetBackMessageBlock(cIKWMessage2** out) override;
    uint32 GetMessageCount() override;

    // Removes the first message equal to `message` and hands it out with a reference.
    bool GetAnywhereMessage(const cIKWMessage2& message, cIKWMessage2** out);

private:
    using tRef = cJNAutoRefCount<cIKWMessage2>;

    void Push(cIKWMessage2* message, bool atFront);
    template <typename Match> bool RemoveFirst(Match match);
    template <typename Match> bool RemoveLast(Match match);
    template <typename Match> uint32 RemoveEvery(Match match);

    cJNCriticalSection mCS;
    std::deque<tRef> mMessages;
    cKWMessageQueueWakeup mWakeup;
    uint32 mRefCount = 0;
};
