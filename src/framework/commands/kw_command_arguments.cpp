#include "framework/commands/kw_command_arguments.h"

#include <cctype>
#include <cmath>
#include <cstdarg>

#include "framework/commands/kw_command_server.h"
#include "framework/commands/kw_command_set_log.h"
#include "util/data/jn_variant.h"
#include "util/data/jn_variant_checked.h"
#include "util/text/jn_integer_text.h"

cKWCommandArguments::cKWCommandArguments(cIKWCommandParameterSet& input, cIKWCommandParameterSet& output,
                                         const char* name)
    : mInput(input), mOutput(output), mName(name ? name : "") {}

bool cKWCommandArguments::Has(uint32 i) const {
    return mInput.GetParameter(i) != nullptr;
}

int32 cKWCommandArguments::Sint32(uint32 i) const {
    return Has(i) ? mInput[i].GetValSint32() : 0;
}
uint32 cKWCommandArguments::Uint32(uint32 i) const {
    return Has(i) ? mInput[i].GetValUint32() : 0;
}
bool cKWCommandArguments::Bool(uint32 i) const {
    return Has(i) && mInput[i].GetValBool();
}
float cKWCommandArguments::Float32(uint32 i) const {
    return Has(i) ? mInput[i].GetValFloat32() : 0.0f;
}
double cKWCommandArguments::Float64(uint32 i) const {
    return Has(i) ? mInput[i].GetValFloat64() : 0.0;
}

cJNString cKWCommandArguments::String(uint32 i) const {
    cJNString text;
    if (Has(i))
        mInput[i].GetValString(text);
    return text;
}

bool cKWCommandArguments::Is(uint32 i, const char* word) const {
    return mInput.CompareParameterString(i, word, false);
}

bool cKWCommandArguments::Any(const char* word) const {
    return mInput.CompareParameterString(kKWCommandAnyParameterID, word, false);
}

bool KWIsCommandNumberText(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return false;
        while (std::isxdigit(static_cast<unsigned char>(*p)))
            ++p;
    } else {
        if (*p == '-' || *p == '+')
            ++p;
        bool digits = false;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            digits = true;
        }
        if (*p == '.') {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p))) {
                ++p;
                digits = true;
            }
        }
        if (!digits)
            return false;
        if (*p == 'e' || *p == 'E') {
            ++p;
            if (*p == '-' || *p == '+')
                ++p;
            if (!std::isdigit(static_cast<unsigned char>(*p)))
                return false;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == 0;
}

bool cKWCommandArguments::IsNumber(uint32 i) const {
    cIKWVariant* value = mInput.GetParameter(i);
    if (!value)
        return false;
    const uint16 type = value->GetType();
    if (type >= tagJNVariant::Bool && type <= tagJNVariant::Float64)
        return true;
    cJNString text;
    return value->GetValString(text) && KWIsCommandNumberText(text.ToChar());
}

bool cKWCommandArguments::HexText(uint32 i, uint64& value) const {
    // The variant reads hexadecimal only from a text that starts with "0x" itself: with blanks
    // before it or a capital X it would read a decimal 0.
    cIKWVariant* parameter = mInput.GetParameter(i);
    const uint16 type = parameter->GetType();
    if (type >= tagJNVariant::Bool && type <= tagJNVariant::Float64)
        return false;
    cJNString text;
    parameter->GetValString(text);
    const char* p = text.ToChar();
    while (*p == ' ' || *p == '\t')
        ++p;
    if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X'))
        return false;
    value = JNAtoUint64HexA(p);
    return true;
}

cKWCommandArguments::eNumber cKWCommandArguments::Number(uint32 i, double low, double high, int64& value) const {
    if (!IsNumber(i))
        return eNumber::kNotANumber;
    uint64 hex = 0;
    if (HexText(i, hex)) {
        if (hex > 0xFFFFFFFFu)
            return eNumber::kOutOfRange;
        value = static_cast<int64>(hex);
        return eNumber::kFits;
    }
    // Whole numbers are compared as they are; a float (a script's number, a text with a point or an
    // exponent) is cut toward zero first. Not-a-number and the infinities fit nothing.
    const cIKWVariant& v = mInput[i];
    const uint16 type = v.GetType();
    if (type == tagJNVariant::Uint64) {
        const uint64 u = v.GetValUint64();
        if (u > static_cast<uint64>(high))
            return eNumber::kOutOfRange;
        value = static_cast<int64>(u);
        return eNumber::kFits;
    }
    if (type >= tagJNVariant::Bool && type <= tagJNVariant::Sint64) {
        const int64 s = v.GetValSint64();
        if (static_cast<double>(s) < low || static_cast<double>(s) > high)
            return eNumber::kOutOfRange;
        value = s;
        return eNumber::kFits;
    }
    const double d = v.GetValFloat64();
    if (!JNTruncatedFits(d, low, high))
        return eNumber::kOutOfRange;
    value = static_cast<int64>(d);
    return eNumber::kFits;
}

