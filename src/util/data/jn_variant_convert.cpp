// The conversion rules of cJNVariant: numeric between the numeric and character scalars, through text
// for everything else. All number text is locale-independent.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "util/data/jn_variant.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_number_text.h"
#include "util/text/jn_string.h"

namespace {

using Type = tagJNVariant;

// Digits kept after the decimal point in the text of a float.
constexpr int kFloatTextDecimals = 24;

bool IsNumericScalar(uint16 type) {
    return type >= Type::Bool && type <= Type::JNChar;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void SetText(cJNString& out, const char* begin, const char* end) {
    out.FromChar(begin, static_cast<uint32>(end - begin));
}

template <typename T> void IntegerToText(T value, cJNString& out) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    SetText(out, buffer, result.ptr);
}

// Fixed-point text, never an exponent, at most 24 digits after the point (beyond the zeros that
// lead a value below 1), cut rather than rounded. The buffer holds the longest such text: a sign,
// 309 integer digits or "0." and 63 zeros, the point, 24 digits and the NUL.
void FloatToText(double value, cJNString& out) {
    char buffer[400];
    JNFtoaEnglishA(value, buffer, static_cast<int>(sizeof buffer), kFloatTextDecimals);
    out.FromChar(buffer);
}

// Truncates toward zero and saturates; NaN gives `nanValue`.
template <typename Int> Int TruncateSaturated(double value, Int nanValue) {
    if (std::isnan(value))
        return nanValue;
    // The limits of Int as doubles: -2^(n-1) exactly, and 2^(n-1) just above the largest value.
    const double low = static_cast<double>(std::numeric_limits<Int>::min());
    const double high = -low;
    if (value <= low)
        return std::numeric_limits<Int>::min();
    if (value >= high)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// Truncates toward zero; negative values and NaN give 0, values too large all ones.
template <typename UInt> UInt TruncateUnsigned(double value) {
    if (!(value > -1.0))
        return 0;
    const double limit = 2.0 * static_cast<double>(UInt(1) << (std::numeric_limits<UInt>::digits - 1));
    if (value >= limit)
        return std::numeric_limits<UInt>::max();
    return value < 1.0 ? 0 : static_cast<UInt>(value);
}

} // namespace

void ConvertPointerToString(const void* p, cJNString& out) {
    char text[2 + 16];
    text[0] = '0';
    text[1] = 'x';
    uint64 bits = static_cast<uint64>(reinterpret_cast<uintptr_t>(p));
    for (int i = 17; i >= 2; --i, bits >>= 4)
        text[i] = "0123456789abcdef"[bits & 0xF];
    out.FromChar(text, sizeof text);
}

void ConvertStringToPointer(const cJNString& text, void*& out) {
    out = reinterpret_cast<void*>(static_cast<uintptr_t>(JNAtoUint64HexA(text.ToChar())));
}

int64 cJNVariant::ConvertToXInt64(const cJNVariant& from) {
    const Value& v = from.mValue;
    switch (from.mType) {
    case Type::Bool:
        return v.b ? 1 : 0;
    case Type::Uint8:
        return v.u8;
    case Type::Sint8:
        return v.s8;
    case Type::Uint16:
        return v.u16;
    case Type::Sint16:
        return v.s16;
    case Type::Uint32:
        return v.u32;
    case Type::Sint32:
        return v.s32;
    case Type::Uint64:
        return static_cast<int64>(v.u64);
    case Type::Sint64:
        return v.s64;
    case Type::Float32:
        return TruncateSaturated<int64>(v.f32, 0);
    case Type::Float64:
        return TruncateSaturated<int64>(v.f64, 0);
    case Type::Char:
    case Type::JNChar:
        return static_cast<int8>(v.c);
    case Type::JNUnicodeChar:
        return v.wc;
    default:
        return 0;
    }
}

double cJNVariant::ConvertToFloat64(const cJNVariant& from) {
    switch (from.mType) {
    case Type::Uint64:
        return static_cast<double>(from.mValue.u64);
    case Type::Float32:
        return from.mValue.f32;
    case Type::Float64:
        return from.mValue.f64;
    default:
        return static_cast<double>(ConvertToXInt64(from));
    }
}

bool cJNVariant::ConvertTypes(const cJNVariant& from, cJNVariant& to) {
    if (!IsNumericScalar(from.mType) || !IsNumericScalar(to.mType)) {
        cJNString text;
        ConvertToString(from, text);
        return ConvertFromString(text, to);
    }
    Value& v = to.mValue;
    if (to.mType == Type::Float64) {
        v.f64 = ConvertToFloat64(from);
        return true;
    }
    if (to.mType == Type::Float32) {
        v.f32 = static_cast<float>(ConvertToFloat64(from));
        return true;
    }
    const int64 value = ConvertToXInt64(from);
    switch (to.mType) {
    case Type::Bool:
        v.b = value != 0;
        break;
    case Type::Uint8:
        v.u8 = static_cast<uint8>(value);
        break;
    case Type::Sint8:
        v.s8 = static_cast<int8>(value);
        break;
    case Type::Char:
    case Type::JNChar:
        v.c = static_cast<char>(value);
        break;
    case Type::Uint16:
        v.u16 = static_cast<uint16>(value);
        break;
    case Type::Sint16:
        v.s16 = static_cast<int16>(value);
        break;
    case Type::JNUnicodeChar:
        v.wc = static_cast<char16_t>(value);
        break;
    case Type::Uint32:
        v.u32 = static_cast<uint32>(value);
        break;
    case Type::Sint32:
        v.s32 = static_cast<int32>(value);
        break;
    case Type::Uint64:
        v.u64 = static_cast<uint64>(value);
        break;
    case Type::Sint64:
        v.s64 = value;
        break;
    default:
        break;
    }
    return true;
}

bool cJNVariant::ConvertToString(const cJNVariant& from, cJNString& text) {
    const Value& v = from.mValue;
    switch (from.mType) {
    case Type::Bool:
        text.FromChar(v.b ? "1" : "0");
        return true;
    case Type::Uint8:
        IntegerToText(v.u8, text);
        return true;
    case Type::Sint8:
        IntegerToText(v.s8, text);
        return true;
    case Type::Uint16:
        IntegerToText(v.u16, text);
        return true;
    case Type::Sint16:
        IntegerToText(v.s16, text);
        return true;
    case Type::Uint32:
        IntegerToText(v.u32, text);
        return true;
    case Type::Sint32:
        IntegerToText(v.s32, text);
        return true;
    case Type::Uint64:
        IntegerToText(v.u64, text);
        return true;
    case Type::Sint64:
        IntegerToText(v.s64, text);
        return true;
    case Type::Float32:
        FloatToText(v.f32, text);
        return true;
    case Type::Float64:
        FloatToText(v.f64, text);
        return true;
    case Type::Char:
    case Type::JNChar:
        text.FromChar(&v.c, 1);
        return true;
    case Type::JNUnicodeChar: {
        const char c = v.wc <= 0xFF ? static_cast<char>(v.wc) : '?';
        text.FromChar(&c, 1);
        return true;
    }
    case Type::VoidPtr:
        ConvertPointerToString(v.ptr, text);
        return true;
    case Type::IKWUnknown: {
        cIKWString* held = nullptr;
        if (v.unknown && v.unknown->QueryInterface(kIKWStringIID, reinterpret_cast<void**>(&held))) {
            if (held != &text)
                text.FromChar(held->Data(), held->Strlen());
            held->Release();
        } else {
            ConvertPointerToString(v.unknown, text);
        }
        return true;
    }
    case Type::Array | Type::Char:
    case Type::Array | Type::JNChar:
        if (v.buffer)
            text.FromChar(static_cast<const char*>(v.buffer), from.mCount);
        else
            text.FromChar("");
        return true;
    case Type::Array | Type::JNUnicodeChar:
        if (v.buffer)
            WideStringToJNString(std::u16string(static_cast<const char16_t*>(v.buffer), from.mCount), text);
        else
            text.FromChar("");
        return true;
    default:
        break;
    }
    const uint16 element = static_cast<uint16>(from.mType & ~Type::Array);
    if ((from.mType & Type::Array) && element >= Type::Bool && element <= Type::Float64) {
        // The text of the first element.
        if (from.mCount == 0 || !v.buffer) {
            text.FromChar("0");
            return true;
        }
        cJNVariant first;
        first.mType = element;
        std::memcpy(&first.mValue, v.buffer, ElementSize(from.mType));
        return ConvertToString(first, text);
    }
    // Empty, byte blocks and arrays of pointers have no text.
    text.FromChar("");
    return true;
}

bool cJNVariant::ConvertFromString(const cJNString& text, cJNVariant& to) {
    const uint16 target = to.mType;
    if (target < Type::Bool || target > Type::VoidPtr)
        return false;
    Value& v = to.mValue;
    if (target == Type::VoidPtr) {
        ConvertStringToPointer(text, v.ptr);
        return true;
    }
    if (target == Type::Char || target == Type::JNChar || target == Type::JNUnicodeChar) {
        v.raw = 0;
        return true;
    }

    // Read the text as an unsigned, signed or floating-point number.
    enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
    uint64 integer = 0;
    double real = 0.0;
    const std::string_view s(text.Data(), text.Strlen());
    if (s == "t" || s == "true") {
        integer = 1;
    } else if (s == "f" || s == "false") {
        integer = 0;
    } else if (s.size() >= 3 && s[0] == '0' && s[1] == 'x' && HexDigit(s[2]) >= 0) {
        integer = JNAtoUint64HexA(text.ToChar());
    } else {
        // Decide the kind from the characters: a point before the exponent letter, or an exponent
        // letter after a digit, makes a float; otherwise a minus makes it signed. A second point or
        // minus on either side of the exponent letter ends the scan, as does a second exponent letter.
        bool digit = false, point = false, minus = false, exponent = false;
        bool exponentPoint = false, exponentMinus = false;
        for (const char c : s) {
            if (IsDigit(c)) {
                digit = true;
            } else if (c == '.') {
                bool& seen = exponent ? exponentPoint : point;
                if (seen)
                    break;
                seen = true;
            } else if (c == '-') {
                bool& seen = exponent ? exponentMinus : minus;
                if (seen)
                    break;
                seen = true;
            } else if (c == 'e' || c == 'E') {
                if (!digit || exponent)
                    break;
                exponent = true;
            }
        }
        if (point || exponent) {
            kind = Kind::Float;
            real = JNAtofEnglishA(text.ToChar());
        } else {
            kind = minus ? Kind::Signed : Kind::Unsigned;
            integer = static_cast<uint64>(JNAtoi64A(text.ToChar()));
            // Integer targets keep the low bits of a number too long for 64 bits, but a float target
            // takes its value: the text of a large float has no point and no exponent and must read
            // back as that float. A signed text holds magnitudes below 2^63 only.
            if (target == Type::Float32 || target == Type::Float64) {
                const double value = JNAtofEnglishA(text.ToChar());
                const double limit = kind == Kind::Signed ? 9223372036854775808.0 : 18446744073709551616.0;
                if (std::fabs(value) >= limit) {
                    kind = Kind::Float;
                    real = value;
                }
            }
        }
    }

    const bool isFloat = kind == Kind::Float;
    switch (target) {
    case Type::Bool:
        v.b = isFloat ? real != 0.0 : integer != 0;
        break;
    case Type::Uint8:
        v.u8 = isFloat ? static_cast<uint8>(TruncateSaturated<int32>(real, INT32_MIN))
                       : static_cast<uint8>(integer);
        break;
    case Type::Sint8:
        v.s8 = isFloat ? static_cast<int8>(TruncateSaturated<int32>(real, INT32_MIN))
                       : static_cast<int8>(integer);
        break;
    case Type::Uint16:
        v.u16 = isFloat ? static_cast<uint16>(TruncateSaturated<int32>(real, INT32_MIN))
                        : static_cast<uint16>(integer);
        break;
    case Type::Sint16:
        v.s16 = isFloat ? static_cast<int16>(TruncateSaturated<int32>(real, INT32_MIN))
                        : static_cast<int16>(integer);
        break;
    case Type::Uint32:
        v.u32 = isFloat ? TruncateUnsigned<uint32>(real) : static_cast<uint32>(integer);
        break;
    case Type::Sint32:
        v.s32 = isFloat ? TruncateSaturated<int32>(real, INT32_MIN) : static_cast<int32>(integer);
        break;
    case Type::Uint64:
        v.u64 = isFloat ? TruncateUnsigned<uint64>(real) : integer;
        break;
    case Type::Sint64:
        v.s64 = isFloat ? TruncateSaturated<int64>(real, 0) : static_cast<int64>(integer);
        break;
    case Type::Float32:
        if (isFloat)
            v.f32 = static_cast<float>(real);
        else if (kind == Kind::Signed)
            v.f32 = static_cast<float>(static_cast<int64>(integer));
        else
            v.f32 = static_cast<float>(integer);
        break;
    case Type::Float64:
        if (isFloat)
            v.f64 = real;
        else if (kind == Kind::Signed)
            v.f64 = static_cast<double>(static_cast<int64>(integer));
        else
            v.f64 = static_cast<double>(integer);
        break;
    default:
        break;
    }
    return true;
}
