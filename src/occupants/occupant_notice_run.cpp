#include "occupants/occupant_notice_run.h"

#include <atomic>
#include <deque>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/spare_message2.h"
#include "ground/auto_ref_count.h"
#include "occupants/occupant_messages.h"
#include "occupants/vx9_occupant_interface.h"

namespace {

// The face of the notices a carrier holds, known to nothing outside this file.
constexpr uint32 kIOccupantNoticeListIID = 0x3C5E17AA;

struct Notice {
    cIVX9Occupant* occupant; // with a reference of the list's
    uint32 type;
    uint32 occupantType;
    uint32 extra;
    bool visible;
};

// The notices of one carrier, in the order they were posted.
class cNoticeList final : public cIKWUnknown {
public:
    cNoticeList() = default;
    cNoticeList(const cNoticeList&) = delete;
    cNoticeList& operator=(const cNoticeList&) = delete;

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIOccupantNoticeListIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override {
        const uint32 left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }

    bool Delivered() const { return mDelivered; }

    // The message the notices are sent on, made with the list so that the delivery needs no memory.
    void MakeMessage() {
        mMessage = new cJNMessage2Standard;
        mMessage->AddRef();
    }

    // Throws std::bad_alloc with the list as it was.
    void Add(cIVX9Occupant* occupant, uint32 type, bool visible, uint32 occupantType, uint32 extra) {
        mNotices.push_back({occupant, type, occupantType, extra, visible});
        occupant->AddRef();
    }

    // Each notice to the listeners of its type, and its occupant let go of after it, as its own
    // message was. Each notice once: a carrier sent again (the server does so when a listener
    // pumps the queue from inside one of its notices) goes on with the notices not sent yet.
    void Deliver(cIKWMessageServer2* server) {
        mDelivered = true;
        while (mNext < mNotices.size()) {
            // A copy, taken before the send: a delivery inside it goes on past this notice.
            const Notice n = mNotices[mNext++];
            const struct LetGo {
                cIVX9Occupant* occupant;
                ~LetGo() { occupant->Release(); }
            } letGo{n.occupant};
            if (server)
                Send(server, n);
        }
        mNotices.clear();
        mNext = 0;
    }

private:
    // The notice on the list's message, which goes back to what a new message is for the next;
    // a listener that kept it has it with this notice for good, and the next notice takes another
    // (out of memory, the message kept for notices: see framework/messages/spare_message2.h).
    void Send(cIKWMessageServer2* server, const Notice& n) {
        const auto fill = [&](cJNMessage2Standard& message) {
            VX9FillOccupantMessage(message, n.occupant, n.type, n.visible, n.occupantType, n.extra);
        };
        if (mMessage == nullptr) {
            try {
                MakeMessage();
            } catch (const std::bad_alloc&) {
                JNKeepSpareMessage2();
                JNSendOnSpareMessage2(server, fill);
                return;
            }
        }
        // Out of the list while it is sent: a delivery inside the send takes a message of its own.
        cJNMessage2Standard* message = std::exchange(mMessage, nullptr);
        fill(*message);
        try {
            server->MessageSend(message);
        } catch (const std::bad_alloc&) {
        }
        if (message->RefCount() == 1 && mMessage == nullptr) {
            message->Clear();
            mMessage = message;
        } else {
            message->Release();
        }
    }

    // A carrier never delivered (the queue emptied as its server went) lets go of what it holds.
    ~cNoticeList() {
        for (size_t i = mNext; i < mNotices.size(); ++i)
            mNotices[i].occupant->Release();
        if (mMessage)
            mMessage->Release();
    }

    std::atomic<uint32> mRefs{0};
    std::deque<Notice> mNotices;
    cJNMessage2Standard* mMessage = nullptr;
    size_t mNext = 0;
    bool mDelivered = false;
};

// Takes the carriers from the server and hands out their notices. It lives as long as the
// program, so its references count nothing.
class cNoticeRunRelay final : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID && iid != kIKWMessageTarget2IID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        return true;
    }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        if (message == nullptr || message->GetType() != kKWMessage2CarrierType)
            return false;
        cJNAutoRefCount<cIKWMessage2Standard> standard;
        if (!message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()) || !standard)
            return false;
        cJNAutoRefCount<cNoticeList> list;
        if (cIKWUnknown* object = standard->GetIKWUnknown())
            if (object->QueryInterface(kIOccupantNoticeListIID, list.AsPPVoidParam()) && list)
                list->Deliver(QP::spMS2);
        return true;
    }
};

// Nothing to destroy at the program's end: a server going then may still let go of it.
cNoticeRunRelay gRelay;
static_assert(std::is_trivially_destructible_v<cNoticeRunRelay>);

// The run open on this thread: its depth, the carrier notices join (with a reference), the server
// it was posted to and the count of messages queued and delivered just after it (the game's server
// counts what it delivered; another's queue length alone); ended once out of memory.
struct RunState {
    uint32 depth = 0;
    bool ended = false;
    cNoticeList* open = nullptr;
    cIKWMessageServer2* server = nullptr;
    cKWMessageServer2* counting = nullptr;
    uint64 mark = 0;
};

uint64 Mark(const RunState& run) {
    return run.server->GetMessageQueueSize() + (run.counting ? run.counting->GetDeliveredCount() : 0);
}
thread_local RunState tRun;

void LetGoOfOpen(RunState& run) {
    if (run.open)
        run.open->Release();
    run.open = nullptr;
    run.server = nullptr;
    run.counting = nullptr;
}

} // namespace

cVX9OccupantNoticeRun::cVX9OccupantNoticeRun() {
    ++tRun.depth;
}

cVX9OccupantNoticeRun::~cVX9OccupantNoticeRun() {
    RunState& run = tRun;
    if (--run.depth > 0)
        return;
    LetGoOfOpen(run);
    run.ended = false;
}

bool VX9AddOccupantNoticeToRun(cIVX9Occupant* occupant, uint32 type, bool visible, uint32 occupantType,
                               uint32 extra) {
    RunState& run = tRun;
    cIKWMessageServer2* server = QP::spMS2;
    if (run.depth == 0 || run.ended || server == nullptr || occupant == nullptr)
        return false;
    try {
        // The open carrier is still the last thing in the queue: the notice joins it.
        if (run.open && !run.open->Delivered() && run.server == server && Mark(run) == run.mark) {
            run.open->Add(occupant, type, visible, occupantType, extra);
            return true;
        }
        cJNAutoRefCount<cNoticeList> list(new cNoticeList);
        list->MakeMessage();
        list->Add(occupant, type, visible, occupantType, extra);
        cJNAutoRefCount<cJNMessage2Standard> carrier(new cJNMessage2Standard);
        carrier->SetType(kKWMessage2CarrierType);
        carrier->SetIKWUnknown(list.get());
        // Registering again changes nothing; a server made since the last run needs it.
        server->AddNotification(&gRelay, kKWMessage2CarrierType);
        if (!server->MessagePost(carrier, false)) {
            run.ended = true;
            return false;
        }
        LetGoOfOpen(run);
        run.open = list.get();
        run.open->AddRef();
        run.server = server;
        run.counting = dynamic_cast<cKWMessageServer2*>(server);
        run.mark = Mark(run);
        return true;
    } catch (const std::bad_alloc&) {
        // The notice was not taken; those after it go one by one, behind what is in the queue.
        run.ended = true;
        return false;
    }
}
