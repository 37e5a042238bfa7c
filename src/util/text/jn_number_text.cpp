#include "util/text/jn_number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "ground/types.h"
#include "util/text/jn_decimal_digits.h"

namespace {

bool IsSpace(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && std::isspace(b);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exponents beyond this already overflow or underflow every double; saturating keeps the
// arithmetic defined for absurdly long exponent texts.
constexpr int64 kExponentLimit = 1'000'000'000;

// The value of the decimal digits `digits` times ten to the power `exponent`, correctly rounded.
double ScaledValue(const std::string& digits, int64 exponent) {
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0.0;
    std::string text = digits.substr(first);
    text += 'e';
    text += std::to_string(exponent);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range either way: decide by the magnitude of the leading digit.
        const int64 magnitude = static_cast<int64>(digits.size() - first) + exponent;
        return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

class cFtoaWriter {
public:
    cFtoaWriter(char* buffer, int size) : mBuffer(buffer), mSize(size) {}

    // Writes one byte; when the buffer is full the byte before the write position becomes the
    // end of the text and the writer fails.
    bool Put(char c) {
        if (mPos >= mSize) {
            mBuffer[std::max(mPos - 1, 0)] = '\0';
            return false;
        }
        mBuffer[mPos++] = c;
        return true;
    }

    // After a cut inside the fraction digits: drop the zeros just before the cut, back to (not
    // including) the first byte of the buffer.
    void TrimZerosBeforeCut() {
        for (int i = mPos - 2; i > 0 && mBuffer[i] == '0'; --i)
            mBuffer[i] = '\0';
    }

private:
    char* mBuffer;
    int mSize;
    int mPos = 0;
};

bool WriteNonFinite(cFtoaWriter& out, double value) {
    const char* text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    for (const char* p = text; *p; ++p) {
        if (!out.Put(*p))
            return false;
    }
    return out.Put('\0');
}

} // namespace

double JNAtofA(const char* s) {
    return s ? std::strtod(s, nullptr) : 0.0;
}

double JNAtofEnglishA(const char* s) {
    return s ? JNStrtodEnglishA(s, nullptr) : 0.0;
}

double JNStrtodEnglishA(const char* s, char** end) {
    const char* p = s;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';

    std::string digits;
    while (IsDigit(*p))
        digits += *p++;
    int64 exponent = 0;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            digits += *p++;
            --exponent;
        }
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = false;
        if (*p == '-' || *p == '+')
            negativeExponent = *p++ == '-';
        int64 e = 0;
        while (IsDigit(*p))
            e = std::min(e * 10 + (*p++ - '0'), kExponentLimit);
        exponent += negativeExponent ? -e : e;
    }
    if (end)
        *end = const_cast<char*>(p);

    const double value = ScaledValue(digits, exponent);
    return negative ? -value : value;
}

bool JNFtoaEnglishA(double value, char* buffer, int size, int decimals) {
    if (size <= 0 || !buffer)
        return false;
    cFtoaWriter out(buffer, size);
    if (!std::isfinite(value))
        return WriteNonFinite(out, value);

    const sJNDecimalDigits d = JNDecimalDigits(value, 64);
    const std::string& digits = d.digits;
    const int count = static_cast<int>(digits.size());

    if (d.negative && !out.Put('-'))
        return false;
    if (std::fabs(value) < 1.0 && !out.Put('0'))
        return false;

    int k = 0;
    while (k < d.point && k < count) {
        if (!out.Put(digits[static_cast<size_t>(k++)]))
            return false;
    }

    if (k < count) {
        const size_t lastSignificant = digits.find_last_not_of('0');
        const int significantEnd =
            lastSignificant == std::string::npos ? 0 : static_cast<int>(lastSignificant) + 1;
        if (significantEnd > k && decimals > 0) {
            if (!out.Put('.'))
                return false;
            for (int zeros = d.point; zeros < 0; ++zeros) {
                if (!out.Put('0'))
                    return false;
            }
            for (int written = 0; written < decimals && k < significantEnd; ++written) {
                if (!out.Put(digits[static_cast<size_t>(k++)])) {
                    out.TrimZerosBeforeCut();
                    return false;
                }
            }
        }
    }
    return out.Put('\0');
}
