#include "util/text/jn_memset.h"

#include <cstdint>
#include <cstring>

namespace {

// Unaligned-safe stores; the compiler turns them into single moves.
inline void Store16(unsigned char* p, uint16 v) {
    std::memcpy(p, &v, sizeof v);
}
inline void Store32(unsigned char* p, uint32 v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace

void* memset8(void* dest, uint8 value, uint32 count) {
    return std::memset(dest, value, count);
}

void* memset16(void* dest, uint16 value, uint32 count) {
    auto* p = static_cast<unsigned char*>(dest);
    if (count > 32) {
        if (reinterpret_cast<uintptr_t>(p) % 4 != 0) {
            Store16(p, value);
            p += 2;
            --count;
        }
        const uint32 pair = (uint32(value) << 16) | value;
        for (uint32 pairs = count / 2; pairs > 0; --pairs, p += 4)
            Store32(p, pair);
        if (count % 2 != 0)
            Store16(p, value);
        return dest;
    }
    for (; count > 0; --count, p += 2)
        Store16(p, value);
    return dest;
}

void* memset32(void* dest, uint32 value, uint32 count) {
    auto* p = static_cast<unsigned char*>(dest);
    for (; count >= 8; count -= 8, p += 32) {
        Store32(p, value);
        Store32(p + 4, value);
        Store32(p + 8, value);
        Store32(p + 12, value);
        Store32(p + 16, value);
        Store32(p + 20, value);
        Store32(p + 24, value);
        Store32(p + 28, value);
    }
    for (; count > 0; --count, p += 4)
        Store32(p, value);
    return dest;
}
