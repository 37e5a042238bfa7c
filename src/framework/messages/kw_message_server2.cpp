#include "framework/messages/kw_message_server2.h"

#include <atomic>
#include <new>
#include <optional>
#include <utility>

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_queue2.h"

namespace {

// Room on the stack for the targets of one send; more spill to the heap.
constexpr std::size_t kServer2SendTargets = 64;

// The carrier this thread is sending, and its server: a tick from inside it (a target pumping the
// queue) sends it again first, so that what it still carries goes ahead of what was posted after it.
struct tCarrierSend {
    cKWMessageServer2* server = nullptr;
    cIKWMessage2* carrier = nullptr;
};
thread_local tCarrierSend tSendingCarrier;

// Marks the carrier as being sent for its lifetime, the one it was sent inside back after.
class cCarrierSendMark {
public:
    cCarrierSendMark(cKWMessageServer2* server, cIKWMessage2* carrier) : mOuter(tSendingCarrier) {
        tSendingCarrier = {server, carrier};
    }
    ~cCarrierSendMark() { tSendingCarrier = mOuter; }
    cCarrierSendMark(const cCarrierSendMark&) = delete;
    cCarrierSendMark& operator=(const cCarrierSendMark&) = delete;

private:
    tCarrierSend mOuter;
};

// The posted message this thread's tick is sending, until its send takes it (sends made inside it
// are not), and whether that send found no memory to gather its targets: then nobody has heard it,
// and the tick puts it back at the front of the queue for the next tick rather than lose it.
struct tQueuedSend2 {
    cIKWMessage2* message = nullptr;
    bool ungathered = false;
};
thread_local tQueuedSend2 tSendingQueued2;

} // namespace

cKWMessageServer2::cKWMessageServer2()
    : cJNSystemService(kKWMessageServer2ServiceID, kKWMessageServer2Priority), mPosted(new cKWMessageQueue2) {
}

cKWMessageServer2::~cKWMessageServer2() {
    // Targets destroyed by this may still call RemoveNotification: the table is empty by then.
    mNotifications.Clear();
    mGeneralPosts.Clear();
    mPosted->RemoveAll();
}

