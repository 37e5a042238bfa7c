#include "util/system/threads/jn_background_jobs.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

#include "util/system/threads/jn_parallel_jobs.h"
#include "util/system/threads/jn_worker_pool.h"

struct cJNBackgroundJobs::cState {
    enum class eState : uint8 { kQueued, kRunning, kDone };
    struct cJob {
        std::function<void()> work;
        eState state = eState::kQueued;
    };

    explicit cState(uint32 helpers) : maxHelpers(helpers) {}

    // Takes the first job nobody took; false when there is none. Called under the lock.
    bool TakeNext(std::size_t& number) {
        while (next < jobs.size() && jobs[next].state != eState::kQueued)
            ++next;
        if (next == jobs.size())
            return false;
        number = next++;
        jobs[number].state = eState::kRunning;
        return true;
    }

    // Runs a job taken (lock held on entry and on return, released while the job runs).
    void Run(std::size_t number, std::unique_lock<std::mutex>& lock) {
        std::function<void()> work = std::move(jobs[number].work);
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
        jobs[number].state = eState::kDone;
        --unfinished;
        done.notify_all();
    }

    // A worker's turn: jobs until none is left.
    void Help() {
        std::unique_lock<std::mutex> lock(mutex);
        for (std::size_t number = 0; TakeNext(number);)
            Run(number, lock);
        --helping;
    }

    const uint32 maxHelpers;
    std::mutex mutex;
    std::condition_variable done;
    std::deque<cJob> jobs;
    // Every job before this one has been taken.
    std::size_t next = 0;
    std::size_t unfinished = 0;
    // Workers given a turn that has not ended, and turns given in all.
    uint32 helping = 0;
    uint32 turns = 0;
};

cJNBackgroundJobs::cJNBackgroundJobs(uint32 helpers)
    : mState(std::make_shared<cState>(helpers != 0 ? helpers : JNProcessorCount() - 1)) {}

cJNBackgroundJobs::~cJNBackgroundJobs() { WaitAll(); }

std::size_t cJNBackgroundJobs::Add(std::function<void()> job) {
    cState& state = *mState;
    std::unique_lock<std::mutex> lock(state.mutex);
    const std::size_t number = state.jobs.size();
    try {
        state.jobs.emplace_back();
    } catch (const std::bad_alloc&) {
        lock.unlock();
        job();
        return number;
    }
    state.jobs.back().work = std::move(job);
    ++state.unfinished;
    // One more worker for each job waiting, up to the limit.
    if (state.helping < state.maxHelpers && state.helping < state.jobs.size() - state.next) {
        ++state.helping;
        lock.unlock();
        std::shared_ptr<cState> shared = mState;
        bool given = false;
        // A turn that cannot be handed to a worker for want of memory is none: the job is kept,
        // and the caller runs it as it waits (Add never fails).
        try {
            given = JNRunOnWorker([shared] { shared->Help(); });
        } catch (const std::bad_alloc&) {
        }
        lock.lock();
        if (given)
            ++state.turns;
        else
            --state.helping; // no worker: the caller runs the jobs as it waits
    }
    return number;
}

void cJNBackgroundJobs::Wait(std::size_t number) {
    cState& state = *mState;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (number >= state.jobs.size())
        return;
    if (state.jobs[number].state == cState::eState::kQueued) {
        state.jobs[number].state = cState::eState::kRunning;
        state.Run(number, lock);
        return;
    }
    state.done.wait(lock, [&] { return state.jobs[number].state == cState::eState::kDone; });
}

void cJNBackgroundJobs::WaitWorking(std::size_t number) {
    cState& state = *mState;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (number >= state.jobs.size())
        return;
    while (state.jobs[number].state != cState::eState::kDone) {
        if (state.jobs[number].state == cState::eState::kQueued) {
            state.jobs[number].state = cState::eState::kRunning;
            state.Run(number, lock);
            return;
        }
        // A worker has it: take on the next job nobody took, if any, rather than wait idle.
        std::size_t other = 0;
        if (state.TakeNext(other)) {
            state.Run(other, lock);
            continue;
        }
        state.done.wait(lock, [&] { return state.jobs[number].state == cState::eState::kDone; });
    }
}

void cJNBackgroundJobs::WaitAll() {
    cState& state = *mState;
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        // Jobs nobody took yet run here, in order, while the workers run theirs.
        std::size_t number = 0;
        if (state.TakeNext(number)) {
            state.Run(number, lock);
            continue;
        }
        if (state.unfinished == 0)
            return;
        // A job still running may add more: look again whenever one finishes.
        state.done.wait(lock);
    }
}

bool cJNBackgroundJobs::Running(std::size_t number) const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return number < mState->jobs.size() && mState->jobs[number].state == cState::eState::kRunning;
}

bool cJNBackgroundJobs::Done(std::size_t number) const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return number < mState->jobs.size() && mState->jobs[number].state == cState::eState::kDone;
}

uint32 cJNBackgroundJobs::Helpers() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->turns;
}
