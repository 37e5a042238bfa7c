#include "util/system/threads/jn_thread_signal.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "os/system_mutex.h"
#include "util/text/jn_string.h"

// The condition variable waits on its own plain mutex. Waiters are counted, and each Signal owes one
// of them a wake-up, so a spurious return of the platform wait is not taken for a signal and a signal
// sent while nobody waits is dropped. Every Signal and Broadcast starts a new generation, and only a
// waiter that began in an earlier one may take a wake-up: a wait begun after the signal cannot take
// it over from the thread it was sent to.
struct cJNThreadSignal::Impl {
    platform::cSystemMutex mutex;
    platform::cSystemCondition cond;
    int32 flag = 0;
    cJNString name;
    uint32 waiters = 0;
    uint32 wakeupsOwed = 0;
    uint64 generation = 0;
};

cJNThreadSignal::cJNThreadSignal(int32 flag) : mImpl(new Impl) {
    mImpl->flag = flag;
    mImpl->mutex.Init(/*errorChecking=*/false);
    // Deadlines on the monotonic clock: a change of the wall clock neither shortens nor stretches
    // a wait.
    mImpl->cond.InitMonotonic();
}

cJNThreadSignal::~cJNThreadSignal() {
    mImpl->cond.Destroy();
    mImpl->mutex.Destroy();
    delete mImpl;
}

uint32 cJNThreadSignal::Release() {
    delete this;
    return 0;
}

bool cJNThreadSignal::Signal() {
    mImpl->mutex.Lock();
    if (mImpl->wakeupsOwed < mImpl->waiters) {
        ++mImpl->wakeupsOwed;
        ++mImpl->generation;
    }
    const int rc = mImpl->cond.Signal();
    mImpl->mutex.Unlock();
    return rc == 0;
}

bool cJNThreadSignal::Broadcast() {
    mImpl->mutex.Lock();
    if (mImpl->waiters > 0) {
        mImpl->wakeupsOwed = mImpl->waiters;
        ++mImpl->generation;
    }
    const int rc = mImpl->cond.Broadcast();
    mImpl->mutex.Unlock();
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

    mImpl->mutex.Lock();
    ++mImpl->waiters;
    const uint64 began = mImpl->generation;
    auto wokenUp = [&] { return mImpl->wakeupsOwed > 0 && mImpl->generation != began; };
    int rc = 0;
    while (!wokenUp()) {
        rc = milliseconds == kJNWaitForever ? mImpl->cond.Wait(mImpl->mutex)
                                            : mImpl->cond.WaitUntil(mImpl->mutex, deadline);
        if (rc != 0 && rc != EINTR)
            break; // timed out (or the platform failed)
    }
    if (wokenUp()) {
        // Woken, possibly at the very moment the time ran out.
        --mImpl->wakeupsOwed;
        rc = 0;
    }
    --mImpl->waiters;
    mImpl->mutex.Unlock();
    return 1 + rc;
}

bool cJNThreadSignal::GetEventHandle(void* out) {
    std::memcpy(out, mImpl->cond.Native(), sizeof(*mImpl->cond.Native()));
    return true;
}
