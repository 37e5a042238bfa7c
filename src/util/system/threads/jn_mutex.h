// A plain (not recursive) mutex of the process. The name it is given is kept for diagnostics; the
// mutex does not reach other processes.
#pragma once

#include "ground/types.h"

class cIKWString;

class cIKWMutex {
public:
    virtual uint32 Release() = 0;
    // Waits for the mutex; true when it was taken.
    virtual bool Lock() = 0;
    // Releases it; false when the caller did not hold it.
    virtual bool Unlock() = 0;
    // Takes it without waiting; false when anyone holds it, the caller included.
    virtual bool TryLock() = 0;
    virtual bool IsValid() = 0;
    virtual ~cIKWMutex() = default;
    // Copies the platform mutex object into `out`, which must be that object's size.
    virtual bool GetMutexHandle(void* out) = 0;
};

class cJNMutex : public cIKWMutex {
public:
    explicit cJNMutex(const cIKWString& name);
    ~cJNMutex() override;
    cJNMutex(const cJNMutex&) = delete;
    cJNMutex& operator=(const cJNMutex&) = delete;

    uint32 Release() override;
    bool Lock() override;
    bool Unlock() override;
    bool TryLock() override;
    bool IsValid() override;
    bool GetMutexHandle(void* out) override;

private:
    struct Impl;
    Impl* mImpl;
};
