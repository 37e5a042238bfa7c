// Defined in the test program itself, these take the place of the global operator new and delete
// and of the C library's malloc, calloc, realloc, posix_memalign, aligned_alloc and mmap (of memory,
// not of a file: the game maps its large blocks itself) for every library linked into it. Under the address
// sanitizer, whose own malloc is the weak definition these replace, a block is had from the sanitizer's
// allocator (its __interceptor_ entry points), so that it still checks every block and finds every leak; free
// is left to it. Without the sanitizer, from the C library's allocator. operator new takes its blocks from
// malloc's allocator and delete gives them to free, so that the sanitizer sees one kind of allocation for
// both.
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "allocation_failure/failing_allocations.h"

extern "C" {
void* __interceptor_malloc(size_t) __attribute__((weak));
void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
void* __interceptor_realloc(void*, size_t) __attribute__((weak));
int __interceptor_posix_memalign(void**, size_t, size_t) __attribute__((weak));
void* __interceptor_aligned_alloc(size_t, size_t) __attribute__((weak));
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __interceptor_mmap(void*, size_t, int, int, int, off_t) __attribute__((weak));
void __sanitizer_print_stack_trace() __attribute__((weak));
size_t __asan_get_alloc_stack(void* addr, void** trace, size_t size, int* thread_id) __attribute__((weak));
// The bounds of the section the allocation calls below are placed in (the linker's names for them).
extern char __start_veldrane_allocator[] __attribute__((weak));
extern char __stop_veldrane_allocator[] __attribute__((weak));
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                              void (*)(const volatile void*)) __attribute__((weak));
}

// Every function of this file that a block's allocation passes through goes in one section of its
// own, so that the frames of the allocator can be told from those of its caller (see MadeInTheDriver).
#define ALLOCATOR_FRAME __attribute__((section("veldrane_allocator")))

