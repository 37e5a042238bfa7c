#include "framework/commands/kw_message2_command_dispatcher.h"

#include "framework/commands/kw_command_parameter_set.h"
#include "framework/commands/kw_message2_command_dispatcher_message.h"
#include "framework/core/jn_service_ids.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_message2.h"

cKWMessage2CommandDispatcher::cKWMessage2CommandDispatcher() = default;
cKWMessage2CommandDispatcher::~cKWMessage2CommandDispatcher() = default;

bool cKWMessage2CommandDispatcher::QueryInterface(uint32 iid, void** out) {
    if (iid == kKWMessage2CommandDispatcherIID || iid == kKWMessage2CommandDispatcherIID2 ||
        iid == kIKWUnknownIID) {
        *out = static_cast<cIKWCommandDispatcher*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWMessage2CommandDispatcher::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWMessage2CommandDispatcher::Init() {
    if (!mMessageServer) {
        if (cIKWFrameWork* fw = JNGetFramework())
            fw->GetSystemService(nJNServiceIDs::kMessageServer2, kIKWMessageServer2IID,
                                 mMessageServer.AsPPVoidParam());
    }
    return true;
}

bool cKWMessage2CommandDispatcher::Shutdown() {
    mMessageServer = nullptr;
    return true;
}

void cKWMessage2CommandDispatcher::SetMessageServer(cIKWMessageServer2* server) {
    mMessageServer = server;
}

int32 cKWMessage2CommandDispatcher::ExecuteCommand(uint32 id, cIKWCommandParameterSet* input,
                                                   cIKWCommandParameterSet* output) {
    // A handler may shut down and release this dispatcher while the command runs.
    cJNAutoRefCount<cIKWCommandDispatcher> self(this);
    if (!mMessageServer)
        Init();
    // Held for the whole execution: a handler may shut the dispatcher down meanwhile.
    cJNAutoRefCount<cIKWMessageServer2> server(mMessageServer.get());
    // Not sent: the caller's output set is left as it was.
    if (!server || mDepth >= kMaxNestingDepth)
        return kKWCommandStatusFailed;

    cJNAutoRefCount<cIKWCommandParameterSet> in(input ? input : new cKWCommandParameterSet);
    cJNAutoRefCount<cIKWCommandParameterSet> out(output ? output : new cKWCommandParameterSet);
    cJNAutoRefCount<cKWMessage2CommandDispatcherMessage> message(new cKWMessage2CommandDispatcherMessage);
    message->SetCommand(id, in, out);

    ++mDepth;
    server->MessageSend(message);
    --mDepth;

    if (cIKWVariant* status = out->GetParameter(kKWCommandStatusParameterID))
        return status->GetValSint32();
    const int32 result = message->WasHandled() ? kKWCommandStatusDone : kKWCommandStatusFailed;
    out->SetStatusParameterValue(result);
    return result;
}
