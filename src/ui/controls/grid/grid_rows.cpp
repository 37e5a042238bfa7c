// Whole-row and whole-column operations of the grid: deletes with a shift, room across a whole row
// or column, copies and moves of row and column blocks with their extra data and headings, the
// stable sort of rows (or columns) by the cells of one column (or row), and text search.
//
// Sorting collects the records of the rearranged lines, sorts the key records with std::stable_sort
// (each record names its place, so the sorted records tell where each came from), then moves every
// record of a rearranged line once. Rows that hold no key cell follow the sorted ones in their
// old top-to-bottom order, and that order is worked out once for all the rearranged columns, so that
// each such row stays whole.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ui/controls/grid/grid.h"

namespace {

// Position of `value` in the ascending vector, or -1.
int64 IndexIn(const std::vector<int32>& sorted, int32 value) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), value);
    return (it != sorted.end() && *it == value) ? int64(it - sorted.begin()) : -1;
}

// The rows from first to last in which `column` holds a cell, and the columns from first to last
// in which `row` holds one, added to `out` in ascending order.
template <class Matrix>
void AddRowsOfColumn(const Matrix& cells, int32 column, int64 first, int64 last, std::vector<int32>& out) {
    const auto& rows = cells.Rows();
    for (auto it = rows.lower_bound(int32(first)); it != rows.end() && it->first <= last; ++it)
        if (it->second.cells.count(column) != 0)
            out.push_back(it->first);
}

template <class Matrix>
void AddColumnsOfRow(const Matrix& cells, int32 row, int64 first, int64 last, std::vector<int32>& out) {
    if (const auto* line = cells.RowCells(row))
        for (auto it = line->lower_bound(int32(first)); it != line->end() && it->first <= last; ++it)
            out.push_back(it->first);
}

void SortUnique(std::vector<int32>& places) {
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
}

// Calls `each(start, count)` over the places first to last in pieces whose count an int32 holds
// (the span may reach across the whole int32 range).
template <class Each> void InPieces(int64 first, int64 last, Each each) {
    for (int64 i = first; i <= last;) {
        const int64 n = std::min<int64>(last - i + 1, 0x40000000);
        each(int32(i), int32(n));
        i += n;
    }
}

int32 NormalisedMode(int32 mode, int32 zeroMeans, int32 other) {
    if (mode == 0)
        return zeroMeans;
    if (mode != cIKWWinGrid::kShiftNone && mode != zeroMeans && mode != other)
        return cIKWWinGrid::kShiftNone;
    return mode;
}

} // namespace

// ---- Deletes ----

bool cKWWinGrid::DeleteColumns(int32 firstColumn, int32 count, int32 shiftMode) {
    shiftMode = NormalisedMode(shiftMode, kShiftLeft, kShiftRight);
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    const int64 end = int64(firstColumn) + count;
    std::vector<CellData*> doomed;
    for (const auto& [row, cells] : mCells.Rows())
        for (auto c = cells.cells.lower_bound(firstColumn); c != cells.cells.end() && c->first < end; ++c)
            if (c->second.value != nullptr)
                doomed.push_back(c->second.value);
    for (CellData* record : doomed) {
        mCells.Erase(record->row, record->column);
        DisposeOfCellData(record->column, record->row, record, true);
    }
    if (shiftMode == kShiftNone)
        ResetCachedSizeOfColumn(firstColumn);
    else if (shiftMode == kShiftLeft)
        SetSizeCachedActualForColumn(firstColumn, 0x7fffffff - std::max(firstColumn, 0), -1);
    else
        SetSizeCachedActualForColumn(0, int32(std::min<int64>(int64(firstColumn) + 1, INT32_MAX)), -1);
    if (shiftMode != kShiftNone)
        MakeRoomForColumn(firstColumn, -count, shiftMode);
    Recalculate();
    return true;
}

