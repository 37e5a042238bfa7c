// The free areas (holes) of a packed database file and the hole record that lists them.
//
// The list is keyed by size alone, so it holds at most one hole of each size; an area freed while a
// hole of its size is listed stays free but untracked until the database is compacted. Walking the
// list goes from the smallest hole to the largest, which is also the order of the hole record.
#pragma once

#include <map>
#include <vector>

#include "persist/packed/dbpf_format.h"
#include "persist/packed/dbpf_index.h"

struct cKWDBPFHoleRecord {
    uint32 offset = 0;
    uint32 size = 0;
};

class cKWDBPFHoleList {
public:
    // Adds a hole; false (nothing added) when its size is 0 or a hole of that size is listed.
    bool Insert(uint32 offset, uint32 size);
    // Takes the smallest hole of at least `size` bytes (size > 0) and gives its first `size` bytes
    // to the caller; the rest goes back into the list as a hole. False when no hole is big enough.
    bool TakeBestFit(uint32 size, uint32& offset);

    uint32 Count() const { return uint32(mHoles.size()); }
    uint64 TotalSize() const;
    bool Empty() const { return mHoles.empty(); }
    void Clear() { mHoles.clear(); }
    // The holes, smallest first.
    std::vector<cKWDBPFHoleRecord> Holes() const;

private:
    std::map<uint32, uint32> mHoles; // size -> offset
};

// True when a hole record of `count` entries and `size` bytes at `offset` is acceptable: count is
// size / 8 and the offset is 0, or at least 96 and within the file.
bool DBPFValidateHoleRecord(uint32 count, uint32 offset, uint32 size, uint64 start, uint64 fileLength);

// Reads `count` entries of 8 bytes into the list (later holes of an equal size are dropped).
void DBPFDecodeHoles(const uint8* bytes, uint32 count, cKWDBPFHoleList& holes);

// The hole record: offset and size of every hole, smallest first.
std::vector<uint8> DBPFEncodeHoles(const cKWDBPFHoleList& holes);

// Drops every hole that could not be free space: one that starts inside the header, runs past the
// end of the file, or shares a byte with a record, with one of the `used` areas (the index and hole
// records) or with another hole. Reusing such a hole would overwrite live data. Returns how many
// were dropped.
uint32 DBPFDropUnsafeHoles(cKWDBPFHoleList& holes, const cKWDBPFIndexMap& index,
                           const std::vector<cKWDBPFRecordDataInfo>& used, uint64 start, uint64 fileLength);
