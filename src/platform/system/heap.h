// Heap diagnostics.
#pragma once

#include "util/base/types.h"

// A heap consistency check; the C library checks its heap itself, so this always passes.
bool JNCheckHeap();
// The bytes of heap memory in use, as the C library counts them (0 when it cannot say).
uint64 JNGetHeapAllocatedSize();
