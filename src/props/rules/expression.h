// The arithmetic expressions of the resource command language: every numeric argument of a command
// is one, so a file may write 2*pi/3 or sind(30) wherever a number is expected.
//
// Grammar, lowest precedence first: sums (+ -), products (* / and the floored remainder %), powers
// (^, right-associative), signs (bind tighter than ^, so -2^2 is 4), then numbers (decimal, or
// "0x" hexadecimal), parenthesised expressions, constants (pi, e) and functions of one or two
// arguments. Evaluation is in double precision. Errors are thrown as nVXRes::cParseError.
#pragma once

#include "ground/types.h"

namespace nVXRes {

// Deepest nesting of parentheses, signs, powers and function arguments an expression may use.
inline constexpr uint32 kMaxExpressionDepth = 200;

// Evaluates the NUL-terminated text. `end`, when not null, receives the byte where evaluation
// stopped (the terminating NUL after a successful evaluation of the whole text). Raises "empty
// expression" for "", "Garbage at end of expression" for anything left over.
double ParseExpression(const char* text, const char** end);

// Reads a decimal number with "." as the decimal point whatever the locale. The end is found by
// scanning one optional sign, a run of digits and points, then an optional exponent ("e" or "E",
// an optional sign, a run of digits); the value is that of the longest number at the start.
double StrToDEnglish(const char* text, char** end);

} // namespace nVXRes
