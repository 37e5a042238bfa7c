// Sim grids and the map utilities against the straightforward code a simulator would otherwise
// write: a radius effect of radius 64 and a full distance map on a 256 x 256 grid, and cell reads
// and writes against a plain array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "city/curves/vx9_response_curve.h"
#include "city/grid/city_cell_extent.h"
#include "city/grid/vx9_sim_grid.h"
#include "city/maps/vx9_map_utilities.h"
#include "framework/object/game_class_ids.h"

namespace {

constexpr int32 kSide = 256;
const tVX9CityCellExtent kCity{kSide, kSide, 16.0f, 16.0f};

using tByteRows = std::vector<std::vector<uint8>>;

void BM_RadiusEffect64(benchmark::State& state) {
    tByteRows grid(kSide, std::vector<uint8>(kSide));
    for (auto _ : state) {
        cVX9MapUtilities::AddRadiusEffect(grid, kSide, kSide, 100, 140, 64.0f, 3.0f, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 129 * 129);
}
BENCHMARK(BM_RadiusEffect64);

// The same effect as a loop over every cell of the grid with a distance per cell.
void BM_RadiusEffect64_WholeGridLoop(benchmark::State& state) {
    tByteRows grid(kSide, std::vector<uint8>(kSide));
    const float radius = 64.0f, slope = (3.0f - 1.0f) / radius;
    for (auto _ : state) {
        for (int32 i = 0; i < kSide; ++i)
            for (int32 j = 0; j < kSide; ++j) {
                const float d = std::sqrt(float((i - 100) * (i - 100) + (j - 140) * (j - 140)));
                if (d < radius) {
                    const int32 v = grid[i][j] + int32(std::nearbyint(3.0f - d * slope));
                    grid[i][j] = uint8(std::clamp(v, 0, 255));
                }
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 129 * 129);
}
BENCHMARK(BM_RadiusEffect64_WholeGridLoop);

// Sources scattered over the map, as water cells or zones would be.
cVX9SimGrid<uint8> SourceGrid() {
    cVX9SimGrid<uint8> source(kVX9SimGridUint8CLSID);
    source.SetTractSize(1, kCity);
    std::mt19937 random(5);
    for (int n = 0; n < 40; ++n)
        source.SetTractValue(int32(random() % kSide), int32(random() % kSide), 1);
    return source;
}

void BM_DistanceMapSweeps(benchmark::State& state) {
    const cVX9SimGrid<uint8> source = SourceGrid();
    cVX9SimGrid<uint8> target(kVX9SimGridUint8CLSID);
    target.SetTractSize(1, kCity);
    for (auto _ : state) {
        cVX9MapUtilities::FloodFillDistance(&target, &source, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DistanceMapSweeps);

// Textbook breadth-first distance over the same cells with a queue.
void BM_DistanceMapQueue(benchmark::State& state) {
    const cVX9SimGrid<uint8> source = SourceGrid();
    tByteRows d(kSide, std::vector<uint8>(kSide));
    std::deque<std::pair<int32, int32>> queue;
    for (auto _ : state) {
        for (int32 i = 0; i < kSide; ++i)
            for (int32 j = 0; j < kSide; ++j) {
                d[i][j] = source.GetTractValue(i, j) == 1 ? 0 : 255;
                if (d[i][j] == 0)
                    queue.emplace_back(i, j);
            }
        while (!queue.empty()) {
            auto [i, j] = queue.front();
            queue.pop_front();
            const int32 next = d[i][j] + 1;
            if (next >= 255)
                continue;
            const int32 ni[4] = {i + 1, i - 1, i, i}, nj[4] = {j, j, j + 1, j - 1};
            for (int k = 0; k < 4; ++k)
                if (ni[k] >= 0 && ni[k] < kSide && nj[k] >= 0 && nj[k] < kSide && d[ni[k]][nj[k]] > next) {
                    d[ni[k]][nj[k]] = uint8(next);
                    queue.emplace_back(ni[k], nj[k]);
                }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DistanceMapQueue);

// Cell reads over the whole map: through the interface (a virtual call per cell), through the
// class itself (inline), and from a flat array with index arithmetic.
void BM_GridReadInterface(benchmark::State& state) {
    cVX9SimGrid<uint16> concrete(kVX9SimGridUint16CLSID);
    concrete.SetTractSize(1, kCity);
    concrete.SetTractValues(3);
    const cIVX9SimGrid<uint16>* grid = &concrete;
    benchmark::DoNotOptimize(grid);
    for (auto _ : state) {
        uint64 sum = 0;
        for (int32 x = 0; x < kSide; ++x)
            for (int32 z = 0; z < kSide; ++z)
                sum += grid->GetCellValue(x, z);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GridReadInterface);

void BM_GridReadClass(benchmark::State& state) {
    cVX9SimGrid<uint16> grid(kVX9SimGridUint16CLSID);
    grid.SetTractSize(1, kCity);
    grid.SetTractValues(3);
    for (auto _ : state) {
        uint64 sum = 0;
        for (int32 x = 0; x < kSide; ++x)
            for (int32 z = 0; z < kSide; ++z)
                sum += grid.GetCellValue(x, z);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GridReadClass);

void BM_FlatArrayRead(benchmark::State& state) {
    std::vector<uint16> flat(kSide * kSide, 3);
    for (auto _ : state) {
        uint64 sum = 0;
        for (int32 x = 0; x < kSide; ++x)
            for (int32 z = 0; z < kSide; ++z)
                sum += flat[size_t(x) * kSide + size_t(z)];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_FlatArrayRead);

void BM_GridWriteInterface(benchmark::State& state) {
    cVX9SimGrid<uint16> concrete(kVX9SimGridUint16CLSID);
    concrete.SetTractSize(1, kCity);
    cIVX9SimGrid<uint16>* grid = &concrete;
    benchmark::DoNotOptimize(grid);
    for (auto _ : state) {
        for (int32 x = 0; x < kSide; ++x)
            for (int32 z = 0; z < kSide; ++z)
                grid->SetTractValue(x, z, uint16(x + z));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GridWriteInterface);

void BM_GridWriteClass(benchmark::State& state) {
    cVX9SimGrid<uint16> grid(kVX9SimGridUint16CLSID);
    grid.SetTractSize(1, kCity);
    for (auto _ : state) {
        for (int32 x = 0; x < kSide; ++x)
            for (int32 z = 0; z < kSide; ++z)
                grid.SetTractValue(x, z, uint16(x + z));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GridWriteClass);

void BM_FlatArrayWrite(benchmark::State& state) {
    std::vector<uint16> flat(kSide * kSide);
    for (auto _ : state) {
        benchmark::DoNotOptimize(flat.data());
        for (int32 x = 0; x < kSide; ++x)
            for (int32 z = 0; z < kSide; ++z)
                flat[size_t(x) * kSide + size_t(z)] = uint16(x + z);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_FlatArrayWrite);

// A whole-map average, 64-bit sums.
void BM_GridAverageWholeMap(benchmark::State& state) {
    cVX9SimGrid<uint8> grid(kVX9SimGridUint8CLSID);
    grid.SetTractSize(1, kCity);
    grid.SetTractValues(200);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.GetAverageValueInTractRect(0, 0, kSide, kSide));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GridAverageWholeMap);

// Curve evaluation against upper_bound and a lerp over the same points.
std::vector<VX9Point<float>> CurvePoints() {
    std::vector<VX9Point<float>> points;
    for (int i = 0; i < 12; ++i)
        points.emplace_back(float(i * 10), float((i * 37) % 100));
    return points;
}

void BM_ResponseCurve(benchmark::State& state) {
    cVX9ResponseCurve curve;
    curve.SetResponseCurveData(CurvePoints());
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < 1024; ++i)
            sum += curve.GetOutputValue(float(i % 130) - 5.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ResponseCurve);

void BM_UpperBoundLerp(benchmark::State& state) {
    const std::vector<VX9Point<float>> points = CurvePoints();
    auto eval = [&](float x) {
        auto it = std::upper_bound(points.begin(), points.end(), x,
                                   [](float v, const VX9Point<float>& p) { return v < p.x; });
        if (it == points.begin())
            return points.front().y;
        if (it == points.end())
            return points.back().y;
        const auto& a = *(it - 1);
        return a.y + (it->y - a.y) * (x - a.x) / (it->x - a.x);
    };
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < 1024; ++i)
            sum += eval(float(i % 130) - 5.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_UpperBoundLerp);

} // namespace
