#include "framework/messages/vx9_message2.h"

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"

namespace {

// A message whose four words are numbers only. Receivers read some message types' words as
// pointers (occupants, strings, zoom pairs, parameter sets); the numbers here may come from a
// script or the command line, so no word of this message ever reads back as a pointer.
class cNumbersMessage2 final : public cJNMessage2Standard {
public:
    void* GetVoid1() const override { return nullptr; }
    void* GetVoid2() const override { return nullptr; }
    void* GetVoid3() const override { return nullptr; }
    void* GetVoid4() const override { return nullptr; }
    bool SetVoid1(void*) override { return false; }
    bool SetVoid2(void*) override { return false; }
    bool SetVoid3(void*) override { return false; }
    bool SetVoid4(void*) override { return false; }
};

bool DeliverMessage2(bool post, uint32 type, uint32 d1, uint32 d2, uint32 d3, uint32 d4,
                     cIKWUnknown* object) {
    cIKWFrameWork* fw = JNGetFramework();
    cJNAutoRefCount<cIKWMessageServer2> server;
    if (!fw ||
        !fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, server.AsPPVoidParam()))
        return false;
    cJNAutoRefCount<cIKWMessage2Standard> message(new cNumbersMessage2);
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
