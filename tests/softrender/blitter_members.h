// The member of the generated blitter tables for a destination format (0 A8, 1 565, 2 1555,
// 3 4444, 4 8888), a source format code, with or without the colour key, and a blend mode.
#pragma once

#include "softrender/blitter_set.h"

namespace nSoftRenderTest {

inline nKWDrawSoftRender::tSpanBlitFn MemberFor(uint32 dstIndex, uint32 code, bool key, uint32 mode) {
    using namespace nKWDrawSoftRender;
    const uint32 entry = code * 2 + (key ? 1 : 0);
    switch (dstIndex) {
    case 0:
        return cBlitterSet<FormatA8>::sRenderVtbl[entry][mode];
    case 1:
        return cBlitterSet<Format565>::sRenderVtbl[entry][mode];
    case 2:
        return cBlitterSet<Format1555>::sRenderVtbl[entry][mode];
    case 3:
        return cBlitterSet<Format4444>::sRenderVtbl[entry][mode];
    default:
        return cBlitterSet<Format8888>::sRenderVtbl[entry][mode];
    }
}

} // namespace nSoftRenderTest
