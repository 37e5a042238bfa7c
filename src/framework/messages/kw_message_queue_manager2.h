// A small service that keeps message queues under 32-bit ids, ordered by id.
#pragma once

#include <map>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message2.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "util/system/threads/jn_critical_section.h"

inline constexpr uint32 kKWMessageQueueManager2ServiceID = 0x64fa8434;
inline constexpr int32 kKWMessageQueueManager2Priority = 5000000;

class cKWMessageQueueManager2 : public cIKWMessageQueueManager2,
                                public cJNSystemService,
                                public cJNThreadSafeObject {
public:
    cKWMessageQueueManager2();
    ~cKWMessageQueueManager2() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool GetQueue(uint32 id, cIKWMessageQueue2** out) override;
    // Makes a new queue under a free id; false when the id is taken.
    bool AddQueue(uint32 id) override;
    // Keeps the given queue under a free id; false when the id is taken or there is no queue.
    bool AddQueue(uint32 id, cIKWMessageQueue2* queue) override;
    bool RemoveQueue(uint32 id) override;
    // Removes the first entry, in id order, that holds the queue.
    bool RemoveQueue(cIKWMessageQueue2* queue) override;
    bool RemoveAllQueues() override;
    uint32 GetQueueCount() override;

private:
    std::map<uint32, cJNAutoRefCount<cIKWMessageQueue2>> mQueues;
};

cIKWUnknown* KWCOM_CreatecKWMessageQueueManager2();
uint32 KWCOM_cKWMessageQueueManager2CLSID();
