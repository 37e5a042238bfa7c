#include "framework/messages/jn_message2_standard.h"

#include <new>

#include "framework/object/ref_slot.h"
#include "util/io/kw_stream.h"
#include "util/system/threads/jn_critical_section.h"
#include "util/text/jn_string.h"

namespace {

// Never destroyed, so that messages freed during static destruction still find it.
cJNCriticalSection& MessageHeapLock() {
    static auto* cs = new cJNCriticalSection;
    return *cs;
}

// Holds `next` with a reference (when not null) before letting go of `held`, so that setting
// the pointer already held changes no count.
template <typename T> void ReplaceCounted(T*& held, T* next) {
    if (next != held)
        JNHoldInSlot(held, next);
}

} // namespace

void* cJNMessage2Standard::operator new(std::size_t size) {
    void* block;
    {
        cJNLock lock(MessageHeapLock());
        block = ::operator new(size, std::nothrow);
    }
    if (!block)
        throw std::bad_alloc();
    return block;
}

void cJNMessage2Standard::operator delete(void* block) {
    cJNLock lock(MessageHeapLock());
    ::operator delete(block);
}

cJNMessage2Standard::~cJNMessage2Standard() {
    if (mpExtra)
        mpExtra->Release();
    if (mpObject)
        mpObject->Release();
    if (mpString)
        mpString->Release();
}

bool cJNMessage2Standard::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWUnknownIID && iid != kIKWMessage2IID && iid != kIKWMessage2StandardIID)
        return false;
    *out = static_cast<cIKWMessage2Standard*>(this);
    AddRef();
    return true;
}

uint32 cJNMessage2Standard::Release() {
    uint32 current = mRefCount.load();
    for (;;) {
        // At a count of 0 or 1 the message destroys itself; above that one holder lets go.
        if (current <= 1) {
            delete this;
            return 0;
        }
        if (mRefCount.compare_exchange_weak(current, current - 1))
            return current - 1;
    }
}

bool cJNMessage2Standard::Create(uint32 iid, void** out) const {
    auto* message = new cJNMessage2Standard;
    void* face = nullptr;
    if (!message->QueryInterface(iid, &face)) {
        delete message;
        return false;
    }
    message->SetType(mType);
    *out = face;
    return true;
}

bool cJNMessage2Standard::GetString(uint32 iid, void** out) const {
    if (!GetHasString() || !mpString)
        return false;
    return mpString->QueryInterface(iid, out);
}

bool cJNMessage2Standard::SetString(cIKWString* string) {
    mFlags = string ? static_cast<uint8>(mFlags | kHasString) : static_cast<uint8>(mFlags & ~kHasString);
    ReplaceCounted(mpString, string);
    return true;
}

bool cJNMessage2Standard::SetIKWUnknown(cIKWUnknown* object) {
    mFlags = object ? static_cast<uint8>(mFlags | kHasObject) : static_cast<uint8>(mFlags & ~kHasObject);
    ReplaceCounted(mpObject, object);
    return true;
}

bool cJNMessage2Standard::GetExtra(uint32 iid, void** out) const {
    if (!GetHasExtra() || !mpExtra)
        return false;
    return mpExtra->QueryInterface(iid, out);
}

bool cJNMessage2Standard::SetExtra(cIKWSerializable* extra) {
    mFlags = extra ? static_cast<uint8>(mFlags | kHasExtra) : static_cast<uint8>(mFlags & ~kHasExtra);
    ReplaceCounted(mpExtra, extra);
    return true;
}

void cJNMessage2Standard::Clear() {
    SetIKWUnknown(nullptr);
    SetString(nullptr);
    SetExtra(nullptr);
    mType = 0;
    mFlags = 0;
    for (uintptr_t& word : mWords)
        word = 0;
}

cIKWUnknown* KWCOM_CreatecJNMessage2Standard() {
    return static_cast<cIKWMessage2Standard*>(new cJNMessage2Standard);
}

uint32 KWCOM_cJNMessage2StandardCLSID() {
    return kJNMessage2StandardCLSID;
}
