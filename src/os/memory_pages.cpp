#include "os/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

std::size_t PageSize() {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

void* MapPages(std::size_t bytes) {
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return at == MAP_FAILED ? nullptr : at;
}

void UnmapPages(void* at, std::size_t bytes) {
    ::munmap(at, bytes);
}

void* MovePages(void* from, std::size_t bytes, std::size_t newBytes, void* to) {
    void* moved = ::mremap(from, bytes, newBytes, MREMAP_MAYMOVE | MREMAP_FIXED, to);
    return moved == MAP_FAILED ? nullptr : moved;
}

void AdviseHugePages(void* at, std::size_t bytes) {
    ::madvise(at, bytes, MADV_HUGEPAGE);
}

void AdviseFreePages(void* at, std::size_t bytes) {
    ::madvise(at, bytes, MADV_FREE);
}

} // namespace platform
