#include "app/seams/vx9_region_seam.h"

namespace {

cIVX9RegionSeam* gSeam = nullptr;

} // namespace

void VX9SetRegionSeam(cIVX9RegionSeam* seam) {
    gSeam = seam;
}

cIVX9RegionSeam* VX9GetRegionSeam() {
    return gSeam;
}
