#include "framework/messages/vx9_message2.h"

#include "framework/core/kw_framework.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/auto_ref_count.h"

namespace {

bool DeliverMessage2(bool post, uint32 type, uint32 d1, uint32 d2, uint32 d3, uint32 d4,
                     cIKWUnknown* object) {
    cIKWFrameWork* fw = JNGetFramework();
    cJNAutoRefCount<cIKWMessageServer2> server;
    if (!fw ||
        !fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, server.AsPPVoidParam()))
        return false;
    cJNAutoRefCount<cIKWMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetData1(d1);
    message->SetData2(d2);
    message->SetData3(d3);
    message->SetData4(d4);
    message->SetIKWUnknown(object);
    if (post)
        server->MessagePost(message, false);
    else
        server->MessageSend(message);
    return true;
}

} // namespace

bool VX9PostMessage2(uint32 type, uint32 d1, uint32 d2, uint32 d3, uint32 d4, cIKWUnknown* object) {
    return DeliverMessage2(true, type, d1, d2, d3, d4, object);
}

bool VX9SendMessage2(uint32 type, uint32 d1, uint32 d2, uint32 d3, uint32 d4, cIKWUnknown* object) {
    return DeliverMessage2(false, type, d1, d2, d3, d4, object);
}
