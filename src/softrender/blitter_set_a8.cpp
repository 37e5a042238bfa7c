// The blitter tables of the alpha-only destination.
#include "softrender/blitter_set.h"

namespace nKWDrawSoftRender {

template <>
const tSpanBlitFn* const
    cBlitterSet<FormatA8>::sRenderVtbl[2 * kSourceFormatCount] = VD_BLITTER_SET_ENTRIES(FormatA8);

} // namespace nKWDrawSoftRender
