#include "platform/system/heap.h"

#include <malloc.h>

bool JNCheckHeap() {
    return true;
}

uint64 JNGetHeapAllocatedSize() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<uint64>(info.uordblks) + static_cast<uint64>(info.hblkhd);
}
