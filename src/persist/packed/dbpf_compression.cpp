#include "persist/packed/dbpf_compression.h"

#include <cstdlib>
#include <new>

#include "persist/savegame/vx9_large_blocks.h"
#include "util/data/jn_compressed_block.h"
#include "util/data/ref_compression.h"

cDBPFBlockMemory& cDBPFBlockMemory::operator=(cDBPFBlockMemory&& other) noexcept {
    if (this != &other) {
        reset();
        mData = other.mData;
        mSize = other.mSize;
        other.mData = nullptr;
        other.mSize = 0;
    }
    return *this;
}

bool cDBPFBlockMemory::Allocate(std::size_t size) {
    reset();
    if (size == 0)
        return false;
    if (size < kVX9LargeBlockSize) {
        mData = static_cast<uint8*>(std::malloc(size));
    } else {
        try {
            mData = static_cast<uint8*>(VX9AllocateLargeBlock(size));
        } catch (const std::bad_alloc&) {
            mData = nullptr;
        }
    }
    if (!mData)
        return false;
    mSize = size;
    return true;
}

void cDBPFBlockMemory::reset() {
    if (mData && mSize < kVX9LargeBlockSize)
        std::free(mData);
    else if (mData)
        VX9FreeLargeBlock(mData, mSize);
    mData = nullptr;
    mSize = 0;
}

bool DBPFIsCompressionCandidate(uint32 type, uint32 size) {
    return size >= kDBPFMinCompressSize && size <= kDBPFMaxCompressSize && type != kDBPFCompressedSetType;
}

bool DBPFCompressRecord(const void* data, uint32 size, std::vector<uint8>& block, bool quick, bool fast) {
    block.clear();
    if (size == 0 || size > kDBPFMaxCompressSize)
        return false;
    try {
        block.resize(JNGetMaxCompressedBlockLength(size));
    } catch (const std::bad_alloc&) {
        block.clear();
        return false;
    }
    uint32 length = 0;
    const int level = fast ? kJNRefFast : quick || DBPFIsQuickCompression(size) ? kJNRefQuick : kJNRefNormal;
    if (!JNCompressBlock(data, size, block.data(), level, length) || length == 0 ||
        !(float(length) / float(size) < kDBPFMaxCompressRatio)) {
        block.clear();
        return false;
    }
    block.resize(length);
    return true;
}

void DBPFCompressRecords(cDBPFRecordToCompress* records, uint32 count, cDBPFRecordsReady* ready) {
    // A block is a length word and a stream (see JNCompressBlock); the streams are made together.
    constexpr uint32 kLengthWordSize = 4;
    std::vector<cJNRefStream> streams;
    std::vector<uint32> owners;
    try {
        for (uint32 i = 0; i < count; ++i) {
            cDBPFRecordToCompress& record = records[i];
            record.block.reset();
            record.stored = 0;
            if (record.size == 0 || record.size > kDBPFMaxCompressSize || record.size >= kJNRefMaxInputLength)
                continue;
            if (!record.block.Allocate(JNGetMaxCompressedBlockLength(record.size)))
                continue;
            cJNRefStream stream;
            stream.source = static_cast<const char*>(record.data);
            stream.length = int32(record.size);
            stream.destination = reinterpret_cast<char*>(record.block.get()) + kLengthWordSize;
            stream.quick = record.quick || record.fast || DBPFIsQuickCompression(record.size);
            stream.fast = record.fast;
            stream.ahead = record.ahead;
            streams.push_back(stream);
            owners.push_back(i);
        }
    } catch (const std::bad_alloc&) {
        for (uint32 i = 0; i < count; ++i)
            records[i].block.reset();
        streams.clear();
        owners.clear();
    }
    // Each stream made becomes its record's block, or none; the records before it that have no
    // stream are ready as they are.
    struct cStreamsReady final : cJNRefStreamsReady {
        cDBPFRecordToCompress* records;
        cDBPFRecordsReady* ready;
        const std::vector<cJNRefStream>& streams;
        const std::vector<uint32>& owners;
        uint32 nextRecord = 0;
        cStreamsReady(cDBPFRecordToCompress* r, cDBPFRecordsReady* y, const std::vector<cJNRefStream>& s,
                      const std::vector<uint32>& o)
            : records(r), ready(y), streams(s), owners(o) {}
        void StreamReady(uint32 k) override {
            cDBPFRecordToCompress& record = records[owners[k]];
            const int32 stream = streams[k].streamLength;
            const uint32 length = stream <= 0 ? 0 : uint32(stream) + kLengthWordSize;
            if (length == 0 || !(float(length) / float(record.size) < kDBPFMaxCompressRatio)) {
                record.block.reset();
            } else {
                store_le32(record.block.get(), length);
                record.stored = length;
            }
            DeliverUpTo(owners[k] + 1);
        }
        void DeliverUpTo(uint32 end) {
            for (; nextRecord < end; ++nextRecord) {
                if (ready)
                    ready->RecordReady(nextRecord);
            }
        }
    } made(records, ready, streams, owners);
    JNEncodeRefStreams(streams.data(), uint32(streams.size()), &made);
    made.DeliverUpTo(count);
}

eDBPFError DBPFDecompressRecord(const uint8* stored, uint32 storedSize, uint32 listedSize, void* out,
                                uint32 capacity, uint32& outLength) {
    outLength = 0;
    if (storedSize == 0 && listedSize == 0)
        return eDBPFError::kNone;
    if (!JNValidateCompressedBlock(stored, storedSize) || JNGetDecompressedBlockLength(stored) != listedSize)
        return eDBPFError::kCompressedDataInvalid;
    if (capacity < listedSize)
        return eDBPFError::kCompressedDataInvalid;
    uint32 length = 0;
    if (!JNDecompressBlock(stored, storedSize, out, capacity, length) || length != listedSize)
        return eDBPFError::kCompressedDataInvalid;
    outLength = length;
    return eDBPFError::kNone;
}
