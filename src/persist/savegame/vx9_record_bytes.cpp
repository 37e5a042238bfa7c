#include "persist/savegame/vx9_record_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "persist/savegame/vx9_large_blocks.h"

cVX9RecordBytes::~cVX9RecordBytes() {
    if (mCapacity >= kVX9LargeBlockSize)
        VX9FreeLargeBlock(mData, mCapacity);
    else
        std::free(mData);
}

void cVX9RecordBytes::reserve(std::size_t capacity) {
    if (capacity > mCapacity)
        Reallocate(capacity);
}

void cVX9RecordBytes::resize(std::size_t size) {
    if (size > mCapacity)
        Reallocate(std::max(size, mCapacity <= std::size_t(-1) / 2 ? 2 * mCapacity : size));
    mSize = size;
}

void cVX9RecordBytes::Reallocate(std::size_t capacity) {
    if (mMoveListener && mCapacity != 0)
        mMoveListener->BytesMoving();
    uint8* data = nullptr;
    if (mCapacity >= kVX9LargeBlockSize) {
        data = static_cast<uint8*>(VX9GrowLargeBlock(mData, mCapacity, capacity, mSize));
    } else if (capacity < kVX9LargeBlockSize) {
        data = static_cast<uint8*>(std::realloc(mData, capacity));
        if (!data)
            throw std::bad_alloc();
    } else {
        data = static_cast<uint8*>(VX9AllocateLargeBlock(capacity));
        if (mSize != 0)
            std::memcpy(data, mData, mSize);
        std::free(mData);
    }
    mData = data;
    mCapacity = capacity;
}
