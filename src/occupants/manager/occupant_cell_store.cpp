#include "occupants/manager/occupant_cell_store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "ground/sanitizers.h"
#include "persist/savegame/vx9_large_blocks.h"
#include "util/base/memcheck.h"

#ifdef VELDRANE_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under the address sanitizer, what of the blocks no list holds (runs let go, but for the link of
// their free list, and the part not yet carved) is poisoned, as the heap's free memory is, so that
// a write past a list's run or through a list let go is caught. A block is whole again before it is
// let go: large blocks are kept for others. Under Valgrind's memcheck the same parts cannot be
// touched, and a run taken holds no bytes set.
void Poison([[maybe_unused]] const void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef VELDRANE_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(at, bytes);
#endif
    VALGRIND_MAKE_MEM_NOACCESS(at, bytes);
}
void Unpoison([[maybe_unused]] const void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef VELDRANE_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
    VALGRIND_MAKE_MEM_UNDEFINED(at, bytes);
}

constexpr std::size_t kCellCount = std::size_t(kVX9OccupantManagerWorldCells) * kVX9OccupantManagerWorldCells;
constexpr std::size_t kTableBytes = kCellCount * sizeof(cVX9OccupantCellStore::Cell);
static_assert(sizeof(cVX9OccupantCellStore::Cell) == 16);
static_assert(kTableBytes % 64 == 0, "the runs after the table must stay 64-byte aligned");

} // namespace

void cVX9OccupantCellStore::Make() {
    mBlocks.reserve(8);
    void* first = VX9AllocateLargeBlock(kBlockBytes);
    mBlocks.push_back(first);
    mCells = static_cast<Cell*>(first);
    std::memset(static_cast<void*>(mCells), 0, kTableBytes);
    mNext = static_cast<char*>(first) + kTableBytes;
    mEnd = static_cast<char*>(first) + kBlockBytes;
    Poison(mNext, static_cast<std::size_t>(mEnd - mNext));
}

void cVX9OccupantCellStore::Clear() noexcept {
    if (mCells) {
        for (std::size_t i = 0; i < kCellCount; ++i)
            if (mCells[i].run && (mCells[i].run & 63) > kLastSharedClass)
                Release(mCells[i]);
    }
    for (void* block : mBlocks) {
        Unpoison(block, kBlockBytes);
        VX9FreeLargeBlock(block, kBlockBytes);
    }
    mBlocks.clear();
    mCells = nullptr;
    mNext = mEnd = nullptr;
    std::fill(std::begin(mFree), std::end(mFree), nullptr);
}

void cVX9OccupantCellStore::Release(Cell& cell) noexcept {
    if (cell.run)
        GiveRun(cell.Entries(), static_cast<uint32>(cell.run & 63));
    cell = Cell();
}

void cVX9OccupantCellStore::Grow(Cell& cell) {
    const uint32 runClass = cell.run ? static_cast<uint32>(cell.run & 63) + 1 : 0;
    if (runClass > kLastClass)
        throw std::bad_alloc();
    uintptr_t* run = TakeRun(runClass);
    if (cell.run) {
        std::memcpy(run, cell.Entries(), std::size_t(cell.length) * sizeof(uintptr_t));
        GiveRun(cell.Entries(), runClass - 1);
    }
    cell.run = reinterpret_cast<uintptr_t>(run) | runClass;
}

uintptr_t* cVX9OccupantCellStore::TakeRun(uint32 runClass) {
    const std::size_t bytes = RunBytes(runClass);
    if (runClass > kLastSharedClass)
        return static_cast<uintptr_t*>(VX9AllocateLargeBlock(bytes));
    if (uintptr_t* run = mFree[runClass]) {
        mFree[runClass] = reinterpret_cast<uintptr_t*>(run[0]);
        Unpoison(run, bytes);
        return run;
    }
    if (static_cast<std::size_t>(mEnd - mNext) < bytes) {
        void* block = VX9AllocateLargeBlock(kBlockBytes);
        try {
            mBlocks.push_back(block);
        } catch (...) {
            VX9FreeLargeBlock(block, kBlockBytes);
            throw;
        }
        // The rest of the last block is cut into runs for later, the largest first.
        for (uint32 c = kLastSharedClass + 1; c-- > 0;)
            while (static_cast<std::size_t>(mEnd - mNext) >= RunBytes(c)) {
                GiveRun(reinterpret_cast<uintptr_t*>(mNext), c);
                mNext += RunBytes(c);
            }
        mNext = static_cast<char*>(block);
        mEnd = mNext + kBlockBytes;
        Poison(mNext, kBlockBytes);
    }
    auto* run = reinterpret_cast<uintptr_t*>(mNext);
    mNext += bytes;
    Unpoison(run, bytes);
    return run;
}

void cVX9OccupantCellStore::GiveRun(uintptr_t* run, uint32 runClass) noexcept {
    if (runClass > kLastSharedClass) {
        VX9FreeLargeBlock(run, RunBytes(runClass));
        return;
    }
    Unpoison(run, sizeof(uintptr_t));
    run[0] = reinterpret_cast<uintptr_t>(mFree[runClass]);
    mFree[runClass] = run;
    Poison(run + 1, RunBytes(runClass) - sizeof(uintptr_t));
}

void cVX9OccupantCellStore::Swap(cVX9OccupantCellStore& other) noexcept {
    std::swap(mCells, other.mCells);
    mBlocks.swap(other.mBlocks);
    std::swap(mNext, other.mNext);
    std::swap(mEnd, other.mEnd);
    for (uint32 c = 0; c <= kLastSharedClass; ++c)
        std::swap(mFree[c], other.mFree[c]);
}
