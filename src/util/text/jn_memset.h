// Filling memory with 8-, 16- and 32-bit patterns (pixel spans, buffers, hash tables). dest needs
// no particular alignment; each returns dest.
#pragma once

#include "ground/types.h"

void* memset8(void* dest, uint8 value, uint32 count);
// count 16-bit units of value; long runs are written as 32-bit words.
void* memset16(void* dest, uint16 value, uint32 count);
// count 32-bit words of value, eight per step.
void* memset32(void* dest, uint32 value, uint32 count);
