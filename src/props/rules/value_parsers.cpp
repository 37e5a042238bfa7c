#include "props/rules/value_parsers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "props/rules/argument_splitting.h"
#include "props/rules/expression.h"
#include "props/rules/parse_error.h"

namespace nVXRes {

namespace {

double Evaluate(const cJNString& text, const char* nulError) {
    if (std::strlen(text.ToChar()) != text.Strlen())
        throw cParseError("%s", nulError);
    return ParseExpression(text.ToChar(), nullptr);
}

} // namespace

float ParseFloat(const cJNString& text) { return static_cast<float>(Evaluate(text, "Bad real number")); }

int ParseInt(const cJNString& text) {
    float value = static_cast<float>(Evaluate(text, "Bad integer"));
    float rounded = std::nearbyint(value); // the default rounding: to nearest, halves to even
    if (std::isnan(rounded))
        return 0;
    if (rounded >= 2147483648.0f)
        return 2147483647;
    if (rounded < -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(rounded);
}

uint32 ParseUint(const cJNString& text) {
    double value = std::trunc(Evaluate(text, "Bad unsigned integer"));
    if (!(value > 0))
        return 0;
    if (value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32>(value);
}

bool ParseBool(const cJNString& text) {
    cJNString lower(text);
    lower.MakeLower();
    if (lower.IsEqual("true", kJNStringNPos, true) || lower.IsEqual("on", kJNStringNPos, true))
        return true;
    if (lower.empty() || lower.IsEqual("false", kJNStringNPos, true) || lower.IsEqual("off", kJNStringNPos, true))
        return false;
    return ParseUint(text) != 0;
}

tColor ParseColor(const cJNString& text) {
    std::vector<cJNString> parts;
    if (SplitIntoArguments(&parts, text) != 3)
        throw cParseError("Wrong number of color components");
    return {ParseFloat(parts[0]), ParseFloat(parts[1]), ParseFloat(parts[2])};
}

tColorAlpha ParseColorAlpha(const cJNString& text) {
    std::vector<cJNString> parts;
    uint32 n = SplitIntoArguments(&parts, text);
    if (n != 3 && n != 4)
        throw cParseError("Wrong number of color components");
    return {ParseFloat(parts[0]), ParseFloat(parts[1]), ParseFloat(parts[2]), n == 4 ? ParseFloat(parts[3]) : 1.0f};
}

tVector2 ParseVector2(const cJNString& text) {
    std::vector<cJNString> parts;
    uint32 n = SplitIntoArguments(&parts, text);
    if (n > 2)
        throw cParseError("Too many components for a Vector2");
    tVector2 v{0, 0};
    if (n > 0)
        v.x = ParseFloat(parts[0]);
    if (n > 1)
        v.y = ParseFloat(parts[1]);
    return v;
}

tVector3 ParseVector3(const cJNString& text) {
    std::vector<cJNString> parts;
    uint32 n = SplitIntoArguments(&parts, text);
    if (n > 3)
        throw cParseError("Too many components for a Vector3");
    float c[3] = {0, 0, 0};
    for (uint32 i = 0; i < n; ++i)
        c[i] = ParseFloat(parts[i]);
    return {c[0], c[1], c[2]};
}

int ParseEnum(const cJNString& text, const cEnumParseInfo* table, const cEnumParseInfo* extra) {
    for (const cEnumParseInfo* t : {table, extra}) {
        for (; t != nullptr && t->name != nullptr; ++t) {
            if (text.IsEqual(t->name, kJNStringNPos, true))
                return t->value;
        }
    }
    throw cParseError(kParseErrorUnknownEnum, "Unknown enum '%s'", text.ToChar());
}

const char* EnumToString(int value, const cEnumParseInfo* table, const cEnumParseInfo* extra) {
    for (const cEnumParseInfo* t : {table, extra}) {
        for (; t != nullptr && t->name != nullptr; ++t) {
            if (t->value == value)
                return t->name;
        }
    }
    return nullptr;
}

void DToStrEnglish(double value, cJNString& out) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    if (char* comma = std::strchr(buffer, ','))
        *comma = '.';
    out.FromChar(buffer);
}

cJNString NextToken(cJNString& text, const char* separators) {
    if (separators != nullptr && *separators != '\0') {
        const std::string& s = text.str();
        size_t at = s.find_first_of(separators);
        if (at != std::string::npos) {
            cJNString token(s.substr(0, at));
            cJNString rest(s.substr(at + 1));
            text = rest;
            return token;
        }
    }
    cJNString whole(text);
    text.Resize(0);
    return whole;
}

} // namespace nVXRes
