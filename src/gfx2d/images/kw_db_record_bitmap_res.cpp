#include "gfx2d/images/kw_db_record_bitmap_res.h"

#include <cstring>

cKWDBRecordBitmapRes::cKWDBRecordBitmapRes() : cKWPersistDBSerialRecord(nullptr, true) {
    SetAccessFlags(kKWPersistRecordAccessRead);
}

bool cKWDBRecordBitmapRes::InitFromBitmapResource(void*, uint32) {
    return false;
}

void cKWDBRecordBitmapRes::SetBlock(std::vector<uint8> bytes) {
    mBlock = std::move(bytes);
    mPosition = 0;
}

bool cKWDBRecordBitmapRes::GetFieldVoid(void* buffer, uint32 n) {
    if (mBlock.empty() || mPosition > mBlock.size() || n > mBlock.size() - mPosition)
        return false;
    if (n > 0)
        std::memcpy(buffer, mBlock.data() + mPosition, n);
    mPosition += n;
    return true;
}

bool cKWDBRecordBitmapRes::SeekAbsolute(uint32 position) {
    if (position > mBlock.size())
        return false;
    mPosition = position;
    return true;
}

bool cKWDBRecordBitmapRes::SeekRelative(int32 delta) {
    const int64 target = int64(mPosition) + delta;
    if (target < 0 || target > int64(mBlock.size()))
        return false;
    mPosition = uint32(target);
    return true;
}

bool cKWDBRecordBitmapRes::SkipBytes(uint32 n) {
    if (mBlock.empty())
        return false;
    mPosition = uint64(mPosition) + n > mBlock.size() ? uint32(mBlock.size()) : mPosition + n;
    return true;
}
