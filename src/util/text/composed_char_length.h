// Stepping the caret over composed characters: a Thai base character together with the marks
// stacked on it counts as one step. For UTF-16 (code page 16, lengths in units) and UTF-8 (code
// page 8, lengths in bytes); text in any other code page steps by plain characters.
#pragma once

#include "ground/types.h"

// The length of the composed character at p, len units being available; 0 when len is 0. Code
// pages -1 and -2 are not resolved here and so step by plain characters.
uint32 GetComposedCharLength(const void* p, uint32 len, int32 cp);

// The length of the composed character that ends just before p, len units being available before
// p: the marks before p and the base they stand on; 0 when len is 0.
uint32 GetPreviousComposedCharLength(const void* p, uint32 len, int32 cp);
