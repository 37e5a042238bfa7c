#pragma once
// The heap blocks a piece of code leaves alive, counted through the sanitizers' allocation hooks:
// an operation a player repeats for hours (a window opened and closed, a city saved and loaded)
// must leave as many blocks alive after the hundredth time as after the tenth.
//
//     const int64 growth = LiveBlocksAddedBy([&] { OpenAndClose(); }, 10, 100);
//     if (growth >= 0)
//         EXPECT_LT(growth, 100);
//
// The code runs `warmUp` times first (first-use caches, pools), then `times` times while counted.
// `settle` runs before the count starts and again at its end, inside it: it lets go of what may
// lawfully wait (a garbage collector's garbage, a GL's queued work), so that only what the runs
// keep is counted. The answer is the blocks allocated minus the blocks freed over the counted runs,
// or -1 in a build without the hooks (the code still runs).
#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace liveheap {

inline std::atomic<bool> gCounting{false};
inline std::atomic<int64_t> gLive{0};

inline void NoteAllocation(const volatile void*, size_t) {
    if (gCounting.load(std::memory_order_relaxed))
        gLive.fetch_add(1, std::memory_order_relaxed);
}

inline void NoteFree(const volatile void*) {
    if (gCounting.load(std::memory_order_relaxed))
        gLive.fetch_sub(1, std::memory_order_relaxed);
}

inline bool Installed() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(&NoteAllocation, &NoteFree) != 0;
    return installed;
}

} // namespace liveheap

template <typename tRun, typename tSettle = void (*)()>
int64_t LiveBlocksAddedBy(tRun&& run, int warmUp, int times, tSettle&& settle = [] {}) {
    using namespace liveheap;
    for (int i = 0; i < warmUp; ++i)
        run();
    settle();
    if (!Installed()) {
        for (int i = 0; i < times; ++i)
            run();
        return -1;
    }
    gLive = 0;
    gCounting = true;
    for (int i = 0; i < times; ++i)
        run();
    settle();
    gCounting = false;
    return gLive.load();
}
