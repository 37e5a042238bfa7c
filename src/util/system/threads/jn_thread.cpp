#include "util/system/threads/jn_thread.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "os/clock.h"
#include "os/system_thread.h"
#include "util/system/threads/jn_critical_section.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kNoPriority = 0x12345678u;
constexpr uint32 kNormalPriority = 3;

} // namespace

// Shared by the thread object and, while it runs, its thread; whichever lets go last frees it.
struct cJNThread::ThreadPlatformData {
    std::atomic<int32> exitStatus{0};
    std::atomic<platform::tSystemThread> handle{0}; // 0 when no thread runs
    std::atomic<uint32> threadId{0};
    uint32 priority = kNoPriority;
    cJNString name;
    uint32 refCount = 1; // the thread object's
    cJNCriticalSection lock;
    // The last started thread while nobody has joined or detached it, so that its resources are
    // given back even when nobody joins it.
    platform::tSystemThread unjoined{};
    bool hasUnjoined = false;
};

namespace {

using Block = cJNThread::ThreadPlatformData;

// Filled by Begin, freed by the new thread as its first act.
struct StartRecord {
    uint32 (*function)(void*);
    void* argument;
    cIKWThreadStartable* startable;
    cIKWThread* thread;
    Block* block;
    // Begin waits until the new thread has published its id here.
    platform::cSystemSemaphore* started;
    uint32* startedId;
};

// Drops one holder of the block; frees it when that was the last one.
void ReleaseBlock(Block* block) {
    block->lock.Lock();
    if (block->refCount <= 1) {
        // The last holder: no thread can be waiting to join through this block any more.
        if (block->hasUnjoined)
            platform::DetachSystemThread(block->unjoined);
        block->lock.Unlock();
        delete block;
        return;
    }
    --block->refCount;
    block->lock.Unlock();
}

// The end of a thread: records the status, marks the object idle and lets go of the block.
void ThreadEnd(Block* block, int32 status) {
    block->lock.Lock();
    block->exitStatus.store(status);
    block->threadId.store(0);
    block->handle.store(0);
    block->lock.Unlock();
    ReleaseBlock(block);
}

void* InternalThreadStart(void* raw) {
    StartRecord record = *static_cast<StartRecord*>(raw);
    delete static_cast<StartRecord*>(raw);
    *record.startedId = platform::CurrentKernelThreadId();
    record.started->Post(); // Begin's record of the handshake is gone after this

    const uint32 result =
        record.startable ? record.startable->Run(record.thread) : record.function(record.argument);
    ThreadEnd(record.block, static_cast<int32>(result));
    return reinterpret_cast<void*>(static_cast<uintptr_t>(result));
}

} // namespace

cJNThread::cJNThread() : mData(new ThreadPlatformData) {}

cJNThread::~cJNThread() {
    ReleaseBlock(mData);
}

uint32 cJNThread::Release() {
    delete this;
    return 0;
}

bool cJNThread::Begin(uint32 (*function)(void*), void* argument) {
    return function && Start(function, argument, nullptr);
}

bool cJNThread::Begin(cIKWThreadStartable* startable) {
    return startable && Start(nullptr, nullptr, startable);
}

bool cJNThread::Start(uint32 (*function)(void*), void* argument, cIKWThreadStartable* startable) {
    Block* block = mData;
    // The block's lock is held until the new thread's handle and id are stored, so that a thread
    // that ends at once cannot clear them before they are set.
    cJNLock guard(block->lock);
    if (block->handle.load() != 0)
        return false;
    if (block->hasUnjoined) {
        // The previous thread ended and nobody joined it: give its resources back now.
        platform::DetachSystemThread(block->unjoined);
        block->hasUnjoined = false;
    }

    platform::cSystemSemaphore started;
    uint32 startedId = 0;
    auto* record = new StartRecord{function, argument, startable, this, block, &started, &startedId};
    ++block->refCount; // the thread's reference

    platform::tSystemThread handle{};
    if (platform::StartSystemThread(handle, &InternalThreadStart, record) != 0) {
        --block->refCount; // the object still holds its own, so the block stays
        delete record;
        return false;
    }
    started.Wait();
    block->threadId.store(startedId);
    block->handle.store(handle);
    block->unjoined = handle;
    block->hasUnjoined = true;
    return true;
}

void cJNThread::End(int32 status) {
    Block* block = mData;
    const platform::tSystemThread self = platform::CurrentSystemThread();
    {
        // Begin stores the new thread's handle under the lock after the thread has started: a
        // thread that ends itself at once waits here until it is known as the object's thread.
        cJNLock guard(block->lock);
        const platform::tSystemThread running = block->handle.load();
        if (running == 0 || !platform::SameSystemThread(running, self))
            return;
    }
    ThreadEnd(block, status);
    platform::ExitSystemThread(reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32>(status))));
}

bool cJNThread::Suspend() {
    if (mData->handle.load() == 0)
        return false;
    Sleep(50000);
    return true;
}

void cJNThread::Sleep(uint32 microseconds) {
    MacTools::Sleep(microseconds / 1000u);
}

int32 cJNThread::Join(uint32 /*timeout*/) {
    Block* block = mData;
    platform::tSystemThread target{};
    {
        cJNLock guard(block->lock);
        const platform::tSystemThread self = platform::CurrentSystemThread();
        const platform::tSystemThread running = block->handle.load();
        if ((running != 0 && platform::SameSystemThread(running, self)) ||
            (block->hasUnjoined && platform::SameSystemThread(block->unjoined, self)))
            return 0; // a thread cannot wait for itself
        if (!block->hasUnjoined)
            return ESRCH;
        target = block->unjoined;
        block->hasUnjoined = false;
    }
    return platform::JoinSystemThread(target);
}

uint32 cJNThread::GetPriority() {
    return mData->priority == kNoPriority ? kNormalPriority : mData->priority;
}

bool cJNThread::IsValid() {
    return mData->handle.load() != 0;
}

bool cJNThread::GetExitStatus(uint32& out) {
    out = static_cast<uint32>(mData->exitStatus.load());
    return IsValid();
}

bool cJNThread::GetThreadId(uint32& out) {
    out = mData->threadId.load();
    return IsValid();
}

bool cJNThread::GetThreadHandle(void* out) {
    *static_cast<platform::tSystemThread*>(out) = mData->handle.load();
    return true;
}

void cJNThread::SleepCurrentThread(uint32 microseconds) {
    MacTools::Sleep(microseconds / 1000u);
}

bool cJNThread::GetCurrentThreadId(uint32& out) {
    out = platform::CurrentKernelThreadId();
    return true;
}
