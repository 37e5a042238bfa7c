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

// A mean lies between the values it is taken over, also for 64-bit values and floating-point
// values beyond the 64-bit range (each counts as the limit it is truncated to), whose sum does not
// fit 64 bits.
TEST(SimGridRectangles, AveragesOfValuesAtTheLimitsOfTheirTypeStayAtThoseLimits) {
    citytest::ScopedCityExtent city(8, 8);
    {
        cVX9SimGrid<uint64> grid(kVX9SimGridUint64CLSID);
        grid.SetTractSize(1);
        grid.SetTractValues(UINT64_MAX);
        EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 1, 1), UINT64_MAX);
        EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 8, 8), UINT64_MAX);
        EXPECT_EQ(grid.GetAverageValueInCellRect(0, 0, 3, 5), UINT64_MAX);
    }
    {
        cVX9SimGrid<int64> grid(kVX9SimGridSint64CLSID);
        grid.SetTractSize(1);
        grid.SetTractValues(INT64_MAX);
        EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 2, 1), INT64_MAX);
        grid.SetTractValues(INT64_MIN);
        EXPECT_EQ(grid.GetAverageValueInCellRect(0, 0, 8, 8), INT64_MIN);
        grid.SetTractValue(1, 0, INT64_MAX);
        EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 2, 1), 0) << "-0.5 toward zero";
    }
    {
        cVX9SimGrid<float> grid(kVX9SimGridFloat32CLSID);
        grid.SetTractSize(1);
        grid.SetTractValues(1e30f);
        EXPECT_EQ(grid.GetAverageValueInTractRect(0, 0, 4, 4), 0x1p63f);
        cVX9SimGrid<double> wide(kVX9SimGridFloat64CLSID);
        wide.SetTractSize(1);
        wide.SetTractValues(-1e300);
        EXPECT_EQ(wide.GetAverageValueInCellRect(0, 0, 8, 8), -0x1p63);
    }
}
