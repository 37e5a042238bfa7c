#include "sim/frame/sim_agent_registration.h"

#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "util/text/jn_string.h"

void cVX9SimAgentRegistration::Register(cIKWMessageTarget2* target, const char* name,
                                        std::initializer_list<int32> intervals, uint32 flags,
                                        std::initializer_list<uint32> types) {
    if (mTarget || !target)
        return;
    mTarget = target;
    if ((mScheduler = QP::spSimulator) != nullptr) {
        mScheduler->AddRef();
        const cJNString agentName(name);
        // The one-time begin message goes out whether or not the city is established: the
        // scheduler lets no date pass while a begin agent waits, so one left disabled in a city not
        // yet founded would hold that city's date for good.
        for (int32 interval : intervals)
            mScheduler->AddAgent(target, interval, agentName,
                                 interval == kVX9IntervalBegin
                                     ? flags | kVX9AgentBeforeEstablished | kVX9AgentWhenEstablished
                                     : flags);
    }
    if ((mServer = QP::spMS2) != nullptr) {
        mServer->AddRef();
        mTypes.assign(types.begin(), types.end());
        for (uint32 type : mTypes)
            mServer->AddNotification(target, type);
    }
}

void cVX9SimAgentRegistration::Unregister() {
    if (!mTarget)
        return;
    if (mScheduler) {
        mScheduler->RemoveAgent(mTarget);
        mScheduler->Release();
        mScheduler = nullptr;
    }
    if (mServer) {
        for (uint32 type : mTypes)
            mServer->RemoveNotification(mTarget, type);
        mServer->Release();
        mServer = nullptr;
    }
    mTypes.clear();
    mTarget = nullptr;
}
