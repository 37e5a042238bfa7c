// Pages of memory straight from the system, for the allocators that keep large blocks and chunks of
// their own: anonymous mappings, their release and moves, and the advice on huge pages and pages
// no longer needed.
#pragma once

#include <cstddef>

namespace platform {

// The size of a page of memory.
std::size_t PageSize();

// A new private, readable and writable mapping of `bytes` bytes (a whole number of pages),
// zero-filled; nullptr with errno set when the system has none to give.
void* MapPages(std::size_t bytes);

// Gives the pages of [at, at + bytes) back to the system.
void UnmapPages(void* at, std::size_t bytes);

// Moves the `bytes` bytes of pages at `from` to `to`, where a mapping of `newBytes` bytes stands
// (and is replaced), keeping their contents up to the smaller size. The pages at `from` are gone
// afterwards. `to` on success; nullptr with errno set when the system cannot move them, and then
// both mappings stay as they were.
void* MovePages(void* from, std::size_t bytes, std::size_t newBytes, void* to);

// Asks the system to back [at, at + bytes) with huge pages where it can. Only advice: nothing
// changes when it cannot.
void AdviseHugePages(void* at, std::size_t bytes);

// Tells the system the contents of [at, at + bytes) are no longer needed, so that it may take the
// pages back when memory runs short. Only advice: the pages stay mapped.
void AdviseFreePages(void* at, std::size_t bytes);

} // namespace platform
