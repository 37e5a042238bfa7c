#include "framework/messages/kw_message_server.h"

#include <new>
#include <utility>

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_message_queue.h"
#include "framework/messages/message_target_array.h"

namespace {

// Room on the stack for the targets of one send: a send to this many targets allocates nothing.
// More spill to the heap rather than being left out.
constexpr std::size_t kServerSendTargets = 256;

// The posted message this thread's tick is sending, until its send takes it (sends made inside it
// are not), and whether that send found no memory to gather its targets: then nobody has heard it,
// and the tick puts it back at the front of the queue for the next tick rather than lose it.
struct tQueuedSend1 {
    const cKWMessage* message = nullptr;
    bool ungathered = false;
};
thread_local tQueuedSend1 tSendingQueued1;

} // namespace

cKWMessageServer::cKWMessageServer()
    : cJNSystemService(kKWMessageServerServiceID, kKWMessageServerPriority), mpPosted(new cKWMessageQueue) {
    mpPosted->AddRef();
}

cKWMessageServer::~cKWMessageServer() {
    mNotifications.Clear();
    mGeneralPosts.Clear();
    mpPosted->Release();
}

bool cKWMessageServer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageServerIID) {
        *out = static_cast<cIKWMessageServer*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWMessageServer::MessageSend(const cKWMessage& message) {
    return Send(message, nullptr);
}

bool cKWMessageServer::MessageSendForAnswer(cKWMessage& message) {
    return Send(message, &message);
}

bool cKWMessageServer::Send(const cKWMessage& message, cKWMessage* answer) {
    const bool fromQueue = std::exchange(tSendingQueued1.message, nullptr) == &message;
    tKWMessageTargetArray<cIKWMessageTarget, kServerSendTargets> targets;
    // Without memory for the targets (more than the room on the stack, or delayed additions to
    // make) no target has been called yet: a direct sender gets the failure, the tick keeps the
    // message.
    try {
        mNotifications.Gather(message.type, message.type != 0, false, targets);
    } catch (const std::bad_alloc&) {
        if (!fromQueue)
            throw;
        tSendingQueued1.ungathered = true;
        return false;
    }
    for (std::size_t i = 0; i < targets.Size(); ++i) {
        // Each target gets its own copy: one may change the words it was handed.
        cKWMessage copy = message;
        targets[i]->DoMessage(answer != nullptr ? *answer : copy);
        targets.ReleaseAt(i);
    }
    return true;
}

bool cKWMessageServer::MessagePost(const cKWMessage& message, bool atFront) {
    cJNLock lock(mPostingCS);
    if (atFront)
        mpPosted->PushFront(message);
    else
        mpPosted->PushBack(message);
    return true;
}

void cKWMessageServer::ApplyDelayedChanges() {
    mNotifications.ApplyDelayed([this](bool add, cIKWMessageTarget* target, uint32 type) {
        cIKWMessageServer* self = this;
        if (add)
            self->AddNotification(target, type);
        else
            self->RemoveNotification(target, type);
    });
}

bool cKWMessageServer::AddNotification(cIKWMessageTarget* target, uint32 type) {
    if (!target)
        return false;
    if (mNotifications.Change(true, target, type))
        ApplyDelayedChanges();
    return true;
}

bool cKWMessageServer::RemoveNotification(cIKWMessageTarget* target, uint32 type) {
    if (!target)
        return true;
    if (mNotifications.Change(false, target, type))
        ApplyDelayedChanges();
    return true;
}

bool cKWMessageServer::GeneralMessagePostToTarget(const cKWMessage& message, cIKWMessageTarget* target) {
    if (!target)
        return false;
    mGeneralPosts.Post(target, message);
    return true;
}

bool cKWMessageServer::CancelGeneralMessagePostsToTarget(cIKWMessageTarget* target) {
    mGeneralPosts.Cancel(target);
    return true;
}

bool cKWMessageServer::OnTick(uint32) {
    uint64 stopMark;
    {
        cJNLock lock(mPostingCS);
        stopMark = mDelivered + mpPosted->GetMessageCount();
    }
    cIKWMessageServer* self = this;
    for (;;) {
        cKWMessage message{};
        bool alwaysClear;
        uint64 delivered;
        {
            cJNLock lock(mPostingCS);
            if (!mpPosted->GetFrontMessage(message))
                break;
            delivered = ++mDelivered;
            alwaysClear = mAlwaysClear;
        }
        tSendingQueued1 = {&message, false};
        self->MessageSend(message);
        const bool ungathered = tSendingQueued1.ungathered;
        tSendingQueued1 = {};
        if (ungathered) {
            // First again, and not counted as delivered; the rest wait behind it for the next tick
            // (sent again now, it would fail again, and a queue cleared each tick would never end).
            // A put-back that itself finds no memory loses the message, as the failure goes on.
            cJNLock lock(mPostingCS);
            mpPosted->PushFront(message);
            --mDelivered;
            break;
        }
        if (!alwaysClear && delivered >= stopMark)
            break;
    }
    if (mGeneralPosts.GetCount() > 0)
        mGeneralPosts.DeliverPass(
            [](cIKWMessageTarget* target, cKWMessage& message) { target->DoMessage(message); });
    return true;
}

uint32 cKWMessageServer::GetMessageQueueSize() {
    cJNLock lock(mPostingCS);
    return mpPosted->GetMessageCount();
}

uint64 cKWMessageServer::GetDeliveredCount() {
    cJNLock lock(mPostingCS);
    return mDelivered;
}

bool cKWMessageServer::SetAlwaysClearQueueOnTick(bool alwaysClear) {
    cJNLock lock(mPostingCS);
    mAlwaysClear = alwaysClear;
    return true;
}

bool cKWMessageServer::Init() {
    cIKWFrameWork* fw = JNGetFramework();
    return fw ? fw->AddToTick(this) : false;
}

bool cKWMessageServer::Shutdown() {
    cIKWFrameWork* fw = JNGetFramework();
    return fw ? fw->RemoveFromTick(this) : true;
}
