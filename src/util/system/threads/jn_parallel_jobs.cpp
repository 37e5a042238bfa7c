#include "util/system/threads/jn_parallel_jobs.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

uint32 JNProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return uint32(CPU_COUNT(&set));
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void JNRunJobs(uint32 count, uint32 threads, const std::function<void(uint32 job)>& job) {
    std::atomic<uint32> next{0};
    const auto work = [&] {
        for (uint32 i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            job(i);
    };
    const uint32 wanted = std::min(count, threads == 0 ? JNProcessorCount() : threads);
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(wanted);
        for (uint32 t = 1; t < wanted; ++t)
            helpers.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer helpers, or none: the jobs left run here.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}
