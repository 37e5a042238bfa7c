// The decimal digits of a double in the shape the fixed-point printer needs: the digits of |value|
// rounded to a number of places after the decimal point, without sign, point or leading zeros,
// plus the position of the point and the sign. Exact (the binary value is expanded in full before
// rounding), locale-independent and reentrant.
#pragma once

#include <string>

struct sJNDecimalDigits {
    // The digits; empty for a value that is zero at this precision, and for infinities and NaN.
    std::string digits;
    // Position of the decimal point relative to the first digit: the number of integer digits,
    // 0 for a zero value, negative when zeros lie between the point and the first digit.
    int point = 0;
    // True when the value is below zero (negative zero is not).
    bool negative = false;
};

// places is clamped to 0..1100, which holds every digit a double can have after the point.
sJNDecimalDigits JNDecimalDigits(double value, int places);
