// Square one-bit-per-cell bitmaps held in plain arrays of 32-bit words, for the simulators' per-cell
// marks (wires, pipes, coverage) and the flood fill of a network through them.
//
// A bitmap of side `size` (a positive multiple of 32 cells; at least 64 for the selection growth) is
// size * size / 32 words, rows one after another, row 0 first. Cell (x, y) is bit x % 32 of word
// (y * size + x) / 32, bit 0 the leftmost cell of its word. Rectangles are inclusive on all four
// sides; one whose top lies below its bottom covers nothing. Row ranges of the growth are half-open
// [lo, hi); a pass that changed nothing reports (size, 0).
//
// The functions keep no state and allocate nothing. The caller keeps every coordinate inside the
// bitmap; debug builds check them.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

void Bit1_PixelSet(uint32* bits, int32 size, int32 x, int32 y);
int32 Bit1_PixelTest(const uint32* bits, int32 size, int32 x, int32 y);
void Bit1_Clear(uint32* bits, int32 size);
void Bit1_Xor(uint32* bits, const uint32* src, int32 size);

void Bit1_RectSet(uint32* bits, int32 size, const cJNRect& rect);
void Bit1_RectClear(uint32* bits, int32 size, const cJNRect& rect);
bool Bit1_RectTestAny(const uint32* bits, int32 size, const cJNRect& rect);
// ORs the bits of `src` inside the rectangle into `bits`; bits outside it are untouched.
void Bit1_RectOr(uint32* bits, const uint32* src, int32 size, const cJNRect& rect);

// Grows the selection one cell a step in each direction through the set bits of `mask`, for at most
// `maxSteps` steps and only while a step changes something. On entry [*rowLo, *rowHi) holds the
// seed's rows; on return it also covers every row the growth changed. Returns the steps run.
int32 Bit1_SelectionGrow(uint32* sel, const uint32* mask, int32 size, int32 maxSteps, int32* rowLo, int32* rowHi);
// One pass over rows [*rowLo, *rowHi), sideways or up and down; true when a bit changed, with the
// changed rows left in *rowLo, *rowHi.
bool Bit1_SelectionGrowHoriz(uint32* sel, const uint32* mask, int32 size, int32* rowLo, int32* rowHi);
bool Bit1_SelectionGrowVert(uint32* sel, const uint32* mask, int32 size, int32* rowLo, int32* rowHi);
