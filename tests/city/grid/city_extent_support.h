// A stand-in for the city's extent that tests install for the sim grids, removed again when the
// fixture ends.
#pragma once

#include "city/grid/city_cell_extent.h"

namespace citytest {

class ScopedCityExtent {
public:
    ScopedCityExtent(int32 cellsX, int32 cellsZ, float cellWidth = 16.0f);
    ~ScopedCityExtent();
    ScopedCityExtent(const ScopedCityExtent&) = delete;
    ScopedCityExtent& operator=(const ScopedCityExtent&) = delete;

    // Changes the extent the grids see from now on.
    void Set(int32 cellsX, int32 cellsZ, float cellWidth = 16.0f);
};

} // namespace citytest
