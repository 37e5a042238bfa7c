// Heap diagnostics, and how the heap keeps memory let go of.
#pragma once

#include "ground/types.h"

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

// Asks the system to back the heap's memory grown since the last call with huge pages (a hint the
// system is free to ignore), as the serializer's large blocks are. A large city's objects lie all
// over that memory and are reached at random: with 4 KiB pages most such reaches miss the address
// translation caches (a city of a million heap objects loaded in about 5 % more time on one
// processor), with 2 MiB pages few do. Only the heap's contiguous part is looked at, and memory
// already touched keeps its small pages: JNKeepFreedHeapMemory advises the heap's free end and makes
// the heap grow once, by kJNHeapGrowthBytes and more at a time from then on, so that most of what it
// grows by is still untouched when the next call comes, as long as calls come while it grows (the
// serializer calls it as it makes objects). Cheap when the heap has not grown; does nothing unless
// JNKeepFreedHeapMemory took its settings. The price: the heap's memory is taken from the system 2
// MiB at a time where it is advised.
void JNAdviseHeapHugePages();
inline constexpr uint64 kJNHeapGrowthBytes = uint64(32) << 20;
