#include "os/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

// The heap's end as far as it was advised to take huge pages (0: not kept, nothing advised).
std::mutex gAdviseMutex;
std::atomic<std::uintptr_t> gAdvisedTo{0};

std::uintptr_t HeapEnd() {
    return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

std::uintptr_t PageUp(std::uintptr_t address) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return (address + page - 1) & ~(page - 1);
}

} // namespace

bool JNCheckHeap() {
    return true;
}

uint64 JNGetHeapAllocatedSize() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<uint64>(info.uordblks) + static_cast<uint64>(info.hblkhd);
}

bool JNKeepFreedHeapMemory() {
    static const bool kept = [] {
        // Setting either one also stops the C library from moving its thresholds by itself.
        const bool mapped = ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kJNHeapKeptBlockBytes)) == 1;
        // The heap's free end is given back only past this (the largest the setting holds), that is
        // never in practice; so are the heaps of other threads.
        const bool trimmed = ::mallopt(M_TRIM_THRESHOLD, 0x7FFFFFFF) == 1;
        // The heap grows in steps large enough for huge pages (see JNAdviseHeapHugePages).
        const bool padded = ::mallopt(M_TOP_PAD, static_cast<int>(kJNHeapGrowthBytes)) == 1;
        if (!(mapped && trimmed))
            return false;
        if (!padded)
            return true;
        // From the start of the heap's free end (its top block, untouched past its header, unless
        // the heap had been larger), which the next blocks are cut from.
        const std::uintptr_t end = HeapEnd();
        const std::uintptr_t top = static_cast<std::uintptr_t>(::mallinfo2().keepcost);
        gAdvisedTo.store(PageUp(top < end ? end - top : end), std::memory_order_relaxed);
        // The heap grows once now, by a block it keeps when let go, and that growth is advised
        // before anything but the block's ends is touched: the objects made first (and the cities
        // loaded into their memory later) start in huge pages too.
        // (Through a volatile pointer: a block made and let go with nothing in between may
        // otherwise never be asked for at all.)
        void* volatile first = std::malloc(static_cast<std::size_t>(kJNHeapGrowthBytes / 2));
        if (first != nullptr) {
            JNAdviseHeapHugePages();
            std::free(first);
        }
        return true;
    }();
    return kept;
}

void JNAdviseHeapHugePages() {
    const std::uintptr_t from = gAdvisedTo.load(std::memory_order_relaxed);
    if (from == 0 || HeapEnd() <= from)
        return;
    std::lock_guard<std::mutex> lock(gAdviseMutex);
    const std::uintptr_t start = gAdvisedTo.load(std::memory_order_relaxed);
    const std::uintptr_t end = PageUp(HeapEnd());
    if (end <= start)
        return;
    // What the heap grew by since; its first part may be touched already and keep its small
    // pages. The range joins the one advised before, so that a huge page across their boundary
    // can be had too. A refusal leaves the heap as it was.
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    gAdvisedTo.store(end, std::memory_order_relaxed);
}
