// The grid: painting the visible part of a grid of 50 columns and 10^4, 10^6 and 2 x 10^6 cells,
// scrolled to the middle, which should cost the same for each size (only the painted range is
// walked, and the used range is known without walking the store); and sorting 100,000 rows by a
// text column next to std::stable_sort of the same key cells with the same comparison (the goal is
// at most twice its time). Everything draws into a 32-bit screen in memory through the software
// engine, with DejaVu Sans.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "ui/controls/grid/grid.h"

#include "ui/toolkit_bench_world.h"

namespace gridbench {

using benchtoolkit::BenchWorld;

// Random lower-case words of 3 to 9 letters, with repeats.
std::vector<std::string> Words(size_t count) {
    std::mt19937 random(20261218);
    std::vector<std::string> words(count);
    for (std::string& w : words) {
        const int length = 3 + int(random() % 7);
        for (int i = 0; i < length; ++i)
            w += char('a' + random() % 26);
    }
    return words;
}

void BM_GridVisiblePaint(benchmark::State& state) {
    BenchWorld world;
    auto* grid = new cKWWinGrid(cIKWWinGrid::kFlagsDefault & ~uint32(cIKWWinGrid::kFlagPastLastColumn |
                                                                      cIKWWinGrid::kFlagPastLastRow));
    grid->SetDefaultFont(world.font);
    grid->SetArea(cJNRect(10, 10, 630, 470));
    world.manager->GetMainWindow()->ChildAdd(grid);
    const int32 rows = int32(state.range(0)) / 50;
    grid->PauseRecalculations(true);
    const std::vector<std::string> words = Words(997);
    for (int32 r = 0; r < rows; ++r)
        for (int32 c = 0; c < 50; ++c)
            grid->SetCellTextValue(c, r, words[size_t(r * 50 + c) % words.size()].c_str(), 0, 0, false);
    grid->PauseRecalculations(false);
    grid->SetFirstVisibleCell(20, rows / 2);
    grid->Refresh();
    world.manager->Plot();
    for (auto _ : state) {
        grid->InvalidateSelfAndParents();
        world.manager->Plot();
    }
    float columns = 0, visible = 0;
    grid->GetVisibleColumnAndRowCount(columns, visible);
    state.counters["visible cells"] = double(columns) * double(visible);
    state.SetLabel(std::to_string(rows) + " rows");
}
BENCHMARK(BM_GridVisiblePaint)->Arg(10000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMicrosecond);

constexpr int32 kSortRows = 100000;

// Each iteration sorts the grid by its first column and then, as the reference, sorts the very key
// cells of that column (taken from the grid's store into a vector) with std::stable_sort and the
// grid's own comparison; both turn the order round every iteration. The two are timed in turns so
// that the machine's load weighs on both alike; the counters give each one's time and their ratio.
void BM_GridSortAgainstStableSort100k(benchmark::State& state) {
    BenchWorld world;
    auto* grid = new cKWWinGrid(cIKWWinGrid::kFlagsDefault);
    grid->SetArea(cJNRect(10, 10, 630, 470));
    world.manager->GetMainWindow()->ChildAdd(grid);
    const std::vector<std::string> words = Words(size_t(kSortRows));
    const int32 columns = int32(state.range(0));
    grid->PauseRecalculations(true);
    for (int32 r = 0; r < kSortRows; ++r)
        for (int32 c = 0; c < columns; ++c)
            grid->SetCellTextValue(c, r, words[size_t(r + c * 7) % words.size()].c_str(), 0, 0, false);
    grid->PauseRecalculations(false);
    const cJNSparseMatrix<cIKWWinGrid::CellData*>* matrix = nullptr;
    grid->GetMatrixData(matrix);
    std::vector<const cIKWWinGrid::CellData*> keys;
    for (auto it = matrix->begin(); it != matrix->end(); ++it)
        if (it.Column() == 0)
            keys.push_back(it.Value());
    using Clock = std::chrono::steady_clock;
    Clock::duration gridTime{}, referenceTime{};
    int32 direction = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        grid->SortColumn(0, direction, columns > 1, nullptr);
        const Clock::time_point middle = Clock::now();
        if (direction == 0)
            std::stable_sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) {
                return cKWWinGrid::DefaultSortFunction(a, b) < 0;
            });
        else
            std::stable_sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) {
                return cKWWinGrid::DefaultSortFunction(b, a) < 0;
            });
        benchmark::DoNotOptimize(keys.data());
        gridTime += middle - start;
        referenceTime += Clock::now() - middle;
        direction ^= 1;
    }
    const double n = double(state.iterations());
    const double gridMs = std::chrono::duration<double, std::milli>(gridTime).count() / n;
    const double referenceMs = std::chrono::duration<double, std::milli>(referenceTime).count() / n;
    state.counters["grid ms"] = gridMs;
    state.counters["stable_sort ms"] = referenceMs;
    state.counters["ratio"] = gridMs / referenceMs;
    state.SetLabel(std::to_string(columns) + " column(s) rearranged");
}
BENCHMARK(BM_GridSortAgainstStableSort100k)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace gridbench
