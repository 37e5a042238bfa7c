#include "util/system/threads/jn_parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "os/processor_count.h"
#include "util/system/threads/jn_helper_crew.h"

uint32 JNProcessorCount() {
    if (const unsigned usable = platform::AffinityProcessorCount(); usable > 0)
        return uint32(usable);
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void JNRunJobs(uint32 count, uint32 threads, const std::function<void(uint32 job)>& job) {
    struct cShared : cJNHelperCrew {
        std::atomic<uint32> next{0};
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
    JNStartHelpers(shared, wanted - 1, [work = shared.get()] { work->Work(); });
    try {
        shared->Work();
    } catch (...) {
        shared->Fail();
    }
    // Every job has been taken (or the caller's own failed); those still running finish before the
    // call returns, also when it fails: they use the caller's job.
    shared->CloseAndWait();
    shared->RethrowFailure();
}
