#include "persist/packed/dbpf_holes.h"

#include <algorithm>

bool cKWDBPFHoleList::Insert(uint32 offset, uint32 size) {
    if (size == 0)
        return false;
    return mHoles.emplace(size, offset).second;
}

bool cKWDBPFHoleList::TakeBestFit(uint32 size, uint32& offset) {
    if (size == 0)
        return false;
    auto it = mHoles.lower_bound(size);
    if (it == mHoles.end())
        return false;
    const uint32 holeSize = it->first;
    offset = it->second;
    mHoles.erase(it);
    if (holeSize > size)
        Insert(offset + size, holeSize - size);
    return true;
}

uint64 cKWDBPFHoleList::TotalSize() const {
    uint64 total = 0;
    for (const auto& [size, offset] : mHoles)
        total += size;
    return total;
}

std::vector<cKWDBPFHoleRecord> cKWDBPFHoleList::Holes() const {
    std::vector<cKWDBPFHoleRecord> holes;
    holes.reserve(mHoles.size());
    for (const auto& [size, offset] : mHoles)
        holes.push_back({offset, size});
    return holes;
}

bool DBPFValidateHoleRecord(uint32 count, uint32 offset, uint32 size, uint64 start, uint64 fileLength) {
    if (count != size / kDBPFHoleEntrySize)
        return false;
    return offset == 0 || (offset >= kDBPFHeaderSize && start + offset < fileLength);
}

void DBPFDecodeHoles(const uint8* bytes, uint32 count, cKWDBPFHoleList& holes) {
    for (uint32 i = 0; i < count; ++i) {
        const uint8* entry = bytes + uint64(i) * kDBPFHoleEntrySize;
        holes.Insert(load_le32(entry), load_le32(entry + 4));
    }
}

std::vector<uint8> DBPFEncodeHoles(const cKWDBPFHoleList& holes) {
    const std::vector<cKWDBPFHoleRecord> list = holes.Holes();
    std::vector<uint8> bytes(list.size() * kDBPFHoleEntrySize);
    uint8* out = bytes.data();
    for (const cKWDBPFHoleRecord& hole : list) {
        store_le32(out, hole.offset);
        store_le32(out + 4, hole.size);
        out += kDBPFHoleEntrySize;
    }
    return bytes;
}

uint32 DBPFDropUnsafeHoles(cKWDBPFHoleList& holes, const cKWDBPFIndexMap& index,
                           const std::vector<cKWDBPFRecordDataInfo>& used, uint64 start, uint64 fileLength) {
    struct Span {
        uint64 begin;
        uint64 end;
    };
    std::vector<Span> live;
    live.reserve(index.size() + used.size());
    for (const auto& [key, data] : index) {
        if (data.size != 0)
            live.push_back({data.offset, uint64(data.offset) + data.size});
    }
    for (const cKWDBPFRecordDataInfo& area : used) {
        if (area.size != 0)
            live.push_back({area.offset, uint64(area.offset) + area.size});
    }
    std::sort(live.begin(), live.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // The live areas do not overlap one another (the index check made sure), so their ends ascend
    // with their beginnings and a binary search finds the only candidates.
    auto overlapsLive = [&live](uint64 begin, uint64 end) {
        auto it = std::upper_bound(live.begin(), live.end(), begin,
                                   [](uint64 value, const Span& span) { return value < span.begin; });
        if (it != live.end() && it->begin < end)
            return true;
        return it != live.begin() && std::prev(it)->end > begin;
    };

    std::vector<cKWDBPFHoleRecord> list = holes.Holes();
    std::sort(list.begin(), list.end(),
              [](const cKWDBPFHoleRecord& a, const cKWDBPFHoleRecord& b) { return a.offset < b.offset; });
    cKWDBPFHoleList kept;
    uint32 dropped = 0;
    uint64 previousEnd = 0;
    for (const cKWDBPFHoleRecord& hole : list) {
        const uint64 begin = hole.offset;
        const uint64 end = begin + hole.size;
        const bool safe = begin >= kDBPFHeaderSize && start + end <= fileLength && begin >= previousEnd &&
                          !overlapsLive(begin, end);
        if (safe) {
            kept.Insert(hole.offset, hole.size);
            previousEnd = end;
        } else {
            ++dropped;
        }
    }
    holes = kept;
    return dropped;
}
