// Threads: a thread object starts one thread at a time, running a function or a startable object.
// The object and its running thread share one block, so either may go first: destroying the object
// neither stops nor joins its thread.
#pragma once

#include "ground/types.h"

class cIKWThread;

// Something a thread can run.
class cIKWThreadStartable {
public:
    virtual ~cIKWThreadStartable() = default;
    // Runs on the new thread, which `thread` controls; the result is the thread's exit status.
    virtual uint32 Run(cIKWThread* thread) = 0;
};

class cIKWThread {
public:
    virtual uint32 Release() = 0;
    // Starts a thread running function(argument); false when a thread of this object still runs or
    // none can be made.
    virtual bool Begin(uint32 (*function)(void*), void* argument) = 0;
    virtual bool Begin(cIKWThreadStartable* startable) = 0;
    // Ends the calling thread, which must be this object's thread, with `status`; does not return
    // then. Called from any other thread it does nothing.
    virtual void End(int32 status) = 0;
    // Sleeps the calling thread 50 ms when a thread has been started (the thread is not stopped).
    virtual bool Suspend() = 0;
    virtual bool Resume() = 0;
    // Sleeps the calling thread for whole milliseconds (microseconds / 1,000, truncated).
    virtual void Sleep(uint32 microseconds) = 0;
    virtual bool Wake() = 0;
    // Waits without limit for the last started thread to finish (the time-out is not used). 0 when
    // it was joined or when called on the object's own thread; the platform's error code when there
    // is no thread to join.
    virtual int32 Join(uint32 timeout) = 0;
    // 3, the normal level: priorities are not set on this platform.
    virtual uint32 GetPriority() = 0;
    virtual bool SetPriority(uint32 priority) = 0;
    // True while a started thread of this object has not ended.
    virtual bool IsValid() = 0;
    virtual bool SetThreadName(const char* name) = 0;
    virtual ~cIKWThread() = default;
    // The exit status of the last thread that ended; returns IsValid().
    virtual bool GetExitStatus(uint32& out) = 0;
    // The running thread's id (as GetCurrentThreadId gives it on that thread), 0 when none runs;
    // returns IsValid().
    virtual bool GetThreadId(uint32& out) = 0;
    // Stores the platform thread handle (a pthread_t) at `out`.
    virtual bool GetThreadHandle(void* out) = 0;
};

class cJNThread : public cIKWThread {
public:
    cJNThread();
    ~cJNThread() override;
    cJNThread(const cJNThread&) = delete;
    cJNThread& operator=(const cJNThread&) = delete;

    uint32 Release() override;
    bool Begin(uint32 (*function)(void*), void* argument) override;
    bool Begin(cIKWThreadStartable* startable) override;
    void End(int32 status) override;
    bool Suspend() override;
    bool Resume() override { return true; }
    void Sleep(uint32 microseconds) override;
    bool Wake() override { return true; }
    int32 Join(uint32 timeout) override;
    uint32 GetPriority() override;
    bool SetPriority(uint32 priority) override { return false; }
    bool IsValid() override;
    bool SetThreadName(const char* name) override { return false; }
    bool GetExitStatus(uint32& out) override;
    bool GetThreadId(uint32& out) override;
    bool GetThreadHandle(void* out) override;

    // Sleeps the calling thread for microseconds / 1,000 whole milliseconds.
    static void SleepCurrentThread(uint32 microseconds);
    // The calling thread's id (the kernel's thread id).
    static bool GetCurrentThreadId(uint32& out);

    struct ThreadPlatformData;

private:
    bool Start(uint32 (*function)(void*), void* argument, cIKWThreadStartable* startable);

    ThreadPlatformData* mData;
};
