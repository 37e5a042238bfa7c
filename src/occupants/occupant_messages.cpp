#include "occupants/occupant_messages.h"

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "framework/object/auto_ref_count.h"
#include "occupants/vx9_occupant_interface.h"

void VX9DeliverOccupantMessage(cIVX9Occupant* occupant, uint32 type, bool visible, uint32 occupantType,
                               uint32 extra, bool sendNow) {
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetVoid1(occupant);
    message->SetIKWUnknown(occupant);
    message->SetData2(visible ? 1 : 0);
    message->SetData3(occupantType);
    message->SetData4(extra);
    if (sendNow)
        server->MessageSend(message);
    else
        server->MessagePost(message, false);
}

void VX9PostOccupantHighlight(cIVX9Occupant* occupant, uint32 previous, uint32 level) {
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgOccupantHighlighted);
    message->SetVoid1(occupant);
    message->SetIKWUnknown(occupant);
    message->SetData2(previous);
    message->SetData3(level);
    server->MessagePost(message, false);
}

void VX9PostObjectMessage(uint32 type, cIKWUnknown* object) {
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetIKWUnknown(object);
    server->MessagePost(message, false);
}
