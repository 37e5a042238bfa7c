#include "util/io/jn_mem_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

cJNMemOStream::~cJNMemOStream() {
    std::free(mBegin);
}

void cJNMemOStream::Fail() {
    mError = true;
    mLimit = mCursor;
}

void cJNMemOStream::Clear() {
    mCursor = mBegin;
    mLimit = mCapacityEnd;
    mError = false;
}

bool cJNMemOStream::Reserve(uint32 capacity) {
    if (capacity <= static_cast<uint32>(mCapacityEnd - mBegin))
        return true;
    const size_t size = static_cast<size_t>(mCursor - mBegin);
    auto* grown = static_cast<uint8*>(std::realloc(mBegin, capacity));
    if (!grown)
        return false;
    mBegin = grown;
    mCursor = grown + size;
    mCapacityEnd = grown + capacity;
    mLimit = mError ? mCursor : mCapacityEnd;
    return true;
}

bool cJNMemOStream::SetVoid(const void* data, uint32 count) {
    if (mError)
        return false;
    if (count == 0)
        return true;
    const uint64 size = static_cast<uint64>(mCursor - mBegin);
    const uint64 needed = size + count;
    if (needed > 0xFFFFFFFFu) {
        Fail();
        return false;
    }
    if (needed > static_cast<uint64>(mCapacityEnd - mBegin)) {
        const uint64 doubled = 2 * static_cast<uint64>(mCapacityEnd - mBegin);
        const uint64 capacity = std::min<uint64>(std::max<uint64>({needed, doubled, 256}), 0xFFFFFFFFu);
        if (!Reserve(static_cast<uint32>(capacity))) {
            Fail();
            return false;
        }
    }
    std::memcpy(mCursor, data, count);
    mCursor += count;
    return true;
}

cJNMemIStream::cJNMemIStream(const void* data, uint32 size, bool byteSwap) : cJNIStream(byteSwap) {
    Attach(data, size);
}

void cJNMemIStream::Attach(const void* data, uint32 size) {
    mBegin = static_cast<const uint8*>(data);
    mCursor = mBegin;
    mEnd = mBegin ? mBegin + size : mBegin;
    mError = false;
}

void cJNMemIStream::SetError() {
    cJNIStream::SetError();
    mEnd = mCursor;
}

bool cJNMemIStream::Skip(uint32 count) {
    if (mError || count > static_cast<uint32>(mEnd - mCursor)) {
        SetError();
        return false;
    }
    mCursor += count;
    return true;
}

bool cJNMemIStream::GetVoid(void* data, uint32 count) {
    if (mError || count > static_cast<uint32>(mEnd - mCursor)) {
        SetError();
        return false;
    }
    if (count > 0)
        std::memcpy(data, mCursor, count);
    mCursor += count;
    return true;
}
