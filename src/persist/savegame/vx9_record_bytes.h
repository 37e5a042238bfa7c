// The bytes of a record block, grown as a record is written or read into it.
//
// Bytes it grows by are left as they are, not zeroed: a record's block is written (or read from the
// file) right after it grows, so zeroing it first would only cost a pass over the memory. Blocks of
// kVX9LargeBlockSize or more are large blocks, kept for the next save or load once let go, and grow
// without being copied: their pages move to a larger place (a spare block that fits is taken
// instead, and the bytes copied, as its memory is the process's already).
//
// Whoever lets other threads read the bytes while the block may still grow is told before they
// move (see SetMoveListener), and lets those readers finish first.
#pragma once

#include <cstddef>

#include "ground/types.h"

// Told before a block's bytes move to other memory (it grows past its capacity), while they are still
// where they were.
class cVX9RecordBytesMoveListener {
public:
    virtual void BytesMoving() = 0;

protected:
    ~cVX9RecordBytesMoveListener() = default;
};

class cVX9RecordBytes {
public:
    cVX9RecordBytes() = default;
    // `size` bytes, their values unspecified.
    explicit cVX9RecordBytes(std::size_t size) { resize(size); }
    ~cVX9RecordBytes();
    cVX9RecordBytes(const cVX9RecordBytes&) = delete;
    cVX9RecordBytes& operator=(const cVX9RecordBytes&) = delete;

    uint8* data() { return mData; }
    const uint8* data() const { return mData; }
    std::size_t size() const { return mSize; }
    std::size_t capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }
    uint8& operator[](std::size_t i) { return mData[i]; }
    const uint8& operator[](std::size_t i) const { return mData[i]; }

    // Room for `capacity` bytes without growing again; never shrinks. Throws std::bad_alloc.
    void reserve(std::size_t capacity);
    // `size` bytes: those up to the old size kept, those past it unspecified; growing past the
    // capacity at least doubles it, shrinking keeps it. Throws std::bad_alloc.
    void resize(std::size_t size);
    // The listener told before the bytes move (null: none).
    void SetMoveListener(cVX9RecordBytesMoveListener* listener) { mMoveListener = listener; }

private:
    void Reallocate(std::size_t capacity);

    uint8* mData = nullptr;
    std::size_t mSize = 0;
    std::size_t mCapacity = 0;
    cVX9RecordBytesMoveListener* mMoveListener = nullptr;
};
