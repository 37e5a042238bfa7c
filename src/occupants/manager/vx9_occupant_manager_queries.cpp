// The occupant manager's queries: first occupant at a place, lists over boxes and cell rectangles,
// and iterations with a callback.
//
// The by-type forms test the type with a filter of the call's own, and a list query nested in
// another (a filter or a callback asking the manager again) gets a duplicate set of its own, so
// queries never disturb one another's state.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "occupants/filters/occupant_type_filters.h"
#include "occupants/manager/occupant_hash_set.h"
#include "occupants/manager/occupant_manager_cells.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/vx9_occupant_interface.h"

using namespace vx9cells;

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// Strict on every axis: touching boxes do not overlap.
bool Overlaps(cIVX9Occupant* occupant, const float lo[3], const float hi[3], bool height) {
    float min[3], max[3];
    occupant->GetBoundingBox(min, max);
    return min[0] < hi[0] && max[0] > lo[0] && min[2] < hi[2] && max[2] > lo[2] &&
           (!height || (min[1] < hi[1] && max[1] > lo[1]));
}

// Walks go from a cell's newest entry down; the occupant kAhead entries further on is asked for
// while the ones before it are tested, so that in a large city, whose occupants lie far apart in
// memory, the walk does not wait for each in turn. An occupant is asked for with its first three
// lines: its faces, reference count and flags come first, and a kind's own state (its bounding box)
// follows them, often on the third line. A walk starts by asking for the first kAhead occupants of
// its cell at once.
constexpr size_t kAhead = 8;
inline void AskFor(uintptr_t entry) {
    const char* occupant = reinterpret_cast<const char*>(vx9entries::OccupantOf(entry));
    __builtin_prefetch(occupant);
    __builtin_prefetch(occupant + 64);
    __builtin_prefetch(occupant + 128);
}
template <typename tEntries> void AskFirst(const tEntries& entries) {
    for (size_t i = entries.size(), n = 0; i-- > 0 && n < kAhead; ++n)
        if (entries[i])
            AskFor(entries[i]);
}
template <typename tEntries> void AskAhead(const tEntries& entries, size_t i) {
    if (i >= kAhead) {
        if (const uintptr_t entry = entries[i - kAhead])
            AskFor(entry);
    }
}

// A standard city cell clamped into the city's cells.
int32 ClipToCity(int32 cell, int32 count) {
    return std::max(0, std::min(cell, count - 1));
}

// The newest occupant of a cell (its entries, holes of 0 among them) that `kept(i, occupant)` keeps
// (asked only when there is a filter) and `test` accepts, handed out with a reference added.
template <typename tEntries, typename tKept, typename tTest>
bool FirstIn(const tEntries& entries, cIVX9OccupantFilter* filter, tKept kept, tTest test,
             cIVX9Occupant*& out) {
    AskFirst(entries);
    for (size_t i = entries.size(); i-- > 0;) {
        AskAhead(entries, i);
        if (!entries[i])
            continue;
        cIVX9Occupant* occupant = vx9entries::OccupantOf(entries[i]);
        if ((!filter || kept(i, occupant)) && test(occupant)) {
            occupant->AddRef();
            out = occupant;
            return true;
        }
    }
    return false;
}

// The filter of a by-type call: exactly the type.
struct TypeFilter {
    explicit TypeFilter(uint32 type) { filter.mType = type; }
    cVX9OccupantTypeFilter filter;
};

} // namespace

// ---- helpers ----

bool cVX9OccupantManager::FilterKeeps(cIVX9OccupantFilter* filter, const Cell& cell, size_t i,
                                      cIVX9Occupant* occupant) {
    // While the walk is under way the occupant is not freed, and its place holds it or a hole.
    return filter->IsOccupantIncluded(occupant) && (Decode(cell[i]) == occupant || mRecords.Find(occupant));
}

