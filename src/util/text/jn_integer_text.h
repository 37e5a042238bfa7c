// Integers as text: decimal and hexadecimal parsing and integer-to-text in radix 2 to 16.
// Malformed input simply ends the number; none of these report an error.
#pragma once

#include "ground/types.h"

// Skips leading white space, takes one optional sign, then decimal digits; wraps on overflow.
int64 JNAtoi64A(const char* s);

// Skip leading white space and a "0x"/"0X" prefix, then read at most 8 (16) hexadecimal digits;
// further digits are ignored.
uint32 JNAtoUint32HexA(const char* s);
uint64 JNAtoUint64HexA(const char* s);

// "0x…" is hexadecimal; otherwise hexadecimal when a letter a-f comes before the first byte that
// is neither a digit nor such a letter, else decimal ("ff" and "1f" are hexadecimal, "12" is
// decimal). Parsed like strtoul for a 32-bit unsigned long: leading white space and a sign are
// accepted, and a value too large gives 0xFFFFFFFF.
uint32 JNConvertToUint32A(const char* s);

// Writes value in radix 2..16 (lower-case digits) and returns buffer. A negative value is written
// as its magnitude, with "-" only in radix 10. Another radix writes the empty string. The buffer
// must hold 34 bytes.
char* JNLtoaAImp(int32 value, char* buffer, int radix);
char* JNItoaAImp(int value, char* buffer, int radix);
