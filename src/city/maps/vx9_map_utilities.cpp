#include "city/maps/vx9_map_utilities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "city/curves/vx9_response_curve.h"
#include "city/grid/vx9_sim_grid_interface.h"

namespace {

constexpr int32 kLookupReach = 15;
constexpr int32 kLookupSide = 2 * kLookupReach + 1;
constexpr uint8 kUnreached = 255;
// The flood fill's first block of work; it grows when a region needs more.
constexpr size_t kInitialFillSegments = 10000;

const std::array<float, kLookupSide * kLookupSide>& RadiusTable() {
    static const auto table = [] {
        std::array<float, kLookupSide * kLookupSide> t{};
        for (int32 dx = -kLookupReach; dx <= kLookupReach; ++dx)
            for (int32 dz = -kLookupReach; dz <= kLookupReach; ++dz)
                t[(dx + kLookupReach) * kLookupSide + (dz + kLookupReach)] = static_cast<float>(
                    std::round(std::sqrt(static_cast<double>(dx * dx + dz * dz)) * 1000.0) / 1000.0);
        return t;
    }();
    return table;
}

// Float to a whole number: rounded to nearest with ties to even, or truncated; saturating.
int64 Saturate(double v) {
    if (std::isnan(v))
        return 0;
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<int64>::min();
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<int64>::max();
    return static_cast<int64>(v);
}
int64 RoundEven(float v) {
    // Below 2^22 in magnitude, adding and taking away 1.5 x 2^23 leaves v rounded to a whole number
    // with ties to even (the default rounding of every float addition), without a library call.
    constexpr float kMagic = 12582912.0f;
    if (std::fabs(v) < 4194304.0f)
        return static_cast<int64>((v + kMagic) - kMagic);
    return Saturate(std::nearbyint(static_cast<double>(v)));
}

template <typename T>
void RadiusEffect(std::vector<std::vector<T>>& grid, int32 sizeX, int32 sizeZ, int32 x, int32 z, float radius,
                  float centreValue, float edgeValue) {
    if (!(radius > 0.0f)) // 0, negative or NaN: no cell lies strictly within it
        return;
    const int64 rows = std::min<int64>(sizeX, static_cast<int64>(grid.size()));
    // Only cells of the grid can be touched, and none lies 2^32 or more from an int32 centre, so a
    // radius beyond that changes nothing further.
    const int64 r = std::min<int64>(RoundEven(radius), int64{1} << 32);
    const int64 x0 = std::max<int64>(x - r, 0);
    const int64 x1 = std::min<int64>(x + r, rows - 1);
    const int64 z0 = std::max<int64>(z - r, 0);
    const float slope = (centreValue - edgeValue) / radius;
    const bool lookup = r <= kLookupReach;
    // An effect beyond twice the element type's span clamps the same whatever its size.
    constexpr int64 kSpan = 2 * (int64{std::numeric_limits<T>::max()} - std::numeric_limits<T>::min());
    auto apply = [&](T& cell, float d) {
        if (!(d < radius))
            return;
        const int64 e = std::clamp<int64>(RoundEven(centreValue - d * slope), -kSpan, kSpan);
        cell = static_cast<T>(
            std::clamp<int64>(cell + e, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    };
    for (int64 i = x0; i <= x1; ++i) {
        std::vector<T>& row = grid[static_cast<size_t>(i)];
        const int64 z1 =
            std::min<int64>({z + r, static_cast<int64>(sizeZ) - 1, static_cast<int64>(row.size()) - 1});
        const int64 di = i - x;
        T* cells = row.data();
        if (lookup) {
            // The table row of this dx, indexed by dz + 15.
            const float* distances =
                &RadiusTable()[static_cast<size_t>((di + kLookupReach) * kLookupSide + kLookupReach)];
            for (int64 j = z0; j <= z1; ++j)
                apply(cells[j], distances[j - z]);
        } else {
            // The squares of offsets up to 2^32 do not fit 64 bits; in double they are exact for
            // every offset below 2^26, so there the float is the one the exact sum gives.
            const double di2 = static_cast<double>(di) * static_cast<double>(di);
            for (int64 j = z0; j <= z1; ++j) {
                const double dj = static_cast<double>(j - z);
                apply(cells[j], std::sqrt(static_cast<float>(di2 + dj * dj)));
            }
        }
    }
}

// One level of expansion: every edge neighbour (an index off the grid pulled back onto the edge) of
// a cell at `level` that holds more than level + 1 becomes level + 1. True when a cell changed.
bool Expand(std::vector<std::vector<uint8>>& map, int32 sizeX, int32 sizeZ, uint8 level) {
    const uint8 next = static_cast<uint8>(level + 1);
    bool changed = false;
    auto lower = [&](int32 i, int32 j) {
        uint8& cell = map[static_cast<size_t>(std::clamp(i, 0, sizeX - 1))]
                         [static_cast<size_t>(std::clamp(j, 0, sizeZ - 1))];
        if (cell > next) {
            cell = next;
            changed = true;
        }
    };
    for (int32 i = 0; i < sizeX; ++i) {
        for (int32 j = 0; j < sizeZ; ++j) {
            if (map[static_cast<size_t>(i)][static_cast<size_t>(j)] != level)
                continue;
            lower(i - 1, j);
            lower(i + 1, j);
            lower(i, j - 1);
            lower(i, j + 1);
        }
    }
    return changed;
}

// The shortest row among the first sizeX, so that no sweep reaches past a row's end.
int32 UsableRowLength(const std::vector<std::vector<uint8>>& grid, int32 sizeX, int32 sizeZ) {
    int64 length = sizeZ;
    for (int32 i = 0; i < sizeX; ++i)
        length = std::min<int64>(length, static_cast<int64>(grid[static_cast<size_t>(i)].size()));
    return static_cast<int32>(std::max<int64>(length, 0));
}

} // namespace

float cVX9MapUtilities::RadiusLookup(int32 dx, int32 dz) {
    return RadiusTable()[(dx + kLookupReach) * kLookupSide + (dz + kLookupReach)];
}

void cVX9MapUtilities::AddRadiusEffect(std::vector<std::vector<uint8>>& grid, int32 sizeX, int32 sizeZ,
                                       int32 x, int32 z, float radius, float centreValue, float edgeValue) {
    RadiusEffect(grid, sizeX, sizeZ, x, z, radius, centreValue, edgeValue);
}

void cVX9MapUtilities::AddRadiusEffect(std::vector<std::vector<int8>>& grid, int32 sizeX, int32 sizeZ,
                                       int32 x, int32 z, float radius, float centreValue, float edgeValue) {
    RadiusEffect(grid, sizeX, sizeZ, x, z, radius, centreValue, edgeValue);
}

void cVX9MapUtilities::AddRadiusEffect(std::vector<std::vector<int16>>& grid, int32 sizeX, int32 sizeZ,
                                       int32 x, int32 z, float radius, float centreValue, float edgeValue) {
    RadiusEffect(grid, sizeX, sizeZ, x, z, radius, centreValue, edgeValue);
}

void cVX9MapUtilities::AddDistanceEffect(std::vector<std::vector<uint8>>& grid, int32 sizeX, int32 sizeZ,
                                         const std::vector<std::vector<uint8>>& source, uint8 value,
                                         float radius, float centreValue, float edgeValue) {
    if (!(radius > 0.0f))
        return;
    sizeX = std::clamp<int32>(sizeX, 0, static_cast<int32>(std::min(grid.size(), source.size())));
    sizeZ = std::min(UsableRowLength(grid, sizeX, sizeZ), UsableRowLength(source, sizeX, sizeZ));
    if (sizeX == 0 || sizeZ == 0)
        return;
    std::vector<std::vector<uint8>> map(static_cast<size_t>(sizeX),
                                        std::vector<uint8>(static_cast<size_t>(sizeZ), kUnreached));
    for (int32 i = 0; i < sizeX; ++i)
        for (int32 j = 0; j < sizeZ; ++j)
            if (source[static_cast<size_t>(i)][static_cast<size_t>(j)] == value)
                map[static_cast<size_t>(i)][static_cast<size_t>(j)] = 0;
    // Levels stop below 255 so that a reached cell is never taken for an unreached one.
    const int32 levels = static_cast<int32>(std::min(radius, 254.0f));
    for (int32 level = 0; level < levels; ++level)
        Expand(map, sizeX, sizeZ, static_cast<uint8>(level));
    const float slope = (centreValue - edgeValue) / radius;
    for (int32 i = 0; i < sizeX; ++i) {
        for (int32 j = 0; j < sizeZ; ++j) {
            const uint8 step = map[static_cast<size_t>(i)][static_cast<size_t>(j)];
            const float d = step;
            if (step == 0 || step == kUnreached || !(d < radius))
                continue;
            uint8& cell = grid[static_cast<size_t>(i)][static_cast<size_t>(j)];
            cell = static_cast<uint8>(std::clamp<int64>(Saturate(cell + centreValue - d * slope), 0, 255));
        }
    }
}

void cVX9MapUtilities::FloodFillDistanceSetup(cIVX9SimGrid<uint8>* target, const cIVX9SimGrid<uint8>* source,
                                              uint8 value) {
    if (!target || !source)
        return;
    auto& rows = *target->GetGridData();
    const auto& from = *source->GetGridData();
    // A source tract off the source grid holds nothing.
    auto holds = [&](int64 sx, int64 sz) {
        return sx >= 0 && static_cast<size_t>(sx) < from.size() && sz >= 0 &&
               static_cast<size_t>(sz) < from[static_cast<size_t>(sx)].size() &&
               from[static_cast<size_t>(sx)][static_cast<size_t>(sz)] == value;
    };
    const int32 k = target->GetTractShift() - source->GetTractShift();
    for (size_t x = 0; x < rows.size(); ++x) {
        uint8* row = rows[x].data();
        const size_t length = rows[x].size();
        if (k == 0 && x < from.size() && from[x].size() >= length) {
            const uint8* sourceRow = from[x].data();
            for (size_t z = 0; z < length; ++z)
                row[z] = sourceRow[z] == value ? 0 : kUnreached;
            continue;
        }
        for (size_t z = 0; z < length; ++z) {
            bool found = false;
            if (k <= 0) {
                found = holds(static_cast<int64>(x) >> -k, static_cast<int64>(z) >> -k);
            } else {
                const int64 side = int64{1} << std::min(k, 30);
                for (int64 i = 0; i < side && !found; ++i)
                    for (int64 j = 0; j < side && !found; ++j)
                        found = holds(static_cast<int64>(x) * side + i, static_cast<int64>(z) * side + j);
            }
            row[z] = found ? 0 : kUnreached;
        }
    }
}

void cVX9MapUtilities::FloodFillDistance(cIVX9SimGrid<uint8>* target, const cIVX9SimGrid<uint8>* source,
                                         uint8 value) {
    if (!target || !source)
        return;
    FloodFillDistanceSetup(target, source, value);
    auto& rows = *target->GetGridData();
    const int32 sizeX = static_cast<int32>(rows.size());
    const int32 sizeZ = sizeX ? static_cast<int32>(rows[0].size()) : 0;
    // Row sweeps give each cell its distance along its row; the column sweeps that follow take the
    // least of those plus the rows between, which is the four-neighbour distance itself. So the first
    // pass is already final and a second one would only confirm it.
    ExpandFastOnePass(rows, sizeX, sizeZ);
}

int32 cVX9MapUtilities::ExpandFastOnePass(std::vector<std::vector<uint8>>& grid, int32 sizeX, int32 sizeZ) {
    sizeX = std::clamp<int32>(sizeX, 0, static_cast<int32>(grid.size()));
    sizeZ = UsableRowLength(grid, sizeX, sizeZ);
    // One more than a distance, held at 255 (unreached stays unreached); branch-free so that the
    // column sweeps vectorise.
    auto nextOf = [](uint8 v) { return static_cast<uint8>(v + (v != kUnreached)); };
    uint32 changed = 0;
    auto relax = [&](uint8& cell, uint8 candidate) {
        const uint8 lowered = std::min(cell, candidate);
        changed |= static_cast<uint32>(lowered != cell);
        cell = lowered;
    };
    for (int32 i = 0; i < sizeX && sizeZ > 0; ++i) {
        uint8* row = grid[static_cast<size_t>(i)].data();
        uint8 previous = row[0];
        for (int32 j = 1; j < sizeZ; ++j) {
            relax(row[j], nextOf(previous));
            previous = row[j];
        }
        previous = row[sizeZ - 1];
        for (int32 j = sizeZ - 2; j >= 0; --j) {
            relax(row[j], nextOf(previous));
            previous = row[j];
        }
    }
    auto sweepColumns = [&](int32 i, int32 from) {
        uint8* row = grid[static_cast<size_t>(i)].data();
        const uint8* previous = grid[static_cast<size_t>(from)].data();
        for (int32 j = 0; j < sizeZ; ++j)
            relax(row[j], nextOf(previous[j]));
    };
    for (int32 i = 1; i < sizeX; ++i)
        sweepColumns(i, i - 1);
    for (int32 i = sizeX - 2; i >= 0; --i)
        sweepColumns(i, i + 1);
    return changed ? 1 : 0;
}

uint8 cVX9MapUtilities::FloodFillDistance(std::vector<std::vector<uint8>>& grid, uint8 startLevel,
                                          uint8 steps) {
    if (grid.empty())
        return 0;
    const int32 sizeX = static_cast<int32>(grid.size());
    const int32 sizeZ = UsableRowLength(grid, sizeX, static_cast<int32>(grid[0].size()));
    const int32 end = std::min(startLevel + steps, 255);
    for (int32 level = startLevel; level < end; ++level) {
        if (!Expand(grid, sizeX, sizeZ, static_cast<uint8>(level)))
            return static_cast<uint8>(level);
    }
    return static_cast<uint8>(end);
}

bool VX9FloodFillDefaultTestFunction(int32 x, int32 z, int32 value, void* context) {
    const auto* c = static_cast<const tVX9FloodFillDefaultTestContext*>(context);
    return c->getValue(x, z, c->getContext) == value;
}

void cVX9MapUtilities::FloodFill(int32 x, int32 z, int32 newValue, int32 minX, int32 minZ, int32 endX,
                                 int32 endZ, tGetValue getValue, void* getContext, tSetValue setValue,
                                 void* setContext, tTest test, void* testContext) {
    if (x < minX || x >= endX || z < minZ || z >= endZ || !getValue || !setValue)
        return;
    const int32 oldValue = getValue(x, z, getContext);
    tVX9FloodFillDefaultTestContext defaultContext{getValue, getContext};
    if (!test) {
        if (oldValue == newValue)
            return;
        test = &VX9FloodFillDefaultTestFunction;
        testContext = &defaultContext;
    }
    auto inside = [&](int32 cx) { return test(cx, z, oldValue, testContext); };

    // Segments (row, first column, last column, row step): the row below or above the parent row
    // that still has to be scanned is row + step.
    struct tSegment {
        int32 row, left, right, step;
    };
    std::vector<tSegment> stack;
    stack.reserve(kInitialFillSegments);
    auto push = [&](int32 row, int32 left, int32 right, int32 step) {
        const int64 target = static_cast<int64>(row) + step;
        if (target >= minZ && target < endZ)
            stack.push_back({row, left, right, step});
    };
    if (z < endZ - 1) {
        push(z, x, x, 1);
        push(z + 1, x, x, -1);
    } else {
        push(z - 1, x, x, 1);
        push(z, x, x, -1);
    }

    while (!stack.empty()) {
        const tSegment s = stack.back();
        stack.pop_back();
        z = s.row + s.step;
        int32 cx = s.left;
        while (cx >= minX && inside(cx)) {
            setValue(cx, z, newValue, setContext);
            --cx;
        }
        int32 l = 0;
        bool skip = cx >= s.left;
        if (!skip) {
            l = cx + 1;
            if (l < s.left)
                push(z, l, s.left - 1, -s.step);
            cx = s.left + 1;
        }
        do {
            if (!skip) {
                while (cx < endX && inside(cx)) {
                    setValue(cx, z, newValue, setContext);
                    ++cx;
                }
                push(z, l, cx - 1, s.step);
                if (cx > s.right + 1)
                    push(z, s.right + 1, cx - 1, -s.step);
            }
            skip = false;
            for (++cx; cx <= s.right && !inside(cx); ++cx) {
            }
            l = cx;
        } while (cx <= s.right);
    }
}

void cVX9MapUtilities::GetTractsInRadius(float x, float z, float radius, float tractWidth, uint32 countX,
                                         uint32 countZ, std::list<VX9Point<uint32>>& tracts) {
    // A negative radius holds no centre: its square would still take in the centre the point
    // stands on whenever the range of tracts (ends swapped by the sign) collapses onto one.
    if (countX == 0 || countZ == 0 || !(tractWidth > 0.0f) || !(radius >= 0.0f))
        return;
    const int64 x0 = std::max<int64>(Saturate((x - radius) / tractWidth), 0);
    const int64 x1 = std::min<int64>(Saturate((x + radius) / tractWidth), int64{countX} - 1);
    const int64 z0 = std::max<int64>(Saturate((z - radius) / tractWidth), 0);
    const int64 z1 = std::min<int64>(Saturate((z + radius) / tractWidth), int64{countZ} - 1);
    const float r2 = radius * radius;
    for (int64 i = x0; i <= x1; ++i) {
        const float dx = (static_cast<float>(i) + 0.5f) * tractWidth - x;
        for (int64 j = z0; j <= z1; ++j) {
            const float dz = (static_cast<float>(j) + 0.5f) * tractWidth - z;
            if (dx * dx + dz * dz <= r2)
                tracts.emplace_back(static_cast<uint32>(i), static_cast<uint32>(j));
        }
    }
}

void cVX9MapUtilities::AddRadiusEffectWithCurves(cIVX9SimGrid<uint8>* valueGrid, cIVX9SimGrid<float>* target,
                                                 const std::list<cVX9ResponseCurve>& valueCurves, float x,
                                                 float z, float radius,
                                                 const std::list<cVX9ResponseCurve>& distanceCurves,
                                                 float factor, float maximum, int32 numerator,
                                                 cIVX9SimGrid<uint8>* divisorGrid,
                                                 cIVX9SimGrid<uint16>* weightGrid, float& total) {
    // Without a radius no tract lies within it; d / radius would be 0 / 0.
    if (!target || !weightGrid || !(radius > 0.0f))
        return;
    const float w = target->GetTractWidthX();
    if (!(w > 0.0f))
        return;
    const int32 size = target->GetTractSize();
    const int64 x0 = std::max<int64>(Saturate((x - radius) / w), 0);
    const int64 x1 = std::min<int64>(Saturate((x + radius) / w), int64{target->GetTractCountX()} - 1);
    const int64 z0 = std::max<int64>(Saturate((z - radius) / w), 0);
    const int64 z1 = std::min<int64>(Saturate((z + radius) / w), int64{target->GetTractCountZ()} - 1);
    for (int64 i = x0; i <= x1; ++i) {
        const float cx = (static_cast<float>(i) + 0.5f) * w;
        for (int64 j = z0; j <= z1; ++j) {
            const int32 ti = static_cast<int32>(i), tj = static_cast<int32>(j);
            uint16 pop = weightGrid->GetTractValue(ti, tj);
            if (pop == 0)
                continue;
            const float cz = (static_cast<float>(j) + 0.5f) * w;
            const float d = static_cast<float>(std::sqrt((cx - x) * (cx - x) + (cz - z) * (cz - z)));
            if (d > radius)
                continue;
            float f = 1.0f;
            for (const cVX9ResponseCurve& curve : distanceCurves)
                f = f * curve.GetOutputValue(1.0f - (radius - d) / radius) / 100.0f;
            if (valueGrid) {
                const float v = valueGrid->GetCellValue(ti * size, tj * size);
                for (const cVX9ResponseCurve& curve : valueCurves)
                    f = f * curve.GetOutputValue(v) / 100.0f;
            }
            f = f * factor;
            const uint8 s = divisorGrid ? divisorGrid->GetTractValue(ti, tj) : 0;
            if (s != 0) {
                const float k = static_cast<float>(numerator) / static_cast<float>(s);
                f = f * k;
                pop = static_cast<uint16>(Saturate(static_cast<float>(pop) * k));
            }
            total = total + f * static_cast<float>(pop);
            target->SetTractValue(ti, tj, std::min(target->GetTractValue(ti, tj) + f, maximum));
        }
    }
}