void cVX9OccupantManager::BoxCells(const float* min3, const float* max3, float lo[3], float hi[3],
                                   int32 cells[4]) const {
    const float defaultLo[3] = {0.0f, -kFloatMax, 0.0f};
    const float defaultHi[3] = {mCitySizeX, kFloatMax, mCitySizeZ};
    std::copy(min3 ? min3 : defaultLo, (min3 ? min3 : defaultLo) + 3, lo);
    std::copy(max3 ? max3 : defaultHi, (max3 ? max3 : defaultHi) + 3, hi);
    cells[0] = Clip(vx9cells::PositionToWorldCell(lo[0]));
    cells[1] = Clip(vx9cells::PositionToWorldCell(lo[2]));
    cells[2] = Clip(vx9cells::PositionToWorldCell(hi[0]));
    cells[3] = Clip(vx9cells::PositionToWorldCell(hi[2]));
}

// The box of a rectangle of standard city cells: null corners give the city's first cell and one
// past its last; the sides are pulled in by 0.1 and the height is unbounded.
void cVX9OccupantManager::StandardCityCellBox(const int32* min2, const int32* max2, float lo[3],
                                              float hi[3]) const {
    const int32 x0 = min2 ? ClipToCity(min2[0], mStandardCellCountX) : 0;
    const int32 z0 = min2 ? ClipToCity(min2[1], mStandardCellCountZ) : 0;
    const int32 x1 = max2 ? ClipToCity(max2[0], mStandardCellCountX) : mStandardCellCountX;
    const int32 z1 = max2 ? ClipToCity(max2[1], mStandardCellCountZ) : mStandardCellCountZ;
    lo[0] = static_cast<float>(x0) * 16.0f + 0.1f;
    lo[1] = -kFloatMax;
    lo[2] = static_cast<float>(z0) * 16.0f + 0.1f;
    hi[0] = static_cast<float>(x1 + 1) * 16.0f - 0.1f;
    hi[1] = kFloatMax;
    hi[2] = static_cast<float>(z1 + 1) * 16.0f - 0.1f;
}

bool cVX9OccupantManager::ListQuery(tVX9OccupantList& out, const int32 cells[4], const float* lo,
                                    const float* hi, cIVX9OccupantFilter* filter, uint32 maxCount) {
    const auto last = out.empty() ? out.end() : std::prev(out.end());
    try {
        return FillList(out, cells, lo, hi, filter, maxCount);
    } catch (const std::bad_alloc&) {
        const auto first = last == out.end() ? out.begin() : std::next(last);
        for (auto it = first; it != out.end(); ++it)
            (*it)->Release();
        out.erase(first, out.end());
        return false;
    }
}

