// An open record read and written as typed fields with one fixed byte layout.
//
// Every multi-byte integer and float is stored little-endian, with no padding and no tags. Arrays
// are their elements back to back (the count is not stored). A string is a u32 header (low 24 bits
// the length, high byte 0x00 for 8-bit text, 0x10 for UTF-16) and the text without a terminator; a
// resource key is three u32 (type, group, instance); a variant is its u32 stored type code
// (kw_persist_db_variant_type.h) and the value. Readers check every stored length and count against
// what the record still holds before they allocate or read anything.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

class cIKWString;
class cIKWVariant;
class cIKWPersistDBRecord;

inline constexpr uint32 kIKWPersistDBSerialRecordIID = 0xC56B8F08;

// Longest string a record is allowed to hand back, in units of its encoding.
inline constexpr uint32 kKWPersistMaxStringFieldLength = 200000;
// String header marks (high byte) and the length mask.
inline constexpr uint32 kKWPersistStringMark8Bit = 0x00;
inline constexpr uint32 kKWPersistStringMarkUTF16 = 0x10;
inline constexpr uint32 kKWPersistStringLengthMask = 0x00FFFFFF;

class cIKWPersistDBSerialRecord : public cIKWUnknown {
public:
    // The record face, without an added reference.
    virtual cIKWPersistDBRecord* AsIKWPersistDBRecord() = 0;

    // Readers: one value, then an array of `count` values into the caller's storage. True only when
    // every byte was read; after a failure the destination's content is not defined.
    virtual bool GetFieldUint8(uint8& value) = 0;
    virtual bool GetFieldUint8(uint8* values, uint32 count) = 0;
    virtual bool GetFieldSint8(int8& value) = 0;
    virtual bool GetFieldSint8(int8* values, uint32 count) = 0;
    virtual bool GetFieldUint16(uint16& value) = 0;
    virtual bool GetFieldUint16(uint16* values, uint32 count) = 0;
    virtual bool GetFieldSint16(int16& value) = 0;
    virtual bool GetFieldSint16(int16* values, uint32 count) = 0;
    virtual bool GetFieldUint32(uint32& value) = 0;
    virtual bool GetFieldUint32(uint32* values, uint32 count) = 0;
    virtual bool GetFieldSint32(int32& value) = 0;
    virtual bool GetFieldSint32(int32* values, uint32 count) = 0;
    virtual bool GetFieldUint64(uint64& value) = 0;
    virtual bool GetFieldUint64(uint64* values, uint32 count) = 0;
    virtual bool GetFieldSint64(int64& value) = 0;
    virtual bool GetFieldSint64(int64* values, uint32 count) = 0;
    virtual bool GetFieldFloat32(float& value) = 0;
    virtual bool GetFieldFloat32(float* values, uint32 count) = 0;
    virtual bool GetFieldFloat64(double& value) = 0;
    virtual bool GetFieldFloat64(double* values, uint32 count) = 0;
    virtual bool GetFieldString(cIKWString& text) = 0;
    virtual bool GetFieldResKey(cKWPersistResourceKey& key) = 0;
    // On success *out is a new variant holding one reference for the caller; on failure nothing is
    // made and *out is untouched.
    virtual bool GetFieldVariant(cIKWVariant** out) = 0;
    // Raw bytes at the position.
    virtual bool GetFieldVoid(void* buffer, uint32 n) = 0;

    // Writers in the same pattern; the caller's arrays are never modified.
    virtual bool SetFieldUint8(uint8 value) = 0;
    virtual bool SetFieldUint8(const uint8* values, uint32 count) = 0;
    virtual bool SetFieldSint8(int8 value) = 0;
    virtual bool SetFieldSint8(const int8* values, uint32 count) = 0;
    virtual bool SetFieldUint16(uint16 value) = 0;
    virtual bool SetFieldUint16(const uint16* values, uint32 count) = 0;
    virtual bool SetFieldSint16(int16 value) = 0;
    virtual bool SetFieldSint16(const int16* values, uint32 count) = 0;
    virtual bool SetFieldUint32(uint32 value) = 0;
    virtual bool SetFieldUint32(const uint32* values, uint32 count) = 0;
    virtual bool SetFieldSint32(int32 value) = 0;
    virtual bool SetFieldSint32(const int32* values, uint32 count) = 0;
    virtual bool SetFieldUint64(uint64 value) = 0;
    virtual bool SetFieldUint64(const uint64* values, uint32 count) = 0;
    virtual bool SetFieldSint64(int64 value) = 0;
    virtual bool SetFieldSint64(const int64* values, uint32 count) = 0;
    virtual bool SetFieldFloat32(float value) = 0;
    virtual bool SetFieldFloat32(const float* values, uint32 count) = 0;
    virtual bool SetFieldFloat64(double value) = 0;
    virtual bool SetFieldFloat64(const double* values, uint32 count) = 0;
    virtual bool SetFieldString(const cIKWString& text) = 0;
    virtual bool SetFieldResKey(const cKWPersistResourceKey& key) = 0;
    virtual bool SetFieldVariant(const cIKWVariant* value) = 0;
    virtual bool SetFieldVoid(const void* buffer, uint32 n) = 0;

    virtual uint32 GetSize() = 0;
    virtual bool SetSize(uint32 size) = 0;
    virtual uint32 GetPosition() = 0;
    virtual bool SeekAbsolute(uint32 position) = 0;
    virtual bool SeekRelative(int32 delta) = 0;

protected:
    ~cIKWPersistDBSerialRecord() = default;
};
