// A component's set of message types, registered with message server 2 in one call.
//
// Fill the set in the component's constructor, call AddAllNotifications with the component itself
// in its Init and RemoveAllNotifications in its Shutdown. The set remembers where it registered,
// and its destructor removes whatever registrations are still in place, so that a component
// destroyed without a Shutdown does not leave a dangling target behind in the server.
#pragma once

#include <set>
#include <vector>

#include "ground/types.h"

class cIKWMessageServer2;
class cIKWMessageTarget2;

class cJNAutoMsg2Notification {
public:
    cJNAutoMsg2Notification() = default;
    ~cJNAutoMsg2Notification();
    cJNAutoMsg2Notification(const cJNAutoMsg2Notification&) = delete;
    cJNAutoMsg2Notification& operator=(const cJNAutoMsg2Notification&) = delete;

    // A type already present is ignored.
    void AddMessageType(uint32 type);
    // Inserts each type in array order; true when every one was new.
    bool AddMessageTypes(const uint32* types, uint32 count);

    // Registers the target for every type of the set, in ascending order. Without a server, the
    // framework's message server 2 is used (and nothing happens when there is none). A server
    // given here must outlive this object or see RemoveAllNotifications first.
    void AddAllNotifications(cIKWMessageTarget2* target, cIKWMessageServer2* server = nullptr);
    void RemoveAllNotifications(cIKWMessageTarget2* target, cIKWMessageServer2* server = nullptr);

    const std::set<uint32>& GetMessageTypes() const { return mTypes; }

private:
    // Where the set is registered: the target and the server given (null: the framework's).
    struct tRegistration {
        cIKWMessageTarget2* target;
        cIKWMessageServer2* server;
    };

    // False when no server could be found.
    bool ForEachType(cIKWMessageTarget2* target, cIKWMessageServer2* server, bool add);

    std::set<uint32> mTypes;
    std::vector<tRegistration> mRegistrations;
};