bool cVX9OccupantManager::FillList(tVX9OccupantList& out, const int32 cells[4], const float* lo,
                                   const float* hi, cIVX9OccupantFilter* filter, uint32 maxCount) {
    uint32 appended = 0;
    // True when the list is full. An occupant that the filter removed as it was asked about is not
    // handed out.
    const auto consider = [&](cIVX9Occupant* occupant, const Cell& cell, size_t i) {
        if ((lo && !Overlaps(occupant, lo, hi, true)) || (filter && !FilterKeeps(filter, cell, i, occupant)))
            return false;
        out.push_back(occupant);
        occupant->AddRef();
        return ++appended >= maxCount;
    };
    if (cells[0] > cells[2] || cells[1] > cells[3])
        return true;
    if (cells[0] == cells[2] && cells[1] == cells[3]) {
        const Cell& cell = CellAt(cells[0], cells[1]);
        AskFirst(cell);
        for (size_t i = cell.size(); i-- > 0;) {
            AskAhead(cell, i);
            if (cell[i] && consider(Decode(cell[i]), cell, i))
                break;
        }
        return true;
    }
    // An occupant of several cells is reported at the first of them the walk meets, as its entry
    // tells. A filter that files, moves or removes occupants can make the walk meet one again in a
    // later cell: then the repeats appended by this query are dropped. It can also stretch one back
    // over a cell the walk has passed, so that its first cell lies behind the walk: from the first
    // such change on, the walk goes on in a second form, which considers an occupant of several
    // cells where it meets it first from then on, unless the query has listed it already.
    const uint64 filings = mFilings;
    const auto last = out.empty() ? out.end() : std::prev(out.end());
    cVX9OccupantHashSet considered;
    struct Place {
        int32 x, z;
        size_t i; // the entry the walk goes on below; kAtStart: the cell's start
    };
    constexpr size_t kAtStart = ~size_t(0);
    // Walks on from `at`. The first form hands over (answers where it stopped) once a filter has
    // changed the grid; the walk is over when it answers nothing.
    const auto walk = [&](auto tracking, Place at) -> std::optional<Place> {
        int32 z = at.z;
        size_t from = at.i;
        for (int32 x = at.x; x <= cells[2]; ++x, z = cells[1])
            for (; z <= cells[3]; ++z, from = kAtStart) {
                const Cell& cell = CellAt(x, z);
                if (from == kAtStart) {
                    from = cell.size();
                    AskFirst(cell);
                }
                for (size_t i = from; i-- > 0;) {
                    AskAhead(cell, i);
                    const uintptr_t entry = cell[i];
                    if (!entry)
                        continue;
                    if constexpr (decltype(tracking)::value) {
                        if (!IsSingle(entry) && !considered.insert(Decode(entry)))
                            continue;
                    } else if (!IsSingle(entry) && !FirstMet(entry, x, z, cells[0], cells[1])) {
                        continue;
                    }
                    if (consider(Decode(entry), cell, i))
                        return std::nullopt;
                    if constexpr (!decltype(tracking)::value) {
                        if (filter && mFilings != filings) [[unlikely]]
                            return Place{x, z, i};
                    }
                }
            }
        return std::nullopt;
    };
    if (const std::optional<Place> at = walk(std::false_type{}, Place{cells[0], cells[1], kAtStart})) {
        for (auto it = last == out.end() ? out.begin() : std::next(last); it != out.end(); ++it)
            considered.insert(*it);
        walk(std::true_type{}, *at);
    }
    if (mFilings != filings) {
        cVX9OccupantHashSet met;
        for (auto it = last == out.end() ? out.begin() : std::next(last); it != out.end();) {
            if (met.insert(*it)) {
                ++it;
            } else {
                (*it)->Release(); // the list holds the occupant once more, further up
                it = out.erase(it);
            }
        }
    }
    return true;
}

