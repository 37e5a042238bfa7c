#include "occupants/developer/lot_update_message.h"

#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "occupants/developer/vx9_prop_developer.h"

void VX9PostLotUpdate(cIKWMessageServer2* server, int32 x, int32 z) {
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgPropDeveloperLotUpdate);
    message->SetData1(static_cast<uint32>(x));
    message->SetData2(static_cast<uint32>(z));
    server->MessagePost(message, false);
}
