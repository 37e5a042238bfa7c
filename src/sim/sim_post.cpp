#include "sim/sim_post.h"

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"

void VX9SimPost(const sVX9SimPost& post) {
    if (!QP::spMS2)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(post.type);
    if (post.hasData1)
        message->SetData1(post.data1);
    else
        message->SetVoid1(post.object);
    message->SetData2(post.data2);
    message->SetData3(post.data3);
    if (post.object)
        message->SetIKWUnknown(post.object);
    QP::spMS2->MessagePost(message, false);
}
