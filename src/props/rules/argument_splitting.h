// How a line of the resource command language falls into arguments, and the character classes
// that rule it.
//
// A line ends at its first "#", wherever it stands. Blanks, tabs and line ends separate
// arguments. An argument that begins with "[", "(" or "{" is a bracket group: the text up to the
// matching close bracket of the same kind (nested brackets of that kind counted), without the
// brackets. Any other argument runs to the next blank or opening bracket; quotes inside it (either
// kind) enclose text that is taken as it stands, blanks included, without the quotes.
#pragma once

#include <vector>

#include "util/text/jn_string.h"

namespace nVXRes {

inline constexpr const char kWhiteSpace[] = " \t\n\r";
inline constexpr const char kComment[] = "#";
inline constexpr const char kQuotes[] = "'\"";
inline constexpr const char kOpenBrackets[] = "[({";
inline constexpr const char kCloseBrackets[] = "])}";
inline constexpr const char kVariableStart[] = "$";
inline constexpr const char kSwitchChars[] = "-+";
inline constexpr const char kUnprocessedSwitchChars[] = "-";
inline constexpr const char kStopChars[] = " \t\n\r[({";
inline constexpr const char kStopCharsPlusQuotes[] = " \t\n\r[({'\"";
inline constexpr const char kParamStart[] = "%";

// Whether the byte belongs to the class (bytes of 128 and above belong to none).
bool IsCharIn(char c, const char* charClass);
// ASCII letters and digits only.
bool IsAsciiLetter(char c);
bool IsAsciiDigit(char c);

// Clears `out`, splits the line into it and returns the count. Raises code 5 "Missing end quote"
// and code 6 "Missing end bracket".
uint32 SplitIntoArguments(std::vector<cJNString>* out, const cJNString& line);
uint32 CountArguments(const cJNString& line);

} // namespace nVXRes
