// cKWPersistDBSerialRecord: the base of every concrete open record. It builds the typed fields of
// cIKWPersistDBSerialRecord on the raw operations a concrete record supplies (GetFieldVoid and
// SetFieldVoid of n bytes at the position, GetSize, SetSize, GetPosition and normally the two
// seeks), and presents the record as an output and an input byte stream whose typed values have the
// bytes of the matching fields and whose strings are string fields.
//
// The byte-order flag is that of the stream bases: set, values are stored least significant byte
// first, the order of every record of the program; concrete records pass true. Clear gives the
// reverse order, kept for the stream bases' sake.
//
// Errors: every reader and writer returns its own success. GetError of the stream faces is true once
// any field or stream operation of this record has failed, until ClearError.
#pragma once

#include "persist/records/kw_persist_db_record_base.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "util/io/jn_istream.h"
#include "util/io/jn_ostream.h"

class cIKWPersistDBSegment;

class cKWPersistDBSerialRecord : public cIKWPersistDBSerialRecord,
                                 public cKWPersistDBRecord,
                                 public cJNOStream,
                                 public cJNIStream {
public:
    cKWPersistDBSerialRecord(cIKWPersistDBSegment* segment, bool byteSwap);
    cKWPersistDBSerialRecord(const cKWPersistResourceKey& key, cIKWPersistDBSegment* segment, bool byteSwap);

    // Answers kIKWPersistDBSerialRecordIID (the record itself), kIKWOStreamIID and kIKWIStreamIID
    // (the stream faces), kIKWPersistDBRecordIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    // The record base's count, for every face.
    uint32 AddRef() override;
    uint32 Release() override;

    cIKWPersistDBRecord* AsIKWPersistDBRecord() override { return this; }
    cIKWOStream* AsIKWOStream() { return this; }
    cIKWIStream* AsIKWIStream() { return this; }

    bool GetFieldUint8(uint8& value) override;
    bool GetFieldUint8(uint8* values, uint32 count) override;
    bool GetFieldSint8(int8& value) override;
    bool GetFieldSint8(int8* values, uint32 count) override;
    bool GetFieldUint16(uint16& value) override;
    bool GetFieldUint16(uint16* values, uint32 count) override;
    bool GetFieldSint16(int16& value) override;
    bool GetFieldSint16(int16* values, uint32 count) override;
    bool GetFieldUint32(uint32& value) override;
    bool GetFieldUint32(uint32* values, uint32 count) override;
    bool GetFieldSint32(int32& value) override;
    bool GetFieldSint32(int32* values, uint32 count) override;
    bool GetFieldUint64(uint64& value) override;
    bool GetFieldUint64(uint64* values, uint32 count) override;
    bool GetFieldSint64(int64& value) override;
    bool GetFieldSint64(int64* values, uint32 count) override;
    bool GetFieldFloat32(float& value) override;
    bool GetFieldFloat32(float* values, uint32 count) override;
    bool GetFieldFloat64(double& value) override;
    bool GetFieldFloat64(double* values, uint32 count) override;
    // A string field. A header whose high byte is neither mark stands for bare text from before the
    // string field existed: the text then runs from the header to the end of the record. Fails for
    // a length above kKWPersistMaxStringFieldLength or beyond the record's end, and at the end of
    // the record; on failure the text is untouched.
    bool GetFieldString(cIKWString& text) override;
    bool GetFieldResKey(cKWPersistResourceKey& key) override;
    bool GetFieldVariant(cIKWVariant** out) override;

    bool SetFieldUint8(uint8 value) override;
    bool SetFieldUint8(const uint8* values, uint32 count) override;
    bool SetFieldSint8(int8 value) override;
    bool SetFieldSint8(const int8* values, uint32 count) override;
    bool SetFieldUint16(uint16 value) override;
    bool SetFieldUint16(const uint16* values, uint32 count) override;
    bool SetFieldSint16(int16 value) override;
    bool SetFieldSint16(const int16* values, uint32 count) override;
    bool SetFieldUint32(uint32 value) override;
    bool SetFieldUint32(const uint32* values, uint32 count) override;
    bool SetFieldSint32(int32 value) override;
    bool SetFieldSint32(const int32* values, uint32 count) override;
    bool SetFieldUint64(uint64 value) override;
    bool SetFieldUint64(const uint64* values, uint32 count) override;
    bool SetFieldSint64(int64 value) override;
    bool SetFieldSint64(const int64* values, uint32 count) override;
    bool SetFieldFloat32(float value) override;
    bool SetFieldFloat32(const float* values, uint32 count) override;
    bool SetFieldFloat64(double value) override;
    bool SetFieldFloat64(const double* values, uint32 count) override;
    // Mark 0x00 and the byte length; fails (writing nothing) for a text longer than the header can
    // hold (16 MiB - 1 bytes).
    bool SetFieldString(const cIKWString& text) override;
    bool SetFieldResKey(const cKWPersistResourceKey& key) override;
    // Fails for values with no stored form (objects, pointers); the code word is then written.
    bool SetFieldVariant(const cIKWVariant* value) override;

    // What the concrete record supplies.
    bool GetFieldVoid(void* buffer, uint32 n) override = 0;
    bool SetFieldVoid(const void* buffer, uint32 n) override = 0;
    uint32 GetSize() override = 0;
    bool SetSize(uint32 size) override = 0;
    uint32 GetPosition() override = 0;
    // Both fail and do nothing unless the concrete record replaces them.
    bool SeekAbsolute(uint32 position) override;
    bool SeekRelative(int32 delta) override;

    ~cKWPersistDBSerialRecord() override;
    cKWPersistResourceKey GetKey() const override { return cKWPersistDBRecord::GetKey(); }

    // Stream faces.
    // SeekRelative(count); fails when the record does not hold `count` more bytes.
    bool Skip(uint32 count) override;
    bool GetVoid(void* data, uint32 count) override;
    bool SetVoid(const void* data, uint32 count) override;
    virtual bool GetFieldVoid(void* buffer, uint32 size, uint32 count);
    virtual bool SetFieldVoid(const void* buffer, uint32 size, uint32 count);
    bool GetError() const override { return mFailed; }
    bool Flush() override { return true; }
    // String fields, like their cIKWString twins.
    bool SetJNCharStr(const char* text) override;
    bool SetKWStr(const cIKWString& text) override;
    virtual cIKWOStream& operator<<(const char* text);
    virtual cIKWOStream& operator<<(const cIKWString& text);
    // Reads a string field into `buffer` (room for size + 1 bytes): at most `size` bytes and a
    // terminating zero. On failure the buffer holds the empty text.
    bool GetJNCharStr(char* buffer, uint32 size) override;
    bool GetKWStr(cIKWString& text) override;
    virtual cIKWIStream& operator>>(cIKWString& text);

    // The bytes between the position and the end of the record (0 when the position is past it or
    // either cannot be given).
    uint32 GetAvailable() const override;
    void ClearError() { mFailed = false; }
    bool IsByteSwap() const { return cJNOStream::IsByteSwap(); }

protected:
    // Puts the record's stream faces in error.
    void SetError() override { mFailed = true; }

    // The raw operations, recording a failure.
    bool ReadRaw(void* buffer, uint32 n);
    bool WriteRaw(const void* buffer, uint32 n);
    // GetAvailable for non-const callers.
    uint32 Remaining();

private:
    template <typename T> bool ReadScalar(T& value);
    template <typename T> bool ReadArray(T* values, uint32 count);
    template <typename T> bool WriteScalar(T value);
    template <typename T> bool WriteArray(const T* values, uint32 count);
    template <typename T, typename Store> bool ReadVariantArray(cIKWVariant& variant, Store store);
    bool ReadBareText(cIKWString& text);
    bool WriteStringField(const char* text, uint32 length);

    bool mFailed = false;
};
