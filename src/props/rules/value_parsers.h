// Readers that turn command-language arguments into numbers, booleans, colours, vectors and
// enumeration values, and the locale-independent number text used to write numbers back into
// variables. Every numeric text is an expression (props/rules/expression.h). Errors are thrown as
// nVXRes::cParseError; nothing is written to a caller's variable when a read fails.
#pragma once

#include "util/text/jn_string.h"

namespace nVXRes {

struct cEnumParseInfo {
    const char* name; // null ends a table
    int value;
};

struct tColor {
    float r, g, b;
};
struct tColorAlpha {
    float r, g, b, a;
};
struct tVector2 {
    float x, y;
};
struct tVector3 {
    float x, y, z;
};

// The expression's value rounded to single precision. A NUL byte inside the text raises
// "Bad real number".
float ParseFloat(const cJNString& text);
// The value in single precision, rounded to the nearest integer, halves to even (exact below 2^22);
// values beyond the int range stop at its ends. A NUL byte raises "Bad integer".
int ParseInt(const cJNString& text);
// The value truncated toward zero and held to 0 .. 4294967295. A NUL byte raises "Bad unsigned
// integer".
uint32 ParseUint(const cJNString& text);
// "true"/"on" (any case) are true; "false"/"off"/"" false; anything else is ParseUint != 0.
bool ParseBool(const cJNString& text);
// Exactly three components, else "Wrong number of color components".
tColor ParseColor(const cJNString& text);
// Three or four components (alpha defaults to 1), else "Wrong number of color components".
tColorAlpha ParseColorAlpha(const cJNString& text);
// Up to two (three) components, missing ones 0; more raise "Too many components for a Vector2"
// ("... Vector3").
tVector2 ParseVector2(const cJNString& text);
tVector3 ParseVector3(const cJNString& text);
// The value of the first entry of `table`, else of `extra`, whose name equals the text exactly;
// none raises code 4 "Unknown enum '%s'".
int ParseEnum(const cJNString& text, const cEnumParseInfo* table, const cEnumParseInfo* extra);
// The name of the first entry with that value in `table`, else in `extra`; null when none.
const char* EnumToString(int value, const cEnumParseInfo* table, const cEnumParseInfo* extra);

// "%g" with "." as the decimal point.
void DToStrEnglish(double value, cJNString& out);
// The part of `text` before its first separator; `text` keeps only what follows that separator.
// Without a separator (or with none given) the whole text is returned and `text` emptied.
cJNString NextToken(cJNString& text, const char* separators);

} // namespace nVXRes
