// Reading numbers out of the bracketed value forms of UI scripts ("(%d,%d)", "{%x,%x}",
// "%08x,%08x" and the like) without the C library's scanf, whose "%d" is undefined for a number out
// of range. A pattern is literal characters and the conversions %d (signed decimal), %u (unsigned
// decimal, a minus sign wrapping as strtoul does) and %x (hexadecimal, an optional 0x); a width after
// "%" (as in %08x) is ignored. As with scanf, a conversion skips blanks before its number, a blank
// in the pattern matches any run of blanks, and any other pattern character must match exactly.
// Numbers saturate at the ends of their 32-bit range.
#pragma once

#include <string_view>

#include "ground/types.h"

// Converts into `values` (32 bits each; read a %d as int32) and answers how many conversions
// succeeded before the first mismatch; `count` bounds the conversions stored.
int ScriptScan(std::string_view text, const char* pattern, uint32* values, int count);

// How many times `c` occurs in `text`.
int ScriptCount(std::string_view text, char c);
