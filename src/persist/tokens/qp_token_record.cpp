#include "persist/tokens/qp_token_record.h"

#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/tokens/qp_token_field.h"
#include "persist/tokens/qp_token_serial_record_io_text.h"

cQPTokenRecord::cQPTokenRecord() = default;

cQPTokenRecord::~cQPTokenRecord() {
    Shutdown();
}

bool cQPTokenRecord::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWPersistTokenRecordIID && iid != kIKWUnknownIID))
        return false;
    *out = static_cast<cIKWPersistTokenRecord*>(this);
    AddRef();
    return true;
}

uint32 cQPTokenRecord::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQPTokenRecord::InitRead(cIKWPersistDBSerialRecord& record) {
    if (mInitialised)
        return false;
    uint32 cookie = 0;
    if (!record.GetFieldUint32(cookie))
        cookie = 0;
    return InitRead(record, cookie);
}

bool cQPTokenRecord::InitRead(cIKWPersistDBSerialRecord& record, uint32 cookie) {
    if (mInitialised)
        return false;
    record.AddRef();
    mRecord = &record;
    mForWriting = false;
    mCookie = cookie;
    std::unique_ptr<cQPTokenSerialRecordIO> io;
    if (cookie == kQPTokenRecordTextV1Cookie) {
        mText = true;
        io = std::make_unique<cQPTokenSerialRecordIO_Text>(record);
    } else if (cookie == kQPTokenRecordBinaryV1Cookie) {
        mText = false;
        io = std::make_unique<cQPTokenSerialRecordIO>(record);
    }
    bool ok = false;
    if (io != nullptr) {
        for (;;) {
            cKWPersistTokenDef def;
            if (!io->ReadTokenDef(def))
                break;
            if (def.mId == kQPTokenEndId) {
                ok = true;
                break;
            }
            // The values must fit in what is left of the record before anything is made for them.
            if (!io->CanHoldValues(def) || !CreateField(def))
                break;
            if (!mTokens[def.mId]->ReadData(*io))
                break;
        }
    }
    mInitialised = ok;
    if (!ok)
        Shutdown();
    return ok;
}

bool cQPTokenRecord::BindForWriting(cIKWPersistDBSerialRecord& record, bool text) {
    if (mInitialised)
        return false;
    mInitialised = true;
    mForWriting = true;
    mText = text;
    mCookie = text ? kQPTokenRecordTextV1Cookie : kQPTokenRecordBinaryV1Cookie;
    record.AddRef();
    mRecord = &record;
    return true;
}

bool cQPTokenRecord::InitWriteText(cIKWPersistDBSerialRecord& record) {
    return BindForWriting(record, true);
}
bool cQPTokenRecord::InitWriteBinary(cIKWPersistDBSerialRecord& record) {
    return BindForWriting(record, false);
}

bool cQPTokenRecord::GetKey(cKWPersistResourceKey& key) {
    if (mRecord == nullptr)
        return false;
    cIKWPersistDBRecord* face = mRecord->AsIKWPersistDBRecord();
    if (face == nullptr)
        return false;
    key = face->GetKey();
    return true;
}

bool cQPTokenRecord::WriteRecord() {
    if (!mRecord->SetFieldUint32(mCookie))
        return false;
    std::unique_ptr<cQPTokenSerialRecordIO> io;
    if (mText)
        io = std::make_unique<cQPTokenSerialRecordIO_Text>(*mRecord);
    else
        io = std::make_unique<cQPTokenSerialRecordIO>(*mRecord);
    for (auto& [id, field] : mTokens) {
        if (!io->WriteTokenDef(field->Name(), field->Def()) || !field->WriteData(*io))
            return false;
    }
    const uint32 endValue = 0;
    return io->WriteTokenDef(cJNString(kQPTokenEndName), kTK_TKR_End) && io->Write(endValue);
}

bool cQPTokenRecord::Shutdown() {
    bool ok = true;
    if (mRecord != nullptr) {
        if (mInitialised && mForWriting)
            ok = WriteRecord();
        mRecord->Release();
        mRecord = nullptr;
    }
    mTokens.clear();
    mInitialised = false;
    mForWriting = false;
    return ok;
}

cQPTokenFieldBase* cQPTokenRecord::GetField(const cKWPersistTokenDef& def) {
    auto it = mTokens.find(def.mId);
    if (it == mTokens.end() || !(it->second->Def() == def))
        return nullptr;
    return it->second.get();
}

bool cQPTokenRecord::CreateField(const cKWPersistTokenDef& def) {
    if (def.mCount == 0)
        return false;
    auto it = mTokens.find(def.mId);
    if (it != mTokens.end()) {
        if (it->second->Def() == def)
            return false;
        mTokens.erase(it);
    }
    std::unique_ptr<cQPTokenFieldBase> field = QPMakeTokenField(def);
    if (field == nullptr)
        return false;
    mTokens[def.mId] = std::move(field);
    return true;
}

