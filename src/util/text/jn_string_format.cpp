// The string class's own formatter. It reads printf-style formats, with two differences that the
// rest of the system relies on: field widths and string precisions count characters (UTF-8
// sequences), not bytes, and a conversion it does not know produces an empty field after which the
// conversion byte is read again as plain text ("%y" gives "y"). Sizes: "h", "l" (the host's long),
// "ll" and "I64"; any other size letter ("hh", "z", "j", "t", "L") is such an unknown conversion.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

// A byte buffer with N bytes inside the object that moves to the heap when it must grow, doubling
// its capacity (never to less than what is needed).
template <size_t N> class cStackString {
public:
    cStackString() = default;
    cStackString(const cStackString&) = delete;
    cStackString& operator=(const cStackString&) = delete;
    ~cStackString() {
        if (mData != mInline)
            delete[] mData;
    }

    char* data() { return mData; }
    size_t size() const { return mSize; }
    size_t capacity() const { return mCapacity; }

    void Reserve(size_t needed) {
        if (needed > mCapacity)
            Grow(needed);
    }
    // Capacity at least `needed` without keeping the contents.
    void ReserveDiscard(size_t needed) {
        if (needed > mCapacity) {
            mSize = 0;
            Grow(needed);
        }
    }
    void Append(const char* s, size_t n) {
        Reserve(mSize + n);
        std::memcpy(mData + mSize, s, n);
        mSize += n;
    }
    void Append(char c) {
        Reserve(mSize + 1);
        mData[mSize++] = c;
    }
    void AppendRepeated(char c, size_t n) {
        Reserve(mSize + n);
        std::memset(mData + mSize, c, n);
        mSize += n;
    }

private:
    void Grow(size_t needed) {
        size_t capacity = mCapacity * 2;
        if (capacity < needed)
            capacity = needed;
        char* data = new char[capacity];
        std::memcpy(data, mData, mSize);
        if (mData != mInline)
            delete[] mData;
        mData = data;
        mCapacity = capacity;
    }

    char mInline[N];
    char* mData = mInline;
    size_t mSize = 0;
    size_t mCapacity = N;
};

enum class eSize { kInt, kShort, kLong, kLongLong };

// Reads a run of decimal digits; saturates instead of overflowing.
int ReadNumber(const char*& p) {
    int v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        v = v < 100000000 ? v * 10 + (*p - '0') : 1000000000;
    return v;
}

// Digits of an unsigned magnitude, as "%u", "%o", "%x" or "%X" print them.
size_t FormatUnsigned(char* out, size_t capacity, uint64 value, char conversion) {
    const int base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    char* end = std::to_chars(out, out + capacity, value, base).ptr;
    if (conversion == 'X') {
        for (char* c = out; c < end; ++c) {
            if (*c >= 'a' && *c <= 'f')
                *c = static_cast<char>(*c - 'a' + 'A');
        }
    }
    return static_cast<size_t>(end - out);
}

} // namespace

cIKWString& cJNString::Sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VSprintf(format, args);
    va_end(args);
    return *this;
}

