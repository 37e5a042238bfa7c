// The resource key: the address of every record and resource, three unsigned 32-bit words in the
// order type, group, instance.
//
// Two keys are equal when all three words are; keys order by type, then group, then instance, each
// compared unsigned. Every ordered map keyed by resource key uses this order.
#pragma once

#include <cstddef>
#include <functional>

#include "ground/types.h"

class cKWPersistResourceKey {
public:
    constexpr cKWPersistResourceKey() = default;
    constexpr cKWPersistResourceKey(uint32 type, uint32 group, uint32 instance)
        : mType(type), mGroup(group), mInstance(instance) {}

    constexpr bool operator==(const cKWPersistResourceKey& other) const {
        return mType == other.mType && mGroup == other.mGroup && mInstance == other.mInstance;
    }
    constexpr bool operator!=(const cKWPersistResourceKey& other) const { return !(*this == other); }
    constexpr bool operator<(const cKWPersistResourceKey& other) const {
        if (mType != other.mType)
            return mType < other.mType;
        if (mGroup != other.mGroup)
            return mGroup < other.mGroup;
        return mInstance < other.mInstance;
    }
    constexpr bool operator>(const cKWPersistResourceKey& other) const { return other < *this; }
    constexpr bool operator<=(const cKWPersistResourceKey& other) const { return !(other < *this); }
    constexpr bool operator>=(const cKWPersistResourceKey& other) const { return !(*this < other); }

    uint32 mType = 0;
    uint32 mGroup = 0;
    uint32 mInstance = 0;
};

// For hash maps keyed by resource key. The value mixes the three words; it never decides an order.
template <> struct std::hash<cKWPersistResourceKey> {
    std::size_t operator()(const cKWPersistResourceKey& key) const noexcept {
        uint64 h = key.mType * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + key.mGroup * 0xC2B2AE3D27D4EB4Full;
        h ^= (h >> 31) + key.mInstance * 0x165667B19E3779F9ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};
