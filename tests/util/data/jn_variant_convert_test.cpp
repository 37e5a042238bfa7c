// The conversion tables of the variant: numeric between numeric scalars, through text otherwise.

#include <cctype>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/data/jn_variant.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_number_text.h"
#include "util/text/jn_string.h"

namespace {

using T = tagJNVariant;

cJNVariant Text(const char* s) {
    return cJNVariant(cJNString(s));
}

template <typename V, bool (cJNVariant::*Set)(V)> cJNVariant Make(V value) {
    cJNVariant v;
    (v.*Set)(value);
    return v;
}

// The value converted to `type` through the matching GetVal, held in a variant of that type.
cJNVariant ConvertTo(const cJNVariant& from, uint16 type) {
    cJNVariant to;
    switch (type) {
    case T::Bool:
        to.SetValBool(from.GetValBool());
        break;
    case T::Uint8:
        to.SetValUint8(from.GetValUint8());
        break;
    case T::Sint8:
        to.SetValSint8(from.GetValSint8());
        break;
    case T::Uint16:
        to.SetValUint16(from.GetValUint16());
        break;
    case T::Sint16:
        to.SetValSint16(from.GetValSint16());
        break;
    case T::Uint32:
        to.SetValUint32(from.GetValUint32());
        break;
    case T::Sint32:
        to.SetValSint32(from.GetValSint32());
        break;
    case T::Uint64:
        to.SetValUint64(from.GetValUint64());
        break;
    case T::Sint64:
        to.SetValSint64(from.GetValSint64());
        break;
    case T::Float32:
        to.SetValFloat32(from.GetValFloat32());
        break;
    case T::Float64:
        to.SetValFloat64(from.GetValFloat64());
        break;
    case T::Char:
        to.SetValChar(from.GetValChar());
        break;
    case T::JNUnicodeChar:
        to.SetValJNUnicodeChar(from.GetValJNUnicodeChar());
        break;
    case T::JNChar:
        to.SetValJNChar(from.GetValJNChar());
        break;
    case T::VoidPtr:
        to.SetValVoidPtr(from.GetValVoidPtr());
        break;
    }
    return to;
}

// Characters are shown as their codes, everything else as its text form.
std::string Show(const cJNVariant& v) {
    if (v.GetType() == T::Char || v.GetType() == T::JNChar || v.GetType() == T::JNUnicodeChar)
        return std::to_string(cJNVariant::ConvertToXInt64(v));
    cJNString text;
    cJNVariant::ConvertToString(v, text);
    return text.str();
}

struct Case {
    cJNVariant from;
    uint16 target;
    std::string expected;
};

TEST(JNVariantConvert, ThroughText) {
    const std::vector<Case> cases = {
        // Truth words are exact and case-sensitive; anything else is a number.
        {Text("true"), T::Bool, "1"},
        {Text("t"), T::Uint8, "1"},
        {Text("True"), T::Bool, "0"},
        {Text("false"), T::Uint32, "0"},
        {Text("0.4"), T::Bool, "1"},
        // Signed, unsigned and floating text into each width.
        {Text("-1"), T::Uint32, "4294967295"},
        {Text("-3.9"), T::Uint32, "0"},
        {Text("-3.9"), T::Sint32, "-3"},
        {Text("70000"), T::Uint16, "4464"},
        {Text("300"), T::Uint8, "44"},
        {Text("300.7"), T::Uint8, "44"},
        {Text("-1.5"), T::Uint8, "255"},
        {Text("  42"), T::Sint16, "42"},
        {Text("1e3"), T::Uint32, "1000"},
        {Text("-1e3"), T::Sint32, "-1000"},
        {Text("1.5.5"), T::Float64, "1.5"},
        {Text("--5"), T::Sint32, "0"},
        {Text("abc"), T::Uint32, "0"},
        {Text("e5"), T::Uint32, "0"},
        {Text(""), T::Float64, "0"},
        {Text("4294967296.0"), T::Uint32, "4294967295"},
        {Text("1e999"), T::Sint64, "9223372036854775807"},
        {Text("-1e999"), T::Sint32, "-2147483648"},
        {Text("1e999"), T::Float64, "inf"},
        {Text("18446744073709551616.0"), T::Uint64, "18446744073709551615"},
        {Text("0.5"), T::Uint64, "0"},
        {Text("12345678901234567890"), T::Uint64, "12345678901234567890"},
        {Text("12345678901234567890"), T::Float64, "12345678901234567168"},
        // Past 64 bits integer targets keep the low bits; float targets the value.
        {Text("100000000000000000000"), T::Uint64, "7766279631452241920"},
        {Text("100000000000000000000"), T::Float64, "100000000000000000000"},
        {Text("-100000000000000000000"), T::Float32, "-100000002004087734272"},
        {Text("-5"), T::Float32, "-5"},
        {Text("0.1"), T::Float32, "0.100000001490116119384765"},
        // Hexadecimal needs "0x" and a digit after it.
        {Text("0x1F"), T::Uint32, "31"},
        {Text("0xA0"), T::Uint32, "160"}, // a letter of either case may be the first digit
        {Text("0xF0"), T::Uint32, "240"},
        {Text("0xa0"), T::Uint32, "160"},
        {Text("0xf0"), T::Uint32, "240"},
        {Text("0xFFFFFFFF"), T::Sint32, "-1"},
        {Text("0x"), T::Uint32, "0"},
        {Text("0X1F"), T::Uint32, "0"},
        // Characters never come from text.
        {Text("A"), T::Char, "0"},
        {Text("65"), T::JNUnicodeChar, "0"},
        // Pointers read the whole text as hexadecimal, at full width.
        {Text("0x10"), T::VoidPtr, "0x0000000000000010"},
        {Text("deadbeefcafe"), T::VoidPtr, "0x0000deadbeefcafe"},
        {Text("123456789abcdef012"), T::VoidPtr, "0x123456789abcdef0"},
        {Make<uint32, &cJNVariant::SetValUint32>(255), T::VoidPtr, "0x0000000000000255"},
        // A pointer's text read back as a number keeps the low 32 bits for 32-bit targets.
        {cJNVariant(reinterpret_cast<const void*>(uintptr_t(0x1DEADBEEFull))), T::Uint32, "3735928559"},
        {cJNVariant(reinterpret_cast<const void*>(uintptr_t(0x1DEADBEEFull))), T::Uint64, "8030895855"},
        // The empty variant reads as the empty text.
        {cJNVariant(), T::Uint32, "0"},
        {cJNVariant(), T::Bool, "0"},
    };
    for (const Case& c : cases) {
        cJNString source;
        cJNVariant::ConvertToString(c.from, source);
        SCOPED_TRACE("from " + source.str() + " to type " + std::to_string(c.target));
        const cJNVariant to = ConvertTo(c.from, c.target);
        EXPECT_EQ(to.GetType(), c.target);
        EXPECT_EQ(Show(to), c.expected);
    }
}

TEST(JNVariantConvert, Numeric) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {cJNVariant(0.4), T::Bool, "0"},
        {cJNVariant(int32(-1)), T::Uint8, "255"},
        {cJNVariant(-1.5), T::Uint32, "4294967295"},
        {cJNVariant(uint32(65)), T::Char, "65"},
        {cJNVariant(uint32(0x1234567)), T::Uint16, "17767"},
        {Make<int16, &cJNVariant::SetValSint16>(-2), T::Uint16, "65534"},
        {Make<char, &cJNVariant::SetValChar>('\xFF'), T::Uint32, "4294967295"},
        {Make<char, &cJNVariant::SetValJNChar>('\xFF'), T::Sint16, "-1"},
        {Make<char16_t, &cJNVariant::SetValJNUnicodeChar>(0xFFFF), T::Sint64, "65535"},
        {cJNVariant(true), T::Float64, "1"},
        {cJNVariant(3.9f), T::Sint8, "3"},
        {cJNVariant(-1e30), T::Sint64, "-9223372036854775808"},
        {cJNVariant(1e30), T::Uint64, "9223372036854775807"},
        {cJNVariant(nan), T::Sint32, "0"},
        {cJNVariant(std::numeric_limits<uint64>::max()), T::Float32, "18446744073709551616"},
        {cJNVariant(std::numeric_limits<uint64>::max()), T::Sint32, "-1"},
        {cJNVariant(int64(-7)), T::Float64, "-7"},
        {cJNVariant(0.75), T::Float32, "0.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.from.GetType()) + " to type " + std::to_string(c.target));
        const cJNVariant to = ConvertTo(c.from, c.target);
        EXPECT_EQ(Show(to), c.expected);
    }
}

