#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <list>
#include <random>
#include <vector>

#include "city/curves/vx9_response_curve.h"
#include "city/grid/city_extent_support.h"
#include "city/grid/vx9_sim_grid.h"
#include "city/maps/vx9_map_utilities.h"
#include "framework/object/game_class_ids.h"

using citytest::ScopedCityExtent;

namespace {

template <typename T> using Rows = std::vector<std::vector<T>>;

template <typename T> Rows<T> Filled(int32 sizeX, int32 sizeZ, T value = T{}) {
    return Rows<T>(static_cast<size_t>(sizeX), std::vector<T>(static_cast<size_t>(sizeZ), value));
}

// Textbook four-connected distance by breadth-first search, capped at 255.
Rows<uint8> BfsDistance(const Rows<uint8>& sources, uint8 value) {
    const int32 sx = static_cast<int32>(sources.size()), sz = static_cast<int32>(sources[0].size());
    Rows<uint8> d = Filled<uint8>(sx, sz, 255);
    std::deque<std::pair<int32, int32>> queue;
    for (int32 i = 0; i < sx; ++i)
        for (int32 j = 0; j < sz; ++j)
            if (sources[i][j] == value) {
                d[i][j] = 0;
                queue.emplace_back(i, j);
            }
    while (!queue.empty()) {
        auto [i, j] = queue.front();
        queue.pop_front();
        const int32 next = d[i][j] + 1;
        if (next >= 255)
            continue;
        for (auto [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int32 ni = i + di, nj = j + dj;
            if (ni >= 0 && ni < sx && nj >= 0 && nj < sz && d[ni][nj] > next) {
                d[ni][nj] = static_cast<uint8>(next);
                queue.emplace_back(ni, nj);
            }
        }
    }
    return d;
}

// Compares two maps cell by cell and names the first cell that differs.
void ExpectSameMap(const Rows<uint8>& got, const Rows<uint8>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t x = 0; x < got.size(); ++x) {
        ASSERT_EQ(got[x].size(), expected[x].size());
        for (size_t z = 0; z < got[x].size(); ++z)
            ASSERT_EQ(int(got[x][z]), int(expected[x][z])) << "at (" << x << ", " << z << ")";
    }
}

// Cell access for the flood fill over a byte map.
int32 Get(int32 x, int32 z, void* context) {
    return (*static_cast<Rows<uint8>*>(context))[x][z];
}
void Set(int32 x, int32 z, int32 value, void* context) {
    (*static_cast<Rows<uint8>*>(context))[x][z] = static_cast<uint8>(value);
}

void Fill(Rows<uint8>& map, int32 x, int32 z, int32 value, int32 minX, int32 minZ, int32 endX, int32 endZ) {
    cVX9MapUtilities::FloodFill(x, z, value, minX, minZ, endX, endZ, &Get, &map, &Set, &map, nullptr,
                                nullptr);
}

} // namespace

TEST(MapUtilities, RadiusLookupHoldsRoundedDistances) {
    EXPECT_EQ(cVX9MapUtilities::RadiusLookup(0, 0), 0.0f);
    EXPECT_EQ(cVX9MapUtilities::RadiusLookup(1, 1), 1.414f);
    EXPECT_EQ(cVX9MapUtilities::RadiusLookup(-15, 15), 21.213f);
    // Every corner of the table, 15 away both ways.
    EXPECT_EQ(cVX9MapUtilities::RadiusLookup(15, -15), 21.213f);
    EXPECT_EQ(cVX9MapUtilities::RadiusLookup(15, 15), 21.213f);
    EXPECT_EQ(cVX9MapUtilities::RadiusLookup(-15, -15), 21.213f);
    EXPECT_EQ(cVX9MapUtilities::RadiusLookup(15, 0), 15.0f);
    EXPECT_EQ(cVX9MapUtilities::RadiusLookup(3, -4), 5.0f);
}

