#include "persist/tokens/qp_token_serial_record_io.h"

#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/records/kw_persist_db_serial_record.h"

cQPTokenSerialRecordIO::cQPTokenSerialRecordIO(cIKWPersistDBSerialRecord& record)
    : mRecord(record), mSize(record.GetSize()) {
    if (mSize == 0xFFFFFFFFu)
        mSize = 0;
}

bool cQPTokenSerialRecordIO::Consume(uint32 width) {
    mConsumed += width;
    return mConsumed < mSize;
}

bool cQPTokenSerialRecordIO::CanHoldValues(const cKWPersistTokenDef& def) const {
    uint32 width = 1;
    switch (def.mType) {
    case kQPTokenTypeUint16:
    case kQPTokenTypeSint16:
        width = 2;
        break;
    case kQPTokenTypeUint32:
    case kQPTokenTypeSint32:
    case kQPTokenTypeFloat32:
    case kQPTokenTypeString:
        width = 4;
        break;
    case kQPTokenTypeSint64:
    case kQPTokenTypeUint64:
    case kQPTokenTypeFloat64:
        width = 8;
        break;
    case kQPTokenTypeResKey:
        width = 12;
        break;
    default:
        break;
    }
    return mConsumed + uint64(def.mCount) * width < mSize;
}

bool cQPTokenSerialRecordIO::ReadTokenDef(cKWPersistTokenDef& def) {
    if (!Consume(8))
        return false;
    return mRecord.GetFieldUint32(def.mId) && mRecord.GetFieldUint16(def.mType) &&
           mRecord.GetFieldUint16(def.mCount);
}

bool cQPTokenSerialRecordIO::Read(uint8& value) {
    return Consume(1) && mRecord.GetFieldUint8(value);
}
bool cQPTokenSerialRecordIO::Read(int8& value) {
    return Consume(1) && mRecord.GetFieldSint8(value);
}
bool cQPTokenSerialRecordIO::Read(uint16& value) {
    return Consume(2) && mRecord.GetFieldUint16(value);
}
bool cQPTokenSerialRecordIO::Read(int16& value) {
    return Consume(2) && mRecord.GetFieldSint16(value);
}
bool cQPTokenSerialRecordIO::Read(uint32& value) {
    return Consume(4) && mRecord.GetFieldUint32(value);
}
bool cQPTokenSerialRecordIO::Read(int32& value) {
    return Consume(4) && mRecord.GetFieldSint32(value);
}
bool cQPTokenSerialRecordIO::Read(uint64& value) {
    return Consume(8) && mRecord.GetFieldUint64(value);
}
bool cQPTokenSerialRecordIO::Read(int64& value) {
    return Consume(8) && mRecord.GetFieldSint64(value);
}
bool cQPTokenSerialRecordIO::Read(float& value) {
    return Consume(4) && mRecord.GetFieldFloat32(value);
}
bool cQPTokenSerialRecordIO::Read(double& value) {
    return Consume(8) && mRecord.GetFieldFloat64(value);
}
bool cQPTokenSerialRecordIO::Read(cKWPersistResourceKey& value) {
    return Consume(12) && mRecord.GetFieldResKey(value);
}

bool cQPTokenSerialRecordIO::Read(cJNString& value) {
    // The stored length may differ from the text's (16-bit text is converted): count the bytes the
    // field took in the record.
    const uint32 before = mRecord.GetPosition();
    if (!mRecord.GetFieldString(value))
        return false;
    mConsumed += uint64(mRecord.GetPosition() - before);
    return mConsumed <= mSize;
}

bool cQPTokenSerialRecordIO::WriteTokenDef(const cJNString&, const cKWPersistTokenDef& def) {
    return mRecord.SetFieldUint32(def.mId) && mRecord.SetFieldUint16(def.mType) &&
           mRecord.SetFieldUint16(def.mCount);
}

bool cQPTokenSerialRecordIO::Write(const uint8& value) {
    return mRecord.SetFieldUint8(value);
}
bool cQPTokenSerialRecordIO::Write(const int8& value) {
    return mRecord.SetFieldSint8(value);
}
bool cQPTokenSerialRecordIO::Write(const uint16& value) {
    return mRecord.SetFieldUint16(value);
}
bool cQPTokenSerialRecordIO::Write(const int16& value) {
    return mRecord.SetFieldSint16(value);
}
bool cQPTokenSerialRecordIO::Write(const uint32& value) {
    return mRecord.SetFieldUint32(value);
}
bool cQPTokenSerialRecordIO::Write(const int32& value) {
    return mRecord.SetFieldSint32(value);
}
bool cQPTokenSerialRecordIO::Write(const uint64& value) {
    return mRecord.SetFieldUint64(value);
}
bool cQPTokenSerialRecordIO::Write(const int64& value) {
    return mRecord.SetFieldSint64(value);
}
bool cQPTokenSerialRecordIO::Write(const float& value) {
    return mRecord.SetFieldFloat32(value);
}
bool cQPTokenSerialRecordIO::Write(const double& value) {
    return mRecord.SetFieldFloat64(value);
}
bool cQPTokenSerialRecordIO::Write(const cJNString& value) {
    return mRecord.SetFieldString(value);
}
bool cQPTokenSerialRecordIO::Write(const cKWPersistResourceKey& value) {
    return mRecord.SetFieldResKey(value);
}
