#include "framework/messages/jn_auto_msg2_notification.h"

#include <algorithm>

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"

cJNAutoMsg2Notification::~cJNAutoMsg2Notification() {
    // Take the list first: RemoveAllNotifications edits it.
    const std::vector<tRegistration> registrations = mRegistrations;
    for (const tRegistration& r : registrations)
        RemoveAllNotifications(r.target, r.server);
}

void cJNAutoMsg2Notification::AddMessageType(uint32 type) {
    mTypes.insert(type);
}

bool cJNAutoMsg2Notification::AddMessageTypes(const uint32* types, uint32 count) {
    bool allNew = true;
    for (uint32 i = 0; i < count; ++i)
        allNew = mTypes.insert(types[i]).second && allNew;
    return allNew;
}

bool cJNAutoMsg2Notification::ForEachType(cIKWMessageTarget2* target, cIKWMessageServer2* server, bool add) {
    // The framework keeps its server alive; the reference is only held for the length of the call.
    cJNAutoRefCount<cIKWMessageServer2> fetched;
    if (!server) {
        cIKWFrameWork* fw = JNGetFramework();
        if (!fw ||
            !fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, fetched.AsPPVoidParam()))
            return false;
        server = fetched;
    }
    for (uint32 type : mTypes) {
        if (add)
            server->AddNotification(target, type);
        else
            server->RemoveNotification(target, type);
    }
    return true;
}

void cJNAutoMsg2Notification::AddAllNotifications(cIKWMessageTarget2* target, cIKWMessageServer2* server) {
    if (!target)
        return;
    if (!ForEachType(target, server, true))
        return;
    const bool known = std::any_of(mRegistrations.begin(), mRegistrations.end(), [&](const tRegistration& r) {
        return r.target == target && r.server == server;
    });
    if (!known)
        mRegistrations.push_back({target, server});
}

void cJNAutoMsg2Notification::RemoveAllNotifications(cIKWMessageTarget2* target, cIKWMessageServer2* server) {
    if (!target)
        return;
    std::erase_if(mRegistrations,
                  [&](const tRegistration& r) { return r.target == target && r.server == server; });
    ForEachType(target, server, false);
}
