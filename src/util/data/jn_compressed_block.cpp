#include "util/data/jn_compressed_block.h"

#include "util/data/ref_compression.h"

namespace {

constexpr uint32 kLengthWordSize = 4;

// Length word, stream header and end command of the shortest block with this signature: the
// header has one size field (3 bytes, or 4 with bit 15), two with bit 8.
uint32 MinimumBlockLength(uint16 signature) {
    const uint32 field = (signature & kJNRefSignatureWide) ? 4u : 3u;
    return kLengthWordSize + 2 + field * ((signature & 0x100) ? 2u : 1u) + 1;
}

} // namespace

uint32 JNGetMaxCompressedBlockLength(uint32 n) {
    return n * 15 / 10 + 1024;
}

bool JNCompressBlock(const void* source, uint32 length, uint8* destination, int level, uint32& outLength) {
    outLength = 0;
    if (destination == nullptr || length >= kJNRefMaxInputLength)
        return false;
    const int flags = level;
    const int32 stream = encoderef(static_cast<const char*>(source), int32(length),
                                   reinterpret_cast<char*>(destination) + kLengthWordSize, &flags);
    if (stream <= 0)
        return false;
    const uint32 total = uint32(stream) + kLengthWordSize;
    store_le32(destination, total);
    outLength = total;
    return true;
}

bool JNValidateCompressedBlock(const uint8* block, uint32 length) {
    if (block == nullptr || length < kLengthWordSize + 2)
        return false;
    const char* stream = reinterpret_cast<const char*>(block) + kLengthWordSize;
    if (!isref(stream, length - kLengthWordSize))
        return false;
    const uint32 minimum = MinimumBlockLength(load_be16(stream));
    const uint32 word = load_le32(block);
    if (length < minimum || word < minimum || word > length || word > kJNMaxCompressedBlockLength)
        return false;
    // A wide header's size field can claim up to 4 GiB; callers size their buffers from it once the
    // block validates, so it is held to what the encoder can have been given.
    return sizeref(stream, word - kLengthWordSize) <= kJNRefMaxInputLength;
}

bool JNDecompressBlock(const uint8* block, uint32 length, void* destination, uint32 destinationLength,
                       uint32& outLength) {
    if (!JNValidateCompressedBlock(block, length))
        return false;
    // The length word bounds the stream; anything after it is not part of the block.
    const uint32 streamLength = load_le32(block) - kLengthWordSize;
    const uint32 size = decoderef(reinterpret_cast<const char*>(block) + kLengthWordSize, streamLength,
                                  nullptr, static_cast<char*>(destination), destinationLength);
    if (size == kJNInvalidSize)
        return false;
    outLength = size;
    return true;
}

uint32 JNGetCompressedBlockLength(const uint8* block) {
    return load_le32(block);
}

uint32 JNGetDecompressedBlockLength(const uint8* block) {
    const uint32 word = load_le32(block);
    if (word < kLengthWordSize)
        return 0;
    const uint32 size =
        sizeref(reinterpret_cast<const char*>(block) + kLengthWordSize, word - kLengthWordSize);
    return size == kJNInvalidSize ? 0 : size;
}
