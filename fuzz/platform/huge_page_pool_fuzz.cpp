// Arbitrary runs of requests to the pools that the classes' allocators keep their objects in: the
// first byte picks a pool (an object size, and at most three chunks so that a pool fills), then each
// pair of bytes makes slots, lets one go, asks about a heap block, or lets all go. Every slot given
// out is aligned, lies in a chunk of its own pool on a slot's boundary, is no other live slot, lies
// below every slot let go since the pool last emptied (the lowest free one is given out), and keeps
// what was written into it while others come and go; a slot let go twice changes nothing; a pool
// answers null only when full; the count of live slots is right after each request; and when the
// last slot goes only one chunk stays.
// (The allocators use the pools only where the address sanitizer does not run, so the fuzz targets
// that make objects never reach them.)
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "util/data/jn_huge_page_pool.h"

namespace {

constexpr uint32 kMaxChunks = 3;

struct Live {
    void* slot;
    uint32 number;
};

void Mark(void* slot, uint32 bytes, uint32 number) {
    auto* words = static_cast<uint32*>(slot);
    for (uint32 i = 0; i < bytes / 4; ++i)
        words[i] = number * 2654435761u + i;
}

bool Marked(const void* slot, uint32 bytes, uint32 number) {
    const auto* words = static_cast<const uint32*>(slot);
    for (uint32 i = 0; i < bytes / 4; ++i)
        if (words[i] != number * 2654435761u + i)
            return false;
    return true;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Pools live for the whole process, as the allocators' do (their chunks are never unmapped).
    static cJNHugePagePool pools[] = {cJNHugePagePool(1, kMaxChunks), cJNHugePagePool(72, kMaxChunks),
                                      cJNHugePagePool(120, kMaxChunks), cJNHugePagePool(1000, kMaxChunks),
                                      cJNHugePagePool(4096, kMaxChunks)};
    if (size == 0)
        return 0;
    cJNHugePagePool& pool = pools[data[0] % (sizeof pools / sizeof pools[0])];
    const uint32 slotBytes = pool.SlotBytes();
    const uintptr_t align = slotBytes % 64 == 0 ? 64 : 16;
    const size_t capacity = size_t(kMaxChunks) * (cJNHugePagePool::kChunkBytes / slotBytes);
    Check(pool.Live() == 0 && pool.Chunks() <= 1);

    std::vector<Live> live;
    std::set<void*> given;
    std::set<void*> freed; // slots let go while the pool kept its chunks: free, and above any given out
    uint32 next = 0;
    auto letGo = [&](size_t index) {
        Check(Marked(live[index].slot, slotBytes, live[index].number));
        Check(pool.FreeIfOwned(live[index].slot));
        given.erase(live[index].slot);
        void* const slot = live[index].slot;
        live[index] = live.back();
        live.pop_back();
        if (live.empty()) {
            freed.clear(); // every chunk but one went back, and may come back anywhere
            return;
        }
        freed.insert(slot);
        Check(pool.FreeIfOwned(slot)); // let go twice: the pool's still, and the count stays
    };

    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint8_t op = data[i] % 4, arg = data[i + 1];
        if (op == 0) {
            // Up to a few thousand slots, enough to fill the pool of the largest.
            for (uint32 n = 0; n < 8u * (arg + 1); ++n) {
                void* slot = pool.Allocate();
                if (!slot) {
                    Check(live.size() == capacity); // null only when full
                    break;
                }
                const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
                const uintptr_t chunk = at & ~uintptr_t(cJNHugePagePool::kChunkBytes - 1);
                Check(at % align == 0);
                Check((at - chunk) % slotBytes == 0 && at - chunk + slotBytes <= cJNHugePagePool::kChunkBytes);
                Check(pool.Owns(slot));
                Check(given.insert(slot).second); // no slot given out twice
                Check(freed.empty() || at <= reinterpret_cast<uintptr_t>(*freed.begin()));
                freed.erase(slot);
                for (const cJNHugePagePool& other : pools)
                    Check(&other == &pool || !other.Owns(slot));
                Mark(slot, slotBytes, next);
                live.push_back({slot, next++});
            }
        } else if (op == 1 && !live.empty()) {
            letGo(arg % live.size());
        } else if (op == 2) {
            void* block = std::malloc(size_t(arg) + 1);
            Check(!pool.Owns(block) && !pool.FreeIfOwned(block));
            std::free(block);
            Check(!pool.FreeIfOwned(nullptr));
        } else if (op == 3) {
            while (!live.empty())
                letGo(live.size() - 1);
            Check(pool.Chunks() <= 1);
        }
        Check(pool.Live() == live.size());
        Check(pool.Chunks() <= kMaxChunks);
    }
    while (!live.empty())
        letGo(live.size() - 1);
    Check(pool.Live() == 0 && pool.Chunks() <= 1);
    return 0;
}
