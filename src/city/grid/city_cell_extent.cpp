#include "city/grid/city_cell_extent.h"

namespace {

tVX9CityCellExtentSource& Source() {
    static tVX9CityCellExtentSource source = nullptr;
    return source;
}

} // namespace

void VX9SetCityCellExtentSource(tVX9CityCellExtentSource source) {
    Source() = source;
}

bool VX9GetCityCellExtent(tVX9CityCellExtent& extent) {
    tVX9CityCellExtentSource source = Source();
    if (!source)
        return false;
    tVX9CityCellExtent found;
    if (!source(found))
        return false;
    extent = found;
    return true;
}
