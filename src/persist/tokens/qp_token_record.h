// cQPTokenRecord: the tokens of one token record in memory, bound to one serial record for reading
// or for writing. Reading fills the tokens at InitRead; writing collects them through the setters
// and puts the whole record out when the token record shuts down (Shutdown, or its destruction).
// Shutdown reports whether that write succeeded.
#pragma once

#include <map>
#include <memory>

#include "ground/kw_unknown.h"
#include "persist/tokens/kw_persist_token_def.h"

class cIKWPersistDBSerialRecord;
class cIKWString;
class cKWPersistResourceKey;
class cQPTokenFieldBase;

inline constexpr uint32 kIKWPersistTokenRecordIID = 0xA2ACE662;

class cIKWPersistTokenRecord : public cIKWUnknown {
public:
    virtual bool InitRead(cIKWPersistDBSerialRecord& record, uint32 cookie) = 0;
    virtual bool InitRead(cIKWPersistDBSerialRecord& record) = 0;
    virtual bool InitWriteText(cIKWPersistDBSerialRecord& record) = 0;
    virtual bool InitWriteBinary(cIKWPersistDBSerialRecord& record) = 0;
    virtual bool GetKey(cKWPersistResourceKey& key) = 0;
    virtual uint32 GetCookie() = 0;
    virtual bool IsRecordFormatText() = 0;
    virtual bool IsTokenAvailable(const cKWPersistTokenDef& def) = 0;
    virtual bool SetTokenString(const cKWPersistTokenDef& def, cIKWString& name) = 0;

    virtual bool GetFieldUint8(const cKWPersistTokenDef& def, uint8& value, uint32 index) = 0;
    virtual bool GetFieldSint8(const cKWPersistTokenDef& def, int8& value, uint32 index) = 0;
    virtual bool GetFieldUint16(const cKWPersistTokenDef& def, uint16& value, uint32 index) = 0;
    virtual bool GetFieldSint16(const cKWPersistTokenDef& def, int16& value, uint32 index) = 0;
    virtual bool GetFieldUint32(const cKWPersistTokenDef& def, uint32& value, uint32 index) = 0;
    virtual bool GetFieldSint32(const cKWPersistTokenDef& def, int32& value, uint32 index) = 0;
    virtual bool GetFieldUint64(const cKWPersistTokenDef& def, uint64& value, uint32 index) = 0;
    virtual bool GetFieldSint64(const cKWPersistTokenDef& def, int64& value, uint32 index) = 0;
    virtual bool GetFieldFloat32(const cKWPersistTokenDef& def, float& value, uint32 index) = 0;
    virtual bool GetFieldFloat64(const cKWPersistTokenDef& def, double& value, uint32 index) = 0;
    virtual bool GetFieldString(const cKWPersistTokenDef& def, cIKWString& value, uint32 index) = 0;
    virtual bool GetFieldResKey(const cKWPersistTokenDef& def, cKWPersistResourceKey& value,
                                uint32 index) = 0;

    virtual bool SetFieldUint8(const cKWPersistTokenDef& def, const uint8& value, uint32 index) = 0;
    virtual bool SetFieldSint8(const cKWPersistTokenDef& def, const int8& value, uint32 index) = 0;
    virtual bool SetFieldUint16(const cKWPersistTokenDef& def, const uint16& value, uint32 index) = 0;
    virtual bool SetFieldSint16(const cKWPersistTokenDef& def, const int16& value, uint32 index) = 0;
    virtual bool SetFieldUint32(const cKWPersistTokenDef& def, const uint32& value, uint32 index) = 0;
    virtual bool SetFieldSint32(const cKWPersistTokenDef& def, const int32& value, uint32 index) = 0;
    virtual bool SetFieldUint64(const cKWPersistTokenDef& def, const uint64& value, uint32 index) = 0;
    virtual bool SetFieldSint64(const cKWPersistTokenDef& def, const int64& value, uint32 index) = 0;
    virtual bool SetFieldFloat32(const cKWPersistTokenDef& def, const float& value, uint32 index) = 0;
    virtual bool SetFieldFloat64(const cKWPersistTokenDef& def, const double& value, uint32 index) = 0;
    virtual bool SetFieldString(const cKWPersistTokenDef& def, const cIKWString& value, uint32 index) = 0;
    virtual bool SetFieldResKey(const cKWPersistTokenDef& def, const cKWPersistResourceKey& value,
                                uint32 index) = 0;

protected:
    ~cIKWPersistTokenRecord() = default;
};

