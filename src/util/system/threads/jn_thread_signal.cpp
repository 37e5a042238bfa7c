#include "util/system/threads/jn_thread_signal.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "util/text/jn_string.h"

// The condition variable waits on its own plain mutex. Waiters are counted, and each Signal owes one
// of them a wake-up, so a spurious return of the platform wait is not taken for a signal and a signal
// sent while nobody waits is dropped. Every Signal and Broadcast starts a new generation, and only a
// waiter that began in an earlier one may take a wake-up: a wait begun after the signal cannot take
// it over from the thread it was sent to.
struct cJNThreadSignal::Impl {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32 flag = 0;
    cJNString name;
    uint32 waiters = 0;
    uint32 wakeupsOwed = 0;
    uint64 generation = 0;
};

cJNThreadSignal::cJNThreadSignal(int32 flag) : mImpl(new Impl) {
    mImpl->flag = flag;
    pthread_mutex_init(&mImpl->mutex, nullptr);
    // Deadlines on the monotonic clock: a change of the wall clock neither shortens nor stretches
    // a wait.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&mImpl->cond, &attr);
    pthread_condattr_destroy(&attr);
}

cJNThreadSignal::~cJNThreadSignal() {
    pthread_cond_destroy(&mImpl->cond);
    pthread_mutex_destroy(&mImpl->mutex);
    delete mImpl;
}

uint32 cJNThreadSignal::Release() {
    delete this;
    return 0;
}

bool cJNThreadSignal::Signal() {
    pthread_mutex_lock(&mImpl->mutex);
    if (mImpl->wakeupsOwed < mImpl->waiters) {
        ++mImpl->wakeupsOwed;
        ++mImpl->generation;
    }
    const int rc = pthread_cond_signal(&mImpl->cond);
    pthread_mutex_unlock(&mImpl->mutex);
    return rc == 0;
}

bool cJNThreadSignal::Broadcast() {
    pthread_mutex_lock(&mImpl->mutex);
    if (mImpl->waiters > 0) {
        mImpl->wakeupsOwed = mImpl->waiters;
        ++mImpl->generation;
    }
    const int rc = pthread_cond_broadcast(&mImpl->cond);
    pthread_mutex_unlock(&mImpl->mutex);
    return rc == 0;
}

int32 cJNThreadSignal::TimedWait(uint32 milliseconds) {
    timespec deadline{};
    if (milliseconds != kJNWaitForever) {
        // The whole time counts from now, fraction of the current second included.
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += static_cast<time_t>(milliseconds / 1000u);
        deadline.tv_nsec += static_cast<long>(milliseconds % 1000u) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
    }

    pthread_mutex_lock(&mImpl->mutex);
    ++mImpl->waiters;
    const uint64 began = mImpl->generation;
    auto wokenUp = [&] { return mImpl->wakeupsOwed > 0 && mImpl->generation != began; };
    int rc = 0;
    while (!wokenUp()) {
        rc = milliseconds == kJNWaitForever ? pthread_cond_wait(&mImpl->cond, &mImpl->mutex)
                                            : pthread_cond_timedwait(&mImpl->cond, &mImpl->mutex, &deadline);
        if (rc != 0 && rc != EINTR)
            break; // timed out (or the platform failed)
    }
    if (wokenUp()) {
        // Woken, possibly at the very moment the time ran out.
        --mImpl->wakeupsOwed;
        rc = 0;
    }
    --mImpl->waiters;
    pthread_mutex_unlock(&mImpl->mutex);
    return 1 + rc;
}

bool cJNThreadSignal::GetEventHandle(void* out) {
    std::memcpy(out, &mImpl->cond, sizeof(pthread_cond_t));
    return true;
}