namespace {

constexpr double kSint32Low = -2147483648.0;
constexpr double kSint32High = 2147483647.0;
constexpr double kUint32High = 4294967295.0;

} // namespace

bool cKWCommandArguments::ReadSint32(uint32 i, int32& out) const {
    int64 value = 0;
    if (Number(i, kSint32Low, kSint32High, value) != eNumber::kFits)
        return false;
    out = static_cast<int32>(static_cast<uint32>(value));
    return true;
}

bool cKWCommandArguments::ReadUint32(uint32 i, uint32& out) const {
    int64 value = 0;
    if (Number(i, 0.0, kUint32High, value) != eNumber::kFits)
        return false;
    out = static_cast<uint32>(value);
    return true;
}

bool cKWCommandArguments::ReadBits32(uint32 i, uint32& out) const {
    // Signed or unsigned: "-1" and "0xFFFFFFFF" both give the 32 bits a script means by them, but a
    // number past both ranges would keep only its low bits and name something else altogether.
    int64 value = 0;
    if (Number(i, kSint32Low, kUint32High, value) != eNumber::kFits)
        return false;
    out = static_cast<uint32>(value);
    return true;
}

bool cKWCommandArguments::Checked(uint32 i, double low, double high, bool isSigned, uint32& bits) const {
    int64 value = 0;
    switch (Number(i, low, high, value)) {
    case eNumber::kFits:
        bits = static_cast<uint32>(value);
        return true;
    case eNumber::kNotANumber:
        bits = isSigned ? static_cast<uint32>(Sint32(i)) : Uint32(i);
        return true;
    default:
        return false;
    }
}

bool cKWCommandArguments::CheckedSint32(uint32 i, int32& out) const {
    uint32 bits = 0;
    if (!Checked(i, kSint32Low, kSint32High, true, bits))
        return false;
    out = static_cast<int32>(bits);
    return true;
}

bool cKWCommandArguments::CheckedUint32(uint32 i, uint32& out) const {
    return Checked(i, 0.0, kUint32High, false, out);
}

bool cKWCommandArguments::CheckedBits32(uint32 i, uint32& out) const {
    return Checked(i, kSint32Low, kUint32High, false, out);
}

bool cKWCommandArguments::ReadFloat32(uint32 i, float& out) const {
    if (!IsNumber(i))
        return false;
    uint64 hex = 0;
    const float value = HexText(i, hex) ? static_cast<float>(hex) : Float32(i);
    // Past the float range a number comes out infinite: no coordinate of anything.
    if (!std::isfinite(value))
        return false;
    out = value;
    return true;
}

void cKWCommandArguments::SetStatus(int32 status) const {
    mOutput.SetStatusParameterValue(status);
}

void cKWCommandArguments::Fail(const char* format, ...) const {
    cJNString text;
    va_list args;
    va_start(args, format);
    text.VSprintf(format, args);
    va_end(args);
    KWCommandSetLog("%s: %s", mName, text.ToChar());
    SetStatus(kKWCommandStatusFailed);
}

void cKWCommandArguments::SetOutput(uint32 i, const cIKWVariant& value) const {
    mOutput.SetParameter(i, value);
}
void cKWCommandArguments::SetOutputSint32(uint32 i, int32 value) const {
    SetOutput(i, cJNVariant(value));
}
void cKWCommandArguments::SetOutputUint32(uint32 i, uint32 value) const {
    SetOutput(i, cJNVariant(value));
}
void cKWCommandArguments::SetOutputSint64(uint32 i, int64 value) const {
    SetOutput(i, cJNVariant(value));
}
void cKWCommandArguments::SetOutputUint64(uint32 i, uint64 value) const {
    SetOutput(i, cJNVariant(value));
}
void cKWCommandArguments::SetOutputFloat32(uint32 i, float value) const {
    SetOutput(i, cJNVariant(value));
}
void cKWCommandArguments::SetOutputFloat64(uint32 i, double value) const {
    SetOutput(i, cJNVariant(value));
}
void cKWCommandArguments::SetOutputBool(uint32 i, bool value) const {
    SetOutput(i, cJNVariant(value));
}
void cKWCommandArguments::SetOutputString(uint32 i, const cJNString& value) const {
    SetOutput(i, cJNVariant(static_cast<const cIKWString&>(value)));
}
