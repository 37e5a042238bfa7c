#include "util/text/jn_decimal_digits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// The smallest positive double has 1074 places after the point; rounding further changes nothing.
constexpr int kMaxPlaces = 1100;
// The largest double has 309 integer digits.
constexpr int kMaxIntegerDigits = 309;

} // namespace

sJNDecimalDigits JNDecimalDigits(double value, int places) {
    sJNDecimalDigits out;
    out.negative = value < 0.0;
    if (!std::isfinite(value))
        return out;

    places = std::clamp(places, 0, kMaxPlaces);
    std::vector<char> text(static_cast<size_t>(kMaxIntegerDigits + places + 8));
    const auto result = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                      std::chars_format::fixed, places);
    if (result.ec != std::errc())
        return out; // cannot happen with the buffer sized above

    const std::string fixed(text.data(), result.ptr);
    const size_t dot = fixed.find('.');
    const std::string whole = fixed.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : fixed.substr(dot + 1);

    if (whole != "0") {
        out.digits = whole + fraction;
        out.point = static_cast<int>(whole.size());
        return out;
    }
    const size_t lead = fraction.find_first_not_of('0');
    if (lead == std::string::npos)
        return out; // zero at this precision: no digits, point 0
    out.digits = fraction.substr(lead);
    out.point = -static_cast<int>(lead);
    return out;
}
