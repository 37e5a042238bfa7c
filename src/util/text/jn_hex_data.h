// Binary data as hexadecimal text, two digits per byte, high digit first (binary ini entries).
#pragma once

#include "ground/types.h"

// Writes 2 * size upper-case digits and a NUL into out (2 * size + 1 bytes).
void ConvertBinaryDataToASCIIArray(const unsigned char* data, uint32 size, char* out);

// Reads length / 2 bytes from pairs of digits of either case. A byte that is no hexadecimal digit
// counts as 0 and makes the result false; true when every digit was valid. An odd last digit is
// ignored.
bool ConvertASCIIArrayToBinaryData(const char* text, uint32 length, unsigned char* out);
