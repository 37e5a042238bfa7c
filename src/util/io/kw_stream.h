// The binary stream interfaces and the interface of objects that write and read themselves on them.
//
// An output stream takes typed values (integers of 8 to 64 bits, floats, strings, serialisable objects,
// raw bytes) and turns them into bytes; an input stream reads them back. Multi-byte values are stored in
// the order chosen by the stream's byte-order flag; every file of the program uses little-endian.
#pragma once

#include "ground/kw_unknown.h"

class cIKWString;
class cIKWVariant;
class cIKWOStream;
class cIKWIStream;

inline constexpr uint32 kIKWOStreamIID = 0xC51B11CB;
inline constexpr uint32 kIKWIStreamIID = 0x051B11BD;
inline constexpr uint32 kIKWSerializableIID = 0xE4FDA3D4;

// An object that writes itself to an output stream and reads itself back. The stream adds nothing
// around what Write writes: no class id, no length, no version.
class cIKWSerializable : public cIKWUnknown {
public:
    virtual bool Write(cIKWOStream& stream) const = 0;
    virtual bool Read(cIKWIStream& stream) = 0;
    virtual uint32 GetKWCLSID() const = 0;

protected:
    ~cIKWSerializable() = default;
};

class cIKWOStream : public cIKWUnknown {
public:
    virtual bool Flush() = 0;
    virtual bool SetSint8(int8 value) = 0;
    virtual bool SetUint8(uint8 value) = 0;
    virtual bool SetSint16(int16 value) = 0;
    virtual bool SetUint16(uint16 value) = 0;
    virtual bool SetSint32(int32 value) = 0;
    virtual bool SetUint32(uint32 value) = 0;
    virtual bool SetSint64(int64 value) = 0;
    virtual bool SetUint64(uint64 value) = 0;
    virtual bool SetFloat32(float value) = 0;
    virtual bool SetFloat64(double value) = 0;
    // A C string: its length as a variable-length count, then its bytes (no terminating zero).
    virtual bool SetJNCharStr(const char* text) = 0;
    virtual bool SetKWStr(const cIKWString& text) = 0;
    // Exactly what the object's Write puts on this stream.
    virtual bool SetKWSerializable(const cIKWSerializable& object) = 0;
    // Raw bytes, unchanged.
    virtual bool SetVoid(const void* data, uint32 count) = 0;
    // True once a write has failed.
    virtual bool GetError() const = 0;
    // An optional variant that travels with the stream, held with one reference.
    virtual bool SetUserData(cIKWVariant* data) = 0;
    // The held variant without an added reference, or null.
    virtual cIKWVariant* GetUserData() const = 0;

protected:
    ~cIKWOStream() = default;
};

class cIKWIStream : public cIKWUnknown {
public:
    virtual bool Skip(uint32 count) = 0;
    // The typed reads leave the variable untouched when the read fails.
    virtual bool GetSint8(int8& value) = 0;
    virtual bool GetUint8(uint8& value) = 0;
    virtual bool GetSint16(int16& value) = 0;
    virtual bool GetUint16(uint16& value) = 0;
    virtual bool GetSint32(int32& value) = 0;
    virtual bool GetUint32(uint32& value) = 0;
    virtual bool GetSint64(int64& value) = 0;
    virtual bool GetUint64(uint64& value) = 0;
    virtual bool GetFloat32(float& value) = 0;
    virtual bool GetFloat64(double& value) = 0;
    // Reads a stored string into `buffer`, which has room for size + 1 bytes: at most `size` bytes
    // and a terminating zero; the rest of a longer string is skipped.
    virtual bool GetJNCharStr(char* buffer, uint32 size) = 0;
    virtual bool GetKWStr(cIKWString& text) = 0;
    virtual bool GetKWSerializable(cIKWSerializable& object) = 0;
    virtual bool GetVoid(void* data, uint32 count) = 0;
    // True once a read has failed; the stream then stays in error.
    virtual bool GetError() const = 0;
    virtual bool SetUserData(cIKWVariant* data) = 0;
    virtual cIKWVariant* GetUserData() const = 0;
    // The number of bytes the stream can still deliver, or kJNInvalidSize when it cannot tell.
    virtual uint32 GetAvailable() const = 0;
    // For a count just read from the stream: true when `count` elements of `elementSize` bytes can
    // still be delivered (or the stream cannot tell); otherwise puts the stream in error and returns
    // false. Readers call it before allocating anything from a stored count.
    virtual bool CheckCount(uint32 count, uint32 elementSize) = 0;

protected:
    ~cIKWIStream() = default;
};
