// A read-only serial record over a block of bytes in memory: the bytes of a platform bitmap
// resource, or of a file read whole. Reads past the block's end fail without copying; writes and
// resizing always fail. This platform has no bitmap resources, so Init by module and id fails.
#pragma once

#include <vector>

#include "persist/records/kw_persist_db_serial_record_base.h"

class cKWDBRecordBitmapRes : public cKWPersistDBSerialRecord {
public:
    cKWDBRecordBitmapRes();

    // Fetches bitmap resource `id` of a module; there are none here, so false and nothing changes.
    bool InitFromBitmapResource(void* instance, uint32 id);
    // Takes the bytes as the record's block, positioned at its start.
    void SetBlock(std::vector<uint8> bytes);

    bool GetFieldVoid(void* buffer, uint32 n) override;
    bool SetFieldVoid(const void*, uint32) override { return false; }
    // 0 without a block.
    uint32 GetSize() override { return uint32(mBlock.size()); }
    // Stores GetSize() in `size`; always true.
    bool GetSize(uint32& size) {
        size = GetSize();
        return true;
    }
    bool SetSize(uint32) override { return false; }
    uint32 GetPosition() override { return mPosition; }
    bool SeekAbsolute(uint32 position) override;
    bool SeekRelative(int32 delta) override;
    // Moves the position on when there is a block.
    bool SkipBytes(uint32 n);

private:
    std::vector<uint8> mBlock;
    uint32 mPosition = 0;
};
