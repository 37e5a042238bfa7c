#include "persist/packed/dbpf_index.h"

#include <algorithm>

void DBPFDecodeIndex(const uint8* bytes, uint32 count, cKWDBPFIndexMap& index) {
    index.reserve(index.size() + count);
    for (uint32 i = 0; i < count; ++i) {
        const uint8* entry = bytes + uint64(i) * kDBPFIndexEntrySize;
        const cKWDBPFKeyTGI key{load_le32(entry), load_le32(entry + 4), load_le32(entry + 8)};
        index.emplace(key, cKWDBPFRecordDataInfo{load_le32(entry + 12), load_le32(entry + 16)});
    }
}

eDBPFError DBPFValidateIndex(const cKWDBPFIndexMap& index, uint64 start, uint64 fileLength,
                             const std::vector<cKWDBPFRecordDataInfo>& others) {
    std::vector<cKWDBPFRecordDataInfo> spans;
    spans.reserve(index.size() + others.size());
    for (const cKWDBPFRecordDataInfo& other : others) {
        if (other.size != 0)
            spans.push_back(other);
    }
    for (const auto& [key, data] : index) {
        if (data.size == 0)
            continue;
        if (data.offset < kDBPFHeaderSize || start + data.offset >= fileLength ||
            !DBPFSpanInFile(start, data.offset, data.size, fileLength))
            return eDBPFError::kIndexEntryOutsideFile;
        spans.push_back(data);
    }
    std::sort(spans.begin(), spans.end(), [](const cKWDBPFRecordDataInfo& a, const cKWDBPFRecordDataInfo& b) {
        return a.offset < b.offset;
    });
    for (size_t i = 1; i < spans.size(); ++i) {
        if (uint64(spans[i - 1].offset) + spans[i - 1].size > spans[i].offset)
            return eDBPFError::kIndexEntriesOverlap;
    }
    return eDBPFError::kNone;
}

std::vector<cKWDBPFIndexRecordTGI> DBPFSortedIndex(const cKWDBPFIndexMap& index) {
    std::vector<cKWDBPFIndexRecordTGI> entries;
    entries.reserve(index.size());
    for (const auto& [key, data] : index)
        entries.push_back({key, data});
    std::sort(entries.begin(), entries.end(),
              [](const cKWDBPFIndexRecordTGI& a, const cKWDBPFIndexRecordTGI& b) { return a.key < b.key; });
    return entries;
}

std::vector<uint8> DBPFEncodeIndex(const cKWDBPFIndexMap& index) {
    const std::vector<cKWDBPFIndexRecordTGI> entries = DBPFSortedIndex(index);
    std::vector<uint8> bytes(entries.size() * kDBPFIndexEntrySize);
    uint8* out = bytes.data();
    for (const cKWDBPFIndexRecordTGI& entry : entries) {
        store_le32(out, entry.key.type);
        store_le32(out + 4, entry.key.group);
        store_le32(out + 8, entry.key.instance);
        store_le32(out + 12, entry.data.offset);
        store_le32(out + 16, entry.data.size);
        out += kDBPFIndexEntrySize;
    }
    return bytes;
}
