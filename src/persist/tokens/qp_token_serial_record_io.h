// Moving token definitions and values between a serial record and memory. The binary IO uses the
// record's typed fields (little-endian); the text IO (qp_token_serial_record_io_text.h) reads and
// writes readable text.
//
// Reading counts the bytes consumed, starting after the cookie, and refuses any read that would
// reach the record's last byte: a well-formed record ends with the end marker's value, which is
// never read. A definition whose values cannot fit in what is left is refused before anything is
// allocated for it.
#pragma once

#include "persist/tokens/kw_persist_token_def.h"
#include "util/text/jn_string.h"

class cIKWPersistDBSerialRecord;
class cKWPersistResourceKey;

class cQPTokenSerialRecordIO {
public:
    explicit cQPTokenSerialRecordIO(cIKWPersistDBSerialRecord& record);
    virtual ~cQPTokenSerialRecordIO() = default;

    virtual bool ReadTokenDef(cKWPersistTokenDef& def);
    virtual bool Read(uint8& value);
    virtual bool Read(int8& value);
    virtual bool Read(uint16& value);
    virtual bool Read(int16& value);
    virtual bool Read(uint32& value);
    virtual bool Read(int32& value);
    virtual bool Read(uint64& value);
    virtual bool Read(int64& value);
    virtual bool Read(float& value);
    virtual bool Read(double& value);
    virtual bool Read(cJNString& value);
    virtual bool Read(cKWPersistResourceKey& value);

    virtual bool WriteTokenDef(const cJNString& name, const cKWPersistTokenDef& def);
    virtual bool Write(const uint8& value);
    virtual bool Write(const int8& value);
    virtual bool Write(const uint16& value);
    virtual bool Write(const int16& value);
    virtual bool Write(const uint32& value);
    virtual bool Write(const int32& value);
    virtual bool Write(const uint64& value);
    virtual bool Write(const int64& value);
    virtual bool Write(const float& value);
    virtual bool Write(const double& value);
    virtual bool Write(const cJNString& value);
    virtual bool Write(const cKWPersistResourceKey& value);

    // Whether the record has room left for the values of the definition (at the smallest width a
    // value can take in this form).
    virtual bool CanHoldValues(const cKWPersistTokenDef& def) const;

protected:
    // Counts `width` more bytes; false when that reaches the record's last byte.
    bool Consume(uint32 width);

    cIKWPersistDBSerialRecord& mRecord;
    uint64 mConsumed = 4; // the cookie
    uint32 mSize;
};