cJNString& cJNString::VSprintf(const char* format, va_list args) {
    cStackString<1024> out;
    cStackString<64> number;
    const char* p = format;

    for (;;) {
        // Plain text up to the next '%'.
        const char* run = p;
        while (*p && *p != '%')
            ++p;
        if (p != run)
            out.Append(run, static_cast<size_t>(p - run));
        if (!*p)
            break;
        ++p; // the '%'

        // Flags, in any order.
        bool left = false, plus = false, space = false, zero = false, alternate = false;
        for (;; ++p) {
            if (*p == '-')
                left = true;
            else if (*p == '+')
                plus = true;
            else if (*p == ' ')
                space = true;
            else if (*p == '0')
                zero = true;
            else if (*p == '#')
                alternate = true;
            else
                break;
        }
        if (left)
            zero = false;
        if (plus)
            space = false;

        if (*p == '%') {
            out.Append('%');
            ++p;
            continue;
        }

        // Width and precision; a width of 0 or less pads nothing, a negative precision is none.
        int width = 0;
        if (*p == '*') {
            width = va_arg(args, int);
            ++p;
        } else {
            width = ReadNumber(p);
        }
        int precision = -1;
        if (*p == '.') {
            if (p[1] == '*') {
                precision = va_arg(args, int);
                p += 2;
            } else if (p[1] >= '0' && p[1] <= '9') {
                ++p;
                precision = ReadNumber(p);
            } else {
                ++p;
            }
        }

        // Size.
        eSize size = eSize::kInt;
        if (*p == 'h') {
            size = eSize::kShort;
            ++p;
        } else if (*p == 'l') {
            ++p;
            size = eSize::kLong;
            if (*p == 'l') {
                size = eSize::kLongLong;
                ++p;
            }
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            size = eSize::kLongLong;
            p += 3;
        }

        // The conversion: `text` and `length` receive the converted field text.
        const char conversion = *p;
        const char* text = "";
        size_t length = 0;
        size_t count = 0; // characters in the text
        bool isInteger = false;
        bool isSigned = false; // gets a sign: "d", "i" and the floating conversions
        bool negative = false;
        const char* prefix = "";
        size_t prefixLength = 0;
        bool known = true;

        switch (conversion) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            isInteger = true;
            uint64 magnitude;
            if (conversion == 'd' || conversion == 'i') {
                isSigned = true;
                int64 v;
                switch (size) {
                case eSize::kShort:
                    v = static_cast<int16>(va_arg(args, int));
                    break;
                case eSize::kLong:
                    v = va_arg(args, long);
                    break;
                case eSize::kLongLong:
                    v = va_arg(args, long long);
                    break;
                default:
                    v = va_arg(args, int);
                    break;
                }
                negative = v < 0;
                magnitude = negative ? 0 - static_cast<uint64>(v) : static_cast<uint64>(v);
            } else {
                switch (size) {
                case eSize::kShort:
                    magnitude = static_cast<uint16>(va_arg(args, int));
                    break;
                case eSize::kLong:
                    magnitude = va_arg(args, unsigned long);
                    break;
                case eSize::kLongLong:
                    magnitude = va_arg(args, unsigned long long);
                    break;
                default:
                    magnitude = va_arg(args, unsigned int);
                    break;
                }
                if (alternate) {
                    prefix = conversion == 'o'   ? "0"
                             : conversion == 'x' ? "0x"
                             : conversion == 'X' ? "0X"
                                                 : "";
                    prefixLength = std::strlen(prefix);
                }
            }
            length = FormatUnsigned(number.data(), number.capacity(), magnitude, conversion);
            text = number.data();
            count = length; // digits are single bytes
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'E':
        case 'G': {
            isSigned = true;
            double v = va_arg(args, double);
            // The sign bit, not a comparison: negative zero and a negative NaN print their "-"
            // through the sign below like every other negative value, not a second time inside
            // the digits (which gave "+-0.0" and zero padding before the "-").
            if (std::signbit(v)) {
                negative = true;
                v = std::fabs(v);
            }
            // Infinities and NaNs are padded with blanks: "0000inf" is no number.
            if (!std::isfinite(v))
                zero = false;
            char mini[6];
            char* m = mini;
            *m++ = '%';
            if (alternate)
                *m++ = '#';
            if (precision >= 0) {
                *m++ = '.';
                *m++ = '*';
            }
            *m++ = conversion;
            *m = '\0';
            for (;;) {
                const int n = precision >= 0
                                  ? std::snprintf(number.data(), number.capacity(), mini, precision, v)
                                  : std::snprintf(number.data(), number.capacity(), mini, v);
                if (n < 0) {
                    length = 0;
                    break;
                }
                if (static_cast<size_t>(n) < number.capacity()) {
                    length = static_cast<size_t>(n);
                    break;
                }
                number.ReserveDiscard(number.capacity() * 2);
            }
            text = number.data();
            count = length;
            break;
        }
        case 's': {
            text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            length = std::strlen(text);
            if (precision >= 0) {
                size_t pos = 0;
                for (int i = 0; i < precision && pos < length; ++i)
                    pos += GetCharLength(text + pos, static_cast<uint32>(length - pos), kJNCodePageUTF8);
                length = pos;
            }
            if (width > 0)
                count = GetGlyphCountFromString(text, static_cast<uint32>(length), kJNCodePageUTF8);
            break;
        }
        case 'c':
            number.data()[0] = static_cast<char>(va_arg(args, int));
            text = number.data();
            length = 1;
            if (width > 0)
                count = GetGlyphCountFromString(text, 1, kJNCodePageUTF8);
            break;
        case 'p': {
            const int n = std::snprintf(number.data(), number.capacity(), "%p", va_arg(args, void*));
            length = n > 0 ? static_cast<size_t>(n) : 0;
            text = number.data();
            count = length;
            break;
        }
        case 'n': {
            // Formats are the program's own, never outside text.
            const size_t written = out.size();
            switch (size) {
            case eSize::kShort:
                *va_arg(args, short*) = static_cast<short>(written);
                break;
            case eSize::kLong:
                *va_arg(args, long*) = static_cast<long>(written);
                break;
            case eSize::kLongLong:
                *va_arg(args, long long*) = static_cast<long long>(written);
                break;
            default:
                *va_arg(args, int*) = static_cast<int>(written);
                break;
            }
            ++p;
            continue;
        }
        default:
            // Unknown: an empty field; the byte is then read again as text.
            known = false;
            break;
        }

        // Field layout.
        size_t precisionZeros = 0;
        if (isInteger && precision >= 0 && static_cast<size_t>(precision) > count)
            precisionZeros = static_cast<size_t>(precision) - count;
        count += prefixLength;
        char sign = 0;
        if (isSigned) {
            if (negative)
                sign = '-';
            else if (plus)
                sign = '+';
            else if (space)
                sign = ' ';
        }
        if (sign)
            ++count;
        size_t padding = 0;
        if (width > 0 && static_cast<size_t>(width) > count + precisionZeros)
            padding = static_cast<size_t>(width) - (count + precisionZeros);

        if (!left && !zero && padding)
            out.AppendRepeated(' ', padding);
        if (sign)
            out.Append(sign);
        if (prefixLength)
            out.Append(prefix, prefixLength);
        if (zero && padding)
            out.AppendRepeated('0', padding);
        if (precisionZeros)
            out.AppendRepeated('0', precisionZeros);
        if (length)
            out.Append(text, length);
        if (left && padding)
            out.AppendRepeated(' ', padding);

        if (known)
            ++p;
        else if (!*p)
            break;
    }

    mText.assign(out.data(), out.size());
    return *this;
}