bool cVX9OccupantManager::Iterate(tVX9OccupantIterator callback, void* context, const int32 cells[4],
                                  const float* lo, const float* hi, cIVX9OccupantFilter* filter,
                                  bool holdLock) {
    std::unique_lock<cJNRecursiveLock> whole(mLock, std::defer_lock);
    if (holdLock)
        whole.lock();
    const bool single = cells[0] == cells[2] && cells[1] == cells[3];
    // Every reference the walk holds is in one of these lists, put there before it is taken, and
    // given back as the walk ends, however it ends (without memory for a list, std::bad_alloc, the
    // walk stops and fails): the batch's from `called` on, the others whole.
    struct Held {
        std::vector<cIVX9Occupant*> seen, calledSingles;
        // The cell's occupants to call back, and whether each is kept once called.
        std::vector<std::pair<cIVX9Occupant*, bool>> batch;
        size_t called = 0; // the batch's entries given back or kept
        ~Held() {
            for (size_t i = called; i < batch.size(); ++i)
                batch[i].first->Release();
            for (cIVX9Occupant* occupant : calledSingles)
                occupant->Release();
            for (cIVX9Occupant* occupant : seen)
                occupant->Release();
        }
    } held;
    // Occupants of several cells met so far. Each is held until the end, so that one a callback
    // removes cannot be freed and its address taken by a new occupant that would then be skipped.
    cVX9OccupantHashSet seen;
    std::vector<cIVX9Occupant*>& seenHeld = held.seen;
    // A callback that files, moves or removes occupants can put one it was given into a cell still
    // ahead (an occupant of one cell is not looked up on the way): from the first such change on,
    // every occupant goes through `seen`, those of one cell called back before it included. Until
    // then these are kept, with the reference of their batch, in `calledSingles`.
    uint64 filings = 0;
    bool tracking = false;
    std::vector<cIVX9Occupant*>& calledSingles = held.calledSingles;
    auto& batch = held.batch;
    bool stop = false;
    bool inCaller = false; // a callback or the filter is running
    try {
        for (int32 x = cells[0]; x <= cells[2] && !stop; ++x)
            for (int32 z = cells[1]; z <= cells[3] && !stop; ++z) {
                batch.clear();
                held.called = 0;
                {
                    const Walk walk(*this);
                    if (!mGrid.Made())
                        break;
                    if (x == cells[0] && z == cells[1])
                        filings = mFilings;
                    else if (!single && !tracking && mFilings != filings) {
                        tracking = true;
                        for (cIVX9Occupant* occupant : calledSingles)
                            seen.insert(occupant);
                    }
                    const Cell& cell = CellAt(x, z);
                    AskFirst(cell);
                    for (size_t i = cell.size(); i-- > 0;) {
                        AskAhead(cell, i);
                        const uintptr_t entry = cell[i];
                        if (!entry)
                            continue;
                        cIVX9Occupant* occupant = Decode(entry);
                        if (!single && (tracking || !IsSingle(entry))) {
                            if (!seen.insert(occupant))
                                continue;
                            seenHeld.push_back(occupant);
                            occupant->AddRef();
                        }
                        if (lo && !Overlaps(occupant, lo, hi, true))
                            continue;
                        if (filter) {
                            inCaller = true;
                            const bool keeps = FilterKeeps(filter, cell, i, occupant);
                            inCaller = false;
                            if (!keeps)
                                continue;
                        }
                        batch.emplace_back(occupant, !single && !tracking && IsSingle(entry));
                        occupant->AddRef();
                    }
                }
                // The callbacks see a copy of the cell: they may file, move or remove anything.
                size_t keeping = 0;
                for (const auto& entry : batch)
                    keeping += entry.second ? 1 : 0;
                if (calledSingles.size() + keeping > calledSingles.capacity())
                    calledSingles.reserve(
                        std::max(calledSingles.size() + keeping, calledSingles.capacity() * 2));
                for (; held.called < batch.size(); ++held.called) {
                    const auto& [occupant, keep] = batch[held.called];
                    if (!stop) {
                        inCaller = true;
                        stop = !callback(occupant, context);
                        inCaller = false;
                        if (keep) {
                            calledSingles.push_back(occupant); // room made above
                            continue;
                        }
                    }
                    occupant->Release();
                }
            }
    } catch (const std::bad_alloc&) {
        // The walk's own lists found no memory: it stops and fails. A callback or a filter that
        // found none has its failure go on to whoever asked for the walk, as before; the walk's
        // references are given back either way.
        if (inCaller)
            throw;
        return false;
    }
    return true;
}

// ---- first occupant ----

bool cVX9OccupantManager::GetFirstOccupantByPosition(cIVX9Occupant*& out, float x, float z, uint32 type) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return GetFirstOccupantByPosition(out, x, z, &t.filter);
}

bool cVX9OccupantManager::GetFirstOccupantByPosition(cIVX9Occupant*& out, float x, float z,
                                                     cIVX9OccupantFilter* filter) {
    const Walk walk(*this);
    const int32 cx = vx9cells::PositionToWorldCell(x), cz = vx9cells::PositionToWorldCell(z);
    if (!mInitialised || !InGrid(cx, cz))
        return false;
    // Half-open: the minimum is inside, the maximum is not; heights are not tested.
    const auto contains = [x, z](cIVX9Occupant* occupant) {
        float min[3], max[3];
        occupant->GetBoundingBox(min, max);
        return min[0] <= x && x < max[0] && min[2] <= z && z < max[2];
    };
    const Cell& cell = CellAt(cx, cz);
    return FirstIn(
        cell, filter, [&](size_t i, cIVX9Occupant* o) { return FilterKeeps(filter, cell, i, o); }, contains,
        out);
}

