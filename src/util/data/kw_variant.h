// The variant interface: a reference-counted holder of one typed value (a scalar of fifteen types,
// an owned array of one of them, a raw byte block, or a counted reference to another object). Any
// reader may ask for the value as any scalar type; the variant converts on the way out.
#pragma once

#include "ground/kw_unknown.h"

class cIKWString;

inline constexpr uint32 kIKWVariantIID = 0x60FD4D2B;

// Type codes. An array of element type T has the code Array | T; Array alone is a raw byte block, and
// text is a JNChar array (Array | JNChar) without a terminator.
struct tagJNVariant {
    enum Type : uint16 {
        Empty = 0,
        Bool = 1,
        Uint8 = 2,
        Sint8 = 3,
        Uint16 = 4,
        Sint16 = 5,
        Uint32 = 6,
        Sint32 = 7,
        Uint64 = 8,
        Sint64 = 9,
        Float32 = 10,
        Float64 = 11,
        Char = 12,
        JNUnicodeChar = 13,
        JNChar = 14,
        VoidPtr = 15,
        IKWUnknown = 16,
        Array = 0x8000,
        Text = Array | JNChar,
    };
};

class cIKWVariant : public cIKWUnknown {
public:
    virtual uint16 GetType() const = 0;
    // Elements of an array, bytes of a byte block; 0 for scalars.
    virtual uint32 GetCount() const = 0;
    virtual bool Erase() = 0;
    virtual bool CopyFrom(const cIKWVariant& other) = 0;
    // A new variant with a copy of the value, holding one reference for the caller.
    virtual bool CreateCopy(cIKWVariant** out) const = 0;
    // Always true: every value converts to every scalar type.
    virtual bool CanGetVal(uint16 type) const = 0;

    // Typed values. GetValX converts the value to X when the variant holds another type and
    // returns true for every scalar type; the second form returns the value alone. SetValX makes
    // the variant a scalar of type X.
    virtual bool GetValBool(bool& out) const = 0;
    virtual bool GetValBool() const = 0;
    virtual bool SetValBool(bool value) = 0;
    virtual bool GetValUint8(uint8& out) const = 0;
    virtual uint8 GetValUint8() const = 0;
    virtual bool SetValUint8(uint8 value) = 0;
    virtual bool GetValSint8(int8& out) const = 0;
    virtual int8 GetValSint8() const = 0;
    virtual bool SetValSint8(int8 value) = 0;
    virtual bool GetValUint16(uint16& out) const = 0;
    virtual uint16 GetValUint16() const = 0;
    virtual bool SetValUint16(uint16 value) = 0;
    virtual bool GetValSint16(int16& out) const = 0;
    virtual int16 GetValSint16() const = 0;
    virtual bool SetValSint16(int16 value) = 0;
    virtual bool GetValUint32(uint32& out) const = 0;
    virtual uint32 GetValUint32() const = 0;
    virtual bool SetValUint32(uint32 value) = 0;
    virtual bool GetValSint32(int32& out) const = 0;
    virtual int32 GetValSint32() const = 0;
    virtual bool SetValSint32(int32 value) = 0;
    virtual bool GetValUint64(uint64& out) const = 0;
    virtual uint64 GetValUint64() const = 0;
    virtual bool SetValUint64(uint64 value) = 0;
    virtual bool GetValSint64(int64& out) const = 0;
    virtual int64 GetValSint64() const = 0;
    virtual bool SetValSint64(int64 value) = 0;
    virtual bool GetValFloat32(float& out) const = 0;
    virtual float GetValFloat32() const = 0;
    virtual bool SetValFloat32(float value) = 0;
    virtual bool GetValFloat64(double& out) const = 0;
    virtual double GetValFloat64() const = 0;
    virtual bool SetValFloat64(double value) = 0;
    virtual bool GetValChar(char& out) const = 0;
    virtual char GetValChar() const = 0;
    virtual bool SetValChar(char value) = 0;
    virtual bool GetValJNUnicodeChar(char16_t& out) const = 0;
    virtual char16_t GetValJNUnicodeChar() const = 0;
    virtual bool SetValJNUnicodeChar(char16_t value) = 0;
    virtual bool GetValJNChar(char& out) const = 0;
    virtual char GetValJNChar() const = 0;
    virtual bool SetValJNChar(char value) = 0;
    virtual bool GetValVoidPtr(void*& out) const = 0;
    virtual void* GetValVoidPtr() const = 0;
    virtual bool SetValVoidPtr(const void* value) = 0;

    // Text: SetValString stores the characters as a JNChar array; GetValString is true for text
    // and for a held string object, and otherwise fills `out` with the text form and is false.
    virtual bool CreateValString(cIKWString** out) const = 0;
    virtual bool GetValString(cIKWString& out) const = 0;
    virtual bool SetValString(const cIKWString& text) = 0;

