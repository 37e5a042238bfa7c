// A command's argument given two ways: as a script gives it (a Lua number arrives as a double, a
// Lua boolean as a boolean) and as the console or the text port gives it (the text Lua's tostring
// writes for the same value). For random and boundary numbers the strict readers, the checked
// readers and the float readers give the same answer either way, and so do the plain integer and
// boolean readers for whole numbers their type holds. Past that the plain readers follow the
// variant's conversions, which differ by the argument's type: a double is cut to 64 bits and keeps
// its low 32 (and 0.4 is false), a text saturates at the ends of the type (and 0.4 is true).
// Hexadecimal texts, which only text can spell, have their own rule (the 32 bits they spell) and
// are left to the reader tests.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "command_set_test_support.h"
#include "framework/commands/kw_command_arguments.h"

namespace argumentstypedandastext {

using namespace cmdtest;

// Everything the readers say of argument 0.
struct Readings {
    int32 sint32 = 0;
    uint32 uint32v = 0;
    bool boolean = false;
    float float32 = 0;
    double float64 = 0;
    std::optional<int32> readSint32;
    std::optional<uint32> readUint32, readBits32;
    std::optional<float> readFloat32;
    std::optional<int32> checkedSint32;
    std::optional<uint32> checkedUint32, checkedBits32;

    std::string Describe() const {
        std::ostringstream s;
        auto opt = [&](const char* name, const auto& v) {
            s << " " << name << "=";
            if (v)
                s << *v;
            else
                s << "refused";
        };
        s << "Sint32=" << sint32 << " Uint32=" << uint32v << " Bool=" << boolean << " Float32=" << float32
          << " Float64=" << float64;
        opt("ReadSint32", readSint32);
        opt("ReadUint32", readUint32);
        opt("ReadBits32", readBits32);
        opt("ReadFloat32", readFloat32);
        opt("CheckedSint32", checkedSint32);
        opt("CheckedUint32", checkedUint32);
        opt("CheckedBits32", checkedBits32);
        return s.str();
    }
};

// Two readings agree when every value is the same (floats bit for bit, NaN matching NaN); the
// plain integer and boolean readers are compared only for a whole number their type holds.
bool Same(const Readings& a, const Readings& b, double v) {
    const bool whole = std::trunc(v) == v;
    if (whole && v >= -2147483648.0 && v <= 2147483647.0 && (a.sint32 != b.sint32 || a.boolean != b.boolean))
        return false;
    if (whole && v >= 0 && v <= 4294967295.0 && a.uint32v != b.uint32v)
        return false;
    auto sameFloat = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
    auto sameOptFloat = [&](const std::optional<float>& x, const std::optional<float>& y) {
        return x.has_value() == y.has_value() && (!x || sameFloat(*x, *y));
    };
    return sameFloat(a.float32, b.float32) && sameFloat(a.float64, b.float64) &&
           a.readSint32 == b.readSint32 && a.readUint32 == b.readUint32 && a.readBits32 == b.readBits32 &&
           sameOptFloat(a.readFloat32, b.readFloat32) && a.checkedSint32 == b.checkedSint32 &&
           a.checkedUint32 == b.checkedUint32 && a.checkedBits32 == b.checkedBits32;
}

Readings Read(const cJNVariant& value) {
    cJNAutoRefCount<ParameterSet> in(new ParameterSet), out(new ParameterSet);
    in->values[0] = value;
    cKWCommandArguments args(*in, *out, "test");
    Readings r;
    r.sint32 = args.Sint32(0);
    r.uint32v = args.Uint32(0);
    r.boolean = args.Bool(0);
    r.float32 = args.Float32(0);
    r.float64 = args.Float64(0);
    int32 s = 0;
    uint32 u = 0;
    float f = 0;
    if (args.ReadSint32(0, s))
        r.readSint32 = s;
    if (args.ReadUint32(0, u))
        r.readUint32 = u;
    if (args.ReadBits32(0, u))
        r.readBits32 = u;
    if (args.ReadFloat32(0, f))
        r.readFloat32 = f;
    if (args.CheckedSint32(0, s))
        r.checkedSint32 = s;
    if (args.CheckedUint32(0, u))
        r.checkedUint32 = u;
    if (args.CheckedBits32(0, u))
        r.checkedBits32 = u;
    return r;
}

cJNVariant Text(const std::string& t) {
    return cJNVariant(static_cast<const cIKWString&>(cJNString(t.c_str())));
}

// Lua 5.1's tostring of a number.
std::string LuaText(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14g", v);
    return buffer;
}

TEST(ArgumentsTypedAndAsText, ANumberReadsTheSameFromAScriptAsFromItsText) {
    std::vector<double> values = {0,
                                  -0.0,
                                  1,
                                  -1,
                                  0.5,
                                  -0.5,
                                  7.9,
                                  -7.9,
                                  0.1,
                                  1e-7,
                                  123456789,
                                  2147483647,
                                  2147483648.0,
                                  -2147483648.0,
                                  -2147483649.0,
                                  4294967295.0,
                                  4294967296.0,
                                  1e15,
                                  -1e15,
                                  3.4e38,
                                  3.5e38,
                                  -3.5e38,
                                  1e300,
                                  2147483647.5,
                                  4294967295.5,
                                  -2147483648.5};
    std::mt19937_64 rng(3);
    for (int i = 0; i < 300; ++i) {
        switch (i % 4) {
        case 0:
            values.push_back(double(int64(rng() % 20001) - 10000));
            break;
        case 1:
            values.push_back(double(int64(rng() >> 31) - (int64(1) << 32)));
            break;
        case 2:
            values.push_back(double(int64(rng() % 2000001) - 1000000) / 1000.0);
            break;
        default:
            values.push_back(std::ldexp(double(int64(rng() % 2001) - 1000), int(rng() % 80) - 20));
        }
    }
    for (const double value : values) {
        // The number the text spells (14 digits may not hold all of a double).
        const std::string text = LuaText(value);
        const double v = std::strtod(text.c_str(), nullptr);
        const Readings typed = Read(cJNVariant(v)), written = Read(Text(text));
        EXPECT_TRUE(Same(typed, written, v))
            << "the number " << text << "\n  from a script: " << typed.Describe()
            << "\n  as text:       " << written.Describe();
    }
}

TEST(ArgumentsTypedAndAsText, ABooleanReadsTheSameFromAScriptAsFromItsText) {
    for (const bool b : {false, true}) {
        const Readings typed = Read(cJNVariant(b)), written = Read(Text(b ? "true" : "false"));
        EXPECT_EQ(typed.boolean, b);
        EXPECT_EQ(written.boolean, b) << (b ? "true" : "false") << " as text";
    }
}

} // namespace argumentstypedandastext
