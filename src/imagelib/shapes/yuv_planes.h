// Planar YUV 4:2:0 samples as the shape writer stores them: one luma byte a pixel and one Cb and
// one Cr byte a 2 x 2 group, each rounded to a multiple of a quantisation step, the chroma of a
// group weighted by the luma of its pixels.
#pragma once

#include "imagelib/core/dravo_types.h"

// Full-range YCbCr of red, green, blue (0-255), each truncated toward zero.
void rgbtoyum(const int32 rgb[3], int32 yuv[3]);
// Rounds to the nearest multiple of step, halves away from zero.
int32 YUMQuant(int32 value, int32 step);
// One chroma byte of the 2 x 2 group p0 .. p3; returns out + 1. A group too dark to weigh (all
// four weights 0) stores the neutral 128.
uint8* CbEncode(uint8* out, const ARGB* p0, const ARGB* p1, const ARGB* p2, const ARGB* p3, int32 step);
uint8* CrEncode(uint8* out, const ARGB* p0, const ARGB* p1, const ARGB* p2, const ARGB* p3, int32 step);
// The stored luma of a pixel: the studio range 16-235 the reader expects, rounded to the step.
uint8 YUVLumaSample(const ARGB& p, int32 step);
// Twiddles the three planes (luma width x height, chroma half each way) in place; false, with the
// planes as they were, when the sides are not powers of two.
bool DoYUVSwizzle(uint8* planes, int32 width, int32 height);
