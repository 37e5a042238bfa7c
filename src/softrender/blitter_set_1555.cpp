// The blitter tables of the 1555 destination (also serving RGB555 targets).
#include "softrender/blitter_set.h"

namespace nKWDrawSoftRender {

template <>
const tSpanBlitFn* const
    cBlitterSet<Format1555>::sRenderVtbl[2 * kSourceFormatCount] = VD_BLITTER_SET_ENTRIES(Format1555);

} // namespace nKWDrawSoftRender
