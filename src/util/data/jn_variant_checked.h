// Integers read from variants whose values come from outside (scripts, the console, the
// text-command port): like the variant's own GetValX, except that a floating-point value that is
// not a number, is infinite, or whose integer part lies outside X's range is refused instead of
// being reduced to X's low bits (where 2^32 + 5 reads as 5 and not-a-number as 0). Every other
// value converts as GetValX converts it, integers of another width or sign included: those keep
// the bits a writer of the other type meant.
#pragma once

#include "ground/types.h"

class cIKWVariant;

// True, with `out` set, unless the value is a float that X cannot hold (then `out` is untouched).
bool JNGetCheckedUint8(const cIKWVariant& value, uint8& out);
bool JNGetCheckedSint16(const cIKWVariant& value, int16& out);
bool JNGetCheckedUint16(const cIKWVariant& value, uint16& out);
bool JNGetCheckedSint32(const cIKWVariant& value, int32& out);
bool JNGetCheckedUint32(const cIKWVariant& value, uint32& out);
bool JNGetCheckedSint64(const cIKWVariant& value, int64& out);

// True when `value` truncated toward zero lies within [low, high]; false for not-a-number and
// the infinities. The bounds are whole numbers that a double holds exactly.
bool JNTruncatedFits(double value, double low, double high);
