// Builds packed database file images byte by byte, so tests can state exactly what lies where and
// damage any field.
#pragma once

#include <cstring>
#include <vector>

#include "ground/types.h"

struct DBPFTestEntry {
    uint32 type, group, instance, offset, size;
};

class DBPFTestImage {
public:
    DBPFTestImage() : mBytes(96, 0) {
        std::memcpy(mBytes.data(), "DBPF", 4);
        Set(4, 1);
        Set(32, 7);
    }
    // A little-endian word at a byte position, growing the image when needed.
    DBPFTestImage& Set(uint32 at, uint32 value) {
        if (mBytes.size() < at + 4)
            mBytes.resize(at + 4, 0);
        store_le32(mBytes.data() + at, value);
        return *this;
    }
    uint32 Append(const std::vector<uint8>& bytes) {
        const uint32 at = uint32(mBytes.size());
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return at;
    }
    // Appends an index record of these entries and points the header at it.
    uint32 AppendIndex(const std::vector<DBPFTestEntry>& entries) {
        std::vector<uint8> bytes(entries.size() * 20);
        for (size_t i = 0; i < entries.size(); ++i) {
            const uint32 words[5] = {entries[i].type, entries[i].group, entries[i].instance,
                                     entries[i].offset, entries[i].size};
            for (int w = 0; w < 5; ++w)
                store_le32(bytes.data() + i * 20 + w * 4, words[w]);
        }
        const uint32 at = Append(bytes);
        Set(36, uint32(entries.size())).Set(40, at).Set(44, uint32(bytes.size()));
        return at;
    }
    // Appends a hole record listing these (offset, size) pairs and points the header at it.
    uint32 AppendHoles(const std::vector<std::pair<uint32, uint32>>& holes) {
        std::vector<uint8> bytes(holes.size() * 8);
        for (size_t i = 0; i < holes.size(); ++i) {
            store_le32(bytes.data() + i * 8, holes[i].first);
            store_le32(bytes.data() + i * 8 + 4, holes[i].second);
        }
        const uint32 at = Append(bytes);
        Set(48, uint32(holes.size())).Set(52, at).Set(56, uint32(bytes.size()));
        return at;
    }
    std::vector<uint8>& Bytes() { return mBytes; }

private:
    std::vector<uint8> mBytes;
};

inline std::vector<uint8> PatternBytes(uint32 size, uint32 seed) {
    std::vector<uint8> bytes(size);
    uint32 x = seed * 2654435761u + 1;
    for (uint32 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = uint8(x >> 16);
    }
    return bytes;
}

// Bytes that compress well: short runs of a few symbols.
inline std::vector<uint8> CompressibleBytes(uint32 size, uint32 seed) {
    std::vector<uint8> bytes(size);
    for (uint32 i = 0; i < size; ++i)
        bytes[i] = uint8('a' + ((i / 7 + seed) % 5));
    return bytes;
}
