// The binary stream interfaces and the interface of objects that write and read themselves on them.
//
// An output stream takes typed values (integers of 8 to 64 bits, floats, strings, serialisable objects,
// raw bytes) and turns them into bytes; an input stream reads them back. Multi-byte values are stored in
// the order chosen by the stream's byte-order flag; every file of the program uses little-endian.
//
// A stream over a buffer of its own may open a window on it (as std::streambuf does): a typed value
// that fits is then stored or loaded by inline code in the interface, with no call, and only the
// values the window cannot take go to the stream's virtual Store and Load operations. A loop of
// single values through the interface so costs about what it costs on the concrete type.
#pragma once

#include <bit>
#include <cstddef>

#include "ground/kw_unknown.h"
#include "ground/types.h"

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
    // The typed writes: inline into the write window while it has room, else through the stream's
    // Store operation of the type.
    bool SetSint8(int8 value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint8>(value)) : StoreSint8(value);
    }
    bool SetUint8(uint8 value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint8>(value)) : StoreUint8(value);
    }
    bool SetSint16(int16 value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint16>(value)) : StoreSint16(value);
    }
    bool SetUint16(uint16 value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint16>(value)) : StoreUint16(value);
    }
    bool SetSint32(int32 value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint32>(value)) : StoreSint32(value);
    }
    bool SetUint32(uint32 value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint32>(value)) : StoreUint32(value);
    }
    bool SetSint64(int64 value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint64>(value)) : StoreSint64(value);
    }
    bool SetUint64(uint64 value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint64>(value)) : StoreUint64(value);
    }
    bool SetFloat32(float value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint32>(value)) : StoreFloat32(value);
    }
    bool SetFloat64(double value) {
        return HasRoom(sizeof value) ? Put(std::bit_cast<uint64>(value)) : StoreFloat64(value);
    }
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

    // The typed writes of a value the window has no room for: every one while the window is empty,
    // as it is unless the stream opens one.
    virtual bool StoreSint8(int8 value) = 0;
    virtual bool StoreUint8(uint8 value) = 0;
    virtual bool StoreSint16(int16 value) = 0;
    virtual bool StoreUint16(uint16 value) = 0;
    virtual bool StoreSint32(int32 value) = 0;
    virtual bool StoreUint32(uint32 value) = 0;
    virtual bool StoreSint64(int64 value) = 0;
    virtual bool StoreUint64(uint64 value) = 0;
    virtual bool StoreFloat32(float value) = 0;
    virtual bool StoreFloat64(double value) = 0;

    // The write window: room in the stream's own buffer, from mPutNext up to mPutEnd, where the typed
    // writes store a value's little-endian bytes with no call. A stream opens one only while it
    // stores least significant bytes first and is not in error, and keeps its write position in
    // mPutNext; otherwise mPutEnd is at or before mPutNext (both null in a stream without one).
    uint8* mPutNext = nullptr;
    uint8* mPutEnd = nullptr;

private:
    bool HasRoom(ptrdiff_t bytes) const { return __builtin_expect(mPutEnd - mPutNext >= bytes, 1); }
    template <typename tBits> bool Put(tBits bits) {
        if constexpr (sizeof bits == 1)
            *mPutNext = bits;
        else if constexpr (sizeof bits == 2)
            store_le16(mPutNext, bits);
        else if constexpr (sizeof bits == 4)
            store_le32(mPutNext, bits);
        else
            store_le64(mPutNext, bits);
        mPutNext += sizeof bits;
        return true;
    }
};

class cIKWIStream : public cIKWUnknown {
public:
    virtual bool Skip(uint32 count) = 0;
    // The typed reads leave the variable untouched when the read fails.
    // Inline from the read window while it holds the whole value, else through the stream's Load
    // operation of the type.
    bool GetSint8(int8& value) { return Holds(sizeof value) ? Take<uint8>(value) : LoadSint8(value); }
    bool GetUint8(uint8& value) { return Holds(sizeof value) ? Take<uint8>(value) : LoadUint8(value); }
    bool GetSint16(int16& value) { return Holds(sizeof value) ? Take<uint16>(value) : LoadSint16(value); }
    bool GetUint16(uint16& value) { return Holds(sizeof value) ? Take<uint16>(value) : LoadUint16(value); }
    bool GetSint32(int32& value) { return Holds(sizeof value) ? Take<uint32>(value) : LoadSint32(value); }
    bool GetUint32(uint32& value) { return Holds(sizeof value) ? Take<uint32>(value) : LoadUint32(value); }
    bool GetSint64(int64& value) { return Holds(sizeof value) ? Take<uint64>(value) : LoadSint64(value); }
    bool GetUint64(uint64& value) { return Holds(sizeof value) ? Take<uint64>(value) : LoadUint64(value); }
    bool GetFloat32(float& value) { return Holds(sizeof value) ? Take<uint32>(value) : LoadFloat32(value); }
    bool GetFloat64(double& value) { return Holds(sizeof value) ? Take<uint64>(value) : LoadFloat64(value); }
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

    // The typed reads of a value the window does not hold whole: every one while the window is
    // empty, as it is unless the stream opens one.
    virtual bool LoadSint8(int8& value) = 0;
    virtual bool LoadUint8(uint8& value) = 0;
    virtual bool LoadSint16(int16& value) = 0;
    virtual bool LoadUint16(uint16& value) = 0;
    virtual bool LoadSint32(int32& value) = 0;
    virtual bool LoadUint32(uint32& value) = 0;
    virtual bool LoadSint64(int64& value) = 0;
    virtual bool LoadUint64(uint64& value) = 0;
    virtual bool LoadFloat32(float& value) = 0;
    virtual bool LoadFloat64(double& value) = 0;

    // The read window: bytes of the stream's own buffer, from mGetNext up to mGetEnd, from which the
    // typed reads load a little-endian value with no call. A stream opens one only while it reads
    // least significant bytes first and is not in error, and keeps its read position in mGetNext;
    // otherwise mGetEnd is at or before mGetNext (both null in a stream without one).
    const uint8* mGetNext = nullptr;
    const uint8* mGetEnd = nullptr;

private:
    bool Holds(ptrdiff_t bytes) const { return __builtin_expect(mGetEnd - mGetNext >= bytes, 1); }
    template <typename tBits, typename tValue> bool Take(tValue& value) {
        tBits bits;
        if constexpr (sizeof bits == 1)
            bits = *mGetNext;
        else if constexpr (sizeof bits == 2)
            bits = load_le16(mGetNext);
        else if constexpr (sizeof bits == 4)
            bits = load_le32(mGetNext);
        else
            bits = load_le64(mGetNext);
        value = std::bit_cast<tValue>(bits);
        mGetNext += sizeof bits;
        return true;
    }
};
