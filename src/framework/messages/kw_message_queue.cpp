#include "framework/messages/kw_message_queue.h"

#include <algorithm>

namespace {

auto OfType(uint32 type) {
    return [type](const cKWMessage& m) { return m.type == type; };
}
auto SameAs(const cKWMessage& message) {
    return [message](const cKWMessage& m) { return m == message; };
}

} // namespace

bool cKWMessageQueue::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWUnknownIID && iid != kIKWMessageQueueIID)
        return false;
    *out = static_cast<cIKWMessageQueue*>(this);
    AddRef();
    return true;
}

uint32 cKWMessageQueue::AddRef() {
    cJNLock lock(mCS);
    return ++mRefCount;
}

uint32 cKWMessageQueue::Release() {
    {
        cJNLock lock(mCS);
        if (mRefCount > 1)
            return --mRefCount;
    }
    delete this;
    return 0;
}

void cKWMessageQueue::Push(const cKWMessage& message, bool atFront) {
    {
        cJNLock lock(mCS);
        if (atFront)
            mMessages.push_front(message);
        else
            mMessages.push_back(message);
    }
    // Every push wakes the waiting readers (see cKWMessageQueueWakeup).
    mWakeup.Notify();
}

void cKWMessageQueue::PushBack(const cKWMessage& message) {
    Push(message, false);
}
void cKWMessageQueue::PushFront(const cKWMessage& message) {
    Push(message, true);
}

template <typename Match> bool cKWMessageQueue::RemoveFirst(Match match) {
    cJNLock lock(mCS);
    auto it = std::find_if(mMessages.begin(), mMessages.end(), match);
    if (it == mMessages.end())
        return false;
    mMessages.erase(it);
    return true;
}

template <typename Match> bool cKWMessageQueue::RemoveLast(Match match) {
    cJNLock lock(mCS);
    auto it = std::find_if(mMessages.rbegin(), mMessages.rend(), match);
    if (it == mMessages.rend())
        return false;
    mMessages.erase(std::next(it).base());
    return true;
}

template <typename Match> uint32 cKWMessageQueue::RemoveEvery(Match match) {
    cJNLock lock(mCS);
    const auto oldSize = mMessages.size();
    std::erase_if(mMessages, match);
    return static_cast<uint32>(oldSize - mMessages.size());
}

bool cKWMessageQueue::RemoveFirstFound(const cKWMessage& message) {
    return RemoveFirst(SameAs(message));
}
bool cKWMessageQueue::RemoveLastFound(const cKWMessage& message) {
    return RemoveLast(SameAs(message));
}
uint32 cKWMessageQueue::RemoveAllFound(const cKWMessage& message) {
    return RemoveEvery(SameAs(message));
}
bool cKWMessageQueue::RemoveFirstFound(uint32 type) {
    return RemoveFirst(OfType(type));
}
bool cKWMessageQueue::RemoveLastFound(uint32 type) {
    return RemoveLast(OfType(type));
}
uint32 cKWMessageQueue::RemoveAllFound(uint32 type) {
    return RemoveEvery(OfType(type));
}

uint32 cKWMessageQueue::RemoveAll() {
    cJNLock lock(mCS);
    const auto n = static_cast<uint32>(mMessages.size());
    mMessages.clear();
    return n;
}

uint32 cKWMessageQueue::PeekFrontType() {
    cJNLock lock(mCS);
    return mMessages.empty() ? 0 : mMessages.front().type;
}

uint32 cKWMessageQueue::PeekBackType() {
    cJNLock lock(mCS);
    return mMessages.empty() ? 0 : mMessages.back().type;
}

bool cKWMessageQueue::PeekAnywhereType(uint32 type) {
    cJNLock lock(mCS);
    return std::any_of(mMessages.begin(), mMessages.end(), OfType(type));
}

const cKWMessage* cKWMessageQueue::PeekFrontMessage() {
    cJNLock lock(mCS);
    return mMessages.empty() ? nullptr : &mMessages.front();
}

const cKWMessage* cKWMessageQueue::PeekBackMessage() {
    cJNLock lock(mCS);
    return mMessages.empty() ? nullptr : &mMessages.back();
}

bool cKWMessageQueue::PeekAnywhereMessage(const cKWMessage& message) {
    cJNLock lock(mCS);
    return std::any_of(mMessages.begin(), mMessages.end(), SameAs(message));
}

uint32 cKWMessageQueue::GetFrontType() {
    cKWMessage m{};
    return GetFrontMessage(m) ? m.type : 0;
}

uint32 cKWMessageQueue::GetBackType() {
    cKWMessage m{};
    return GetBackMessage(m) ? m.type : 0;
}

bool cKWMessageQueue::GetAnywhereType(uint32 type) {
    return RemoveFirstFound(type);
}

bool cKWMessageQueue::GetFrontMessage(cKWMessage& out) {
    cJNLock lock(mCS);
    if (mMessages.empty())
        return false;
    out = mMessages.front();
    mMessages.pop_front();
    return true;
}

bool cKWMessageQueue::GetBackMessage(cKWMessage& out) {
    cJNLock lock(mCS);
    if (mMessages.empty())
        return false;
    out = mMessages.back();
    mMessages.pop_back();
    return true;
}

bool cKWMessageQueue::GetAnywhereMessage(const cKWMessage& message) {
    return RemoveFirstFound(message);
}

template <typename Get> bool cKWMessageQueue::Block(Get get) {
    for (;;) {
        const uint64 ticket = mWakeup.Ticket();
        if (get())
            return true;
        // A passed-over type-0 message may have left others behind: wait only on an empty queue.
        if (GetMessageCount() == 0)
            mWakeup.WaitPast(ticket);
    }
}

uint32 cKWMessageQueue::GetFrontTypeBlock() {
    // A message of type 0 is taken like any other but does not end the wait.
    uint32 type = 0;
    Block([&] { return (type = GetFrontType()) != 0; });
    return type;
}

uint32 cKWMessageQueue::GetBackTypeBlock() {
    uint32 type = 0;
    Block([&] { return (type = GetBackType()) != 0; });
    return type;
}

bool cKWMessageQueue::GetFrontMessageBlock(cKWMessage& out) {
    return Block([&] { return GetFrontMessage(out); });
}

bool cKWMessageQueue::GetBackMessageBlock(cKWMessage& out) {
    return Block([&] { return GetBackMessage(out); });
}

uint32 cKWMessageQueue::GetMessageCount() {
    cJNLock lock(mCS);
    return static_cast<uint32>(mMessages.size());
}
