#include "framework/messages/kw_message_queue_manager2.h"

#include "framework/messages/kw_message_queue2.h"

cKWMessageQueueManager2::cKWMessageQueueManager2()
    : cJNSystemService(kKWMessageQueueManager2ServiceID, kKWMessageQueueManager2Priority) {}

cKWMessageQueueManager2::~cKWMessageQueueManager2() = default;

bool cKWMessageQueueManager2::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageQueueManager2IID) {
        *out = static_cast<cIKWMessageQueueManager2*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWMessageQueueManager2::GetQueue(uint32 id, cIKWMessageQueue2** out) {
    cJNLock lock(mpCS);
    auto it = mQueues.find(id);
    if (it == mQueues.end()) {
        *out = nullptr;
        return false;
    }
    *out = it->second;
    (*out)->AddRef();
    return true;
}

bool cKWMessageQueueManager2::AddQueue(uint32 id) {
    cJNLock lock(mpCS);
    if (mQueues.count(id))
        return false;
    mQueues.emplace(id, new cKWMessageQueue2);
    return true;
}

bool cKWMessageQueueManager2::AddQueue(uint32 id, cIKWMessageQueue2* queue) {
    if (!queue)
        return false;
    cJNLock lock(mpCS);
    return mQueues.emplace(id, queue).second;
}

bool cKWMessageQueueManager2::RemoveQueue(uint32 id) {
    cJNAutoRefCount<cIKWMessageQueue2> removed;
    cJNLock lock(mpCS);
    auto it = mQueues.find(id);
    if (it == mQueues.end())
        return false;
    removed = std::move(it->second);
    mQueues.erase(it);
    return true;
}

bool cKWMessageQueueManager2::RemoveQueue(cIKWMessageQueue2* queue) {
    cJNAutoRefCount<cIKWMessageQueue2> removed;
    cJNLock lock(mpCS);
    for (auto it = mQueues.begin(); it != mQueues.end(); ++it) {
        if (it->second.get() == queue) {
            removed = std::move(it->second);
            mQueues.erase(it);
            return true;
        }
    }
    return false;
}

bool cKWMessageQueueManager2::RemoveAllQueues() {
    std::map<uint32, cJNAutoRefCount<cIKWMessageQueue2>> removed;
    cJNLock lock(mpCS);
    removed.swap(mQueues);
    return true;
}

uint32 cKWMessageQueueManager2::GetQueueCount() {
    // Read under the lock: the map may be changing on another thread.
    cJNLock lock(mpCS);
    return static_cast<uint32>(mQueues.size());
}

cIKWUnknown* KWCOM_CreatecKWMessageQueueManager2() {
    return static_cast<cIKWMessageQueueManager2*>(new cKWMessageQueueManager2);
}

uint32 KWCOM_cKWMessageQueueManager2CLSID() {
    return kKWMessageQueueManager2CLSID;
}
