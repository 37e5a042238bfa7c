#include "imagelib/codecs/dravo_ref.h"

#include "util/data/ref_compression.h"

int32 REF_is(const void* stream) {
    if (stream == nullptr)
        return 0;
    const uint32 kind = load_be16(stream);
    return (kind & 0x7EFF) == 0x10FB ? 1 : 0; // 0x10FB, 0x11FB, 0x90FB, 0x91FB
}

int64 REF_size(const void* stream, int64 length) {
    if (stream == nullptr || length < 2 || !REF_is(stream))
        return -1;
    const uint32 size = sizeref(static_cast<const char*>(stream), uint32(length > 0xFFFFFFFF ? 0xFFFFFFFF : length));
    return size == kJNInvalidSize ? -1 : int64(size);
}

int64 REF_mostdecoded(int64 length) {
    return length <= 0 ? 0 : length / 4 * int64(kJNRefMaxCopyLength) + length % 4;
}

int64 REF_decode(void* dst, int64 capacity, const void* src, int64 length, int32* consumed) {
    if (consumed != nullptr)
        *consumed = 0;
    if (src == nullptr)
        return 0;
    if (length < 2 || !REF_is(src) || capacity < 0)
        return -1;
    const uint32 in = uint32(length > 0xFFFFFFFF ? 0xFFFFFFFF : length);
    const uint32 room = uint32(capacity > 0xFFFFFFFF ? 0xFFFFFFFF : capacity);
    const uint32 size = decoderef(static_cast<const char*>(src), in, consumed, static_cast<char*>(dst), room);
    return size == kJNInvalidSize ? -1 : int64(size);
}

int64 REF_encodebound(int64 length) {
    return length < 0 ? 0 : length * 15 / 10 + 1024;
}

int32 REF_encode(void* dst, const void* src, int32 length) {
    if (dst == nullptr || (src == nullptr && length > 0) || length < 0 || uint32(length) >= kJNRefMaxInputLength)
        return 0;
    return encoderef(static_cast<const char*>(src), length, static_cast<char*>(dst), nullptr);
}
