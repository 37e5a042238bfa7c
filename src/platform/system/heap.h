// Heap diagnostics, and how the heap keeps memory let go of.
#pragma once

#include "util/base/types.h"

// A heap consistency check; the C library checks its heap itself, so this always passes.
bool JNCheckHeap();
// The bytes of heap memory in use, as the C library counts them (0 when it cannot say).
uint64 JNGetHeapAllocatedSize();

// The heap keeps what the program lets go of for the blocks it asks for next, instead of giving it
// back to the system: blocks up to kJNHeapKeptBlockBytes come from the heap itself (not each from a
// mapping of its own) and the heap's free end is not handed back. A city is saved and loaded again
// and again at about the same size, and memory new to the process costs far more the first time it
// is touched (the system clears each page, and on a virtual machine the host must find it too,
// about 10 µs a page on the machines measured) than the work done in it: without this, each save's
// buffers and each load's objects fault in the pages the previous one gave back. The price is that
// the process stays at the size of its largest city until it ends. Called once at start-up, by the
// game and by the benches that time saves and loads, before the heap has grown; later calls change
// nothing. False when the C library did not take the settings (the heap then works as before).
bool JNKeepFreedHeapMemory();
inline constexpr uint64 kJNHeapKeptBlockBytes = uint64(32) << 20;