    // Byte blocks: GetValVoid copies at most `size` bytes, sets `size` to the number copied, and is
    // false (outputs untouched) unless the variant holds a byte block.
    virtual bool GetValVoid(void* buffer, uint32& size) const = 0;
    virtual bool SetValVoid(const void* data, uint32 size) = 0;

    // References: the variant holds one reference to the object.
    virtual bool GetValUnknown(uint32 iid, void** out) const = 0;
    virtual cIKWUnknown* GetValUnknown() const = 0;
    virtual bool SetValUnknown(cIKWUnknown* object) = 0;

    // Unchecked access to the value storage as X, whatever the type.
    virtual bool& AsBool() = 0;
    virtual bool AsBool() const = 0;
    virtual uint8& AsUint8() = 0;
    virtual uint8 AsUint8() const = 0;
    virtual int8& AsSint8() = 0;
    virtual int8 AsSint8() const = 0;
    virtual uint16& AsUint16() = 0;
    virtual uint16 AsUint16() const = 0;
    virtual int16& AsSint16() = 0;
    virtual int16 AsSint16() const = 0;
    virtual uint32& AsUint32() = 0;
    virtual uint32 AsUint32() const = 0;
    virtual int32& AsSint32() = 0;
    virtual int32 AsSint32() const = 0;
    virtual uint64& AsUint64() = 0;
    virtual uint64 AsUint64() const = 0;
    virtual int64& AsSint64() = 0;
    virtual int64 AsSint64() const = 0;
    virtual float& AsFloat32() = 0;
    virtual float AsFloat32() const = 0;
    virtual double& AsFloat64() = 0;
    virtual double AsFloat64() const = 0;
    virtual char& AsChar() = 0;
    virtual char AsChar() const = 0;
    virtual char16_t& AsJNUnicodeChar() = 0;
    virtual char16_t AsJNUnicodeChar() const = 0;
    virtual char& AsJNChar() = 0;
    virtual char AsJNChar() const = 0;
    virtual void*& AsVoidPtr() = 0;
    virtual void* AsVoidPtr() const = 0;

    // Arrays. RefX() is the array buffer (null when the variant holds no X array). RefX(data, count)
    // makes the variant an array of `count` elements copied from `data`, reusing the buffer when it
    // already holds such an array of that count, and returns the buffer; with null `data` the new
    // elements are zero for the caller to fill.
    virtual bool* RefBool() const = 0;
    virtual bool* RefBool(const bool* data, uint32 count) = 0;
    virtual uint8* RefUint8() const = 0;
    virtual uint8* RefUint8(const uint8* data, uint32 count) = 0;
    virtual int8* RefSint8() const = 0;
    virtual int8* RefSint8(const int8* data, uint32 count) = 0;
    virtual uint16* RefUint16() const = 0;
    virtual uint16* RefUint16(const uint16* data, uint32 count) = 0;
    virtual int16* RefSint16() const = 0;
    virtual int16* RefSint16(const int16* data, uint32 count) = 0;
    virtual uint32* RefUint32() const = 0;
    virtual uint32* RefUint32(const uint32* data, uint32 count) = 0;
    virtual int32* RefSint32() const = 0;
    virtual int32* RefSint32(const int32* data, uint32 count) = 0;
    virtual uint64* RefUint64() const = 0;
    virtual uint64* RefUint64(const uint64* data, uint32 count) = 0;
    virtual int64* RefSint64() const = 0;
    virtual int64* RefSint64(const int64* data, uint32 count) = 0;
    virtual float* RefFloat32() const = 0;
    virtual float* RefFloat32(const float* data, uint32 count) = 0;
    virtual double* RefFloat64() const = 0;
    virtual double* RefFloat64(const double* data, uint32 count) = 0;
    virtual char* RefChar() const = 0;
    virtual char* RefChar(const char* data, uint32 count) = 0;
    virtual char16_t* RefJNUnicodeChar() const = 0;
    virtual char16_t* RefJNUnicodeChar(const char16_t* data, uint32 count) = 0;
    virtual char* RefJNChar() const = 0;
    virtual char* RefJNChar(const char* data, uint32 count) = 0;
    virtual void** RefVoidPtr() const = 0;
    virtual void** RefVoidPtr(void* const* data, uint32 count) = 0;
    virtual void* RefVoid() const = 0;
    virtual void* RefVoid(const void* data, uint32 count) = 0;
    virtual cIKWUnknown* RefIKWUnknown() const = 0;
    virtual bool RefIKWUnknown(uint32 iid, void** out) const = 0;
    virtual bool RefIKWUnknown(cIKWUnknown* object) = 0;

protected:
    ~cIKWVariant() = default;
};
