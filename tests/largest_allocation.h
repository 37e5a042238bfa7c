#pragma once
// The largest single block asked for while a piece of code runs, seen through the sanitizers'
// allocation hooks: a reader handed a small file must not ask for the hundreds of megabytes its
// header may claim.
//
//     const int64 largest = LargestAllocation([&] { loaded = Load(bytes); });
//     if (largest >= 0)
//         EXPECT_LT(largest, int64(1) << 20);
//
// AllocatedBytes answers the bytes of every block asked for in all, for work whose blocks are each
// small enough but that asks for them again and again.
//
// The code always runs; the answer is -1 in a build without the hooks.
#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace largestallocation {

inline std::atomic<bool> gWatching{false};
inline std::atomic<size_t> gLargest{0};
inline std::atomic<uint64_t> gTotal{0};

inline void Note(const volatile void*, size_t size) {
    if (!gWatching.load(std::memory_order_relaxed))
        return;
    gTotal.fetch_add(size, std::memory_order_relaxed);
    size_t seen = gLargest.load(std::memory_order_relaxed);
    while (size > seen && !gLargest.compare_exchange_weak(seen, size))
        ;
}

inline void NoteFree(const volatile void*) {}

inline bool HooksInstalled() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(&Note, &NoteFree) != 0;
    return installed;
}

} // namespace largestallocation

template <typename tRun> int64_t LargestAllocation(tRun&& run) {
    using namespace largestallocation;
    if (!HooksInstalled()) {
        run();
        return -1;
    }
    gLargest = 0;
    gWatching = true;
    run();
    gWatching = false;
    return int64_t(gLargest.load());
}

template <typename tRun> int64_t AllocatedBytes(tRun&& run) {
    using namespace largestallocation;
    if (!HooksInstalled()) {
        run();
        return -1;
    }
    gTotal = 0;
    gWatching = true;
    run();
    gWatching = false;
    return int64_t(gTotal.load());
}
