#include "persist/packed/dbpf_compression.h"

#include <new>

#include "util/data/jn_compressed_block.h"

bool DBPFIsCompressionCandidate(uint32 type, uint32 size) {
    return size >= kDBPFMinCompressSize && size <= kDBPFMaxCompressSize && type != kDBPFCompressedSetType;
}

bool DBPFCompressRecord(const void* data, uint32 size, std::vector<uint8>& block) {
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
    if (!JNCompressBlock(data, size, block.data(), size > kDBPFQuickCompressSize, length) || length == 0 ||
        !(float(length) / float(size) < kDBPFMaxCompressRatio)) {
        block.clear();
        return false;
    }
    block.resize(length);
    return true;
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
