#include "persist/savegame/vx9_memory_record.h"

#include <algorithm>
#include <cstring>
#include <limits>

cVX9MemoryRecord::cVX9MemoryRecord(Block block)
    : cKWPersistDBSerialRecord(nullptr, true), mBlock(std::move(block)), mWritable(true), mBegin(0),
      mEnd(static_cast<uint32>(mBlock->size())), mPosition(mEnd) {
    BlockResized();
    UpdateAppendRoom();
    SetAccessFlags(kKWPersistRecordAccessRead | kKWPersistRecordAccessWrite);
}

cVX9MemoryRecord::cVX9MemoryRecord(Block block, uint32 begin, uint32 end)
    : cKWPersistDBSerialRecord(nullptr, true), mBlock(std::move(block)), mWritable(false) {
    BlockResized();
    const auto size = static_cast<uint32>(mBlock->size());
    mEnd = end <= size ? end : size;
    mBegin = begin <= mEnd ? begin : mEnd;
    SetAccessFlags(kKWPersistRecordAccessRead);
}

bool cVX9MemoryRecord::MoveWindow(const Block& block, uint32 begin, uint32 end) {
    if (mWritable || !block)
        return false;
    if (mBlock != block)
        mBlock = block;
    BlockResized();
    const auto size = static_cast<uint32>(mBlock->size());
    mEnd = end <= size ? end : size;
    mBegin = begin <= mEnd ? begin : mEnd;
    mPosition = 0;
    ClearError();
    return true;
}

bool cVX9MemoryRecord::GetFieldVoid(void* buffer, uint32 n) {
    Rewinding();
    if (n > Size() - mPosition)
        return false;
    if (n != 0)
        std::memcpy(buffer, mData + mBegin + mPosition, n);
    mPosition += n;
    return true;
}

bool cVX9MemoryRecord::SetFieldVoid(const void* buffer, uint32 n) {
    if (!mWritable)
        return false;
    const uint64 newEnd = uint64(mPosition) + n;
    if (newEnd > std::numeric_limits<uint32>::max())
        return false;
    if (newEnd > mEnd) {
        if (newEnd > mBlock->size()) {
            // Room for this write and as much again as the block holds, so that appending one
            // value after the other costs a copy per value; room reserved for the block ahead is
            // taken first (growing within it copies nothing).
            uint64 room = std::max<uint64>(newEnd, 2 * uint64(mBlock->size()) + 256);
            if (newEnd <= mBlock->capacity())
                room = mBlock->capacity();
            room = std::min<uint64>(room, std::numeric_limits<uint32>::max());
            mBlock->resize(static_cast<std::size_t>(room));
            BlockResized();
        }
        mEnd = static_cast<uint32>(newEnd);
    }
    if (n != 0)
        std::memcpy(mData + mPosition, buffer, n);
    mPosition = static_cast<uint32>(newEnd);
    UpdateAppendRoom();
    return true;
}

void cVX9MemoryRecord::Trim() {
    if (!mWritable)
        return;
    mBlock->resize(mEnd);
    BlockResized();
    UpdateAppendRoom();
}

bool cVX9MemoryRecord::SetSize(uint32 size) {
    if (!mWritable)
        return false;
    Rewinding();
    if (size < mFloor) {
        mBelowFloor = true;
        return false;
    }
    if (size > mBlock->size()) {
        mBlock->resize(size);
        BlockResized();
    }
    // The record's new bytes read as zero (the spare room past its end holds whatever was there).
    if (size > mEnd)
        std::memset(mData + mEnd, 0, size - mEnd);
    mEnd = size;
    if (mPosition > size)
        mPosition = size;
    UpdateAppendRoom();
    return true;
}

bool cVX9MemoryRecord::CutOut(uint32 at, uint32 n) {
    if (!mWritable || at > Size() || n > Size() - at)
        return false;
    std::memmove(mData + mBegin + at, mData + mBegin + at + n, Size() - at - n);
    mEnd -= n;
    if (mPosition >= at + n)
        mPosition -= n;
    else if (mPosition > at)
        mPosition = at;
    UpdateAppendRoom();
    if (mFloor >= at + n)
        mFloor -= n;
    else if (mFloor > at)
        mFloor = at;
    return true;
}

bool cVX9MemoryRecord::SeekAbsolute(uint32 position) {
    Rewinding();
    if (position > Size())
        return false;
    if (position < mFloor) {
        mBelowFloor = true;
        return false;
    }
    mPosition = position;
    UpdateAppendRoom();
    return true;
}

bool cVX9MemoryRecord::SeekRelative(int32 delta) {
    Rewinding();
    const int64 target = int64(mPosition) + delta;
    if (target < 0 || target > int64(Size()))
        return false;
    if (target < int64(mFloor)) {
        mBelowFloor = true;
        return false;
    }
    mPosition = static_cast<uint32>(target);
    UpdateAppendRoom();
    return true;
}
