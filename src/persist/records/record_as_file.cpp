#include "persist/records/record_as_file.h"

#include "persist/records/kw_persist_db_record.h"
#include "util/text/jn_string.h"

cKWDBSerialRecordAsIKWFile::cKWDBSerialRecordAsIKWFile(cIKWPersistDBSerialRecord* record) : mpRecord(record) {
    if (mpRecord)
        mpRecord->AddRef();
}

cKWDBSerialRecordAsIKWFile::~cKWDBSerialRecordAsIKWFile() {
    if (mpRecord)
        Close();
}

bool cKWDBSerialRecordAsIKWFile::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWFileIID) {
        *out = static_cast<cIKWFile*>(this);
    } else if (iid == kIKWDBSerialRecordAsIKWFileIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWDBSerialRecordAsIKWFile*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cKWDBSerialRecordAsIKWFile::Release() {
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWDBSerialRecordAsIKWFile::SetDBSerialRecord(cIKWPersistDBSerialRecord* record) {
    if (record)
        record->AddRef();
    if (mpRecord)
        mpRecord->Release();
    mpRecord = record;
    return true;
}

bool cKWDBSerialRecordAsIKWFile::Close() {
    if (!mpRecord)
        return false;
    cIKWPersistDBSerialRecord* record = mpRecord;
    mpRecord = nullptr;
    const bool ok = record->AsIKWPersistDBRecord()->Close();
    record->Release();
    return ok;
}

uint32 cKWDBSerialRecordAsIKWFile::Position() const {
    return mpRecord ? mpRecord->GetPosition() : kJNInvalidSize;
}

uint32 cKWDBSerialRecordAsIKWFile::Length() {
    return mpRecord ? mpRecord->GetSize() : 0;
}

bool cKWDBSerialRecordAsIKWFile::SetLength(uint32 length) {
    return mpRecord && mpRecord->SetSize(length);
}

uint32 cKWDBSerialRecordAsIKWFile::SeekToBegin() {
    return SeekToPosition(0);
}

uint32 cKWDBSerialRecordAsIKWFile::SeekToEnd() {
    if (!mpRecord)
        return kJNInvalidSize;
    const uint32 size = mpRecord->GetSize();
    if (size == 0 || size == kJNInvalidSize)
        return kJNInvalidSize;
    return SeekToPosition(size);
}

uint32 cKWDBSerialRecordAsIKWFile::SeekToRelativePosition(int32 offset) {
    if (!mpRecord || !mpRecord->SeekRelative(offset))
        return kJNInvalidSize;
    return mpRecord->GetPosition();
}

uint32 cKWDBSerialRecordAsIKWFile::SeekToPosition(uint32 position) {
    // kJNInvalidSize cannot be reported as a position.
    if (!mpRecord || position == kJNInvalidSize || !mpRecord->SeekAbsolute(position))
        return kJNInvalidSize;
    return position;
}

uint32 cKWDBSerialRecordAsIKWFile::Seek(int32 offset, int32 origin) {
    switch (origin) {
    case 0:
        return offset < 0 ? kJNInvalidSize : SeekToPosition(static_cast<uint32>(offset));
    case 1:
        return SeekToRelativePosition(offset);
    case 2: {
        if (!mpRecord)
            return kJNInvalidSize;
        const uint32 size = mpRecord->GetSize();
        if (size == 0 || size == kJNInvalidSize)
            return kJNInvalidSize;
        // Computed wide: a target before the start or beyond the 32-bit range is refused.
        const int64 target = int64(size) + offset;
        if (target < 0 || target >= int64(kJNInvalidSize))
            return kJNInvalidSize;
        return SeekToPosition(static_cast<uint32>(target));
    }
    default:
        return kJNInvalidSize;
    }
}

bool cKWDBSerialRecordAsIKWFile::Read(void* buffer, uint32 count) {
    return mpRecord && mpRecord->GetFieldVoid(buffer, count);
}

bool cKWDBSerialRecordAsIKWFile::ReadWithCount(void* buffer, uint32& count) {
    if (!mpRecord) {
        count = 0;
        return false;
    }
    const uint32 size = mpRecord->GetSize();
    const uint32 position = mpRecord->GetPosition();
    if (size == kJNInvalidSize || position == kJNInvalidSize) {
        count = 0;
        return false;
    }
    // A record written past its end may stand beyond its size: nothing is left to read there.
    const uint32 left = position < size ? size - position : 0;
    if (count > left)
        count = left;
    if (count == 0)
        return true;
    if (!mpRecord->GetFieldVoid(buffer, count)) {
        count = 0;
        return false;
    }
    return true;
}

bool cKWDBSerialRecordAsIKWFile::Write(const void* data, uint32 count) {
    return mpRecord && mpRecord->SetFieldVoid(data, count);
}

bool cKWDBSerialRecordAsIKWFile::WriteWithCount(const void* data, uint32& count) {
    if (!Write(data, count)) {
        count = 0;
        return false;
    }
    return true;
}

const cIKWString& cKWDBSerialRecordAsIKWFile::GetPath() const {
    static const cJNString empty;
    return empty;
}

bool cKWDBSerialRecordAsIKWFile::GetOpenModes(int32& access, int32& creation, int32& share) const {
    access = 0;
    creation = kOpenAlways;
    share = kShareRead;
    if (!mpRecord)
        return false;
    const uint16 flags = mpRecord->AsIKWPersistDBRecord()->GetAccessFlags();
    if (flags & kKWPersistRecordAccessRead)
        access |= kAccessRead;
    if (flags & kKWPersistRecordAccessWrite)
        access |= kAccessWrite;
    return true;
}

bool cKWDBSerialRecordAsIKWFile::GetBuffering(uint32& readSize, uint32& writeSize) const {
    readSize = 0;
    writeSize = 0;
    return false;
}

bool GetRecordAsIKWFile(cIKWPersistDBRecord* record, cIKWFile** out) {
    if (!record || !out || record->GetAccessFlags() == 0)
        return false;
    cIKWPersistDBSerialRecord* serial = nullptr;
    if (!record->QueryInterface(kIKWPersistDBSerialRecordIID, reinterpret_cast<void**>(&serial)))
        return false;
    auto* adapter = new cKWDBSerialRecordAsIKWFile(serial);
    serial->Release();
    *out = adapter->AsIKWFile();
    adapter->AddRef();
    return true;
}
