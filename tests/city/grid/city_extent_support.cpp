#include "city/grid/city_extent_support.h"

namespace citytest {

namespace {

tVX9CityCellExtent gExtent;

bool Source(tVX9CityCellExtent& extent) {
    extent = gExtent;
    return true;
}

} // namespace

ScopedCityExtent::ScopedCityExtent(int32 cellsX, int32 cellsZ, float cellWidth) {
    Set(cellsX, cellsZ, cellWidth);
    VX9SetCityCellExtentSource(&Source);
}

ScopedCityExtent::~ScopedCityExtent() {
    VX9SetCityCellExtentSource(nullptr);
}

void ScopedCityExtent::Set(int32 cellsX, int32 cellsZ, float cellWidth) {
    gExtent = {cellsX, cellsZ, cellWidth, cellWidth};
}

} // namespace citytest
