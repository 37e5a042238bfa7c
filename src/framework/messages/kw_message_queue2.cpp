#include "framework/messages/kw_message_queue2.h"

#include <algorithm>
#include <new>

bool cKWMessageQueue2::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWUnknownIID && iid != kIKWMessageQueue2IID)
        return false;
    *out = static_cast<cIKWMessageQueue2*>(this);
    AddRef();
    return true;
}

uint32 cKWMessageQueue2::AddRef() {
    cJNLock lock(mCS);
    return ++mRefCount;
}

uint32 cKWMessageQueue2::Release() {
    {
        cJNLock lock(mCS);
        if (mRefCount > 1)
            return --mRefCount;
    }
    delete this;
    return 0;
}

void cKWMessageQueue2::Push(cIKWMessage2* message, bool atFront) {
    if (!message)
        return;
    {
        cJNLock lock(mCS);
        if (atFront)
            mMessages.emplace_front(message);
        else
            mMessages.emplace_back(message);
    }
    // Every push wakes the waiting readers, not only the first into an empty queue: a reader that
    // lost a race for the previous message must not be left waiting beside a full queue.
    mWakeup.Notify();
}

void cKWMessageQueue2::PushBack(cIKWMessage2* message) {
    Push(message, false);
}

void cKWMessageQueue2::PushFront(cIKWMessage2* message) {
    Push(message, true);
}

template <typename Match> bool cKWMessageQueue2::RemoveFirst(Match match) {
    tRef removed;
    cJNLock lock(mCS);
    auto it = std::find_if(mMessages.begin(), mMessages.end(), match);
    if (it == mMessages.end())
        return false;
    removed = std::move(*it);
    mMessages.erase(it);
    return true;
}

template <typename Match> bool cKWMessageQueue2::RemoveLast(Match match) {
    tRef removed;
    cJNLock lock(mCS);
    auto it = std::find_if(mMessages.rbegin(), mMessages.rend(), match);
    if (it == mMessages.rend())
        return false;
    removed = std::move(*it);
    mMessages.erase(std::next(it).base());
    return true;
}

template <typename Match> uint32 cKWMessageQueue2::RemoveEvery(Match match) {
    std::deque<tRef> removed;
    cJNLock lock(mCS);
    std::deque<tRef> kept;
    for (tRef& m : mMessages)
        (match(m) ? removed : kept).push_back(std::move(m));
    mMessages.swap(kept);
    return static_cast<uint32>(removed.size());
}

namespace {

auto SameAs(const cIKWMessage2& message) {
    return [&message](const cJNAutoRefCount<cIKWMessage2>& m) { return *m == message; };
}
auto HasType(uint32 type) {
    return [type](const cJNAutoRefCount<cIKWMessage2>& m) { return m->GetType() == type; };
}

// Hands out `message` with a new reference; null and false when there is none.
bool HandOut(cIKWMessage2* message, cIKWMessage2** out) {
    *out = message;
    if (!message)
        return false;
    message->AddRef();
    return true;
}

} // namespace

bool cKWMessageQueue2::RemoveFirstFound(const cIKWMessage2& message) {
    return RemoveFirst(SameAs(message));
}
bool cKWMessageQueue2::RemoveLastFound(const cIKWMessage2& message) {
    return RemoveLast(SameAs(message));
}
uint32 cKWMessageQueue2::RemoveAllFound(const cIKWMessage2& message) {
    return RemoveEvery(SameAs(message));
}
bool cKWMessageQueue2::RemoveFirstFound(uint32 type) {
    return RemoveFirst(HasType(type));
}
bool cKWMessageQueue2::RemoveLastFound(uint32 type) {
    return RemoveLast(HasType(type));
}
uint32 cKWMessageQueue2::RemoveAllFound(uint32 type) {
    return RemoveEvery(HasType(type));
}

uint32 cKWMessageQueue2::RemoveAll() {
    try {
        std::deque<tRef> removed;
        cJNLock lock(mCS);
        removed.swap(mMessages);
        return static_cast<uint32>(removed.size());
    } catch (const std::bad_alloc&) {
    }
    // No memory for the list: one message at a time, each let go of outside the lock.
    uint32 removed = 0;
    for (;; ++removed) {
        tRef message;
        cJNLock lock(mCS);
        if (mMessages.empty())
            return removed;
        message = std::move(mMessages.front());
        mMessages.pop_front();
    }
}

uint32 cKWMessageQueue2::PeekFrontType() {
    cJNLock lock(mCS);
    return mMessages.empty() ? 0 : mMessages.front()->GetType();
}

uint32 cKWMessageQueue2::PeekBackType() {
    cJNLock lock(mCS);
    return mMessages.empty() ? 0 : mMessages.back()->GetType();
}

bool cKWMessageQueue2::PeekAnywhereType(uint32 type) {
    cJNLock lock(mCS);
    return std::any_of(mMessages.begin(), mMessages.end(), HasType(type));
}

bool cKWMessageQueue2::PeekFrontMessage(cIKWMessage2** out) {
    cJNLock lock(mCS);
    return HandOut(mMessages.empty() ? nullptr : mMessages.front().get(), out);
}

bool cKWMessageQueue2::PeekBackMessage(cIKWMessage2** out) {
    cJNLock lock(mCS);
    return HandOut(mMessages.empty() ? nullptr : mMessages.back().get(), out);
}

bool cKWMessageQueue2::PeekAnywhereMessage(const cIKWMessage2& message, cIKWMessage2** out) {
    cJNLock lock(mCS);
    auto it = std::find_if(mMessages.begin(), mMessages.end(), SameAs(message));
    return HandOut(it == mMessages.end() ? nullptr : it->get(), out);
}

bool cKWMessageQueue2::GetFrontMessage(cIKWMessage2** out) {
    cJNLock lock(mCS);
    if (mMessages.empty()) {
        *out = nullptr;
        return false;
    }
    // The queue's reference passes to the caller.
    *out = mMessages.front().Detach();
    mMessages.pop_front();
    return true;
}

bool cKWMessageQueue2::GetBackMessage(cIKWMessage2** out) {
    cJNLock lock(mCS);
    if (mMessages.empty()) {
        *out = nullptr;
        return false;
    }
    *out = mMessages.back().Detach();
    mMessages.pop_back();
    return true;
}

bool cKWMessageQueue2::GetAnywhereMessage(const cIKWMessage2& message, cIKWMessage2** out) {
    cJNLock lock(mCS);
    auto it = std::find_if(mMessages.begin(), mMessages.end(), SameAs(message));
    if (it == mMessages.end()) {
        *out = nullptr;
        return false;
    }
    *out = it->Detach();
    mMessages.erase(it);
    return true;
}

bool cKWMessageQueue2::GetFrontMessageBlock(cIKWMessage2** out) {
    for (;;) {
        const uint64 ticket = mWakeup.Ticket();
        if (GetFrontMessage(out))
            return true;
        mWakeup.WaitPast(ticket);
    }
}

bool cKWMessageQueue2::GetBackMessageBlock(cIKWMessage2** out) {
    for (;;) {
        const uint64 ticket = mWakeup.Ticket();
        if (GetBackMessage(out))
            return true;
        mWakeup.WaitPast(ticket);
    }
}

uint32 cKWMessageQueue2::GetMessageCount() {
    cJNLock lock(mCS);
    return static_cast<uint32>(mMessages.size());
}
