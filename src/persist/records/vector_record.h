// A serial record over a byte vector in memory, for writing records before they go into a packed
// file and for reading them back to check them. Reads past the end fail without moving the
// position; writes past the end grow the record.
#pragma once

#include <cstring>
#include <vector>

#include "persist/records/kw_persist_db_serial_record_base.h"

class cVXVectorRecord : public cKWPersistDBSerialRecord {
public:
    explicit cVXVectorRecord(std::vector<uint8> bytes = {}, const cKWPersistResourceKey& key = {},
                             cIKWPersistDBSegment* segment = nullptr, bool littleEndian = true)
        : cKWPersistDBSerialRecord(key, segment, littleEndian), mBytes(std::move(bytes)) {
        SetAccessFlags(kKWPersistRecordAccessRead | kKWPersistRecordAccessWrite);
    }

    bool GetFieldVoid(void* buffer, uint32 n) override {
        if (mPosition > mBytes.size() || n > mBytes.size() - mPosition)
            return false;
        std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        return true;
    }
    bool SetFieldVoid(const void* buffer, uint32 n) override {
        if (mBytes.size() < size_t(mPosition) + n)
            mBytes.resize(size_t(mPosition) + n);
        std::memcpy(mBytes.data() + mPosition, buffer, n);
        mPosition += n;
        return true;
    }
    uint32 GetSize() override { return static_cast<uint32>(mBytes.size()); }
    bool SetSize(uint32 size) override {
        mBytes.resize(size);
        return true;
    }
    uint32 GetPosition() override { return mPosition; }
    bool SeekAbsolute(uint32 position) override {
        if (position > mBytes.size())
            return false;
        mPosition = position;
        return true;
    }
    bool SeekRelative(int32 delta) override {
        const int64 target = int64(mPosition) + delta;
        if (target < 0 || target > int64(mBytes.size()))
            return false;
        mPosition = static_cast<uint32>(target);
        return true;
    }

    const std::vector<uint8>& Bytes() const { return mBytes; }

protected:
    std::vector<uint8> mBytes;
    uint32 mPosition = 0;
};
