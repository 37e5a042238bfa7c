// The first level of blit dispatch: for each span destination (A8, 565, 1555, 4444, 8888) a table
// of fourteen blitter tables, one per source format code and key flag, at srcFormat × 2 +
// hasColorKey. Each entry is the twelve-member table of cBlitter<Dst, F, key> for the format F of
// the code. The tables are defined one destination per file, which keeps each compile unit to the
// 168 members of its destination.
#pragma once

#include "softrender/blitter.h"

namespace nKWDrawSoftRender {

template <class Dst> struct cBlitterSet {
    static const tSpanBlitFn* const sRenderVtbl[2 * kSourceFormatCount];
};

template <> const tSpanBlitFn* const cBlitterSet<FormatA8>::sRenderVtbl[2 * kSourceFormatCount];
template <> const tSpanBlitFn* const cBlitterSet<Format565>::sRenderVtbl[2 * kSourceFormatCount];
template <> const tSpanBlitFn* const cBlitterSet<Format1555>::sRenderVtbl[2 * kSourceFormatCount];
template <> const tSpanBlitFn* const cBlitterSet<Format4444>::sRenderVtbl[2 * kSourceFormatCount];
template <> const tSpanBlitFn* const cBlitterSet<Format8888>::sRenderVtbl[2 * kSourceFormatCount];

// The fourteen tables of one destination in source format code order, unkeyed before keyed.
#define VD_BLITTER_SET_ENTRIES(Dst)                                                                          \
    {                                                                                                        \
        cBlitter<Dst, Format4444, false>::sRenderVtbl, cBlitter<Dst, Format4444, true>::sRenderVtbl,         \
            cBlitter<Dst, Format1555, false>::sRenderVtbl, cBlitter<Dst, Format1555, true>::sRenderVtbl,     \
            cBlitter<Dst, Format555, false>::sRenderVtbl, cBlitter<Dst, Format555, true>::sRenderVtbl,       \
            cBlitter<Dst, Format565, false>::sRenderVtbl, cBlitter<Dst, Format565, true>::sRenderVtbl,       \
            cBlitter<Dst, Format8888, false>::sRenderVtbl, cBlitter<Dst, Format8888, true>::sRenderVtbl,     \
            cBlitter<Dst, Formatx888, false>::sRenderVtbl, cBlitter<Dst, Formatx888, true>::sRenderVtbl,     \
            cBlitter<Dst, FormatA8, false>::sRenderVtbl, cBlitter<Dst, FormatA8, true>::sRenderVtbl,         \
    }

// The member a span renderer of destination Dst calls for these parameters and mode. The caller
// guarantees srcFormat ≤ 6 and mode ≤ 11.
template <class Dst> inline tSpanBlitFn BlitterFor(const cBltInfo& info, uint32 mode) {
    return cBlitterSet<Dst>::sRenderVtbl[info.srcFormat * 2 + (info.hasColorKey ? 1 : 0)][mode];
}

} // namespace nKWDrawSoftRender
