// The blitter tables of the 8888 destination (also serving RGB888 targets).
#include "softrender/blitter_set.h"

namespace nKWDrawSoftRender {

template <>
const tSpanBlitFn* const
    cBlitterSet<Format8888>::sRenderVtbl[2 * kSourceFormatCount] = VD_BLITTER_SET_ENTRIES(Format8888);

} // namespace nKWDrawSoftRender
