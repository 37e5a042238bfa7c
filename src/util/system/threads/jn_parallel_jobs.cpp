#include "util/system/threads/jn_parallel_jobs.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "util/system/threads/jn_worker_pool.h"

uint32 JNProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return uint32(CPU_COUNT(&set));
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void JNRunJobs(uint32 count, uint32 threads, const std::function<void(uint32 job)>& job) {
    // What the helpers share with the call: held by each helper task, so that one a worker starts
    // only after the call returned (every job done by then) finds the call closed and touches
    // nothing of its frame.
    struct cShared {
        std::atomic<uint32> next{0};
        std::mutex mutex;
        std::condition_variable done;
        uint32 running = 0;
        bool closed = false;
        const std::function<void(uint32)>* job = nullptr;
        uint32 count = 0;
        void Work() {
            for (uint32 i = next.fetch_add(1); i < count; i = next.fetch_add(1))
                (*job)(i);
        }
    };
    const uint32 wanted = std::min(count, threads == 0 ? JNProcessorCount() : threads);
    if (wanted <= 1) {
        for (uint32 i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::shared_ptr<cShared> shared;
    try {
        shared = std::make_shared<cShared>();
    } catch (const std::bad_alloc&) {
        for (uint32 i = 0; i < count; ++i)
            job(i);
        return;
    }
    shared->job = &job;
    shared->count = count;
    for (uint32 t = 1; t < wanted; ++t) {
        const bool given = JNRunOnWorker([shared] {
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->closed)
                    return;
                ++shared->running;
            }
            shared->Work();
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (--shared->running == 0)
                shared->done.notify_all();
        });
        if (!given)
            break; // no worker: the jobs left run here
    }
    shared->Work();
    // Every job has been taken; those still running finish before the call returns.
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->closed = true;
    shared->done.wait(lock, [&] { return shared->running == 0; });
}
