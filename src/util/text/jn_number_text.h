// Floating-point numbers as text. The English forms always use "." as the decimal point whatever
// the locale; they read and write the values of data files.
#pragma once

// The C library's strtod.
double JNAtofA(const char* s);

// JNStrtodEnglishA with the end position discarded; 0 for a null text.
double JNAtofEnglishA(const char* s);

// Parses [white space][+|-]digits[.digits][(e|E)[+|-]digits] with "." as the decimal point; no
// "inf", "nan" or hexadecimal forms. The value is correctly rounded. When end is not null it
// receives the first byte not consumed: a sign or an "e" is consumed even when no digits follow.
double JNStrtodEnglishA(const char* s, char** end);

// Writes value as fixed-point text, never with an exponent: the integer part, then at most
// `decimals` digits after the point, cut (not rounded) and without trailing zeros; digits between
// the point and the first significant digit do not count against `decimals`. Infinities and NaN
// are written "inf", "-inf" and "nan". size counts the terminating NUL. Returns false when the
// buffer was too small; it then holds a NUL-terminated prefix of the text.
bool JNFtoaEnglishA(double value, char* buffer, int size, int decimals);
