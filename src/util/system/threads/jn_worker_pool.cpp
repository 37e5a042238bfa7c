#include "util/system/threads/jn_worker_pool.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "os/fork_handlers.h"
#include "util/system/threads/jn_parallel_jobs.h"

namespace {

class cWorkerPool {
public:
    bool Run(std::function<void()>&& task) {
        std::unique_lock<std::mutex> lock(mMutex);
        try {
            mTasks.push_back(std::move(task));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // A worker more only when none is waiting for work.
        if (mIdle < mTasks.size() && mWorkers < mMaxWorkers) {
            try {
                std::thread([this] { Work(); }).detach();
                ++mWorkers;
            } catch (const std::exception&) {
            }
        }
        if (mWorkers == 0) {
            mTasks.pop_back();
            return false;
        }
        lock.unlock();
        mWake.notify_one();
        return true;
    }

    uint32 Workers() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mWorkers;
    }

    void WaitUntilIdle() {
        std::unique_lock<std::mutex> lock(mMutex);
        mAllIdle.wait(lock, [this] { return mTasks.empty() && mIdle == mWorkers; });
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            ++mIdle;
            if (mIdle == mWorkers && mTasks.empty())
                mAllIdle.notify_all();
            mWake.wait(lock, [this] { return !mTasks.empty(); });
            --mIdle;
            std::function<void()> task = std::move(mTasks.front());
            mTasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }

    const uint32 mMaxWorkers = JNProcessorCount() - 1;
    std::mutex mMutex;
    std::condition_variable mWake;
    // Told when the last worker at work begins to wait with no task left.
    std::condition_variable mAllIdle;
    std::deque<std::function<void()>> mTasks;
    uint32 mWorkers = 0;
    std::size_t mIdle = 0;
};

// Never destroyed: its workers wait for tasks until the process ends, and nothing at exit has to
// wait for them or outlive them. A child made by fork has none of its parent's threads, and its
// copy of the pool's lock and wake-up state is its parent's, waiters included: the child starts
// with a pool of its own (the copy is left as it is). Null when there is no memory for one.
cWorkerPool*& PoolSlot() {
    static cWorkerPool* pool = [] {
        platform::RunInChildAfterFork([] { PoolSlot() = new (std::nothrow) cWorkerPool; });
        return new (std::nothrow) cWorkerPool;
    }();
    return pool;
}

} // namespace

bool JNRunOnWorker(std::function<void()> task) {
    cWorkerPool* pool = PoolSlot();
    return pool && pool->Run(std::move(task));
}

uint32 JNWorkerCount() {
    cWorkerPool* pool = PoolSlot();
    return pool ? pool->Workers() : 0;
}

void JNWaitForIdleWorkers() {
    if (cWorkerPool* pool = PoolSlot())
        pool->WaitUntilIdle();
}
