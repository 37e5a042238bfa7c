#include "occupants/developer/developer_messages.h"

#include "framework/messages/jn_message2_standard.h"

namespace devtest {

cJNAutoRefCount<cIKWMessage2Standard> MakeMessage(uint32 type, uint32 d1, uint32 d2, uint32 d3, uint32 d4,
                                                  void* void1, cIKWUnknown* object) {
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetData1(d1);
    message->SetData2(d2);
    message->SetData3(d3);
    message->SetData4(d4);
    if (void1)
        message->SetVoid1(void1);
    if (object)
        message->SetIKWUnknown(object);
    return cJNAutoRefCount<cIKWMessage2Standard>(message.get());
}

} // namespace devtest

#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"

namespace devtest {

namespace {
cKWFramework* sFramework = nullptr;
cKWMessageServer2* sServer = nullptr;
} // namespace

void StartMessageWorld() {
    sFramework = new cKWFramework;
    cKWFramework::sSetFrameWork(sFramework);
    sServer = new cKWMessageServer2;
    sFramework->AddSystemService(sServer);
    QP::spMS2 = sServer;
}

void StopMessageWorld() {
    QP::spMS2 = nullptr;
    sFramework->RemoveSystemService(sServer);
    cKWFramework::sSetFrameWork(nullptr);
    delete sFramework;
    sFramework = nullptr;
    sServer = nullptr;
}

cIKWMessageServer2* MessageWorldServer() {
    return sServer;
}

void DeliverPosted() {
    if (sServer)
        sServer->OnTick(0);
}

} // namespace devtest
