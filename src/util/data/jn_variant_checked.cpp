#include "util/data/jn_variant_checked.h"

#include <cmath>
#include <limits>

#include "util/data/kw_variant.h"

bool JNTruncatedFits(double value, double low, double high) {
    if (!std::isfinite(value))
        return false;
    const double whole = std::trunc(value);
    return whole >= low && whole <= high;
}

namespace {

bool IsFloat(const cIKWVariant& value) {
    const uint16 type = value.GetType();
    return type == tagJNVariant::Float32 || type == tagJNVariant::Float64;
}

template <typename Int> bool FloatFits(const cIKWVariant& value) {
    // The 64-bit limits as doubles: -2^63 is exact, and 2^63 - 1 rounds up to 2^63, past the range.
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double high =
        sizeof(Int) == 8 ? 9223372036854774784.0 : static_cast<double>(std::numeric_limits<Int>::max());
    return JNTruncatedFits(value.GetValFloat64(), low, high);
}

template <typename Int, typename Getter> bool Checked(const cIKWVariant& value, Int& out, Getter get) {
    if (IsFloat(value) && !FloatFits<Int>(value))
        return false;
    Int converted{};
    if (!(value.*get)(converted))
        return false;
    out = converted;
    return true;
}

} // namespace

bool JNGetCheckedUint8(const cIKWVariant& value, uint8& out) {
    return Checked(value, out, static_cast<bool (cIKWVariant::*)(uint8&) const>(&cIKWVariant::GetValUint8));
}
bool JNGetCheckedSint16(const cIKWVariant& value, int16& out) {
    return Checked(value, out, static_cast<bool (cIKWVariant::*)(int16&) const>(&cIKWVariant::GetValSint16));
}
bool JNGetCheckedUint16(const cIKWVariant& value, uint16& out) {
    return Checked(value, out, static_cast<bool (cIKWVariant::*)(uint16&) const>(&cIKWVariant::GetValUint16));
}
bool JNGetCheckedSint32(const cIKWVariant& value, int32& out) {
    return Checked(value, out, static_cast<bool (cIKWVariant::*)(int32&) const>(&cIKWVariant::GetValSint32));
}
bool JNGetCheckedUint32(const cIKWVariant& value, uint32& out) {
    return Checked(value, out, static_cast<bool (cIKWVariant::*)(uint32&) const>(&cIKWVariant::GetValUint32));
}
bool JNGetCheckedSint64(const cIKWVariant& value, int64& out) {
    return Checked(value, out, static_cast<bool (cIKWVariant::*)(int64&) const>(&cIKWVariant::GetValSint64));
}