bool cKWMessageServer2::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWMessageServer2IID) {
        *out = static_cast<cIKWMessageServer2*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWMessageServer2::MessageSend(cIKWMessage2* message) {
    const bool fromQueue = message != nullptr && std::exchange(tSendingQueued2.message, nullptr) == message;
    if (!message)
        return false;
    tKWMessageTargetArray<cIKWMessageTarget2, kServer2SendTargets> targets;
    const uint32 type = message->GetType();
    const bool carrier = type == kKWMessage2CarrierType;
    // Without memory for the targets (more than the room on the stack, or delayed additions to
    // make) no target has been called yet: a direct sender gets the failure, the tick keeps the
    // message.
    try {
        mNotifications.Gather(type, true, !carrier, targets);
    } catch (const std::bad_alloc&) {
        if (!fromQueue)
            throw;
        tSendingQueued2.ungathered = true;
        return false;
    }
    std::optional<cCarrierSendMark> mark;
    if (carrier)
        mark.emplace(this, message);
    for (std::size_t i = 0; i < targets.Size(); ++i)
        targets[i]->DoMessage(message);
    return true;
}

bool cKWMessageServer2::MessagePost(cIKWMessage2* message, bool atFront) {
    if (!message)
        return false;
    cJNLock lock(mPostingCS);
    if (atFront)
        mPosted->PushFront(message);
    else
        mPosted->PushBack(message);
    return true;
}

void cKWMessageServer2::ApplyDelayedChanges() {
    mNotifications.ApplyDelayed([this](bool add, cIKWMessageTarget2* target, uint32 type) {
        // Through the interface, so that a derived server's versions run.
        cIKWMessageServer2* self = this;
        if (add)
            self->AddNotification(target, type);
        else
            self->RemoveNotification(target, type);
    });
}

bool cKWMessageServer2::AddNotification(cIKWMessageTarget2* target, uint32 type) {
    if (!target)
        return false;
    if (mNotifications.Change(true, target, type))
        ApplyDelayedChanges();
    return true;
}

bool cKWMessageServer2::RemoveNotification(cIKWMessageTarget2* target, uint32 type) {
    if (!target)
        return true;
    if (mNotifications.Change(false, target, type))
        ApplyDelayedChanges();
    return true;
}

bool cKWMessageServer2::GeneralMessagePostToTarget(cIKWMessage2* message, cIKWMessageTarget2* target) {
    if (!message || !target)
        return false;
    mGeneralPosts.Post(target, cJNAutoRefCount<cIKWMessage2>(message));
    return true;
}

bool cKWMessageServer2::CancelGeneralMessagePostsToTarget(cIKWMessageTarget2* target) {
    mGeneralPosts.Cancel(target);
    return true;
}

bool cKWMessageServer2::OnTick(uint32) {
    cIKWMessageServer2* self = this;
    if (tSendingCarrier.server == this && tSendingCarrier.carrier != nullptr) {
        const cJNAutoRefCount<cIKWMessage2> carrier(tSendingCarrier.carrier);
        self->MessageSend(carrier);
    }
    uint64 stopMark;
    {
        cJNLock lock(mPostingCS);
        stopMark = mDelivered + mPosted->GetMessageCount();
    }
    for (;;) {
        cJNAutoRefCount<cIKWMessage2> message;
        bool alwaysClear;
        uint64 delivered;
        {
            cJNLock lock(mPostingCS);
            if (!mPosted->GetFrontMessage(message.AsPPTypeParam()))
                break;
            delivered = ++mDelivered;
            alwaysClear = mAlwaysClear;
        }
        tSendingQueued2 = {message.get(), false};
        self->MessageSend(message);
        const bool ungathered = tSendingQueued2.ungathered;
        tSendingQueued2 = {};
        if (ungathered) {
            // First again, and not counted as delivered; the rest wait behind it for the next tick
            // (sent again now, it would fail again, and a queue cleared each tick would never end).
            // A put-back that itself finds no memory loses the message, as the failure goes on.
            cJNLock lock(mPostingCS);
            mPosted->PushFront(message);
            --mDelivered;
            break;
        }
        message = nullptr;
        if (!alwaysClear && delivered >= stopMark)
            break;
    }
    if (mGeneralPosts.GetCount() > 0)
        mGeneralPosts.DeliverPass([](cIKWMessageTarget2* target, cJNAutoRefCount<cIKWMessage2>& message) {
            target->DoMessage(message);
        });
    return true;
}

uint32 cKWMessageServer2::GetMessageQueueSize() {
    cJNLock lock(mPostingCS);
    return mPosted->GetMessageCount();
}

uint64 cKWMessageServer2::GetDeliveredCount() {
    cJNLock lock(mPostingCS);
    return mDelivered;
}

bool cKWMessageServer2::SetAlwaysClearQueueOnTick(bool alwaysClear) {
    cJNLock lock(mPostingCS);
    mAlwaysClear = alwaysClear;
    return true;
}

bool cKWMessageServer2::CreateMessage(uint32 clsid, uint32 iid, void** out) {
    if (clsid != kJNMessage2StandardCLSID)
        return false;
    cJNAutoRefCount<cIKWMessage2Standard> message(new cJNMessage2Standard);
    return message->QueryInterface(iid, out);
}

bool cKWMessageServer2::Init() {
    cIKWFrameWork* fw = JNGetFramework();
    return fw ? fw->AddToTick(this) : false;
}

bool cKWMessageServer2::Shutdown() {
    cIKWFrameWork* fw = JNGetFramework();
    return fw ? fw->RemoveFromTick(this) : true;
}

cIKWUnknown* KWCOM_CreatecKWMessageServer2() {
    return static_cast<cIKWMessageServer2*>(new cKWMessageServer2);
}

uint32 KWCOM_cKWMessageServer2CLSID() {
    return kKWMessageServer2CLSID;
}