bool cVX9OccupantManager::GetFirstOccupant(cIVX9Occupant*& out, int32 x, int32 z, uint32 type) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return GetFirstOccupant(out, x, z, &t.filter);
}

bool cVX9OccupantManager::GetFirstOccupant(cIVX9Occupant*& out, int32 x, int32 z,
                                           cIVX9OccupantFilter* filter) {
    const Walk walk(*this);
    if (!mInitialised || !InGrid(x, z))
        return false;
    const Cell& cell = CellAt(x, z);
    return FirstIn(
        cell, filter, [&](size_t i, cIVX9Occupant* o) { return FilterKeeps(filter, cell, i, o); },
        [](cIVX9Occupant*) { return true; }, out);
}

bool cVX9OccupantManager::GetFirstOccupantByStandardCityCell(cIVX9Occupant*& out, int32 x, int32 z,
                                                             uint32 type) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return GetFirstOccupantByStandardCityCell(out, x, z, &t.filter);
}

bool cVX9OccupantManager::GetFirstOccupantByStandardCityCell(cIVX9Occupant*& out, int32 x, int32 z,
                                                             cIVX9OccupantFilter* filter) {
    const Walk walk(*this);
    if (!mInitialised)
        return false;
    const float lo[3] = {static_cast<float>(x) * 16.0f + 0.1f, 0.0f, static_cast<float>(z) * 16.0f + 0.1f};
    const float hi[3] = {static_cast<float>(x) * 16.0f + 16.0f - 0.1f, 0.0f,
                         static_cast<float>(z) * 16.0f + 16.0f - 0.1f};
    // A standard city cell lies inside one world cell.
    const int32 cx = vx9cells::PositionToWorldCell(lo[0]), cz = vx9cells::PositionToWorldCell(lo[2]);
    if (!InGrid(cx, cz))
        return false;
    const Cell& cell = CellAt(cx, cz);
    return FirstIn(
        cell, filter, [&](size_t i, cIVX9Occupant* o) { return FilterKeeps(filter, cell, i, o); },
        [&](cIVX9Occupant* o) { return Overlaps(o, lo, hi, false); }, out);
}

bool cVX9OccupantManager::GetFirstOccupantByStandardCityCells(cIVX9Occupant*& out, const int32* min2,
                                                              const int32* max2, uint32 type) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return GetFirstOccupantByStandardCityCells(out, min2, max2, &t.filter);
}

bool cVX9OccupantManager::GetFirstOccupantByStandardCityCells(cIVX9Occupant*& out, const int32* min2,
                                                              const int32* max2,
                                                              cIVX9OccupantFilter* filter) {
    const Walk walk(*this);
    if (!mInitialised)
        return false;
    float lo[3], hi[3];
    StandardCityCellBox(min2, max2, lo, hi);
    const int32 x0 = Clip(vx9cells::PositionToWorldCell(lo[0])),
                z0 = Clip(vx9cells::PositionToWorldCell(lo[2]));
    const int32 x1 = Clip(vx9cells::PositionToWorldCell(hi[0])),
                z1 = Clip(vx9cells::PositionToWorldCell(hi[2]));
    const auto overlaps = [&](cIVX9Occupant* o) { return Overlaps(o, lo, hi, false); };
    for (int32 cx = x0; cx <= x1; ++cx)
        for (int32 cz = z0; cz <= z1; ++cz) {
            const Cell& cell = CellAt(cx, cz);
            const auto kept = [&](size_t i, cIVX9Occupant* o) { return FilterKeeps(filter, cell, i, o); };
            if (FirstIn(cell, filter, kept, overlaps, out))
                return true;
        }
    return false;
}

