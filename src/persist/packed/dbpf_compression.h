// How a packed database file compresses and decompresses its records: one compressed block per
// record, used only when it saves at least a fifth of the bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "persist/packed/dbpf_format.h"
#include "util/data/ref_compression.h"

// Records of fewer bytes are never compressed.
inline constexpr uint32 kDBPFMinCompressSize = 50;
// Records of more bytes are never compressed.
inline constexpr uint32 kDBPFMaxCompressSize = 16000000;
// Records of more bytes are compressed in the compressor's quick mode.
inline constexpr uint32 kDBPFQuickCompressSize = 250000;
// A block is kept only when block length / record size is below this.
inline constexpr float kDBPFMaxCompressRatio = 0.8f;

// True when a record of `size` bytes under a key of `type` may be compressed at all.
bool DBPFIsCompressionCandidate(uint32 type, uint32 size);
// Whether a record of `size` bytes is compressed in the compressor's quick mode.
inline bool DBPFIsQuickCompression(uint32 size) { return size > kDBPFQuickCompressSize; }

// Compresses the record into `block`. True when the block is to be stored in place of the record:
// compression worked and the block is below 0.8 of the record's size. Otherwise `block` is empty.
// `quick` asks for quick mode whatever the size (otherwise DBPFIsQuickCompression decides), `fast`
// for the compressor's fast mode.
bool DBPFCompressRecord(const void* data, uint32 size, std::vector<uint8>& block, bool quick = false,
                        bool fast = false);

// Memory for a compressed block, in the large blocks kept between saves (see vx9_large_blocks.h):
// a large city's blocks take tens of megabytes at each save, which memory new to the process would
// make the system fault in page by page each time.
class cDBPFBlockMemory {
public:
    cDBPFBlockMemory() = default;
    ~cDBPFBlockMemory() { reset(); }
    cDBPFBlockMemory(const cDBPFBlockMemory&) = delete;
    cDBPFBlockMemory& operator=(const cDBPFBlockMemory&) = delete;
    cDBPFBlockMemory(cDBPFBlockMemory&& other) noexcept : mData(other.mData), mSize(other.mSize) {
        other.mData = nullptr;
        other.mSize = 0;
    }
    cDBPFBlockMemory& operator=(cDBPFBlockMemory&& other) noexcept;

    // `size` bytes, their values unspecified; false (none) when there is no memory.
    bool Allocate(std::size_t size);
    void reset();
    uint8* get() const { return mData; }
    explicit operator bool() const { return mData != nullptr; }

private:
    uint8* mData = nullptr;
    std::size_t mSize = 0;
};

// A record for DBPFCompressRecords, and the block made for it: `stored` bytes at `block` when the
// block is to be stored in place of the record, else no block. `quick` compresses the record in quick
// mode whatever its size (otherwise DBPFIsQuickCompression decides), with `fast` in the compressor's
// fast mode. `ahead`, when set, holds spans of the record encoded ahead from its bytes, in the
// record's mode.
struct cDBPFRecordToCompress {
    const void* data = nullptr;
    uint32 size = 0;
    bool quick = false;
    bool fast = false;
    cJNRefSpansAhead* ahead = nullptr;
    cDBPFBlockMemory block;
    uint32 stored = 0;
};

// Told of each record of DBPFCompressRecords as soon as it is ready: its block made (or none).
class cDBPFRecordsReady {
public:
    virtual void RecordReady(uint32 record) = 0;

protected:
    ~cDBPFRecordsReady() = default;
};

// Compresses the records side by side on the processors, each into the same block, kept or not, as
// DBPFCompressRecord would make it alone (in quick mode, for a record that asks for it). With
// `ready`, each record is handed to it on the calling thread as soon as it and every record before
// it are ready, in order, while the other processors go on with the records after it.
void DBPFCompressRecords(cDBPFRecordToCompress* records, uint32 count, cDBPFRecordsReady* ready = nullptr);

// Decompresses the `storedSize` stored bytes of a record that the compressed set lists with
// `listedSize` uncompressed bytes into `out`, which holds `capacity` bytes. Fails (outLength 0) when
// the block is malformed, declares a size other than the listed one, or does not fit.
eDBPFError DBPFDecompressRecord(const uint8* stored, uint32 storedSize, uint32 listedSize, void* out,
                                uint32 capacity, uint32& outLength);
