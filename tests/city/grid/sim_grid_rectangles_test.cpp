// Averages over rectangles that a caller should not ask for: reaching past the grid, empty, of
// negative size, or so large that their cell count does not fit a 32-bit product.
#include <gtest/gtest.h>

#include <climits>

#include "city/grid/city_extent_support.h"
#include "city/grid/vx9_sim_grid.h"
#include "framework/object/game_class_ids.h"

TEST(SimGridRectangles, AveragesOverOddRectanglesStayWithinTheValues) {
    citytest::ScopedCityExtent city(64, 64);
    cVX9SimGrid<uint8> grid(kVX9SimGridUint8CLSID);
    grid.SetTractSize(2); // 32 x 32 tracts
    grid.SetTractValues(200);
    struct Rect {
        int32 x, z, width, height;
    } rects[] = {
        {0, 0, 0, 5},        {0, 0, 5, 0},        {10, 10, -3, -3},        {-5, -5, 10, 10},
        {60, 60, 100, 100},  {0, 0, 65536, 65536}, {0, 0, INT32_MAX, 2},   {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {INT32_MAX, 0, INT32_MAX, 1},
    };
    for (const Rect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.z << " by " << r.width << " x " << r.height);
        const uint8 cells = grid.GetAverageValueInCellRect(r.x, r.z, r.width, r.height);
        const uint8 tracts = grid.GetAverageValueInTractRect(r.x, r.z, r.width, r.height);
        EXPECT_LE(cells, 200);
        EXPECT_LE(tracts, 200);
    }
    EXPECT_EQ(grid.GetAverageValueInCellRect(0, 0, 64, 64), 200);
    EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 32, 32), 200);
}