class cQPTokenRecord : public cIKWPersistTokenRecord {
public:
    cQPTokenRecord();
    cQPTokenRecord(const cQPTokenRecord&) = delete;
    cQPTokenRecord& operator=(const cQPTokenRecord&) = delete;
    // Shuts down (writing a record bound for writing).
    virtual ~cQPTokenRecord();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool InitRead(cIKWPersistDBSerialRecord& record, uint32 cookie) override;
    bool InitRead(cIKWPersistDBSerialRecord& record) override;
    bool InitWriteText(cIKWPersistDBSerialRecord& record) override;
    bool InitWriteBinary(cIKWPersistDBSerialRecord& record) override;
    bool GetKey(cKWPersistResourceKey& key) override;
    uint32 GetCookie() override { return mInitialised ? mCookie : 0; }
    bool IsRecordFormatText() override { return mText; }
    bool IsTokenAvailable(const cKWPersistTokenDef& def) override { return GetField(def) != nullptr; }
    bool SetTokenString(const cKWPersistTokenDef& def, cIKWString& name) override;

    bool GetFieldUint8(const cKWPersistTokenDef& def, uint8& value, uint32 index) override;
    bool GetFieldSint8(const cKWPersistTokenDef& def, int8& value, uint32 index) override;
    bool GetFieldUint16(const cKWPersistTokenDef& def, uint16& value, uint32 index) override;
    bool GetFieldSint16(const cKWPersistTokenDef& def, int16& value, uint32 index) override;
    bool GetFieldUint32(const cKWPersistTokenDef& def, uint32& value, uint32 index) override;
    bool GetFieldSint32(const cKWPersistTokenDef& def, int32& value, uint32 index) override;
    bool GetFieldUint64(const cKWPersistTokenDef& def, uint64& value, uint32 index) override;
    bool GetFieldSint64(const cKWPersistTokenDef& def, int64& value, uint32 index) override;
    bool GetFieldFloat32(const cKWPersistTokenDef& def, float& value, uint32 index) override;
    bool GetFieldFloat64(const cKWPersistTokenDef& def, double& value, uint32 index) override;
    bool GetFieldString(const cKWPersistTokenDef& def, cIKWString& value, uint32 index) override;
    bool GetFieldResKey(const cKWPersistTokenDef& def, cKWPersistResourceKey& value, uint32 index) override;

    bool SetFieldUint8(const cKWPersistTokenDef& def, const uint8& value, uint32 index) override;
    bool SetFieldSint8(const cKWPersistTokenDef& def, const int8& value, uint32 index) override;
    bool SetFieldUint16(const cKWPersistTokenDef& def, const uint16& value, uint32 index) override;
    bool SetFieldSint16(const cKWPersistTokenDef& def, const int16& value, uint32 index) override;
    bool SetFieldUint32(const cKWPersistTokenDef& def, const uint32& value, uint32 index) override;
    bool SetFieldSint32(const cKWPersistTokenDef& def, const int32& value, uint32 index) override;
    bool SetFieldUint64(const cKWPersistTokenDef& def, const uint64& value, uint32 index) override;
    bool SetFieldSint64(const cKWPersistTokenDef& def, const int64& value, uint32 index) override;
    bool SetFieldFloat32(const cKWPersistTokenDef& def, const float& value, uint32 index) override;
    bool SetFieldFloat64(const cKWPersistTokenDef& def, const double& value, uint32 index) override;
    bool SetFieldString(const cKWPersistTokenDef& def, const cIKWString& value, uint32 index) override;
    bool SetFieldResKey(const cKWPersistTokenDef& def, const cKWPersistResourceKey& value,
                        uint32 index) override;

    // Writes a record bound for writing, unbinds and empties the token record. True when there was
    // nothing to write or the whole record (every token and the end marker) was written.
    bool Shutdown();
    // The number of tokens held.
    uint32 TokenCount() const { return static_cast<uint32>(mTokens.size()); }

private:
    cQPTokenFieldBase* GetField(const cKWPersistTokenDef& def);
    bool CreateField(const cKWPersistTokenDef& def);
    cQPTokenFieldBase* FindOrCreate(const cKWPersistTokenDef& def);
    bool BindForWriting(cIKWPersistDBSerialRecord& record, bool text);
    bool WriteRecord();

    uint32 mRefCount = 0;
    cIKWPersistDBSerialRecord* mRecord = nullptr; // held while bound
    uint32 mCookie = 0;
    bool mInitialised = false;
    bool mText = false;
    bool mForWriting = false;
    std::map<uint32, std::unique_ptr<cQPTokenFieldBase>> mTokens;
};
