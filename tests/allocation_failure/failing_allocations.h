// Allocations made to fail on purpose. The program defines the global operator new and delete (every
// form) and the C library's malloc, calloc, realloc, posix_memalign, aligned_alloc and mmap of
// memory (the game's large blocks are mappings of their own) itself (failing_allocations_support.cpp):
// each counts the allocations made on its thread while a CountedAllocations or a FailingAllocation
// object lives there, and the one a FailingAllocation names fails as it would with no memory left
// (operator new throws std::bad_alloc, its nothrow forms and the C calls return null, mmap
// MAP_FAILED). Allocations on other threads, and those the C library makes inside itself, are
// neither counted nor failed.
// With VELDRANE_SHOW_FAILED_ALLOCATIONS=1 in the environment the stack of each allocation made to
// fail is printed (in a build with the sanitizers).
#pragma once

#include <cstdint>

namespace allocfail {

// Counts this thread's allocations while it lives.
class CountedAllocations {
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    uint64_t Count() const;
};

// Makes this thread's `nth` allocation (from 1) while it lives fail; every other one succeeds. With
// `onwards`, every allocation from the nth on fails, as when the memory has run out for good.
class FailingAllocation {
public:
    explicit FailingAllocation(uint64_t nth, bool onwards = false);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the allocation was reached (and failed).
    bool Failed() const;
};

// The allocations this thread has made so far while a CountedAllocations object lives (0 without).
uint64_t AllocationsSoFar();

// While one lives, the heap's blocks are told apart by where they were made: a block whose allocation
// the OpenGL driver's own code called counts among LiveDriverBlocks() too, when it is made and when it
// is let go of. The driver's code is that of the objects the process loaded from a "/dri/" folder and
// of the libraries loaded for them alone, as they are loaded when the first of these objects is
// made (they stay loaded from then on). So the change of LiveBlocks() - LiveDriverBlocks() between
// two moments of its life is the change in the blocks of everything but the driver. Only in a build
// with the address sanitizer (which records the stack each block was made on), and only once the
// driver is loaded (Told()).
class DriverBlocksCounted {
public:
    DriverBlocksCounted();
    ~DriverBlocksCounted();
    DriverBlocksCounted(const DriverBlocksCounted&) = delete;
    DriverBlocksCounted& operator=(const DriverBlocksCounted&) = delete;

    bool Told() const;
};
int64_t LiveDriverBlocks();

// The heap blocks made and not yet let go of in the whole process, counted through the sanitizers'
// allocation hooks from the program's start (blocks made before, by the loader and the runtimes'
// start-up, are let go of later and take the count below zero: only differences tell). -1 in a
// build without the hooks, where LiveBlocksCounted() is false.
int64_t LiveBlocks();
bool LiveBlocksCounted();

} // namespace allocfail
