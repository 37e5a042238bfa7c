// The recursive critical section of the whole system, its scope guard cJNLock and the base class
// cJNThreadSafeObject. Lock interfaces are not reference counted: the owner constructs and
// destroys them; Release destroys at once.
#pragma once

#include "ground/types.h"

class cIKWCriticalSection {
public:
    virtual uint32 Release() = 0;
    // Waits until the calling thread holds the lock; returns the new lock count.
    virtual uint32 Lock() = 0;
    // Releases one level; returns the new count, or 0 when the caller did not hold the lock.
    virtual uint32 Unlock() = 0;
    // Takes the lock without waiting; returns the new count, or 0 when another thread holds it.
    virtual uint32 TryLock() = 0;
    virtual bool IsValid() = 0;
    // The lock count, read without the lock: only a hint.
    virtual uint32 IsLocked() = 0;
    virtual ~cIKWCriticalSection() = default;
    // Stores the address of the lock's futex word at `out` (a std::atomic<uint32>**; no platform
    // mutex lies behind it); true.
    virtual bool GetCriticalSectionHandle(void* out) = 0;
};

class cJNCriticalSection : public cIKWCriticalSection {
public:
    cJNCriticalSection();
    ~cJNCriticalSection() override;
    cJNCriticalSection(const cJNCriticalSection&) = delete;
    cJNCriticalSection& operator=(const cJNCriticalSection&) = delete;

    uint32 Release() override;
    uint32 Lock() override;
    uint32 Unlock() override;
    uint32 TryLock() override;
    bool IsValid() override { return true; }
    uint32 IsLocked() override;
    bool GetCriticalSectionHandle(void* out) override;

private:
    struct Impl;
    Impl* mImpl;
};

// Takes the critical section for the lifetime of the guard.
class cJNLock {
public:
    explicit cJNLock(cIKWCriticalSection& cs) : mCS(&cs) { mCS->Lock(); }
    explicit cJNLock(cIKWCriticalSection* cs) : mCS(cs) { mCS->Lock(); }
    virtual ~cJNLock() { mCS->Unlock(); }
    cJNLock(const cJNLock&) = delete;
    cJNLock& operator=(const cJNLock&) = delete;

private:
    cIKWCriticalSection* mCS;
};

// Base for objects guarded by their own critical section; derived classes lock through mpCS.
class cJNThreadSafeObject {
public:
    cJNThreadSafeObject() : mpCS(&mCS) {}
    cJNThreadSafeObject(const cJNThreadSafeObject&) : mpCS(&mCS) {}
    cJNThreadSafeObject& operator=(const cJNThreadSafeObject&) { return *this; }

protected:
    cIKWCriticalSection* mpCS;
    cJNCriticalSection mCS;
};