cQPTokenFieldBase* cQPTokenRecord::FindOrCreate(const cKWPersistTokenDef& def) {
    if (cQPTokenFieldBase* field = GetField(def))
        return field;
    return CreateField(def) ? mTokens[def.mId].get() : nullptr;
}

bool cQPTokenRecord::SetTokenString(const cKWPersistTokenDef& def, cIKWString& name) {
    cQPTokenFieldBase* field = GetField(def);
    if (field == nullptr)
        return false;
    field->Name().Copy(name);
    return true;
}

namespace {

// Getters and setters through the field's accessor of type tAccess; tValue is the accessor's own
// type, whose bits move unchanged.
template <typename tAccess, typename tValue>
bool GetAs(cQPTokenFieldBase* field, tValue& value, uint32 index) {
    tAccess v{};
    if (field == nullptr || !field->Get(v, index))
        return false;
    value = static_cast<tValue>(v);
    return true;
}

template <typename tAccess, typename tValue>
bool SetAs(cQPTokenFieldBase* field, const tValue& value, uint32 index) {
    return field != nullptr && field->Set(static_cast<tAccess>(value), index);
}

} // namespace

bool cQPTokenRecord::GetFieldUint8(const cKWPersistTokenDef& d, uint8& v, uint32 i) {
    return GetAs<uint8>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldSint8(const cKWPersistTokenDef& d, int8& v, uint32 i) {
    return GetAs<uint8>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldUint16(const cKWPersistTokenDef& d, uint16& v, uint32 i) {
    return GetAs<uint16>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldSint16(const cKWPersistTokenDef& d, int16& v, uint32 i) {
    return GetAs<uint16>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldUint32(const cKWPersistTokenDef& d, uint32& v, uint32 i) {
    return GetAs<uint32>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldSint32(const cKWPersistTokenDef& d, int32& v, uint32 i) {
    return GetAs<int32>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldUint64(const cKWPersistTokenDef& d, uint64& v, uint32 i) {
    return GetAs<int64>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldSint64(const cKWPersistTokenDef& d, int64& v, uint32 i) {
    return GetAs<int64>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldFloat32(const cKWPersistTokenDef& d, float& v, uint32 i) {
    return GetAs<float>(GetField(d), v, i);
}
bool cQPTokenRecord::GetFieldFloat64(const cKWPersistTokenDef& d, double& v, uint32 i) {
    return GetAs<double>(GetField(d), v, i);
}

bool cQPTokenRecord::GetFieldString(const cKWPersistTokenDef& d, cIKWString& v, uint32 i) {
    cQPTokenFieldBase* field = GetField(d);
    return field != nullptr && field->Get(v, i);
}
bool cQPTokenRecord::GetFieldResKey(const cKWPersistTokenDef& d, cKWPersistResourceKey& v, uint32 i) {
    cQPTokenFieldBase* field = GetField(d);
    return field != nullptr && field->Get(v, i);
}

bool cQPTokenRecord::SetFieldUint8(const cKWPersistTokenDef& d, const uint8& v, uint32 i) {
    return SetAs<uint8>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldSint8(const cKWPersistTokenDef& d, const int8& v, uint32 i) {
    return SetAs<uint8>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldUint16(const cKWPersistTokenDef& d, const uint16& v, uint32 i) {
    return SetAs<uint16>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldSint16(const cKWPersistTokenDef& d, const int16& v, uint32 i) {
    return SetAs<uint16>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldUint32(const cKWPersistTokenDef& d, const uint32& v, uint32 i) {
    return SetAs<uint32>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldSint32(const cKWPersistTokenDef& d, const int32& v, uint32 i) {
    return SetAs<int32>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldUint64(const cKWPersistTokenDef& d, const uint64& v, uint32 i) {
    return SetAs<int64>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldSint64(const cKWPersistTokenDef& d, const int64& v, uint32 i) {
    return SetAs<int64>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldFloat32(const cKWPersistTokenDef& d, const float& v, uint32 i) {
    return SetAs<float>(FindOrCreate(d), v, i);
}
bool cQPTokenRecord::SetFieldFloat64(const cKWPersistTokenDef& d, const double& v, uint32 i) {
    return SetAs<double>(FindOrCreate(d), v, i);
}

bool cQPTokenRecord::SetFieldString(const cKWPersistTokenDef& d, const cIKWString& v, uint32 i) {
    cQPTokenFieldBase* field = FindOrCreate(d);
    return field != nullptr && field->Set(v, i);
}
bool cQPTokenRecord::SetFieldResKey(const cKWPersistTokenDef& d, const cKWPersistResourceKey& v, uint32 i) {
    cQPTokenFieldBase* field = FindOrCreate(d);
    return field != nullptr && field->Set(v, i);
}