struct TextCase {
    cJNVariant value;
    std::string text;
};

TEST(JNVariantConvert, TextForms) {
    cJNVariant emptyUint16;
    emptyUint16.RefUint16(nullptr, 0);
    cJNVariant falseFirst;
    const bool flags[] = {false, true};
    falseFirst.RefBool(flags, 2);
    cJNVariant uint16s;
    const uint16 numbers[] = {7, 8};
    uint16s.RefUint16(numbers, 2);
    cJNVariant doubles;
    const double reals[] = {2.5, 1.0};
    doubles.RefFloat64(reals, 2);
    cJNVariant chars;
    chars.RefChar("abc", 3);
    cJNVariant wide;
    wide.RefJNUnicodeChar(u"h\u00e9", 2);
    cJNVariant pointers;
    void* const someP[] = {&chars};
    pointers.RefVoidPtr(someP, 1);
    const uint8 block[] = {1, 2, 3};

    const std::vector<TextCase> cases = {
        {cJNVariant(), ""},
        {cJNVariant(true), "1"},
        {Make<uint8, &cJNVariant::SetValUint8>(200), "200"},
        {Make<int8, &cJNVariant::SetValSint8>(-5), "-5"},
        {cJNVariant(std::numeric_limits<uint64>::max()), "18446744073709551615"},
        {cJNVariant(std::numeric_limits<int64>::min()), "-9223372036854775808"},
        {Make<char, &cJNVariant::SetValChar>('A'), "A"},
        {Make<char16_t, &cJNVariant::SetValJNUnicodeChar>(u'A'), "A"},
        {Make<char16_t, &cJNVariant::SetValJNUnicodeChar>(0xE9), "\xE9"},
        {Make<char16_t, &cJNVariant::SetValJNUnicodeChar>(0x263A), "?"},
        // Floats: fixed point, at most 24 digits after the point (after the leading zeros of a
        // value below 1), cut, never an exponent.
        {cJNVariant(1.5), "1.5"},
        {cJNVariant(-2.25), "-2.25"},
        {cJNVariant(100.0), "100"},
        {cJNVariant(0.0), "0"},
        {cJNVariant(-0.0), "0"},
        {cJNVariant(1e20), "100000000000000000000"},
        {cJNVariant(0.4), "0.400000000000000022204460"},
        {cJNVariant(0.1f), "0.100000001490116119384765"},
        {cJNVariant(123.456), "123.456000000000003069544618"},
        {cJNVariant(-0.001234), "-0.00123400000000000007079059"},
        {cJNVariant(1e-30), "0.00000000000000000000000000000100000000000000008333642"},
        {cJNVariant(1e-70), "0"},
        {cJNVariant(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {cJNVariant(-std::numeric_limits<double>::infinity()), "-inf"},
        {cJNVariant(reinterpret_cast<const void*>(uintptr_t(0xABCDEF0123456789ull))), "0xabcdef0123456789"},
        {cJNVariant(static_cast<cIKWUnknown*>(nullptr)), "0x0000000000000000"},
        {emptyUint16, "0"},
        {falseFirst, "0"},
        {uint16s, "7"},
        {doubles, "2.5"},
        {chars, "abc"},
        {wide, "h?"},
        {pointers, ""},
        {cJNVariant(block, 3, 0), ""},
        {Text("text"), "text"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        cJNString text("previous");
        EXPECT_TRUE(cJNVariant::ConvertToString(c.value, text));
        EXPECT_EQ(text.str(), c.text);
    }
}

TEST(JNVariantConvert, LargeFloatsKeepEveryDigitAndComeBack) {
    const struct {
        double value;
        uint32 length;
    } cases[] = {
        {1e63, 64}, {1e300, 301}, {-std::numeric_limits<double>::max(), 310}, {123456789.125e200, 209}};
    for (const auto& c : cases) {
        cJNString text;
        cJNVariant::ConvertToString(cJNVariant(c.value), text);
        SCOPED_TRACE(text.str());
        EXPECT_EQ(text.str().find_first_not_of("-0123456789"), std::string::npos);
        EXPECT_EQ(text.Strlen(), c.length);
        EXPECT_EQ(Text(text.ToChar()).GetValFloat64(), c.value);
    }
}

// Whole numbers beyond the signed 64-bit range but within the unsigned one: a negative text is read
// as signed, which cannot hold them, so a float target takes the value the text names.
TEST(JNVariantConvert, NegativeWholeNumbersBeyondTheSigned64BitRangeReadBackIntoFloats) {
    for (const double value : {-1e19, -12094979749256888320.0, -18446744073709549568.0}) {
        cJNString text;
        cJNVariant::ConvertToString(cJNVariant(value), text);
        SCOPED_TRACE(text.str());
        EXPECT_EQ(Text(text.ToChar()).GetValFloat64(), value);
        EXPECT_EQ(Text(text.ToChar()).GetValFloat32(), static_cast<float>(value));
    }
    // One past the signed range still rounds to the nearest double, not to a wrapped integer.
    EXPECT_EQ(Text("-9223372036854775809").GetValFloat64(), -9223372036854775808.0);
    EXPECT_EQ(Text("-9223372036854775808").GetValFloat64(), -9223372036854775808.0);
    // Integer targets keep the low 64 bits, as before.
    EXPECT_EQ(Text("-10000000000000000000").GetValSint64(), int64(8446744073709551616));
}

TEST(JNVariantConvert, PointerTextHelpers) {
    cJNString text;
    ConvertPointerToString(reinterpret_cast<void*>(uintptr_t(0x10)), text);
    EXPECT_EQ(text.str(), "0x0000000000000010");
    void* p = nullptr;
    ConvertStringToPointer(cJNString(" 0XfedcBA9876543210"), p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p), uintptr_t(0xFEDCBA9876543210ull));
}

TEST(JNVariantConvert, ConvertTypesRefusesNonScalarTargets) {
    cJNVariant from(uint32(5));
    cJNVariant to;
    to.RefUint32(nullptr, 2);
    EXPECT_FALSE(cJNVariant::ConvertTypes(from, to));
    EXPECT_EQ(to.GetType(), T::Array | T::Uint32);
    EXPECT_FALSE(cJNVariant::ConvertFromString(cJNString("5"), to));
}

} // namespace

namespace {

// What a text reads as, by the reading rules: "t"/"true" and "f"/"false", "0x" and a hex digit,
// else a scan that decides between float (a point before the exponent, or an exponent), signed (a
// minus) and unsigned, each read by the number parsers.
struct sTextNumber {
    enum { kUnsigned, kSigned, kFloat } kind;
    uint64 u = 0;
    int64 s = 0;
    double f = 0.0;
};

sTextNumber ReadByTheRules(const std::string& t) {
    if (t == "t" || t == "true")
        return {sTextNumber::kUnsigned, 1};
    if (t == "f" || t == "false")
        return {sTextNumber::kUnsigned, 0};
    if (t.size() >= 3 && t.compare(0, 2, "0x") == 0 && std::isxdigit(static_cast<unsigned char>(t[2])))
        return {sTextNumber::kUnsigned, JNAtoUint64HexA(t.c_str())};
    bool digit = false, point = false, minus = false, exponent = false, exponentPoint = false,
         exponentMinus = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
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
    if (point || exponent)
        return {sTextNumber::kFloat, 0, 0, JNAtofEnglishA(t.c_str())};
    if (minus)
        return {sTextNumber::kSigned, 0, JNAtoi64A(t.c_str())};
    return {sTextNumber::kUnsigned, static_cast<uint64>(JNAtoi64A(t.c_str()))};
}

} // namespace

TEST(JNVariantConvert, RandomNumberTextsReadAsTheRulesSay) {
    std::mt19937 rng(11);
    const std::string alphabet = "01.-eE9";
    int mismatches = 0;
    for (int n = 0; n < 20000 && mismatches < 5; ++n) {
        std::string text(rng() % 7, ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        const sTextNumber r = ReadByTheRules(text);
        int64 s64 = 0;
        double f64 = 0.0;
        uint32 u32 = 0;
        bool b = false;
        switch (r.kind) {
        case sTextNumber::kFloat: {
            const double whole = std::trunc(r.f);
            s64 = whole >= 0x1p63 ? INT64_MAX : whole <= -0x1p63 ? INT64_MIN : static_cast<int64>(whole);
            f64 = r.f;
            u32 = whole < 0 ? 0 : whole >= 0x1p32 ? 0xFFFFFFFFu : static_cast<uint32>(whole);
            b = r.f != 0.0;
            break;
        }
        case sTextNumber::kSigned:
            s64 = r.s, f64 = static_cast<double>(r.s), u32 = static_cast<uint32>(r.s), b = r.s != 0;
            break;
        case sTextNumber::kUnsigned:
            s64 = static_cast<int64>(r.u), f64 = static_cast<double>(r.u), u32 = static_cast<uint32>(r.u),
            b = r.u != 0;
            break;
        }
        cJNVariant v;
        v.SetValString(cJNString(text));
        if (v.GetValSint64() != s64 || v.GetValFloat64() != f64 || v.GetValUint32() != u32 ||
            v.GetValBool() != b) {
            ++mismatches;
            ADD_FAILURE() << "'" << text << "': " << v.GetValSint64() << " " << v.GetValFloat64() << " "
                          << v.GetValUint32() << " " << v.GetValBool() << ", the rules give " << s64 << " "
                          << f64 << " " << u32 << " " << b;
        }
    }
}
