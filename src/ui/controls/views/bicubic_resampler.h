// The picture view's resampler: a separable cubic-convolution filter (a = -0.5) in 2.14 fixed point
// that turns a picture into a buffer of another size. Each axis has 16 precomputed phases of integer
// weights summing to exactly 16384, so a uniform picture keeps its colour exactly; shrinking widens
// the filter (more taps) so that every source pixel counts. Pixels pass through 8-bit ARGB; buffers
// of the 32-bit ARGB and XRGB types are read and written directly, others through their colour
// conversions.
//
// The rows of the source are resampled horizontally once each and kept in a ring of as many rows
// as the vertical filter has taps, so enlarging (where consecutive destination rows share source
// rows) does not repeat that work. Positions and indexes are 32-bit, so sources wider than 32767
// pixels sample the right columns.
#pragma once

#include <vector>

#include "ground/types.h"

class cIKWBuffer;

namespace nKWResample {

// Taps of one axis: ceil(4 / min(scale, 1)) rounded up to an even number.
uint32 TapCount(float scale);

// The integer weights of one phase (0..15) for filter scale f (min(scale, 1)) and `taps` taps.
std::vector<int32> PhaseWeights(float f, uint32 taps, uint32 phase);

// Resamples `source` into all of `destination` (both initialised, any sizes). False when either
// has no pixels or cannot be locked.
bool Resample(cIKWBuffer* destination, cIKWBuffer* source);

} // namespace nKWResample
