// The system's variant: one typed value in eight bytes of storage, or an owned array, byte block or
// counted reference kept through a pointer in them. See kw_variant.h for the interface.
//
// Conversions between the numeric and character scalars are numeric; every other conversion goes
// through the value's text form. A "void pointer" is pointer-sized in memory: converting it to a
// 32-bit type keeps the low 32 bits, its pointer getters keep all of it, and its text shows every
// digit ("0x" and 16 hexadecimal digits). A pointer is only ever a value in memory; nothing here
// writes it to a stream or file.
#pragma once

#include "util/data/kw_variant.h"

class cJNString;

class cJNVariant : public cIKWVariant {
public:
    cJNVariant() { mValue.raw = 0; }
    cJNVariant(const cJNVariant& other);
    explicit cJNVariant(bool value);
    explicit cJNVariant(uint8 value);
    explicit cJNVariant(uint16 value);
    explicit cJNVariant(uint32 value);
    explicit cJNVariant(int32 value);
    explicit cJNVariant(uint64 value);
    explicit cJNVariant(int64 value);
    explicit cJNVariant(float value);
    explicit cJNVariant(double value);
    explicit cJNVariant(const void* value);
    // Text: a copy of the characters.
    explicit cJNVariant(const cIKWString& text);
    // A reference: the variant adds one.
    explicit cJNVariant(cIKWUnknown* object);
    // An array of `count` elements of type `type` (without the array bit) copied from `data`;
    // callers pass 0 for a raw byte block of `count` bytes.
    cJNVariant(const void* data, uint32 count, uint32 type);
    virtual ~cJNVariant();

    cJNVariant& operator=(const cJNVariant& other);
    cJNVariant& operator=(const cIKWVariant& other);

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override;
    uint32 Release() override;

    uint16 GetType() const override { return mType; }
    uint32 GetCount() const override { return mCount; }
    bool Erase() override;
    // False when an array's copy finds no memory; the variant is then empty.
    bool CopyFrom(const cIKWVariant& other) override;
    bool CreateCopy(cIKWVariant** out) const override;
    bool CanGetVal(uint16 type) const override { return true; }

    // Typed values. GetValX converts the value to X when the variant holds another type and
    // returns true for every scalar type; the second form returns the value alone. SetValX makes
    // the variant a scalar of type X.
    bool GetValBool(bool& out) const override;
    bool GetValBool() const override;
    bool SetValBool(bool value) override;
    bool GetValUint8(uint8& out) const override;
    uint8 GetValUint8() const override;
    bool SetValUint8(uint8 value) override;
    bool GetValSint8(int8& out) const override;
    int8 GetValSint8() const override;
    bool SetValSint8(int8 value) override;
    bool GetValUint16(uint16& out) const override;
    uint16 GetValUint16() const override;
    bool SetValUint16(uint16 value) override;
    bool GetValSint16(int16& out) const override;
    int16 GetValSint16() const override;
    bool SetValSint16(int16 value) override;
    bool GetValUint32(uint32& out) const override;
    uint32 GetValUint32() const override;
    // The value as stored when the variant holds a uint32 (what GetValUint32 answers then without a
    // conversion); false for every other type. Inline, for readers on hot paths.
    bool PeekUint32(uint32& out) const {
        if (mType != tagJNVariant::Uint32)
            return false;
        out = mValue.u32;
        return true;
    }
    bool SetValUint32(uint32 value) override;
    bool GetValSint32(int32& out) const override;
    int32 GetValSint32() const override;
    bool SetValSint32(int32 value) override;
    bool GetValUint64(uint64& out) const override;
    uint64 GetValUint64() const override;
    bool SetValUint64(uint64 value) override;
    bool GetValSint64(int64& out) const override;
    int64 GetValSint64() const override;
    bool SetValSint64(int64 value) override;
    bool GetValFloat32(float& out) const override;
    float GetValFloat32() const override;
    bool SetValFloat32(float value) override;
    bool GetValFloat64(double& out) const override;
    double GetValFloat64() const override;
    bool SetValFloat64(double value) override;
    bool GetValChar(char& out) const override;
    char GetValChar() const override;
    bool SetValChar(char value) override;
    bool GetValJNUnicodeChar(char16_t& out) const override;
    char16_t GetValJNUnicodeChar() const override;
    bool SetValJNUnicodeChar(char16_t value) override;
    bool GetValJNChar(char& out) const override;
    char GetValJNChar() const override;
    bool SetValJNChar(char value) override;
    bool GetValVoidPtr(void*& out) const override;
    void* GetValVoidPtr() const override;
    bool SetValVoidPtr(const void* value) override;

    // Text: SetValString stores the characters as a JNChar array; GetValString is true for text
    // and for a held string object, and otherwise fills `out` with the text form and is false.
    bool CreateValString(cIKWString** out) const override;
    bool GetValString(cIKWString& out) const override;
    bool SetValString(const cIKWString& text) override;

    // Byte blocks: GetValVoid copies at most `size` bytes, sets `size` to the number copied, and is
    // false (outputs untouched) unless the variant holds a byte block.
    bool GetValVoid(void* buffer, uint32& size) const override;
    bool SetValVoid(const void* data, uint32 size) override;

    // References: the variant holds one reference to the object.
    bool GetValUnknown(uint32 iid, void** out) const override;
    cIKWUnknown* GetValUnknown() const override;
    bool SetValUnknown(cIKWUnknown* object) override;