// ---- lists ----

bool cVX9OccupantManager::GetOccupantsByBBox(tVX9OccupantList& out, const float* min3, const float* max3,
                                             uint32 type, uint32 maxCount) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return GetOccupantsByBBox(out, min3, max3, type ? &t.filter : nullptr, maxCount);
}

bool cVX9OccupantManager::GetOccupantsByBBox(tVX9OccupantList& out, const float* min3, const float* max3,
                                             cIVX9OccupantFilter* filter, uint32 maxCount) {
    const Walk walk(*this);
    if (!mInitialised || maxCount == 0)
        return false;
    float lo[3], hi[3];
    int32 cells[4];
    BoxCells(min3, max3, lo, hi, cells);
    return ListQuery(out, cells, lo, hi, filter, maxCount);
}

bool cVX9OccupantManager::GetOccupantsByOccupantManagerCells(tVX9OccupantList& out, const int32* min2,
                                                             const int32* max2, uint32 type,
                                                             uint32 maxCount) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return GetOccupantsByOccupantManagerCells(out, min2, max2, type ? &t.filter : nullptr, maxCount);
}

bool cVX9OccupantManager::GetOccupantsByOccupantManagerCells(tVX9OccupantList& out, const int32* min2,
                                                             const int32* max2, cIVX9OccupantFilter* filter,
                                                             uint32 maxCount) {
    const Walk walk(*this);
    if (!mInitialised || maxCount == 0)
        return false;
    const int32 cells[4] = {
        min2 ? Clip(min2[0]) : kVX9OccupantManagerOriginCell,
        min2 ? Clip(min2[1]) : kVX9OccupantManagerOriginCell,
        max2 ? Clip(max2[0]) : Clip(kVX9OccupantManagerOriginCell - 1 + mCellCountX),
        max2 ? Clip(max2[1]) : Clip(kVX9OccupantManagerOriginCell - 1 + mCellCountZ),
    };
    return ListQuery(out, cells, nullptr, nullptr, filter, maxCount);
}

bool cVX9OccupantManager::GetOccupantsByStandardCityCells(tVX9OccupantList& out, const int32* min2,
                                                          const int32* max2, uint32 type, uint32 maxCount) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return GetOccupantsByStandardCityCells(out, min2, max2, type ? &t.filter : nullptr, maxCount);
}

bool cVX9OccupantManager::GetOccupantsByStandardCityCells(tVX9OccupantList& out, const int32* min2,
                                                          const int32* max2, cIVX9OccupantFilter* filter,
                                                          uint32 maxCount) {
    if (!mInitialised)
        return false;
    float lo[3], hi[3];
    StandardCityCellBox(min2, max2, lo, hi);
    return GetOccupantsByBBox(out, lo, hi, filter, maxCount);
}

// ---- iterations ----

bool cVX9OccupantManager::IterateOccupantsByBBox(tVX9OccupantIterator callback, void* context,
                                                 const float* min3, const float* max3, uint32 type) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return IterateOccupantsByBBox(callback, context, min3, max3, type ? &t.filter : nullptr);
}

bool cVX9OccupantManager::IterateOccupantsByBBox(tVX9OccupantIterator callback, void* context,
                                                 const float* min3, const float* max3,
                                                 cIVX9OccupantFilter* filter) {
    if (!mInitialised || !callback || !min3 || !max3)
        return false;
    float lo[3], hi[3];
    int32 cells[4];
    BoxCells(min3, max3, lo, hi, cells);
    return Iterate(callback, context, cells, lo, hi, filter, false);
}

bool cVX9OccupantManager::IterateOccupants(tVX9OccupantIterator callback, void* context, const int32* min3,
                                           const int32* max3, uint32 type) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return IterateOccupants(callback, context, min3, max3, type ? &t.filter : nullptr);
}

