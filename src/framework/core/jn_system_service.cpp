#include "framework/core/jn_system_service.h"

cJNSystemService::cJNSystemService(uint32 id, int32 priority)
    : mServiceID(id), mPriority(priority), mTickPriority(priority) {}

cJNSystemService::cJNSystemService(uint32 id, int32 priority, int32 tickPriority)
    : mServiceID(id), mPriority(priority), mTickPriority(tickPriority) {}

bool cJNSystemService::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWSystemServiceIID) {
        *out = static_cast<cIKWSystemService*>(this);
        AddRef();
        return true;
    }
    return cJNUnknown::QueryInterface(iid, out);
}

bool cJNSystemService::SetServiceID(uint32 id) {
    mServiceID = id;
    return true;
}

bool cJNSystemService::SetServiceRunning(bool running) {
    mRunning = running;
    return true;
}