bool cKWWinGrid::DeleteRows(int32 firstRow, int32 count, int32 shiftMode) {
    shiftMode = NormalisedMode(shiftMode, kShiftUp, kShiftDown);
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    const int64 end = int64(firstRow) + count;
    std::vector<CellData*> doomed;
    const auto& rows = mCells.Rows();
    for (auto r = rows.lower_bound(firstRow); r != rows.end() && r->first < end; ++r)
        for (const auto& [column, cell] : r->second.cells)
            if (cell.value != nullptr)
                doomed.push_back(cell.value);
    for (CellData* record : doomed) {
        mCells.Erase(record->row, record->column);
        DisposeOfCellData(record->column, record->row, record, true);
    }
    if (shiftMode == kShiftNone)
        ResetCachedSizeOfRow(firstRow);
    else if (shiftMode == kShiftUp)
        SetSizeCachedActualForRow(firstRow, 0x7fffffff - std::max(firstRow, 0), -1);
    else
        SetSizeCachedActualForRow(0, int32(std::min<int64>(int64(firstRow) + 1, INT32_MAX)), -1);
    if (shiftMode != kShiftNone)
        MakeRoomForRow(firstRow, -count, shiftMode);
    Recalculate();
    return true;
}

bool cKWWinGrid::MakeRoomForColumn(int32 column, int32 count, int32 shiftMode) {
    if (shiftMode == 0)
        shiftMode = kShiftLeft;
    if (shiftMode != kShiftNone && shiftMode != kShiftLeft && shiftMode != kShiftRight)
        return false;
    std::vector<int32> rows;
    for (const auto& [row, cells] : mCells.Rows())
        rows.push_back(row);
    for (int32 row : rows)
        MakeRoom(column, row, count, shiftMode);
    return true;
}

bool cKWWinGrid::MakeRoomForRow(int32 row, int32 count, int32 shiftMode) {
    if (shiftMode == 0)
        shiftMode = kShiftUp;
    if (shiftMode != kShiftNone && shiftMode != kShiftUp && shiftMode != kShiftDown)
        return false;
    std::vector<int32> columns;
    for (const auto& [column, n] : mCells.ColumnCounts())
        columns.push_back(column);
    for (int32 column : columns)
        MakeRoom(column, row, count, shiftMode);
    return true;
}

// ---- Copies and moves of blocks ----

bool cKWWinGrid::CopyColumns(int32 fromColumn, int32 toColumn, int32 count, bool move) {
    if (fromColumn == toColumn || count == 0)
        return true;
    if (count < 0)
        return false;
    const bool backwards = toColumn > fromColumn && int64(toColumn) < int64(fromColumn) + count;
    for (int32 i = 0; i < count; ++i) {
        const int32 k = backwards ? count - 1 - i : i;
        const int32 s = int32(int64(fromColumn) + k), d = int32(int64(toColumn) + k);
        int32 firstRow = 0, lastRow = -1;
        bool any = false;
        for (const auto& [row, cells] : mCells.Rows())
            if (cells.cells.count(s) != 0) {
                if (!any)
                    firstRow = row;
                lastRow = row;
                any = true;
            }
        if (any) {
            // Every row of the span loses its cached height; only the rows where either column
            // holds a cell have anything to copy or clear (the span may be two billion rows long).
            InPieces(firstRow, lastRow, [&](int32 r, int32 n) { SetSizeCachedActualForRow(r, n, -1); });
            std::vector<int32> rows;
            AddRowsOfColumn(mCells, s, firstRow, lastRow, rows);
            AddRowsOfColumn(mCells, d, firstRow, lastRow, rows);
            SortUnique(rows);
            for (const int32 r : rows)
                CopyCellData(s, r, d, r, !move);
        }
        if (auto e = mColumnExtraData.find(s); e != mColumnExtraData.end()) {
            mColumnExtraData[d] = e->second;
            if (move)
                mColumnExtraData.erase(s);
        }
        auto h = mColumnHeadings.find(uint32(s));
        mColumnHeadings[uint32(d)] = h != mColumnHeadings.end() ? h->second : cJNString();
        if (move)
            mColumnHeadings.erase(uint32(s));
    }
    mRecalcNeeded = true;
    return true;
}

