#include "gfx2d/holders/qp_cursor.h"

#include <vector>

#include "framework/core/qp_pointers.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_save_game.h"

cQPCursor::cQPCursor(const cKWPersistResourceKey& key) : mKey(key) {
    Load();
}

cQPCursor::cQPCursor(uint32 group, uint32 instance) : mKey(kQPCursorRecordType, group, instance) {
    Load();
}

cQPCursor::cQPCursor(const cJNString& path) : mPath(path) {
    Load();
}

cQPCursor::~cQPCursor() {
    Unload();
}

void cQPCursor::Unload() {
    if (mpCursor) {
        mpCursor->Release();
        mpCursor = nullptr;
    }
}

bool cQPCursor::Load() {
    if (mpCursor)
        return true;
    if (!mPath.empty()) {
        mpCursor = new cJNCursor(mPath);
        mpCursor->AddRef();
        return true;
    }
    cKWPersistResourceKey key = mKey;
    if (key.mType == 0)
        key.mType = kQPCursorRecordType;
    cIKWPersistResourceManager* rm = QP::spRM;
    cIKWPersistDBSegment* segment = nullptr;
    if (rm == nullptr || !rm->FindDBSegment(key, &segment) || segment == nullptr)
        return false;
    std::vector<uint8> bytes;
    const bool read = VX9ReadBinaryRecord(segment, key, bytes, kMaxRecordSize);
    segment->Release();
    if (!read)
        return false;
    auto* cursor = new cJNCursor;
    cursor->AddRef();
    if (!cursor->LoadFromMemory(bytes.data(), bytes.size()) || !cursor->IsLoaded()) {
        cursor->Release();
        return false;
    }
    mpCursor = cursor;
    return true;
}
