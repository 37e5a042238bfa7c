// A wake-up signal between threads. A signal is not remembered: one sent while no thread waits
// wakes nobody, so waiters test their own condition again after every return.
#pragma once

#include "ground/types.h"

class cIKWThreadSignal {
public:
    virtual uint32 Release() = 0;
    // Wakes one waiting thread; true on success.
    virtual bool Signal() = 0;
    // Wakes every waiting thread; true on success.
    virtual bool Broadcast() = 0;
    // Waits until woken or until `milliseconds` have passed (0xFFFFFFFF: no limit). Returns 1 when
    // woken, 1 + the platform's error code otherwise (time-out).
    virtual int32 TimedWait(uint32 milliseconds) = 0;
    virtual bool IsValid() = 0;
    virtual ~cIKWThreadSignal() = default;
    // Does nothing (a signal is never stored); true.
    virtual bool Unsignal() = 0;
    // Copies the platform condition object into `out`, which must be that object's size.
    virtual bool GetEventHandle(void* out) = 0;
};

inline constexpr uint32 kJNWaitForever = 0xFFFFFFFFu;

class cJNThreadSignal : public cIKWThreadSignal {
public:
    // The flag is kept and not read.
    explicit cJNThreadSignal(int32 flag = 0);
    ~cJNThreadSignal() override;
    cJNThreadSignal(const cJNThreadSignal&) = delete;
    cJNThreadSignal& operator=(const cJNThreadSignal&) = delete;

    uint32 Release() override;
    bool Signal() override;
    bool Broadcast() override;
    int32 TimedWait(uint32 milliseconds) override;
    bool IsValid() override { return true; }
    bool Unsignal() override { return true; }
    bool GetEventHandle(void* out) override;

private:
    struct Impl;
    Impl* mImpl;
};
