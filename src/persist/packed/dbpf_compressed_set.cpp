#include "persist/packed/dbpf_compressed_set.h"

#include <algorithm>

#include "util/data/ref_compression.h"

void DBPFDecodeCompressedSet(const uint8* bytes, uint32 length, cKWDBPFCompressedSet& set) {
    const uint32 count = length / kDBPFCompressedSetEntrySize;
    set.reserve(set.size() + count);
    for (uint32 i = 0; i < count; ++i) {
        const uint8* entry = bytes + uint64(i) * kDBPFCompressedSetEntrySize;
        const cKWDBPFKeyTGI key{load_le32(entry), load_le32(entry + 4), load_le32(entry + 8)};
        set.emplace(key, load_le32(entry + 12));
    }
}

eDBPFError DBPFValidateCompressedSet(const cKWDBPFCompressedSet& set, const cKWDBPFIndexMap& index) {
    for (const auto& [key, size] : set) {
        const auto it = index.find(key);
        if (it == index.end())
            continue;
        const uint64 stored = it->second.size;
        if (size >= kJNRefMaxInputLength || size > stored / 4 * kJNRefMaxCopyLength + stored % 4)
            return eDBPFError::kCompressedSetInvalid;
    }
    return eDBPFError::kNone;
}

std::vector<uint8> DBPFEncodeCompressedSet(const cKWDBPFCompressedSet& set) {
    std::vector<std::pair<cKWDBPFKeyTGI, uint32>> entries(set.begin(), set.end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8> bytes(entries.size() * kDBPFCompressedSetEntrySize);
    uint8* out = bytes.data();
    for (const auto& [key, size] : entries) {
        store_le32(out, key.type);
        store_le32(out + 4, key.group);
        store_le32(out + 8, key.instance);
        store_le32(out + 12, size);
        out += kDBPFCompressedSetEntrySize;
    }
    return bytes;
}
