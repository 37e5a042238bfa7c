// The blitter tables of the 565 destination (its non-alpha modes borrowed from the sources read without
// alpha).
#include "softrender/blitter_set.h"

namespace nKWDrawSoftRender {

template <>
const tSpanBlitFn* const
    cBlitterSet<Format565>::sRenderVtbl[2 * kSourceFormatCount] = VD_BLITTER_SET_ENTRIES(Format565);

} // namespace nKWDrawSoftRender