bool cVX9OccupantManager::IterateOccupants(tVX9OccupantIterator callback, void* context, const int32* min3,
                                           const int32* max3, cIVX9OccupantFilter* filter) {
    std::lock_guard<cJNRecursiveLock> lock(mLock);
    if (!mInitialised || !callback)
        return false;
    const int32 cells[4] = {
        min3 ? Clip(min3[0]) : kVX9OccupantManagerOriginCell,
        min3 ? Clip(min3[2]) : kVX9OccupantManagerOriginCell,
        max3 ? Clip(max3[0]) : Clip(kVX9OccupantManagerOriginCell - 1 + mCellCountX),
        max3 ? Clip(max3[2]) : Clip(kVX9OccupantManagerOriginCell - 1 + mCellCountZ),
    };
    return Iterate(callback, context, cells, nullptr, nullptr, filter, true);
}

bool cVX9OccupantManager::IterateOccupantsByStandardCityCell(tVX9OccupantIterator callback, void* context,
                                                             const int32* min2, const int32* max2,
                                                             cIVX9OccupantFilter* filter) {
    if (!mInitialised)
        return false;
    float lo[3], hi[3];
    StandardCityCellBox(min2, max2, lo, hi);
    return IterateOccupantsByBBox(callback, context, lo, hi, filter);
}

bool cVX9OccupantManager::IterateOccupantsByStandardCityCell(tVX9OccupantIterator callback, void* context,
                                                             const int32* min2, const int32* max2,
                                                             uint32 type) {
    if (!mInitialised)
        return false;
    TypeFilter t(type);
    return IterateOccupantsByStandardCityCell(callback, context, min2, max2, type ? &t.filter : nullptr);
}

bool cVX9OccupantManager::IterateOccupantsCellByCell(tVX9OccupantIterator callback, void* context,
                                                     const int32* min2, const int32* max2) {
    if (!mInitialised || !callback)
        return false;
    // The box and its cells as IterateOccupantsByStandardCityCell has them; each cell is a walk of
    // one cell, which holds only the cell's occupants, each until it has been called back.
    float box[2][3], lo[3], hi[3];
    int32 cells[4];
    StandardCityCellBox(min2, max2, box[0], box[1]);
    BoxCells(box[0], box[1], lo, hi, cells);
    struct Stop {
        tVX9OccupantIterator callback;
        void* context;
        bool stopped;
    } stop{callback, context, false};
    const auto call = [](cIVX9Occupant* occupant, void* c) {
        Stop& s = *static_cast<Stop*>(c);
        s.stopped = !s.callback(occupant, s.context);
        return !s.stopped;
    };
    for (int32 x = cells[0]; x <= cells[2]; ++x)
        for (int32 z = cells[1]; z <= cells[3]; ++z) {
            const int32 one[4] = {x, z, x, z};
            if (!Iterate(call, &stop, one, lo, hi, nullptr, false))
                return false;
            if (stop.stopped)
                return true;
        }
    return true;
}

bool cVX9OccupantManager::ReleaseOccupantList(tVX9OccupantList& list) {
    // A large query's results have left the caches by the time they are given back: the occupant
    // kAhead results on is asked for while the ones before it go. Its release reads its first face
    // and its reference count, both within its first 64 bytes: the lines of those bytes are asked
    // for, which is one line for an occupant that starts on a line (as pooled kinds do), where
    // asking for the line after it as well fetched a line that the release does not read.
    auto ahead = list.begin();
    for (size_t n = 0; n < kAhead && ahead != list.end(); ++n)
        ++ahead;
    for (cIVX9Occupant* occupant : list) {
        if (ahead != list.end()) {
            if (const char* next = reinterpret_cast<const char*>(*ahead)) {
                __builtin_prefetch(next, 1);
                __builtin_prefetch(next + 63, 1);
            }
            ++ahead;
        }
        if (occupant)
            occupant->Release();
    }
    list.clear();
    return true;
}
