#include "util/io/jn_mem_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The copies are loops the compiler turns into vector loads and stores; it must not turn the plain
// one into a call of the C library's memcpy, whose string-move instruction, on processors where the
// library picks it for blocks of a few KiB, was thirty times slower than the loop.
#if defined(__clang__)
#define JN_OWN_COPY_LOOP __attribute__((no_builtin("memcpy")))
#else
#define JN_OWN_COPY_LOOP
#endif

namespace nJNMemStream {

template <typename tWord>
inline void CopyWordsLoop(uint8* to, const uint8* from, size_t count, bool reverse) {
    // Two loops, so that each is one vector loop.
    if (!reverse) {
        for (size_t i = 0; i < count; ++i) {
            tWord word;
            __builtin_memcpy(&word, from + i * sizeof(tWord), sizeof word);
            __builtin_memcpy(to + i * sizeof(tWord), &word, sizeof word);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        tWord word;
        __builtin_memcpy(&word, from + i * sizeof(tWord), sizeof word);
        if constexpr (sizeof(tWord) == 2)
            word = __builtin_bswap16(word);
        else
            word = __builtin_bswap32(word);
        __builtin_memcpy(to + i * sizeof(tWord), &word, sizeof word);
    }
}

JN_OWN_COPY_LOOP void CopyWords16(uint8* to, const uint8* from, size_t count, bool reverse) {
    CopyWordsLoop<uint16>(to, from, count, reverse);
}

JN_OWN_COPY_LOOP void CopyWords32(uint8* to, const uint8* from, size_t count, bool reverse) {
    CopyWordsLoop<uint32>(to, from, count, reverse);
}

} // namespace nJNMemStream

cJNMemOStream::~cJNMemOStream() {
    std::free(mBegin);
}

bool cJNMemOStream::Init(bool byteSwap) {
    cJNOStream::Init(byteSwap);
    OpenWindow();
    return true;
}

void cJNMemOStream::Fail() {
    mError = true;
    OpenWindow();
}

void cJNMemOStream::Clear() {
    mPutNext = mBegin;
    mError = false;
    OpenWindow();
}

bool cJNMemOStream::Reserve(uint32 capacity) {
    if (capacity <= static_cast<uint32>(mCapacityEnd - mBegin))
        return true;
    const size_t size = static_cast<size_t>(mPutNext - mBegin);
    auto* grown = static_cast<uint8*>(std::realloc(mBegin, capacity));
    if (!grown)
        return false;
    mBegin = grown;
    mPutNext = grown + size;
    mCapacityEnd = grown + capacity;
    OpenWindow();
    return true;
}

bool cJNMemOStream::Grow(uint64 needed) {
    if (needed > 0xFFFFFFFFu)
        return false;
    if (needed <= static_cast<uint64>(mCapacityEnd - mBegin))
        return true;
    const uint64 doubled = 2 * static_cast<uint64>(mCapacityEnd - mBegin);
    const uint64 capacity = std::min<uint64>(std::max<uint64>({needed, doubled, 256}), 0xFFFFFFFFu);
    return Reserve(static_cast<uint32>(capacity));
}

bool cJNMemOStream::SetVoid(const void* data, uint32 count) {
    if (mError)
        return false;
    if (count == 0)
        return true;
    if (!Grow(static_cast<uint64>(mPutNext - mBegin) + count)) {
        Fail();
        return false;
    }
    std::memcpy(mPutNext, data, count);
    mPutNext += count;
    return true;
}

cJNMemIStream::cJNMemIStream(const void* data, uint32 size, bool byteSwap) : cJNIStream(byteSwap) {
    Attach(data, size);
}

bool cJNMemIStream::Init(bool byteSwap) {
    cJNIStream::Init(byteSwap);
    OpenWindow();
    return true;
}

bool cJNMemIStream::Skip(uint32 count) {
    if (mError || count > static_cast<uint32>(mEnd - mGetNext)) {
        SetError();
        return false;
    }
    mGetNext += count;
    return true;
}

bool cJNMemIStream::GetVoid(void* data, uint32 count) {
    if (mError || count > static_cast<uint32>(mEnd - mGetNext)) {
        SetError();
        return false;
    }
    if (count > 0)
        std::memcpy(data, mGetNext, count);
    mGetNext += count;
    return true;
}
