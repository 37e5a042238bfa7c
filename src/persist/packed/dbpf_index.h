// The index of a packed database file: which bytes of the file hold the record of each key.
//
// In memory the index is a hash map for lookups by key. Whatever leaves the map (the index record
// written to disk, key listings) is put in key order first, so files and listings never depend on
// the map's iteration order.
#pragma once

#include <unordered_map>
#include <vector>

#include "persist/packed/dbpf_format.h"

struct cKWDBPFKeyTGI {
    uint32 type = 0;
    uint32 group = 0;
    uint32 instance = 0;

    friend bool operator==(const cKWDBPFKeyTGI& a, const cKWDBPFKeyTGI& b) {
        return a.type == b.type && a.group == b.group && a.instance == b.instance;
    }
    // Type, then group, then instance, unsigned.
    friend bool operator<(const cKWDBPFKeyTGI& a, const cKWDBPFKeyTGI& b) {
        if (a.type != b.type)
            return a.type < b.type;
        if (a.group != b.group)
            return a.group < b.group;
        return a.instance < b.instance;
    }
};

struct cKWDBPFKeyTGIHash {
    size_t operator()(const cKWDBPFKeyTGI& key) const {
        uint64 h = key.type * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + key.group * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + key.instance * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 32));
    }
};

// Where a record's stored bytes lie, counted from the database start.
struct cKWDBPFRecordDataInfo {
    uint32 offset = 0;
    uint32 size = 0;
};

// One 20-byte index entry.
struct cKWDBPFIndexRecordTGI {
    cKWDBPFKeyTGI key;
    cKWDBPFRecordDataInfo data;
};

using cKWDBPFIndexMap = std::unordered_map<cKWDBPFKeyTGI, cKWDBPFRecordDataInfo, cKWDBPFKeyTGIHash>;

// Reads `count` entries of 20 bytes. A key that occurs again keeps its first entry; later entries
// are dropped and never checked.
void DBPFDecodeIndex(const uint8* bytes, uint32 count, cKWDBPFIndexMap& index);

// Checks every entry of the index against a file of `fileLength` bytes holding the database at
// `start`: the stored bytes of a record lie after the header and within the file (offset at least
// 96, below the file length, offset + size not past its end), and no two records share a byte.
// Records of size 0 take no space and pass wherever their offset points. `others` are further areas
// of the database (the index and hole records) that no record may share a byte with.
eDBPFError DBPFValidateIndex(const cKWDBPFIndexMap& index, uint64 start, uint64 fileLength,
                             const std::vector<cKWDBPFRecordDataInfo>& others = {});

// The index entries in key order.
std::vector<cKWDBPFIndexRecordTGI> DBPFSortedIndex(const cKWDBPFIndexMap& index);

// The index record: every entry in key order, 20 bytes each.
std::vector<uint8> DBPFEncodeIndex(const cKWDBPFIndexMap& index);

// The number of bytes `count` index entries take, or kJNInvalidSize when that exceeds 32 bits.
inline uint32 DBPFIndexBytes(uint32 count) {
    const uint64 bytes = uint64(count) * kDBPFIndexEntrySize;
    return bytes > 0xFFFFFFFEull ? kJNInvalidSize : uint32(bytes);
}
