// The system's mutex and condition variable (pthreads), held by value and called inline: the
// utility library's locks and signals are built on them, and a call through them costs what the
// pthread call costs. Each call answers the pthread call's own result (0, or the error number).
#pragma once

#include <pthread.h>

#include <ctime>

namespace platform {

class cSystemMutex {
public:
    // Made ready for use; `errorChecking`: a second lock by the holder, or an unlock by a thread
    // that does not hold it, fails (EDEADLK, EPERM) instead of hanging or corrupting the mutex.
    int Init(bool errorChecking) {
        if (!errorChecking)
            return pthread_mutex_init(&mMutex, nullptr);
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
        const int rc = pthread_mutex_init(&mMutex, &attr);
        pthread_mutexattr_destroy(&attr);
        return rc;
    }
    int Destroy() { return pthread_mutex_destroy(&mMutex); }
    int Lock() { return pthread_mutex_lock(&mMutex); }
    int Unlock() { return pthread_mutex_unlock(&mMutex); }
    int TryLock() { return pthread_mutex_trylock(&mMutex); }
    // The pthread mutex itself, for those who hand it on.
    pthread_mutex_t* Native() { return &mMutex; }

private:
    pthread_mutex_t mMutex;
};

class cSystemCondition {
public:
    // Made ready for use, its deadlines on the monotonic clock: a change of the wall clock neither
    // shortens nor stretches a wait.
    int InitMonotonic() {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        const int rc = pthread_cond_init(&mCondition, &attr);
        pthread_condattr_destroy(&attr);
        return rc;
    }
    int Destroy() { return pthread_cond_destroy(&mCondition); }
    int Signal() { return pthread_cond_signal(&mCondition); }
    int Broadcast() { return pthread_cond_broadcast(&mCondition); }
    // Waits with `mutex` held (and given up while it waits).
    int Wait(cSystemMutex& mutex) { return pthread_cond_wait(&mCondition, mutex.Native()); }
    // Wait until `deadline` on the monotonic clock; ETIMEDOUT once it passed.
    int WaitUntil(cSystemMutex& mutex, const timespec& deadline) {
        return pthread_cond_timedwait(&mCondition, mutex.Native(), &deadline);
    }
    // The pthread condition variable itself, for those who hand it on.
    pthread_cond_t* Native() { return &mCondition; }

private:
    pthread_cond_t mCondition;
};

} // namespace platform
