#include "framework/messages/spare_message2.h"

#include <atomic>
#include <new>

#include "framework/messages/jn_message2_standard.h"

namespace {

// The kept message, holding the one reference of its own; null while lent or missing. It is never
// destroyed at the program's end: messages freed during static destruction still work.
std::atomic<cJNMessage2Standard*> gSpare{nullptr};

} // namespace

void JNKeepSpareMessage2() {
    if (gSpare.load(std::memory_order_acquire) != nullptr)
        return;
    cJNMessage2Standard* made;
    try {
        made = new cJNMessage2Standard;
    } catch (const std::bad_alloc&) {
        return;
    }
    made->AddRef();
    cJNMessage2Standard* none = nullptr;
    // Another thread may have made one meanwhile, or one lent may be coming back: keep that one.
    if (!gSpare.compare_exchange_strong(none, made, std::memory_order_acq_rel))
        made->Release();
}

cJNMessage2Standard* JNBorrowSpareMessage2() {
    return gSpare.exchange(nullptr, std::memory_order_acq_rel);
}

bool JNSendSpareMessage2(cIKWMessageServer2* server, cJNMessage2Standard* message) {
    if (message == nullptr)
        return false;
    bool sent = false;
    if (server != nullptr) {
        // The send itself needs no memory for up to its fixed number of targets.
        try {
            sent = server->MessageSend(message);
        } catch (const std::bad_alloc&) {
        }
    }
    // A listener that kept the message has it for good, as it was sent; the next call that finds
    // memory makes another.
    if (message->RefCount() != 1) {
        message->Release();
        return sent;
    }
    // What it carried goes back now (the occupant it named, say), not at the next notice.
    message->Clear();
    cJNMessage2Standard* none = nullptr;
    if (!gSpare.compare_exchange_strong(none, message, std::memory_order_acq_rel))
        message->Release();
    return sent;
}
