// Fixed-width integer names and host-independent byte-order helpers.
//
// Every stored value of the system is little-endian and goes through these helpers, so the code
// never depends on the host's byte order. The few big-endian fields use the _be forms. A
// little-endian host stores a value whole (the same bytes): the compiler does not always make one
// store of the four byte stores, at a position added to a pointer in particular.
#pragma once

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

// A size or position that cannot be given.
inline constexpr uint32 kJNInvalidSize = 0xFFFFFFFFu;

inline uint16 load_le16(const void* p) {
    const auto* b = static_cast<const uint8*>(p);
    return static_cast<uint16>(b[0] | (b[1] << 8));
}
inline uint32 load_le32(const void* p) {
    const auto* b = static_cast<const uint8*>(p);
    return uint32(b[0]) | (uint32(b[1]) << 8) | (uint32(b[2]) << 16) | (uint32(b[3]) << 24);
}
inline uint64 load_le64(const void* p) {
    const auto* b = static_cast<const uint8*>(p);
    return uint64(load_le32(b)) | (uint64(load_le32(b + 4)) << 32);
}
inline uint16 load_be16(const void* p) {
    const auto* b = static_cast<const uint8*>(p);
    return static_cast<uint16>((b[0] << 8) | b[1]);
}
inline uint32 load_be24(const void* p) {
    const auto* b = static_cast<const uint8*>(p);
    return (uint32(b[0]) << 16) | (uint32(b[1]) << 8) | uint32(b[2]);
}
inline uint32 load_be32(const void* p) {
    const auto* b = static_cast<const uint8*>(p);
    return (uint32(b[0]) << 24) | (uint32(b[1]) << 16) | (uint32(b[2]) << 8) | uint32(b[3]);
}
inline uint64 load_be64(const void* p) {
    const auto* b = static_cast<const uint8*>(p);
    return (uint64(load_be32(b)) << 32) | uint64(load_be32(b + 4));
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline void store_le16(void* p, uint16 v) { __builtin_memcpy(p, &v, sizeof v); }
inline void store_le32(void* p, uint32 v) { __builtin_memcpy(p, &v, sizeof v); }
inline void store_le64(void* p, uint64 v) { __builtin_memcpy(p, &v, sizeof v); }
#else
inline void store_le16(void* p, uint16 v) {
    auto* b = static_cast<uint8*>(p);
    b[0] = uint8(v);
    b[1] = uint8(v >> 8);
}
inline void store_le32(void* p, uint32 v) {
    auto* b = static_cast<uint8*>(p);
    b[0] = uint8(v);
    b[1] = uint8(v >> 8);
    b[2] = uint8(v >> 16);
    b[3] = uint8(v >> 24);
}
inline void store_le64(void* p, uint64 v) {
    auto* b = static_cast<uint8*>(p);
    store_le32(b, uint32(v));
    store_le32(b + 4, uint32(v >> 32));
}
#endif
inline void store_be16(void* p, uint16 v) {
    auto* b = static_cast<uint8*>(p);
    b[0] = uint8(v >> 8);
    b[1] = uint8(v);
}
inline void store_be24(void* p, uint32 v) {
    auto* b = static_cast<uint8*>(p);
    b[0] = uint8(v >> 16);
    b[1] = uint8(v >> 8);
    b[2] = uint8(v);
}
inline void store_be32(void* p, uint32 v) {
    auto* b = static_cast<uint8*>(p);
    b[0] = uint8(v >> 24);
    b[1] = uint8(v >> 16);
    b[2] = uint8(v >> 8);
    b[3] = uint8(v);
}
inline void store_be64(void* p, uint64 v) {
    auto* b = static_cast<uint8*>(p);
    store_be32(b, uint32(v >> 32));
    store_be32(b + 4, uint32(v));
}
