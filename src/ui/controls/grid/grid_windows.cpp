// Child windows placed in grid cells (a text edit for an editable cell, a button, any window): the
// grid adopts the window as its child, keeps it in a set ordered by the window, shows it over its
// cell's inner rectangle while the cell is in view and hides it otherwise, widens columns to fit
// such windows, and gives the window up when its cell is cleared, overwritten or deleted.
#include <algorithm>
#include <utility>
#include <vector>

#include "ground/auto_ref_count.h"
#include "ui/controls/grid/grid.h"
#include "util/base/int32_range.h"

bool cKWWinGrid::GetCellWindow(int32 column, int32 row, cIKWWin*& window) {
    const CellData* record = FindCell(column, row);
    if (record == nullptr || record->type != kCellTypeWindow || record->data == nullptr)
        return false;
    window = static_cast<cIKWWin*>(record->data);
    return true;
}

bool cKWWinGrid::IsWindowACellWindow(cIKWWin* window, uint32 id, int32* column, int32* row) {
    for (const cWindowEntry& e : mCellWindows) {
        if (window != nullptr ? e.window == window : e.window->GetID() == id) {
            if (column != nullptr)
                *column = e.column;
            if (row != nullptr)
                *row = e.row;
            return true;
        }
    }
    return false;
}

bool cKWWinGrid::SetCellWindow(int32 column, int32 row, cIKWWin* window, bool fitWidth, bool fitHeight,
                               int32 shiftMode) {
    if (shiftMode == 0)
        shiftMode = kShiftNone;
    if (window != nullptr && IsWindowACellWindow(window, 0, nullptr, nullptr))
        return false;
    if (!ResolveAppend(column, row))
        return false;
    // A place the store cannot hold is refused before the window is taken: it stays its owner's.
    if (!IsCellWithinBounds(column, row) || !mCells.InBounds(row, column)) {
        ClearCell(column, row);
        return false;
    }
    if (window == nullptr) {
        ClearCell(column, row);
        mMostRecentCell = {column, row};
        return true;
    }
    window->AddRef();
    MakeRoom(column, row, 1, shiftMode);
    if (CellData* left = TakeCell(column, row))
        DisposeOfCellData(column, row, left, true);
    CellData* record = NewRecord(kCellTypeWindow, column, row, window);
    record->windowFlags = (fitWidth ? 0x1u : 0u) | (fitHeight ? 0x2u : 0u);
    // The record holds no reference of its own: the set of cell windows does.
    if (mCells.Set(row, column, record))
        DoWindowAddition(column, row, window, fitWidth, fitHeight);
    else
        delete record;
    window->Release();
    Recalculate();
    mMostRecentCell = {column, row};
    return true;
}

void cKWWinGrid::DoWindowAddition(int32 column, int32 row, cIKWWin* window, bool fitWidth, bool fitHeight) {
    window->AddRef();
    window->SendToBack();
    window->SetFlag(kWinFlagSortable, false);
    ChildAdd(window);
    window->SendToBack();
    mCellWindows.insert({window, column, row});
    PlaceCellWindow(column, row, window, fitWidth, fitHeight);
}

void cKWWinGrid::DoWindowRemoval(int32, int32, cIKWWin* window) {
    auto it = mCellWindows.find({window, 0, 0});
    if (it == mCellWindows.end())
        return;
    mCellWindows.erase(it);
    ChildRemove(window);
    window->Release();
}

void cKWWinGrid::DoCellWindowMove(const CellData* record) {
    if (record->type != kCellTypeWindow || record->data == nullptr)
        return;
    auto it = mCellWindows.find({static_cast<cIKWWin*>(record->data), 0, 0});
    if (it == mCellWindows.end())
        return;
    cWindowEntry moved = *it;
    moved.column = record->column;
    moved.row = record->row;
    mCellWindows.erase(it);
    mCellWindows.insert(moved);
}

bool cKWWinGrid::InnerRect(int32 column, int32 row, cJNRect& inner) {
    GetCellRect(column, row, inner);
    // Cell gutters from a script may lie anywhere in the 32-bit range.
    inner.left = JNSaturateToInt32(int64(inner.left) + mCellGutters[0]);
    inner.top = JNSaturateToInt32(int64(inner.top) + mCellGutters[1]);
    inner.right = JNSaturateToInt32(int64(inner.right) - mCellGutters[2]);
    inner.bottom = JNSaturateToInt32(int64(inner.bottom) - mCellGutters[3]);
    return true;
}

void cKWWinGrid::PlaceCellWindow(int32 column, int32 row, cIKWWin* window, bool fitWidth, bool fitHeight) {
    if (!GetFlag(kWinFlagInit))
        return;
    cJNRect visible;
    GetCellVisibleRange(visible);
    if (column < visible.left || column > visible.right || row < visible.top || row > visible.bottom) {
        window->HideWindow();
        return;
    }
    cJNRect inner;
    InnerRect(column, row, inner);
    window->ShowWindow();
    window->KWWinMoveTo(inner.left, inner.top);
    if (fitWidth)
        window->SetW(inner.Width());
    if (fitHeight)
        window->SetH(inner.Height());
    window->SetArea(inner.left, inner.top, inner.right, inner.bottom);
}

