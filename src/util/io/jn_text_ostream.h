// An output stream that writes every typed value as text: integers in decimal, floats in the
// shortest of fixed and exponent notation with six significant digits, raw bytes as a hex dump.
//
// No separator goes between values; callers write their own spaces and line breaks. Every text goes
// out through SetJNCharStr, which the concrete stream supplies together with Flush. Number text does
// not depend on the locale.
#pragma once

#include "util/io/jn_ostream.h"

class cJNTextOStream : public cJNOStream {
public:
    // The printf formats whose output (in the C locale) the number text matches.
    static constexpr const char* kSignedDecimalIntegerFormat = "%d";
    static constexpr const char* kUnsignedDecimalIntegerFormat = "%u";
    static constexpr const char* kSignedLongDecimalIntegerFormat = "%lld";
    static constexpr const char* kUnsignedLongDecimalIntegerFormat = "%llu";
    static constexpr const char* kFloatFormat = "%g";

    // Little-endian, like every stream of the program (the order matters to binary subclasses only).
    cJNTextOStream() = default;

    // Each returns the result of the SetJNCharStr call that writes the text.
    bool StoreSint8(int8 value) override;
    bool StoreUint8(uint8 value) override;
    bool StoreSint16(int16 value) override;
    bool StoreUint16(uint16 value) override;
    bool StoreSint32(int32 value) override;
    bool StoreUint32(uint32 value) override;
    bool StoreSint64(int64 value) override;
    bool StoreUint64(uint64 value) override;
    bool StoreFloat32(float value) override;
    // The double itself, not rounded to single precision, with the float format.
    bool StoreFloat64(double value) override;
    // The string's characters, nothing before or after.
    bool SetKWStr(const cIKWString& text) override;
    // A hex dump: "\nHEXDUMP:\n", then each byte as two lower-case hex digits and a space, 25 to a
    // line, then "\n". Stops at the first failed write.
    bool SetVoid(const void* data, uint32 count) override;
    // A text stream without a destination counts as failed.
    bool GetError() const override { return true; }

    // The concrete stream puts the text itself out, without a count.
    bool SetJNCharStr(const char* text) override = 0;

protected:
    bool WriteSigned(int64 value);
    bool WriteUnsigned(uint64 value);
};
