#include "occupants/occupant_messages.h"

#include <new>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/spare_message2.h"
#include "ground/auto_ref_count.h"
#include "occupants/occupant_notice_run.h"
#include "occupants/vx9_occupant_interface.h"

void VX9FillOccupantMessage(cJNMessage2Standard& message, cIVX9Occupant* occupant, uint32 type, bool visible,
                            uint32 occupantType, uint32 extra) {
    message.SetType(type);
    message.SetVoid1(occupant);
    message.SetIKWUnknown(occupant);
    message.SetData2(visible ? 1 : 0);
    message.SetData3(occupantType);
    message.SetData4(extra);
}

void VX9DeliverOccupantMessage(cIVX9Occupant* occupant, uint32 type, bool visible, uint32 occupantType,
                               uint32 extra, bool sendNow) {
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    if (!sendNow && VX9AddOccupantNoticeToRun(occupant, type, visible, occupantType, extra))
        return;
    const auto fill = [&](cJNMessage2Standard& message) {
        VX9FillOccupantMessage(message, occupant, type, visible, occupantType, extra);
    };
    // Listeners keep lists of occupants (a city's lamps, the models to draw) and drop one at its
    // notice: a notice lost for want of memory would leave them with an occupant that has gone. It
    // is sent at once on the message kept for that instead (an occupant leaving a closing city
    // must not stop the close).
    // A post the queue has no room for is sent at once as well.
    JNKeepSpareMessage2();
    cJNAutoRefCount<cJNMessage2Standard> message;
    try {
        message = new cJNMessage2Standard;
    } catch (const std::bad_alloc&) {
        JNSendOnSpareMessage2(server, fill);
        return;
    }
    fill(*message);
    bool posted = false;
    if (!sendNow) {
        try {
            posted = server->MessagePost(message, false);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!posted)
        server->MessageSend(message);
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