    // Unchecked access to the value storage as X, whatever the type.
    bool& AsBool() override;
    bool AsBool() const override;
    uint8& AsUint8() override;
    uint8 AsUint8() const override;
    int8& AsSint8() override;
    int8 AsSint8() const override;
    uint16& AsUint16() override;
    uint16 AsUint16() const override;
    int16& AsSint16() override;
    int16 AsSint16() const override;
    uint32& AsUint32() override;
    uint32 AsUint32() const override;
    int32& AsSint32() override;
    int32 AsSint32() const override;
    uint64& AsUint64() override;
    uint64 AsUint64() const override;
    int64& AsSint64() override;
    int64 AsSint64() const override;
    float& AsFloat32() override;
    float AsFloat32() const override;
    double& AsFloat64() override;
    double AsFloat64() const override;
    char& AsChar() override;
    char AsChar() const override;
    char16_t& AsJNUnicodeChar() override;
    char16_t AsJNUnicodeChar() const override;
    char& AsJNChar() override;
    char AsJNChar() const override;
    void*& AsVoidPtr() override;
    void* AsVoidPtr() const override;

    // Arrays. RefX() is the array buffer (null when the variant holds no X array). RefX(data, count)
    // makes the variant an array of `count` elements copied from `data`, reusing the buffer when it
    // already holds such an array of that count, and returns the buffer; with null `data` the new
    // elements are zero for the caller to fill.
    bool* RefBool() const override;
    bool* RefBool(const bool* data, uint32 count) override;
    uint8* RefUint8() const override;
    uint8* RefUint8(const uint8* data, uint32 count) override;
    int8* RefSint8() const override;
    int8* RefSint8(const int8* data, uint32 count) override;
    uint16* RefUint16() const override;
    uint16* RefUint16(const uint16* data, uint32 count) override;
    int16* RefSint16() const override;
    int16* RefSint16(const int16* data, uint32 count) override;
    uint32* RefUint32() const override;
    uint32* RefUint32(const uint32* data, uint32 count) override;
    int32* RefSint32() const override;
    int32* RefSint32(const int32* data, uint32 count) override;
    uint64* RefUint64() const override;
    uint64* RefUint64(const uint64* data, uint32 count) override;
    int64* RefSint64() const override;
    int64* RefSint64(const int64* data, uint32 count) override;
    float* RefFloat32() const override;
    float* RefFloat32(const float* data, uint32 count) override;
    double* RefFloat64() const override;
    double* RefFloat64(const double* data, uint32 count) override;
    char* RefChar() const override;
    char* RefChar(const char* data, uint32 count) override;
    char16_t* RefJNUnicodeChar() const override;
    char16_t* RefJNUnicodeChar(const char16_t* data, uint32 count) override;
    char* RefJNChar() const override;
    char* RefJNChar(const char* data, uint32 count) override;
    void** RefVoidPtr() const override;
    void** RefVoidPtr(void* const* data, uint32 count) override;
    void* RefVoid() const override;
    void* RefVoid(const void* data, uint32 count) override;
    cIKWUnknown* RefIKWUnknown() const override;
    bool RefIKWUnknown(uint32 iid, void** out) const override;
    bool RefIKWUnknown(cIKWUnknown* object) override;

    // The conversion rules. ConvertTypes converts `from` into the type `to` already has; false only
    // when that type is not a scalar.
    static bool ConvertTypes(const cJNVariant& from, cJNVariant& to);
    // Integers and characters widened (signed types and Char/JNChar sign-extended), floats truncated
    // toward zero and saturated; 0 for anything else.
    static int64 ConvertToXInt64(const cJNVariant& from);
    static double ConvertToFloat64(const cJNVariant& from);
    // The text form of any value; always true.
    static bool ConvertToString(const cJNVariant& from, cJNString& text);
    // Reads `text` as a number (or "t"/"true"/"f"/"false", or "0x" hexadecimal) into the type `to`
    // already has; false only when that type is not a scalar.
    static bool ConvertFromString(const cJNString& text, cJNVariant& to);

    // Bytes per element of an array of element type `code` (0 for codes without arrays).
    static uint32 ElementSize(uint16 code);

private:
    union Value {
        uint64 raw;
        bool b;
        uint8 u8;
        int8 s8;
        uint16 u16;
        int16 s16;
        uint32 u32;
        int32 s32;
        uint64 u64;
        int64 s64;
        float f32;
        double f64;
        char c;
        char16_t wc;
        void* ptr;
        void* buffer;
        cIKWUnknown* unknown;
    };

    // Frees an owned buffer or releases a held reference, and empties the variant. The reference
    // count is not touched.
    void Clear();
    void* SetArray(uint16 code, const void* data, uint32 count);
    void* ArrayBuffer(uint16 code) const { return mType == code ? mValue.buffer : nullptr; }
    template <typename T> bool GetScalar(uint16 code, T& out) const;
    template <typename T> bool SetScalar(uint16 code, T value);
    template <typename T> T& Slot();
    template <typename T> T Slot() const;

    Value mValue;
    // 32 bits, so that a widely shared variant cannot wrap its count and be freed while held.
    uint32 mRefCount = 0;
    uint16 mType = tagJNVariant::Empty;
    uint32 mCount = 0;
};

// "0x" and the pointer's 16 hexadecimal digits, lower case.
void ConvertPointerToString(const void* p, cJNString& out);
// Up to 16 hexadecimal digits after optional white space and an optional "0x"; 0 without digits.
void ConvertStringToPointer(const cJNString& text, void*& out);
