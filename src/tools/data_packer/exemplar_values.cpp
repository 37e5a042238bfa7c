#include "tools/data_packer/exemplar_values.h"

#include <string_view>
#include <vector>

#include "ground/types.h"
#include "tools/data_packer/source_text.h"

namespace {

struct tIntegerType {
    const char* word;
    uint32 bits;
    bool isSigned;
};

constexpr tIntegerType kIntegerTypes[] = {{"Uint8", 8, false},  {"Sint8", 8, true},    {"Uint16", 16, false},
                                          {"Sint16", 16, true}, {"Uint32", 32, false}, {"Sint32", 32, true}};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

int Digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// Why an integer element does not hold in the type, empty when it does. Without "0x" a number is
// decimal unless it has a hexadecimal letter, as the game reads it.
std::string CheckInteger(std::string_view s, const tIntegerType& type) {
    const std::string text(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    } else {
        hex = s.find_first_of("abcdefABCDEF") != std::string_view::npos;
    }
    const uint64 base = hex ? 16 : 10;
    uint64 value = 0;
    for (const char c : s) {
        const int digit = Digit(c);
        if (digit < 0 || uint64(digit) >= base)
            return "\"" + text + "\" is no number";
        value = value * base + uint64(digit);
        if (value > 0xFFFFFFFFull)
            break;
    }
    if (s.empty() || (negative && hex))
        return "\"" + text + "\" is no number";
    const uint64 full = type.bits == 32 ? 0xFFFFFFFFull : (1ull << type.bits) - 1;
    const uint64 half = 1ull << (type.bits - 1); // the magnitude of the signed type's least value
    bool fits = false;
    if (!type.isSigned)
        fits = !negative && value <= full;
    else if (negative)
        fits = value <= half;
    else if (hex) // the bits of the type, or their sign-extended 32-bit form
        fits = value <= full || (value <= 0xFFFFFFFFull && value >= 0x100000000ull - half);
    else
        fits = value < half;
    return fits ? std::string() : "\"" + text + "\" is out of range for " + type.word;
}

} // namespace

std::string VXCheckPropertyValue(const std::string& value) {
    const std::string_view v(value);
    const std::string_view word = VXTrim(v.substr(0, v.find(':')));
    const tIntegerType* integer = nullptr;
    for (const tIntegerType& type : kIntegerTypes)
        if (word == type.word)
            integer = &type;
    if (integer == nullptr && word != "Bool")
        return {};
    const size_t open = v.find('{'), close = v.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos)
        return {}; // the game's reader refuses it
    std::string_view body = v.substr(open + 1, close - open - 1);
    if (VXTrim(body).empty())
        return {}; // an empty array
    while (true) {
        const size_t comma = body.find(',');
        const std::string_view element = VXTrim(body.substr(0, comma));
        if (integer != nullptr) {
            const std::string why = CheckInteger(element, *integer);
            if (!why.empty())
                return why;
        } else if (!EqualNoCase(element, "true") && !EqualNoCase(element, "false")) {
            return "a Bool is True or False, not \"" + std::string(element) + "\"";
        }
        if (comma == std::string_view::npos)
            return {};
        body.remove_prefix(comma + 1);
    }
}
