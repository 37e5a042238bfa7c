#include "util/system/threads/jn_background_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>

#include "util/system/threads/jn_parallel_jobs.h"
#include "util/system/threads/jn_worker_pool.h"

struct cJNBackgroundJobs::cState {
    enum class eState : uint8 { kQueued, kRunning, kDone };
    struct cJob {
        std::function<void()> work;
        std::size_t number = 0;
        eState state = eState::kQueued;
        // What the job threw, until a wait told it.
        std::exception_ptr failure;
    };
    static constexpr std::size_t kNone = ~std::size_t(0);

    explicit cState(uint32 helpers) : maxHelpers(helpers) {}

    // The index of the kept job of `number`; kNone for a number not given, or given to a job run at
    // once. The jobs are kept in number order (a job run at once takes a number and leaves a gap),
    // and only ever added at the end, so an index stays the job's. Called under the lock.
    std::size_t Find(std::size_t number) const {
        const auto it = std::lower_bound(jobs.begin(), jobs.end(), number,
                                         [](const cJob& job, std::size_t n) { return job.number < n; });
        return it != jobs.end() && it->number == number ? std::size_t(it - jobs.begin()) : kNone;
    }
    // Whether `number` was given to a job that ran at once when it was added.
    bool RanAtOnce(std::size_t number) const { return number < given && Find(number) == kNone; }

    // Rethrows what the job threw, once. Called under the lock.
    void Report(std::size_t index) {
        if (std::exception_ptr failure = std::move(jobs[index].failure)) {
            jobs[index].failure = nullptr;
            std::rethrow_exception(failure);
        }
    }

    // Takes the first job nobody took; false when there is none. Called under the lock.
    bool TakeNext(std::size_t& index) {
        while (next < jobs.size() && jobs[next].state != eState::kQueued)
            ++next;
        if (next == jobs.size())
            return false;
        index = next++;
        jobs[index].state = eState::kRunning;
        return true;
    }

    // Runs a job taken (lock held on entry and on return, released while the job runs). What the
    // job throws is kept for its waiter: it leaves neither the job under way for good nor the
    // thread that ran it.
    void Run(std::size_t index, std::unique_lock<std::mutex>& lock) {
        std::function<void()> work = std::move(jobs[index].work);
        lock.unlock();
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr;
        lock.lock();
        jobs[index].failure = std::move(failure);
        jobs[index].state = eState::kDone;
        --unfinished;
        done.notify_all();
    }

    // A worker's turn: jobs until none is left.
    void Help() {
        std::unique_lock<std::mutex> lock(mutex);
        for (std::size_t index = 0; TakeNext(index);)
            Run(index, lock);
        --helping;
    }

    const uint32 maxHelpers;
    std::mutex mutex;
    std::condition_variable done;
    std::deque<cJob> jobs;
    // Numbers given so far, also to jobs run at once.
    std::size_t given = 0;
    // Every job before this one (an index of `jobs`) has been taken.
    std::size_t next = 0;
    // Every failure before this job (an index of `jobs`) has been told or looked at by WaitAll.
    std::size_t reported = 0;
    std::size_t unfinished = 0;
    // Workers given a turn that has not ended, and turns given in all.
    uint32 helping = 0;
    uint32 turns = 0;
};

cJNBackgroundJobs::cJNBackgroundJobs(uint32 helpers)
    : mState(std::make_shared<cState>(helpers != 0 ? helpers : JNProcessorCount() - 1)) {}

cJNBackgroundJobs::~cJNBackgroundJobs() {
    for (;;) {
        try {
            WaitAll();
            return;
        } catch (...) {
            // A failure nobody waited for: the jobs after it are still waited for.
        }
    }
}

std::size_t cJNBackgroundJobs::Add(std::function<void()> job) {
    cState& state = *mState;
    std::unique_lock<std::mutex> lock(state.mutex);
    // The number is taken either way, so that no later job is given it.
    const std::size_t number = state.given++;
    try {
        state.jobs.emplace_back();
    } catch (const std::bad_alloc&) {
        lock.unlock();
        job();
        return number;
    }
    state.jobs.back().number = number;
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
    const std::size_t index = state.Find(number);
    if (index == cState::kNone)
        return;
    if (state.jobs[index].state == cState::eState::kQueued) {
        state.jobs[index].state = cState::eState::kRunning;
        state.Run(index, lock);
    } else {
        state.done.wait(lock, [&] { return state.jobs[index].state == cState::eState::kDone; });
    }
    state.Report(index);
}

void cJNBackgroundJobs::WaitWorking(std::size_t number) {
    cState& state = *mState;
    std::unique_lock<std::mutex> lock(state.mutex);
    const std::size_t index = state.Find(number);
    if (index == cState::kNone)
        return;
    while (state.jobs[index].state != cState::eState::kDone) {
        if (state.jobs[index].state == cState::eState::kQueued) {
            state.jobs[index].state = cState::eState::kRunning;
            state.Run(index, lock);
            break;
        }
        // A worker has it: take on the next job nobody took, if any, rather than wait idle.
        std::size_t other = 0;
        if (state.TakeNext(other)) {
            state.Run(other, lock);
            continue;
        }
        state.done.wait(lock, [&] { return state.jobs[index].state == cState::eState::kDone; });
    }
    state.Report(index);
}

void cJNBackgroundJobs::WaitAll() {
    cState& state = *mState;
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        // Jobs nobody took yet run here, in order, while the workers run theirs.
        std::size_t index = 0;
        if (state.TakeNext(index)) {
            state.Run(index, lock);
            continue;
        }
        if (state.unfinished == 0)
            break;
        // A job still running may add more: look again whenever one finishes.
        state.done.wait(lock);
    }
    // Every job is done: the first failure no wait told goes out.
    for (; state.reported < state.jobs.size(); ++state.reported) {
        if (state.jobs[state.reported].failure) {
            const std::size_t failed = state.reported++;
            state.Report(failed);
        }
    }
}

bool cJNBackgroundJobs::Running(std::size_t number) const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    const std::size_t index = mState->Find(number);
    return index != cState::kNone && mState->jobs[index].state == cState::eState::kRunning;
}

bool cJNBackgroundJobs::Done(std::size_t number) const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    const std::size_t index = mState->Find(number);
    return index != cState::kNone ? mState->jobs[index].state == cState::eState::kDone
                                  : mState->RanAtOnce(number);
}

uint32 cJNBackgroundJobs::Helpers() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->turns;
}