void cKWWinGrid::PlaceAllCellWindows() {
    if (!GetFlag(kWinFlagInit) || mCellWindows.empty())
        return;
    // Hiding a window that holds the keys tells it, and through it its owner, that it lost them;
    // the owner may change the cells there and then (write the cell back as text, clear it, take
    // its row, close the grid). So the walk goes over the windows the grid held as it began, each
    // held meanwhile, and places those still in a cell where that cell now lies. The windows placed
    // before such a change stand where their cells were (a row taken moves the rows below it up),
    // so a walk in which the cells changed is made again, until one leaves them as they were; an
    // owner that changes them at every walk is given a few. The cells are compared where they lie
    // on the screen, not only by row and column: a row made taller or wider headers move the cells
    // below and beside them as a row taken does.
    cBusyScope alive(this);
    struct Placed {
        cIKWWin* window;
        int32 column, row;
        cJNRect inner; // empty for a cell out of view
        bool operator==(const Placed& other) const {
            return window == other.window && column == other.column && row == other.row &&
                   inner.left == other.inner.left && inner.top == other.inner.top &&
                   inner.right == other.inner.right && inner.bottom == other.inner.bottom;
        }
    };
    const auto layout = [this] {
        std::vector<Placed> now;
        now.reserve(mCellWindows.size() + 1);
        cJNRect visible;
        GetCellVisibleRange(visible);
        now.push_back({nullptr, 0, 0, visible});
        for (const cWindowEntry& e : mCellWindows) {
            Placed placed{e.window, e.column, e.row, cJNRect(0, 0, 0, 0)};
            if (e.column >= visible.left && e.column <= visible.right && e.row >= visible.top &&
                e.row <= visible.bottom)
                InnerRect(e.column, e.row, placed.inner);
            now.push_back(placed);
        }
        return now;
    };
    constexpr int kMostWalks = 4;
    auto before = layout();
    for (int walk = 0; walk < kMostWalks && GetFlag(kWinFlagInit) && !mCellWindows.empty(); ++walk) {
        PlaceCellWindowsOnce();
        auto after = layout();
        if (after == before)
            break;
        before = std::move(after);
    }
}

void cKWWinGrid::PlaceCellWindowsOnce() {
    std::vector<cJNAutoRefCount<cIKWWin>> windows;
    windows.reserve(mCellWindows.size());
    for (const cWindowEntry& e : mCellWindows)
        windows.emplace_back(e.window);
    for (const cJNAutoRefCount<cIKWWin>& held : windows) {
        const auto entry = mCellWindows.find({held.get(), 0, 0});
        if (entry == mCellWindows.end())
            continue;
        const CellData* record = FindCell(entry->column, entry->row);
        if (record == nullptr || record->type != kCellTypeWindow || record->data == nullptr)
            continue;
        cIKWWin* window = static_cast<cIKWWin*>(record->data);
        cJNRect visible;
        GetCellVisibleRange(visible);
        if (record->column < visible.left || record->column > visible.right || record->row < visible.top ||
            record->row > visible.bottom) {
            window->HideWindow();
            continue;
        }
        cJNRect inner;
        InnerRect(record->column, record->row, inner);
        const uint32 fit = record->windowFlags;
        window->ShowWindow();
        window->KWWinMoveTo(inner.left, inner.top);
        if ((fit & 0x1) != 0)
            window->SetW(inner.Width());
        if ((fit & 0x2) != 0)
            window->SetH(inner.Height());
    }
}

void cKWWinGrid::ResizeColumnToFitCellWindows(int32 firstColumn, int32 count) {
    bool changed = false;
    // Only the columns that hold cells can hold a window: those of the run are walked, not every
    // index of it (a run asked for up to the last column would walk two billion).
    std::vector<int32> used;
    const int64 end = int64(firstColumn) + std::max(count, 0);
    const auto& columns = mCells.ColumnCounts();
    for (auto it = columns.lower_bound(firstColumn); it != columns.end() && it->first < end; ++it)
        used.push_back(it->first);
    for (const int32 c : used) {
        int32 widest = -1;
        for (const auto& [row, cells] : mCells.Rows())
            if (auto it = cells.cells.find(c); it != cells.cells.end()) {
                const CellData* record = it->second.value;
                if (record != nullptr && record->type == kCellTypeWindow && record->data != nullptr)
                    widest = std::max(widest, static_cast<cIKWWin*>(record->data)->GetW());
            }
        if (widest < 0)
            continue;
        CellFormatExtra* f = FindColumnFormat(c, true);
        if (f != nullptr && (f->sizeCachedActual == -1 || f->sizeCachedActual < widest)) {
            f->sizeCachedActual = int16(std::min(widest, int32(INT16_MAX)));
            changed = true;
        }
    }
    if (changed) {
        SetSizeCachedActualForRow(0, 0x7fffffff, -1);
        Recalculate();
    }
}