TEST(MapUtilities, RadiusEffectFallsOffLinearlyAndClamps) {
    auto grid = Filled<uint8>(32, 32);
    grid[13][12] = 250;
    cVX9MapUtilities::AddRadiusEffect(grid, 32, 32, 10, 10, 3.0f, 100.0f, 40.0f);
    const struct {
        int32 x, z;
        int32 expected;
        const char* why;
    } cells[] = {
        {10, 10, 100, "the centre gains centreValue"},
        {11, 10, 80, "distance 1: 100 - 20"},
        {12, 11, 55, "distance 2.236: 100 - 44.72, rounded"},
        {13, 10, 0, "distance 3 is not below the radius"},
        {10, 13, 0, "nor is (0, 3)"},
        {12, 12, 43, "distance 2.828: 100 - 56.56"},
        {13, 12, 250, "distance 3.606: outside"},
        {9, 8, 55, "symmetric"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(grid[c.x][c.z], c.expected) << c.why;

    auto full = Filled<uint8>(8, 8, 250);
    cVX9MapUtilities::AddRadiusEffect(full, 8, 8, 4, 4, 1.0f, 100.0f, 0.0f);
    EXPECT_EQ(full[4][4], 255) << "250 + 100 clamps to 255";
}

TEST(MapUtilities, RadiusEffectEdgeCases) {
    auto grid = Filled<uint8>(8, 8);
    cVX9MapUtilities::AddRadiusEffect(grid, 8, 8, 4, 4, 0.0f, 100.0f, 0.0f);
    EXPECT_EQ(grid, Filled<uint8>(8, 8)) << "radius 0 changes nothing";
    cVX9MapUtilities::AddRadiusEffect(grid, 8, 8, 4, 4, 0.4f, 7.5f, 0.0f);
    auto only = Filled<uint8>(8, 8);
    only[4][4] = 8;
    EXPECT_EQ(grid, only) << "radius 0.4 touches the centre only, 7.5 rounds to even 8";

    // Near a corner only cells of the grid change; a centre off the grid still reaches in.
    auto corner = Filled<int8>(4, 4);
    cVX9MapUtilities::AddRadiusEffect(corner, 4, 4, 0, 0, 2.0f, 10.0f, 0.0f);
    EXPECT_EQ(corner[0][0], 10);
    EXPECT_EQ(corner[1][0], 5);
    EXPECT_EQ(corner[1][1], 3) << "10 - 1.414 x 5 = 2.93";
    cVX9MapUtilities::AddRadiusEffect(corner, 4, 4, -1, 5, 3.0f, 30.0f, 0.0f);
    EXPECT_EQ(corner[0][3], 8) << "from (-1, 5) at distance 2.236: 30 - 22.36";
    EXPECT_EQ(corner[0][0], 10) << "beyond the radius from (-1, 5)";

    auto shorts = Filled<int16>(4, 4, -32700);
    cVX9MapUtilities::AddRadiusEffect(shorts, 4, 4, 1, 1, 2.0f, -100.0f, -100.0f);
    EXPECT_EQ(shorts[1][1], -32768) << "clamped at the bottom of the range";

    // A size larger than the rows given is not trusted past them.
    auto small = Filled<uint8>(2, 2);
    cVX9MapUtilities::AddRadiusEffect(small, 100, 100, 1, 1, 5.0f, 10.0f, 10.0f);
    EXPECT_EQ(small, Filled<uint8>(2, 2, 10));
}

TEST(MapUtilities, LargeRadiiTakeTheSquareRoot) {
    // From radius 16 on distances are exact square roots: at (1, 1) 1.4142135 instead of 1.414.
    auto table = Filled<int16>(40, 40);
    auto exact = Filled<int16>(40, 40);
    cVX9MapUtilities::AddRadiusEffect(table, 40, 40, 20, 20, 15.0f, 0.0f, 15000.0f);
    cVX9MapUtilities::AddRadiusEffect(exact, 40, 40, 20, 20, 16.0f, 0.0f, 16000.0f);
    EXPECT_EQ(table[21][21], 1414);
    EXPECT_EQ(exact[21][21], 1414) << "1414.2135 rounds to 1414";
    EXPECT_EQ(exact[20][35], 15000);
    EXPECT_EQ(exact[20][36], 0) << "distance 16 is not below 16";

    // A centre at the far corner of the int32 range, with a radius reaching the grid from there:
    // both offsets to cell (0, 0) are 2^31, so their squares sum to 2^63.
    auto far = Filled<uint8>(2, 2);
    cVX9MapUtilities::AddRadiusEffect(far, 2, 2, INT32_MIN, INT32_MIN, 1e10f, 100.0f, 100.0f);
    EXPECT_EQ(far, Filled<uint8>(2, 2, 100)) << "every cell lies well within the radius";
}

TEST(MapUtilities, DistanceEffectChangesOnlyCellsStrictlyWithinTheRadius) {
    auto source = Filled<uint8>(9, 9);
    source[4][4] = 7;
    auto grid = Filled<uint8>(9, 9, 10);
    cVX9MapUtilities::AddDistanceEffect(grid, 9, 9, source, 7, 3.0f, 90.0f, 0.0f);
    EXPECT_EQ(grid[4][4], 10) << "the source cell itself";
    EXPECT_EQ(grid[5][4], 70) << "step 1: 10 + 90 - 30";
    EXPECT_EQ(grid[5][5], 40) << "step 2: 10 + 90 - 60";
    EXPECT_EQ(grid[4][6], 40);
    EXPECT_EQ(grid[6][5], 10) << "step 3 is not below the radius";
    EXPECT_EQ(grid[0][0], 10);

    auto none = Filled<uint8>(4, 4, 3);
    cVX9MapUtilities::AddDistanceEffect(none, 4, 4, Filled<uint8>(4, 4), 1, 300.0f, 100.0f, 0.0f);
    EXPECT_EQ(none, Filled<uint8>(4, 4, 3)) << "with no source no cell is reached, whatever the radius";
}

TEST(MapUtilities, SimGridDistanceMatchesBreadthFirstSearchAtEveryResolution) {
    ScopedCityExtent city(64, 64);
    cVX9SimGrid<uint8> source(kVX9SimGridUint8CLSID);
    source.SetTractSize(2); // 32 x 32
    std::mt19937 random(7);
    for (int n = 0; n < 6; ++n)
        source.SetTractValue(static_cast<int32>(random() % 32), static_cast<int32>(random() % 32), 9);

    for (int32 size : {1, 2, 8}) {
        SCOPED_TRACE(size);
        cVX9SimGrid<uint8> target(kVX9SimGridUint8CLSID);
        target.SetTractSize(size);
        cVX9MapUtilities::FloodFillDistance(&target, &source, 9);
        // The sources seen at the target's resolution: a target tract is a source when any of its
        // cells lies in a source tract.
        const int32 n = target.GetTractCountX();
        auto marks = Filled<uint8>(n, n);
        for (int32 x = 0; x < 64; ++x)
            for (int32 z = 0; z < 64; ++z)
                if (source.GetCellValue(x, z) == 9)
                    marks[x / size][z / size] = 1;
        ExpectSameMap(*target.GetGridData(), BfsDistance(marks, 1));
        EXPECT_EQ(cVX9MapUtilities::ExpandFastOnePass(*target.GetGridData(), n, n), 0) << "already final";
    }
    cVX9MapUtilities::FloodFillDistance(nullptr, &source, 9);
    EXPECT_EQ(cVX9MapUtilities::ExpandFastOnePass(*source.GetGridData(), 0, 0), 0);
}

TEST(MapUtilities, VectorDistanceGrowsLevelByLevel) {
    auto grid = Filled<uint8>(10, 10, 255);
    grid[0][0] = 0;
    EXPECT_EQ(cVX9MapUtilities::FloodFillDistance(grid, 0, 3), 3);
    EXPECT_EQ(grid[1][2], 3);
    EXPECT_EQ(grid[2][2], 255) << "four steps away";
    EXPECT_EQ(cVX9MapUtilities::FloodFillDistance(grid, 3, 100), 18) << "stops where nothing changes";
    EXPECT_EQ(grid[9][9], 18);

    auto none = Filled<uint8>(3, 3, 255);
    EXPECT_EQ(cVX9MapUtilities::FloodFillDistance(none, 5, 10), 5) << "no cell at the start level";
    Rows<uint8> empty;
    EXPECT_EQ(cVX9MapUtilities::FloodFillDistance(empty, 5, 10), 0);
    auto top = Filled<uint8>(3, 3, 255);
    top[1][1] = 200;
    EXPECT_EQ(cVX9MapUtilities::FloodFillDistance(top, 200, 100), 202) << "levels never wrap past 255";
}

TEST(MapUtilities, FloodFillFillsExactlyTheEnclosedRegion) {
    // 1 = wall. The region inside the ring, including its notch, is filled; outside is not.
    const char* picture[] = {
        "..........", ".11111111.", ".1......1.", ".1.1111.1.", ".1.1..1.1.",
        ".1.1..1...", ".1.1111.1.", ".1......1.", ".11111111.",
    };
    const int32 sx = 9, sz = 10;
    Rows<uint8> map = Filled<uint8>(sx, sz);
    for (int32 x = 0; x < sx; ++x)
        for (int32 z = 0; z < sz; ++z)
            map[x][z] = picture[x][z] == '1';
    Rows<uint8> region = map;
    Fill(region, 4, 4, 5, 0, 0, sx, sz);
    EXPECT_EQ(region[4][4], 5);
    EXPECT_EQ(region[5][5], 5);
    EXPECT_EQ(region[4][2], 0) << "the ring around the inner box is another region";
    Fill(region, 2, 2, 6, 0, 0, sx, sz);
    EXPECT_EQ(region[7][7], 6);
    EXPECT_EQ(region[0][0], 6) << "through the gap at (5, 8) to the outside";
    int32 counts[7] = {};
    for (const auto& r : region)
        for (uint8 v : r)
            ++counts[v];
    EXPECT_EQ(counts[5], 4) << "the inner box only";
    EXPECT_EQ(counts[0], 0) << "every open cell is in one of the two regions";

    // A one-row window fills along that row only.
    Rows<uint8> row = Filled<uint8>(6, 6);
    Fill(row, 2, 2, 4, 0, 2, 6, 3);
    for (int32 x = 0; x < 6; ++x)
        for (int32 z = 0; z < 6; ++z)
            EXPECT_EQ(row[x][z], z == 2 ? 4 : 0) << x << ", " << z;

    // Starting outside the window, or on a cell that already holds the value, does nothing.
    Rows<uint8> same = Filled<uint8>(3, 3, 2);
    Fill(same, 5, 0, 9, 0, 0, 3, 3);
    Fill(same, 1, 1, 2, 0, 0, 3, 3);
    EXPECT_EQ(same, Filled<uint8>(3, 3, 2));
}

TEST(MapUtilities, FloodFillOfAComplexRegionLosesNoWork) {
    // Pillars on every odd cell pair and a scattering of walls split each row into hundreds of
    // short runs: the fill holds over a hundred thousand pending segments at its peak, far more
    // than a fixed block of 10,000. Every open cell reached from the start must still be filled.
    const int32 sx = 1024, sz = 1024;
    Rows<uint8> map = Filled<uint8>(sx, sz);
    std::mt19937 random(11);
    for (int32 x = 0; x < sx; ++x)
        for (int32 z = 0; z < sz; ++z)
            map[x][z] = (x % 2 == 1 && z % 2 == 1) || random() % 16 == 0 ? 1 : 0;
    map[0][0] = 0;
    // The expected region: four-connected cells of value 0 reached from (0, 0).
    Rows<uint8> open = map;
    for (auto& r : open)
        for (auto& v : r)
            v = v == 0 ? 1 : 0;
    Rows<uint8> seed = Filled<uint8>(sx, sz);
    seed[0][0] = 1;
    Rows<uint8> reach = Filled<uint8>(sx, sz, 255);
    {
        std::deque<std::pair<int32, int32>> queue{{0, 0}};
        reach[0][0] = 0;
        while (!queue.empty()) {
            auto [i, j] = queue.front();
            queue.pop_front();
            for (auto [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int32 ni = i + di, nj = j + dj;
                if (ni >= 0 && ni < sx && nj >= 0 && nj < sz && open[ni][nj] && reach[ni][nj] == 255) {
                    reach[ni][nj] = 0;
                    queue.emplace_back(ni, nj);
                }
            }
        }
    }
    Fill(map, 0, 0, 7, 0, 0, sx, sz);
    int64 filled = 0, mismatched = 0;
    for (int32 x = 0; x < sx; ++x)
        for (int32 z = 0; z < sz; ++z) {
            filled += map[x][z] == 7;
            mismatched += (map[x][z] == 7) != (reach[x][z] == 0);
        }
    EXPECT_GT(filled, sx * sz / 3);
    EXPECT_EQ(mismatched, 0);
}

TEST(MapUtilities, TractsInRadiusAreAppendedByTheirCentres) {
    std::list<VX9Point<uint32>> tracts{{99, 99}};
    // Tracts of width 10; centre (15, 15) is tract (1, 1)'s centre. Radius 10 reaches the centres
    // of the four edge neighbours exactly.
    cVX9MapUtilities::GetTractsInRadius(15, 15, 10, 10, 64, 64, tracts);
    const std::list<VX9Point<uint32>> expected{{99, 99}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}};
    EXPECT_EQ(tracts, expected);

    std::list<VX9Point<uint32>> corner;
    cVX9MapUtilities::GetTractsInRadius(0, 0, 16, 10, 3, 3, corner);
    EXPECT_EQ(corner, (std::list<VX9Point<uint32>>{{0, 0}, {0, 1}, {1, 0}}));
    std::list<VX9Point<uint32>> none;
    cVX9MapUtilities::GetTractsInRadius(5, 5, 100, 10, 0, 4, none);
    EXPECT_TRUE(none.empty());

    // No centre lies within a negative radius, not even the one the point stands on (whose square
    // distance 0 is below the radius squared); radius 0 keeps a centre met exactly.
    for (float radius : {-1.0f, -4.0f, -100.0f, std::nanf("")}) {
        std::list<VX9Point<uint32>> negative;
        cVX9MapUtilities::GetTractsInRadius(15, 15, radius, 10, 64, 64, negative);
        EXPECT_TRUE(negative.empty()) << radius;
    }
    std::list<VX9Point<uint32>> exact;
    cVX9MapUtilities::GetTractsInRadius(15, 15, 0, 10, 64, 64, exact);
    EXPECT_EQ(exact, (std::list<VX9Point<uint32>>{{1, 1}}));
}

TEST(MapUtilities, CurveEffectIsShapedWeightedAndCapped) {
    ScopedCityExtent city(16, 16, 16.0f);
    cVX9SimGrid<float> target(kVX9SimGridFloat32CLSID);
    target.SetTractSize(1); // 16 x 16 tracts of 16 units
    cVX9SimGrid<uint16> weight(kVX9SimGridUint16CLSID);
    weight.SetTractSize(1);
    weight.SetTractValues(10);
    weight.SetTractValue(5, 5, 0);
    cVX9SimGrid<uint8> divisor(kVX9SimGridUint8CLSID);
    divisor.SetTractSize(1);
    divisor.SetTractValue(4, 5, 4);
    cVX9SimGrid<uint8> values(kVX9SimGridUint8CLSID);
    values.SetTractSize(1);
    values.SetTractValues(50);
    target.SetTractValue(3, 4, 9.9f);

    std::list<cVX9ResponseCurve> distance(1), byValue(1);
    distance.front().SetResponseCurveData({{0, 100}, {1, 0}});  // 100 % at the centre, 0 % at the edge
    byValue.front().SetResponseCurveData({{0, 0}, {100, 100}}); // value 50 gives 50 %
    float total = 0;
    // Centre at tract (4, 4)'s centre (72, 72), radius 32 (two tracts).
    cVX9MapUtilities::AddRadiusEffectWithCurves(&values, &target, byValue, 72, 72, 32, distance, 2.0f, 10.0f,
                                                8, &divisor, &weight, total);
    const struct {
        int32 x, z;
        float expected;
        const char* why;
    } tracts[] = {
        {4, 4, 1.0f, "centre: 1 x 0.5 x 2"},
        {5, 4, 0.5f, "one tract off, half the radius: 0.5 x 0.5 x 2"},
        {6, 4, 0.0f, "at the radius the distance curve gives 0"},
        {7, 4, 0.0f, "beyond the radius"},
        {5, 5, 0.0f, "weight 0 is skipped"},
        {4, 5, 1.0f, "divisor 4: 0.5 x 8 / 4"},
        {3, 4, 10.0f, "capped at the maximum"},
        {6, 6, 0.0f, "distance 45.25 > 32"},
    };
    for (const auto& t : tracts)
        EXPECT_FLOAT_EQ(target.GetTractValue(t.x, t.z), t.expected) << t.why;

    // The total sums effect x weight: the weight of the divided tract is doubled (10 x 8 / 4).
    float expectedTotal = 0;
    for (int32 x = 0; x < 16; ++x)
        for (int32 z = 0; z < 16; ++z) {
            const float dx = (x + 0.5f) * 16 - 72, dz = (z + 0.5f) * 16 - 72;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (d > 32 || (x == 5 && z == 5))
                continue;
            const float f = (1 - d / 32) * 0.5f * 2;
            expectedTotal += (x == 4 && z == 5) ? f * 2 * 20 : f * 10;
        }
    EXPECT_NEAR(total, expectedTotal, 1e-3);

    // A radius of 0 changes nothing, even for a centre exactly on a tract's centre.
    const float before = target.GetTractValue(4, 4);
    cVX9MapUtilities::AddRadiusEffectWithCurves(nullptr, &target, byValue, 72, 72, 0, distance, 2.0f, 10.0f, 8,
                                                nullptr, &weight, total);
    EXPECT_EQ(target.GetTractValue(4, 4), before);
    EXPECT_NEAR(total, expectedTotal, 1e-3);
}

// Simulators take an occupant's effect away by adding it again with the values negated: as long as
// nothing clamps, the grid is then as it was, whichever comes first (a centre value ending in .5
// rounds to even both ways), for radii on both sides of the distance table's reach and for centres
// inside, on the edge of and far outside the grid.
TEST(MapUtilities, AnEffectAddedAndTakenAwayLeavesTheGridAsItWas) {
    const float radii[] = {0.0f, 0.4f, 2.5f, 3.5f, 15.0f, 15.5f, 16.0f, 40.0f, 1e30f, INFINITY, NAN, -2.0f};
    const int32 centres[][2] = {{5, 5}, {0, 31}, {-1, -1}, {-20, 5}, {40, 40}, {INT32_MIN, 0}, {INT32_MAX, INT32_MAX}};
    for (float radius : radii) {
        for (const auto& c : centres) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " at (" << c[0] << ", " << c[1] << ")");
            const auto start = Filled<int16>(32, 32, 1000);
            for (bool addFirst : {true, false}) {
                auto grid = start;
                const float sign = addFirst ? 1.0f : -1.0f;
                cVX9MapUtilities::AddRadiusEffect(grid, 32, 32, c[0], c[1], radius, sign * 300.5f, sign * 20.0f);
                cVX9MapUtilities::AddRadiusEffect(grid, 32, 32, c[0], c[1], radius, -sign * 300.5f, -sign * 20.0f);
                EXPECT_EQ(grid, start);
            }
            auto bytes = Filled<uint8>(32, 32, 100);
            cVX9MapUtilities::AddRadiusEffect(bytes, 32, 32, c[0], c[1], radius, 50.5f, 5.0f);
            cVX9MapUtilities::AddRadiusEffect(bytes, 32, 32, c[0], c[1], radius, -50.5f, -5.0f);
            EXPECT_EQ(bytes, Filled<uint8>(32, 32, 100));
            auto signedBytes = Filled<int8>(32, 32);
            cVX9MapUtilities::AddRadiusEffect(signedBytes, 32, 32, c[0], c[1], radius, -60.0f, 7.0f);
            cVX9MapUtilities::AddRadiusEffect(signedBytes, 32, 32, c[0], c[1], radius, 60.0f, -7.0f);
            EXPECT_EQ(signedBytes, Filled<int8>(32, 32));
        }
    }
}
