// What a simulator registers with the open city while it runs: its clock agents (one per interval,
// under its class name) and its broadcast subscriptions on message server 2. Registering twice
// registers once; the scheduler and the server are held with a reference until Unregister, so that
// a closing city that has already cleared its cached pointers is still left clean. The begin interval
// is always registered as enabled before and after the city is established (see Register).
#pragma once

#include <initializer_list>
#include <vector>

#include "ground/types.h"

class cIKWMessageServer2;
class cIKWMessageTarget2;
class cIVX9Simulator;

class cVX9SimAgentRegistration {
public:
    cVX9SimAgentRegistration() = default;
    cVX9SimAgentRegistration(const cVX9SimAgentRegistration&) = delete;
    cVX9SimAgentRegistration& operator=(const cVX9SimAgentRegistration&) = delete;
    ~cVX9SimAgentRegistration() { Unregister(); }

    // Adds `target` as an agent of each interval on the city's scheduler (QP::spSimulator) and
    // subscribes it to each message type on QP::spMS2; either that is missing is skipped. Does
    // nothing while registered.
    void Register(cIKWMessageTarget2* target, const char* name, std::initializer_list<int32> intervals,
                  uint32 flags, std::initializer_list<uint32> types);
    // Undoes Register; nothing while not registered.
    void Unregister();
    bool IsRegistered() const { return mTarget != nullptr; }

private:
    cIKWMessageTarget2* mTarget = nullptr;
    cIVX9Simulator* mScheduler = nullptr;
    cIKWMessageServer2* mServer = nullptr;
    std::vector<uint32> mTypes;
};