bool cKWWinGrid::CopyRows(int32 fromRow, int32 toRow, int32 count, bool move) {
    if (fromRow == toRow || count == 0)
        return true;
    if (count < 0)
        return false;
    const bool backwards = toRow > fromRow && int64(toRow) < int64(fromRow) + count;
    for (int32 i = 0; i < count; ++i) {
        const int32 k = backwards ? count - 1 - i : i;
        const int32 s = int32(int64(fromRow) + k), d = int32(int64(toRow) + k);
        if (const auto* cells = mCells.RowCells(s)) {
            const int32 first = cells->begin()->first, last = cells->rbegin()->first;
            // As for columns: the span's cached widths go, the cells of either row are copied.
            InPieces(first, last, [&](int32 c, int32 n) { SetSizeCachedActualForColumn(c, n, -1); });
            std::vector<int32> columns;
            AddColumnsOfRow(mCells, s, first, last, columns);
            AddColumnsOfRow(mCells, d, first, last, columns);
            SortUnique(columns);
            for (const int32 c : columns)
                CopyCellData(c, s, c, d, !move);
        }
        if (auto e = mRowExtraData.find(s); e != mRowExtraData.end()) {
            mRowExtraData[d] = e->second;
            if (move)
                mRowExtraData.erase(s);
        }
        auto h = mRowHeadings.find(uint32(s));
        mRowHeadings[uint32(d)] = h != mRowHeadings.end() ? h->second : cJNString();
        if (move)
            mRowHeadings.erase(uint32(s));
    }
    mRecalcNeeded = true;
    return true;
}

// ---- Sorting ----

int cKWWinGrid::DefaultSortFunction(const CellData* a, const CellData* b) {
    if (a == nullptr || b == nullptr || a->type != b->type || a->type != kCellTypeText || a->data == nullptr ||
        b->data == nullptr)
        return 0;
    const auto* x = static_cast<const cJNString*>(a->data);
    const auto* y = static_cast<const cJNString*>(b->data);
    const uint32 n = std::min(x->Strlen(), y->Strlen());
    const auto* p = reinterpret_cast<const unsigned char*>(x->Data());
    const auto* q = reinterpret_cast<const unsigned char*>(y->Data());
    for (uint32 i = 0; i < n; ++i) {
        const int cp = (p[i] >= 'A' && p[i] <= 'Z') ? p[i] + 32 : p[i];
        const int cq = (q[i] >= 'A' && q[i] <= 'Z') ? q[i] + 32 : q[i];
        if (cp != cq)
            return cp - cq;
    }
    return x->Strlen() < y->Strlen() ? -1 : (x->Strlen() > y->Strlen() ? 1 : 0);
}

void cKWWinGrid::SortColumn(int32 column, int32 direction, bool allColumns, tCompare compare) {
    SortLine(true, column, direction, allColumns, compare);
}

void cKWWinGrid::SortRow(int32 row, int32 direction, bool allRows, tCompare compare) {
    SortLine(false, row, direction, allRows, compare);
}

