// Packed database files as lists of records, for the fuzz targets whose mutators change what a
// packed file holds rather than its raw bytes: a file is read into its records (decompressed) by
// the store the game reads with, changed there, and written out again whole and valid (header,
// index, compressed set and every record's sizes made right), so that the readers behind the
// file's checks see the change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/fuzz_scratch_file.h"
#include "persist/packed/dbpf_compressed_set.h"
#include "persist/packed/dbpf_compression.h"
#include "persist/packed/dbpf_format.h"
#include "persist/packed/dbpf_index.h"
#include "persist/packed/dbpf_store.h"
#include "util/text/jn_string.h"

namespace fuzzpacked {

struct Record {
    cKWDBPFKeyTGI key;
    std::vector<uint8> bytes; // as the reader sees them, uncompressed
    bool compressed = false;  // stored as a compressed block (when that saves space)
    // The bytes are stored as they are, listed in the compressed set as a block of `listedSize`
    // bytes uncompressed (a block that may be malformed, for the readers that decode it).
    bool block = false;
    uint32 listedSize = 0;
};

// The records of the packed file at `path`, in key order (the compressed set aside); false when it
// does not open or a record does not read whole.
inline bool ReadRecords(const std::string& path, std::vector<Record>& records) {
    records.clear();
    cKWDBPFStore store;
    store.SetPath(cJNString(path.c_str()));
    if (!store.Open(false))
        return false;
    for (const cKWDBPFKeyTGI& key : store.Keys()) {
        Record record{key, {}, store.IsCompressed(key)};
        if (!store.ReadRecord(key, record.bytes))
            return false;
        records.push_back(std::move(record));
    }
    return true;
}

// The same for bytes in memory, through a scratch file of the process.
inline bool ParseRecords(const uint8_t* data, size_t size, std::vector<Record>& records) {
    static const std::string path = fuzzfile::ScratchPath("fuzz_packed_parse");
    return fuzzfile::WriteWhole(path, data, size) && ReadRecords(path, records);
}

// A packed file holding the records in their order: the header, each record's bytes (a compressed
// block where asked and where compression pays), the compressed set and the index, all sizes and
// offsets as a reader checks them. A key listed twice keeps its first record.
inline std::vector<uint8> WritePacked(const std::vector<Record>& records) {
    std::vector<uint8> file(kDBPFHeaderSize, 0);
    cKWDBPFIndexMap index;
    cKWDBPFCompressedSet compressed;
    for (const Record& record : records) {
        if (index.count(record.key) != 0 || record.key == kDBPFCompressedSetKey)
            continue;
        const auto size = static_cast<uint32>(record.bytes.size());
        std::vector<uint8> block;
        const bool packed = !record.block && record.compressed && size <= kDBPFMaxCompressSize &&
                            DBPFIsCompressionCandidate(record.key.type, size) &&
                            DBPFCompressRecord(record.bytes.data(), size, block, true, true);
        const std::vector<uint8>& stored = packed ? block : record.bytes;
        index[record.key] = {static_cast<uint32>(file.size()), static_cast<uint32>(stored.size())};
        if (packed)
            compressed[record.key] = size;
        else if (record.block)
            compressed[record.key] = record.listedSize;
        file.insert(file.end(), stored.begin(), stored.end());
    }
    if (!compressed.empty()) {
        const std::vector<uint8> set = DBPFEncodeCompressedSet(compressed);
        index[kDBPFCompressedSetKey] = {static_cast<uint32>(file.size()), static_cast<uint32>(set.size())};
        file.insert(file.end(), set.begin(), set.end());
    }
    cKWDBPFHeaderRecord header = DBPFMakeEmptyHeader(0, 0, 0);
    const std::vector<uint8> entries = DBPFEncodeIndex(index);
    // An empty index lies nowhere, as in a new database (the header must point inside the file).
    if (!index.empty()) {
        header.indexCount = static_cast<uint32>(index.size());
        header.indexOffset = static_cast<uint32>(file.size());
        header.indexSize = static_cast<uint32>(entries.size());
        file.insert(file.end(), entries.begin(), entries.end());
    }
    DBPFEncodeHeader(header, file.data());
    return file;
}

} // namespace fuzzpacked