namespace allocfail {
namespace {

// This thread's count. Constant-initialised, so that reaching it allocates nothing.
struct cThreadCount {
    bool counting;
    uint64_t seen;
    uint64_t failAt; // 0: none
    bool failed;
    bool onwards; // every allocation from failAt on fails, not that one alone
};
thread_local cThreadCount tCount{false, 0, 0, false, false};
// VELDRANE_SHOW_FAILED_ALLOCATIONS=1: the stack of each allocation made to fail is printed.
bool gShowWhere = false;

// Whether the C library call at `caller` was made by the system's OpenGL driver. Those are never
// failed: Mesa's software driver writes through the null pointer of an allocation that failed
// while a window's context goes (a fault of the driver, which the game cannot guard against).
bool FromTheGLDriver(const void* caller) {
    Dl_info info;
    return caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "/dri/") != nullptr;
}

// Counts the allocation; true when it is the one to fail (`caller`, when known, is where the C
// library's allocation was called from). The C library's loader asks for memory before the address
// sanitizer has made its shadow memory: a checked access would fault there.
__attribute__((no_sanitize("address"))) inline bool FailsNow(const void* caller = nullptr) {
    cThreadCount& c = tCount;
    if (!c.counting)
        return false;
    ++c.seen;
    if (c.failAt == 0 || (c.onwards ? c.seen < c.failAt : c.seen != c.failAt))
        return false;
    if (FromTheGLDriver(caller))
        return false;
    c.failed = true;
    if (gShowWhere && __sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    return true;
}

ALLOCATOR_FRAME inline void* RawMalloc(size_t n) {
    return __interceptor_malloc ? __interceptor_malloc(n) : __libc_malloc(n);
}
ALLOCATOR_FRAME inline void* RawCalloc(size_t count, size_t n) {
    return __interceptor_calloc ? __interceptor_calloc(count, n) : __libc_calloc(count, n);
}
ALLOCATOR_FRAME inline void* RawRealloc(void* p, size_t n) {
    return __interceptor_realloc ? __interceptor_realloc(p, n) : __libc_realloc(p, n);
}
ALLOCATOR_FRAME inline void* RawAligned(size_t alignment, size_t n) {
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    if (__interceptor_posix_memalign) {
        void* p = nullptr;
        return __interceptor_posix_memalign(&p, alignment, n) == 0 ? p : nullptr;
    }
    return __libc_memalign(alignment, n);
}

ALLOCATOR_FRAME void* New(size_t n) {
    if (FailsNow())
        throw std::bad_alloc();
    void* p = RawMalloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

ALLOCATOR_FRAME void* NewAligned(size_t n, std::align_val_t alignment) {
    if (FailsNow())
        throw std::bad_alloc();
    void* p = RawAligned(size_t(alignment), n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Address ranges of code: the GL driver's objects, and the program's own (the sanitizer's runtime is
// linked into it). Filled outside the hooks and only added to (the objects are kept loaded), so that
// a block is told the same way when it is made and when it is let go of.
struct cCodeRange {
    uintptr_t begin, end;
};
constexpr int kMostRanges = 64;
cCodeRange gDriverCode[kMostRanges];
std::atomic<int> gDriverRanges{0};
cCodeRange gProgramCode[kMostRanges];
std::atomic<int> gProgramRanges{0};
// Telling driver blocks apart (DriverBlocksCounted objects alive).
std::atomic<int> gTelling{0};

bool In(const cCodeRange* ranges, const std::atomic<int>& count, uintptr_t pc) {
    const int n = count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (pc >= ranges[i].begin && pc < ranges[i].end)
            return true;
    return false;
}

bool InAllocator(uintptr_t pc) {
    return __start_veldrane_allocator != nullptr && pc >= uintptr_t(__start_veldrane_allocator) &&
           pc < uintptr_t(__stop_veldrane_allocator);
}

// Whether the block's allocation was called from the driver's own code, by the stack the address
// sanitizer recorded when it was made: its first frame is the sanitizer's entry (in the program), then
// come this file's allocation calls, then their caller, which decides. Only that frame is sure: the
// system's libraries keep no frame pointers, and the recorded frames beyond one of theirs may be
// stale words of the stack. A block that a library the program uses too (the C library, say) made
// for the driver is that library's, and held against the walk like any other.
bool MadeInTheDriver(const volatile void* block) {
    void* trace[8];
    const size_t n = __asan_get_alloc_stack(const_cast<void*>(block), trace, 8, nullptr);
    size_t i = 0;
    if (n > 0 && In(gProgramCode, gProgramRanges, uintptr_t(trace[0])))
        i = 1;
    while (i < n && InAllocator(uintptr_t(trace[i])))
        ++i;
    return i < n && In(gDriverCode, gDriverRanges, uintptr_t(trace[i]));
}

std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gLiveDriver{0};
void NoteAllocation(const volatile void* block, size_t) {
    gLive.fetch_add(1, std::memory_order_relaxed);
    if (gTelling.load(std::memory_order_acquire) != 0 && MadeInTheDriver(block))
        gLiveDriver.fetch_add(1, std::memory_order_relaxed);
}
void NoteFree(const volatile void* block) {
    gLive.fetch_sub(1, std::memory_order_relaxed);
    if (gTelling.load(std::memory_order_acquire) != 0 && MadeInTheDriver(block))
        gLiveDriver.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

CountedAllocations::CountedAllocations() {
    tCount = {true, 0, 0, false, false};
}
CountedAllocations::~CountedAllocations() {
    tCount.counting = false;
}
uint64_t CountedAllocations::Count() const {
    return tCount.seen;
}

uint64_t AllocationsSoFar() {
    return tCount.counting ? tCount.seen : 0;
}

FailingAllocation::FailingAllocation(uint64_t nth, bool onwards) {
    static const bool show = [] {
        const char* on = std::getenv("VELDRANE_SHOW_FAILED_ALLOCATIONS");
        return on != nullptr && *on == '1';
    }();
    gShowWhere = show;
    tCount = {true, 0, nth, false, onwards};
}
FailingAllocation::~FailingAllocation() {
    tCount.counting = false;
}
bool FailingAllocation::Failed() const {
    return tCount.failed;
}

namespace {

// Installed before the program's main runs, so that the blocks a test looks at are counted from
// their making: installed at a walk's first count, the hooks saw every block made before it let go
// of later, which took the count below zero, and a walk could not tell a leak there.
const bool gHooksInstalled = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                             __sanitizer_install_malloc_and_free_hooks(&NoteAllocation, &NoteFree) != 0;

// A loaded object: its path ("" for the program), its own name and the names of the libraries it
// needs (from its dynamic section), and where its code lies.
struct cLoadedObject {
    std::string path;
    std::string soname;
    std::vector<std::string> needed;
    std::vector<cCodeRange> code;
};

std::vector<cLoadedObject> LoadedObjects() {
    std::vector<cLoadedObject> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            cLoadedObject object;
            object.path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const ElfW(Dyn)* dynamic = nullptr;
            for (int s = 0; s < info->dlpi_phnum; ++s) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[s];
                if (segment.p_type == PT_DYNAMIC)
                    dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + segment.p_vaddr);
                else if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
                    object.code.push_back({info->dlpi_addr + segment.p_vaddr,
                                           info->dlpi_addr + segment.p_vaddr + segment.p_memsz});
            }
            uintptr_t strings = 0;
            for (const ElfW(Dyn)* d = dynamic; d != nullptr && d->d_tag != DT_NULL; ++d)
                if (d->d_tag == DT_STRTAB)
                    strings = d->d_un.d_ptr;
            // The loader makes the addresses of an object's dynamic section absolute; the kernel's
            // virtual object's stay relative to where it is mapped.
            if (strings != 0 && strings < info->dlpi_addr)
                strings += info->dlpi_addr;
            for (const ElfW(Dyn)* d = dynamic; strings != 0 && d->d_tag != DT_NULL; ++d) {
                if (d->d_tag == DT_NEEDED)
                    object.needed.emplace_back(reinterpret_cast<const char*>(strings + d->d_un.d_val));
                else if (d->d_tag == DT_SONAME)
                    object.soname = reinterpret_cast<const char*>(strings + d->d_un.d_val);
            }
            static_cast<std::vector<cLoadedObject>*>(data)->push_back(std::move(object));
            return 0;
        },
        &objects);
    return objects;
}

// Which of the objects are the GL driver's: those loaded from a "/dri/" folder, and the libraries
// loaded for them alone (its code generator, say), which no other object loaded needs.
std::vector<bool> DriverObjects(const std::vector<cLoadedObject>& objects) {
    const auto needs = [](const cLoadedObject& by, const cLoadedObject& object) {
        const std::string base = object.path.substr(object.path.rfind('/') + 1);
        for (const std::string& name : by.needed)
            if (name == base || (!object.soname.empty() && name == object.soname))
                return true;
        return false;
    };
    std::vector<bool> root(objects.size()), driver(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        root[i] = driver[i] = objects[i].path.find("/dri/") != std::string::npos;
    // What the driver's objects need, and what that needs...
    for (bool grown = true; grown;) {
        grown = false;
        for (std::size_t i = 0; i < objects.size(); ++i)
            for (std::size_t j = 0; j < objects.size(); ++j)
                if (driver[i] && !driver[j] && needs(objects[i], objects[j]))
                    driver[j] = grown = true;
    }
    // ...but for what an object outside them needs too.
    for (bool shrunk = true; shrunk;) {
        shrunk = false;
        for (std::size_t i = 0; i < objects.size(); ++i)
            for (std::size_t j = 0; j < objects.size(); ++j)
                if (!driver[i] && driver[j] && !root[j] && needs(objects[i], objects[j])) {
                    driver[j] = false;
                    shrunk = true;
                }
    }
    return driver;
}

// Adds the object's code to `ranges` (what is not there yet).
void AddCode(const cLoadedObject& object, cCodeRange* ranges, std::atomic<int>& count) {
    for (const cCodeRange& range : object.code) {
        const int n = count.load(std::memory_order_relaxed);
        bool known = false;
        for (int i = 0; i < n; ++i)
            known = known || (ranges[i].begin == range.begin && ranges[i].end == range.end);
        if (known || n == kMostRanges)
            continue;
        ranges[n] = range;
        count.store(n + 1, std::memory_order_release);
    }
}

} // namespace

DriverBlocksCounted::DriverBlocksCounted() {
    if (gTelling.load() == 0 && __asan_get_alloc_stack != nullptr && gHooksInstalled) {
        const std::vector<cLoadedObject> objects = LoadedObjects();
        const std::vector<bool> driver = DriverObjects(objects);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i].path.empty())
                AddCode(objects[i], gProgramCode, gProgramRanges);
            // Kept loaded to the program's end: an object let go of would leave its addresses to
            // whatever is loaded there next.
            else if (driver[i] &&
                     dlopen(objects[i].path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr)
                AddCode(objects[i], gDriverCode, gDriverRanges);
        }
    }
    ++gTelling;
}
DriverBlocksCounted::~DriverBlocksCounted() {
    --gTelling;
}
bool DriverBlocksCounted::Told() const {
    return __asan_get_alloc_stack != nullptr && gHooksInstalled && gProgramRanges.load() != 0 &&
           gDriverRanges.load() != 0;
}
int64_t LiveDriverBlocks() {
    return gLiveDriver.load();
}

int64_t LiveBlocks() {
    return gHooksInstalled ? gLive.load() : -1;
}

bool LiveBlocksCounted() {
    return gHooksInstalled;
}

} // namespace allocfail

using allocfail::FailsNow;
using allocfail::New;
using allocfail::NewAligned;

extern "C" {

ALLOCATOR_FRAME void* malloc(size_t n) {
    if (FailsNow(__builtin_return_address(0))) {
        errno = ENOMEM;
        return nullptr;
    }
    return allocfail::RawMalloc(n);
}

ALLOCATOR_FRAME void* calloc(size_t count, size_t n) {
    if (FailsNow(__builtin_return_address(0))) {
        errno = ENOMEM;
        return nullptr;
    }
    return allocfail::RawCalloc(count, n);
}

ALLOCATOR_FRAME void* realloc(void* p, size_t n) {
    // realloc(p, 0) lets go of p: nothing to fail.
    if ((p == nullptr || n != 0) && FailsNow(__builtin_return_address(0))) {
        errno = ENOMEM;
        return nullptr;
    }
    return allocfail::RawRealloc(p, n);
}

ALLOCATOR_FRAME int posix_memalign(void** out, size_t alignment, size_t n) {
    if (FailsNow())
        return ENOMEM;
    if (__interceptor_posix_memalign)
        return __interceptor_posix_memalign(out, alignment, n);
    void* p = __libc_memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

// A mapping of memory counts as an allocation; one of a file, or one laid over a mapping already
// made (MAP_FIXED), does not. Under the address sanitizer the mapping is its interceptor's.
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if ((flags & MAP_ANONYMOUS) != 0 && (flags & MAP_FIXED) == 0 && FailsNow()) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    if (__interceptor_mmap)
        return __interceptor_mmap(address, length, protection, flags, fd, offset);
    static const auto next =
        reinterpret_cast<void* (*)(void*, size_t, int, int, int, off_t)>(dlsym(RTLD_NEXT, "mmap"));
    return next(address, length, protection, flags, fd, offset);
}

ALLOCATOR_FRAME void* aligned_alloc(size_t alignment, size_t n) {
    if (FailsNow()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __interceptor_aligned_alloc ? __interceptor_aligned_alloc(alignment, n)
                                       : __libc_memalign(alignment, n);
}

} // extern "C"

ALLOCATOR_FRAME void* operator new(size_t n) {
    return New(n);
}
ALLOCATOR_FRAME void* operator new[](size_t n) {
    return New(n);
}
ALLOCATOR_FRAME void* operator new(size_t n, const std::nothrow_t&) noexcept {
    if (FailsNow())
        return nullptr;
    return allocfail::RawMalloc(n ? n : 1);
}
ALLOCATOR_FRAME void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    if (FailsNow())
        return nullptr;
    return allocfail::RawMalloc(n ? n : 1);
}
ALLOCATOR_FRAME void* operator new(size_t n, std::align_val_t alignment) {
    return NewAligned(n, alignment);
}
ALLOCATOR_FRAME void* operator new[](size_t n, std::align_val_t alignment) {
    return NewAligned(n, alignment);
}
ALLOCATOR_FRAME void* operator new(size_t n, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    if (FailsNow())
        return nullptr;
    return allocfail::RawAligned(size_t(alignment), n ? n : 1);
}
ALLOCATOR_FRAME void* operator new[](size_t n, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    if (FailsNow())
        return nullptr;
    return allocfail::RawAligned(size_t(alignment), n ? n : 1);
}

void operator delete(void* p) noexcept {
    free(p);
}
void operator delete[](void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}
void operator delete[](void* p, size_t) noexcept {
    free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    free(p);
}