// Sorting by a column reorders rows ("places" are rows, "lines" are columns); sorting by a row
// reorders columns. Everything below is written for the first and read the other way for the second.
void cKWWinGrid::SortLine(bool byColumn, int32 line, int32 direction, bool all, tCompare compare) {
    if (compare == nullptr)
        compare = &DefaultSortFunction;
    cJNRect usedBefore;
    const bool hadCells = GetCellUsedRange(usedBefore);

    // The lines to rearrange.
    std::vector<int32> lines;
    if (all) {
        if (byColumn) {
            for (const auto& [column, count] : mCells.ColumnCounts())
                lines.push_back(column);
        } else {
            for (const auto& [row, cells] : mCells.Rows())
                lines.push_back(row);
        }
    } else {
        lines.push_back(line);
    }

    // A line's records with their places, in place order.
    struct LineCells {
        std::vector<int32> places;
        std::vector<CellData**> slots;
    };
    const auto collectLine = [&](int32 l, LineCells& into) {
        if (byColumn) {
            for (const auto& [row, cells] : mCells.Rows())
                if (auto c = cells.cells.find(l); c != cells.cells.end() && c->second.value != nullptr) {
                    into.places.push_back(row);
                    into.slots.push_back(const_cast<CellData**>(&c->second.value));
                }
        } else if (const auto* cells = mCells.RowCells(l)) {
            for (const auto& [column, cell] : *cells)
                if (cell.value != nullptr) {
                    into.places.push_back(column);
                    into.slots.push_back(const_cast<CellData**>(&cell.value));
                }
        }
    };

    // The key places (ascending) and their key cells. They are sorted before the other lines are
    // walked, while the key records are still at hand.
    LineCells keyCells;
    collectLine(line, keyCells);
    const std::vector<int32> keyPlaces = std::move(keyCells.places);
    const int32 n = int32(keyPlaces.size());
    std::vector<const CellData*> keys(static_cast<size_t>(n));
    // Whether every key record names its own place, so that a sorted record tells where it came from.
    bool placesKnown = true;
    for (int32 i = 0; i < n; ++i) {
        const CellData* key = *keyCells.slots[size_t(i)];
        keys[size_t(i)] = key;
        placesKnown = placesKnown && (byColumn ? key->row : key->column) == keyPlaces[size_t(i)];
    }
    const bool keysContiguous = n > 0 && int64(keyPlaces.back()) - keyPlaces.front() + 1 == n;

    // newPlace[i]: the new place of the i-th key place. The key cells end in the order
    // std::stable_sort gives them: sorted as bare records when each names its place, else with
    // their positions beside them.
    //
    // Texts alone under the default comparison are ordered as a strict weak order (bytes folded to
    // lower case, then the shorter first), under which a stable sort has one answer. They are
    // sorted by their first eight folded bytes as one number, the comparison itself deciding only
    // between equal numbers: far less reading of the records and their texts. Any other key (or
    // comparison) may order no strict weak order, and is sorted as std::stable_sort sorts the bare
    // records, comparison for comparison.
    std::vector<int32> newPlace(static_cast<size_t>(n));
    // std::stable_sort by `less`, or by `less` turned round for a descending sort.
    const auto stableSort = [direction](auto& items, const auto& less) {
        using tItem = typename std::decay_t<decltype(items)>::value_type;
        if (direction == 0)
            std::stable_sort(items.begin(), items.end(), less);
        else
            std::stable_sort(items.begin(), items.end(),
                             [&](const tItem& a, const tItem& b) { return less(b, a); });
    };
    const bool textsOnly =
        compare == &DefaultSortFunction && std::all_of(keys.begin(), keys.end(), [](const CellData* k) {
            return k->type == kCellTypeText && k->data != nullptr;
        });
    if (placesKnown) {
        if (textsOnly) {
            struct Prefixed {
                uint64 prefix;
                const CellData* key;
            };
            std::vector<Prefixed> order(static_cast<size_t>(n));
            for (int32 i = 0; i < n; ++i) {
                const auto* text = static_cast<const cJNString*>(keys[size_t(i)]->data);
                const auto* bytes = reinterpret_cast<const unsigned char*>(text->Data());
                const uint32 length = std::min<uint32>(text->Strlen(), 8);
                uint64 prefix = 0;
                for (uint32 b = 0; b < 8; ++b) {
                    uint32 c = b < length ? bytes[b] : 0; // a shorter text orders first, as 0 does
                    if (c >= 'A' && c <= 'Z')
                        c += 32;
                    prefix = prefix << 8 | c;
                }
                order[size_t(i)] = {prefix, keys[size_t(i)]};
            }
            stableSort(order, [](const Prefixed& a, const Prefixed& b) {
                return a.prefix != b.prefix ? a.prefix < b.prefix : DefaultSortFunction(a.key, b.key) < 0;
            });
            for (int32 p = 0; p < n; ++p)
                keys[size_t(p)] = order[size_t(p)].key;
        } else if (compare == &DefaultSortFunction) {
            stableSort(keys,
                       [](const CellData* a, const CellData* b) { return DefaultSortFunction(a, b) < 0; });
        } else {
            stableSort(keys, [&](const CellData* a, const CellData* b) { return compare(a, b) < 0; });
        }
        for (int32 p = 0; p < n; ++p) {
            const int32 place = byColumn ? keys[size_t(p)]->row : keys[size_t(p)]->column;
            newPlace[size_t(keysContiguous ? int64(place) - keyPlaces.front() : IndexIn(keyPlaces, place))] =
                p;
        }
    } else {
        struct Keyed {
            const CellData* key;
            int32 index;
        };
        std::vector<Keyed> order(static_cast<size_t>(n));
        for (int32 i = 0; i < n; ++i)
            order[size_t(i)] = {keys[size_t(i)], i};
        stableSort(order, [&](const Keyed& a, const Keyed& b) { return compare(a.key, b.key) < 0; });
        for (int32 p = 0; p < n; ++p)
            newPlace[size_t(order[size_t(p)].index)] = p;
    }

    // Every rearranged line's records. Lines that are columns are collected in one pass over the
    // rows: each row's cells come in column order, as the lines do, so one cursor walks the lines
    // beside them. The same pass notes the rows without a key: after the sorted ones they keep
    // their old order, the same for every line.
    std::vector<LineCells> collected(lines.size());
    std::vector<int32> keyless;
    if (!all) {
        collected[0].places = keyPlaces;
        collected[0].slots = std::move(keyCells.slots);
    } else if (byColumn) {
        size_t k = 0;
        for (const auto& [column, count] : mCells.ColumnCounts()) {
            collected[k].places.reserve(count);
            collected[k++].slots.reserve(count);
        }
        for (const auto& [row, cells] : mCells.Rows()) {
            k = 0;
            bool keyed = false;
            for (const auto& [column, cell] : cells.cells) {
                while (k < lines.size() && lines[k] < column)
                    ++k;
                if (k == lines.size() || lines[k] != column || cell.value == nullptr)
                    continue;
                collected[k].places.push_back(row);
                collected[k].slots.push_back(const_cast<CellData**>(&cell.value));
                keyed = keyed || column == line;
            }
            if (!keyed)
                keyless.push_back(row);
        }
    } else {
        for (size_t k = 0; k < lines.size(); ++k)
            collectLine(lines[k], collected[k]);
    }

    // Columns holding cells of the rearranged rows but no key, likewise: the used columns and the
    // key places are both in ascending order.
    if (all && !byColumn) {
        size_t k = 0;
        for (const auto& [column, count] : mCells.ColumnCounts()) {
            while (k < keyPlaces.size() && keyPlaces[k] < column)
                ++k;
            if (k == keyPlaces.size() || keyPlaces[k] != column)
                keyless.push_back(column);
        }
    }
    auto placeAfterSort = [&](int32 place, int64& extra) -> int64 {
        if (keysContiguous) {
            if (place >= keyPlaces.front() && place <= keyPlaces.back())
                return newPlace[size_t(place - keyPlaces.front())];
        } else if (int64 k = IndexIn(keyPlaces, place); k >= 0) {
            return newPlace[size_t(k)];
        }
        if (int64 k = IndexIn(keyless, place); k >= 0)
            return n + k;
        return int64(n) + int64(keyless.size()) + extra++;
    };

    // Each record of a line is moved once. When the line's records fill the places 0 .. m - 1 and
    // go to places among them (the usual table), the records are written into the slots they
    // already occupy, in their new order, with no change to the store's maps.
    std::vector<int32> newPlaces;
    std::vector<CellData*> arranged;
    for (size_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const int32 l = lines[lineIndex];
        const std::vector<int32>& oldPlaces = collected[lineIndex].places;
        const std::vector<CellData**>& slots = collected[lineIndex].slots;
        newPlaces.clear();
        const size_t m = slots.size();
        newPlaces.reserve(m);
        int64 extra = 0;
        bool inPlace = m > 0 && oldPlaces.front() == 0 && size_t(oldPlaces.back()) == m - 1;
        for (size_t i = 0; i < m; ++i) {
            const int64 place = placeAfterSort(oldPlaces[i], extra);
            newPlaces.push_back(int32(place));
            inPlace = inPlace && place >= 0 && size_t(place) < m;
        }
        if (inPlace) {
            arranged.assign(m, nullptr);
            for (size_t i = 0; i < m; ++i)
                arranged[size_t(newPlaces[i])] = *slots[i];
            // The records lie about the heap in no order by now: each is asked for a few ahead.
            constexpr size_t kAhead = 8;
            for (size_t k = 0; k < m; ++k) {
                if (k + kAhead < m)
                    __builtin_prefetch(arranged[k + kAhead]);
                CellData* record = arranged[k];
                *slots[k] = record;
                (byColumn ? record->row : record->column) = int32(k);
                if (record->type == kCellTypeWindow)
                    DoCellWindowMove(record);
            }
            continue;
        }
        std::vector<std::pair<int32, CellData*>> moved(m);
        for (size_t i = 0; i < m; ++i)
            moved[i] = {newPlaces[i], *slots[i]};
        std::sort(newPlaces.begin(), newPlaces.end());
        // Old places that receive no record are emptied; every new place is written over.
        for (int32 place : oldPlaces)
            if (IndexIn(newPlaces, place) < 0) {
                if (byColumn)
                    mCells.Erase(place, l);
                else
                    mCells.Erase(l, place);
            }
        for (const auto& [place, record] : moved) {
            if (byColumn) {
                record->row = place;
                mCells.Set(place, l, record);
            } else {
                record->column = place;
                mCells.Set(l, place, record);
            }
            if (record->type == kCellTypeWindow)
                DoCellWindowMove(record);
        }
    }

    // Selected cells of the rearranged lines follow their places.
    int64 extra = 0;
    for (CellCoordinates& cell : mSelection) {
        int32& lineOf = byColumn ? cell.column : cell.row;
        int32& placeOf = byColumn ? cell.row : cell.column;
        if (all || lineOf == line)
            placeOf = int32(placeAfterSort(placeOf, extra));
    }

    cJNRect usedAfter;
    const bool hasCells = GetCellUsedRange(usedAfter);
    if (hadCells || hasCells) {
        const int32 top = std::min(hadCells ? usedBefore.top : usedAfter.top, hasCells ? usedAfter.top : usedBefore.top);
        const int32 bottom =
            std::max(hadCells ? usedBefore.bottom : usedAfter.bottom, hasCells ? usedAfter.bottom : usedBefore.bottom);
        SetSizeCachedActualForRow(top, int32(std::min<int64>(int64(bottom) - top + 1, INT32_MAX - 1)), -1);
    }
    Recalculate();
}

// ---- Search ----

bool cKWWinGrid::FindCellText(const char* text, uint32 length, int32 firstColumn, int32 columnCount, int32 firstRow,
                              int32 rowCount, int32& outColumn, int32& outRow, bool wholeCell) {
    if (text == nullptr)
        return false;
    if (length == 0 || length == 0xffffffffu)
        length = uint32(std::strlen(text));
    const std::string_view wanted(text, length);
    auto inside = [](int32 index, int32 first, int32 count) {
        return index >= first && (count == 0x7fffffff || int64(index) < int64(first) + count);
    };
    for (const auto& [row, cells] : mCells.Rows()) {
        if (!inside(row, firstRow, rowCount))
            continue;
        for (const auto& [column, cell] : cells.cells) {
            const CellData* record = cell.value;
            if (!inside(column, firstColumn, columnCount) || record == nullptr || record->type != kCellTypeText ||
                record->data == nullptr)
                continue;
            const auto* string = static_cast<const cJNString*>(record->data);
            const std::string_view have(string->Data(), string->Strlen());
            if (wholeCell ? have == wanted : have.find(wanted) != std::string_view::npos) {
                outColumn = record->column;
                outRow = record->row;
                return true;
            }
        }
    }
    return false;
}
