#include "platform/system/heap.h"

#include <malloc.h>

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
        return mapped && trimmed;
    }();
    return kept;
}
