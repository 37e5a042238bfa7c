// Vector kernels for the hottest span and rectangle runs. Each takes a run of len pixels and returns
// how many it handled from the start; the scalar loop does the rest, so a kernel may leave any tail
// (or everything) to it. Every kernel gives exactly the bits of the scalar step.
#pragma once

#include "softrender/rgb_format.h"

namespace nKWDrawSoftRender {

enum eStepKind : uint32 { kStepCopy, kStepConstantAlpha, kStepModulate, kStepModulateAlpha };

// param: the constant-alpha weight, or the tint colour.
template <class Dst, class Src, eStepKind Kind>
inline uint32 RunKernel(typename Dst::Pixel*, const typename Src::Pixel*, uint32, uint32) {
    return 0;
}

} // namespace nKWDrawSoftRender
