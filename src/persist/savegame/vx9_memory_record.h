// A serial record held in memory, over a byte block shared with its owner, limited to a window of
// that block. The object serializer builds each class record in one while a save runs (appending
// and patching entry headers without going back to the file) and hands every object on load a
// record over just the bytes of its own entry, so that no object can read into its neighbour's.
//
// A writable record starts with an empty window at the block's end and grows the block, keeping
// spare room at its end (so the block can be longer than the record until Trim); a read-only record
// never changes it, and nothing else may resize the block while a record is over it. Reads past the
// window fail without moving the position.
//
// Put and Get are the plain byte copies of SetFieldVoid and GetFieldVoid, for the streams that the
// serializer opens over its own records (no virtual call per value).
//
// A writable record can tell a listener before anything but appending happens to it: before it is
// asked for its position or size, read, positioned or resized. Its owner may then finish bytes it
// left to be filled in later (which may move the bytes after them), so that nobody sees a position
// or a byte before they are final.
#pragma once

#include <cstring>
#include <memory>

#include "persist/records/kw_persist_db_serial_record_base.h"
#include "persist/savegame/vx9_record_bytes.h"

// Told before a writable record is asked for its position or size, read, positioned or resized.
class cVX9RecordRewindListener {
public:
    virtual void RecordRewinding() = 0;

protected:
    ~cVX9RecordRewindListener() = default;
};

class cVX9MemoryRecord : public cKWPersistDBSerialRecord {
public:
    using Block = std::shared_ptr<cVX9RecordBytes>;

    // Writable, over the whole block, positioned at its end.
    explicit cVX9MemoryRecord(Block block);
    // Read-only, over bytes [begin, end) of the block, positioned at begin.
    cVX9MemoryRecord(Block block, uint32 begin, uint32 end);

    bool GetFieldVoid(void* buffer, uint32 n) override;
    bool SetFieldVoid(const void* buffer, uint32 n) override;
    uint32 GetSize() override {
        Rewinding();
        return mEnd - mBegin;
    }
    bool SetSize(uint32 size) override;
    uint32 GetPosition() override {
        Rewinding();
        return mPosition;
    }
    bool SeekAbsolute(uint32 position) override;
    bool SeekRelative(int32 delta) override;
    using cKWPersistDBSerialRecord::GetFieldVoid;
    using cKWPersistDBSerialRecord::SetFieldVoid;

    const Block& GetBlock() const { return mBlock; }
    // The listener a writable record tells before it is looked at or moved (null: none).
    void SetRewindListener(cVX9RecordRewindListener* listener) { mListener = listener; }
    // GetPosition and GetSize for the record's owner: no listener told, no virtual call.
    uint32 Position() const { return mPosition; }
    uint32 Size() const { return mEnd - mBegin; }
    // How many bytes Put appends at once, without growing the block: 0 unless writable and
    // positioned at the end.
    uint32 AppendRoom() const { return mAppendRoom; }
    // A writable record without the `n` bytes at `at` (those after them move up; a position past
    // them moves with them); false when the record does not hold them.
    bool CutOut(uint32 at, uint32 n);
    // Cuts a writable record's block to the record's end.
    void Trim();
    // Keeps a writable record from being positioned or sized below `position` (0: anywhere) by
    // its seeks and SetSize, which then fail; CutOut moves it with the bytes after it. A refused
    // request is remembered until the floor is set again.
    void SetFloor(uint32 position) {
        mFloor = position;
        mBelowFloor = false;
    }
    bool WentBelowFloor() const { return mBelowFloor; }

    bool Put(const void* buffer, uint32 n) {
        if (n != 0 && n <= mAppendRoom) {
            std::memcpy(Append(n), buffer, n);
            return true;
        }
        return SetFieldVoid(buffer, n);
    }
    // Appends `n` bytes, from 1 to AppendRoom(), for the caller to fill in, and returns where they
    // lie.
    uint8* Append(uint32 n) {
        uint8* at = mData + mEnd;
        mEnd += n;
        mPosition = mEnd;
        mAppendRoom -= n;
        return at;
    }
    // Bytes left to read after the position.
    uint32 Remaining() const { return mEnd - mBegin - mPosition; }
    // Moves the position past `n` bytes, at most Remaining(), and returns where they lie.
    const uint8* Consume(uint32 n) {
        const uint8* at = mData + mBegin + mPosition;
        mPosition += n;
        return at;
    }
    bool Get(void* buffer, uint32 n) {
        if (n > Remaining())
            return false;
        std::memcpy(buffer, Consume(n), n);
        return true;
    }
    // A read-only record moved to another window (of another block), positioned at its start, its
    // error state cleared.
    bool SetWindow(const Block& block, uint32 begin, uint32 end) {
        // Object after object of one class record: only the window moves.
        if (!mWritable && block && mBlock.get() == block.get() && mData == block->data() &&
            mBlockSize == block->size() && begin <= end && end <= mBlockSize) {
            mBegin = begin;
            mEnd = end;
            mPosition = 0;
            ClearError();
            return true;
        }
        return MoveWindow(block, begin, end);
    }

private:
    bool MoveWindow(const Block& block, uint32 begin, uint32 end);
    // Follows the block's storage (and, read-only, its size) whenever the block is resized.
    void BlockResized() {
        mData = mBlock->data();
        mBlockSize = static_cast<uint32>(mBlock->size());
    }
    // After anything that may move the position, the end or the block.
    void UpdateAppendRoom() { mAppendRoom = mWritable && mPosition == mEnd ? mBlockSize - mEnd : 0; }
    void Rewinding() {
        if (mListener)
            mListener->RecordRewinding();
    }

    Block mBlock;
    uint8* mData = nullptr;
    uint32 mBlockSize = 0;
    bool mWritable;
    uint32 mBegin;
    uint32 mEnd;
    // Relative to mBegin.
    uint32 mPosition = 0;
    // What Put appends without growing the block or looking at anything else: writable and
    // positioned at the end, the bytes of the block past mEnd; otherwise 0.
    uint32 mAppendRoom = 0;
    uint32 mFloor = 0;
    bool mBelowFloor = false;
    cVX9RecordRewindListener* mListener = nullptr;
};
