// The blitter tables of the 4444 destination.
#include "softrender/blitter_set.h"

namespace nKWDrawSoftRender {

template <>
const tSpanBlitFn* const
    cBlitterSet<Format4444>::sRenderVtbl[2 * kSourceFormatCount] = VD_BLITTER_SET_ENTRIES(Format4444);

} // namespace nKWDrawSoftRender
