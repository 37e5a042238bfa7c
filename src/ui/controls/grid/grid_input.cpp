// The grid's keyboard and mouse: hit tests, the selection and its rules (by column, by row, by
// cell), arrow keys and paging, clicks and double clicks, hover, the wheel, the list-box set-up, the
// drop-down mode (the grid holds the capture, the selection follows the pointer and the release
// picks), sounds, and the notifications sent to the owner.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_set>

#include "os/alerts.h"
#include "ui/base/host/win_clock.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/controls_host.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/scroll_bar.h"

namespace {

constexpr uint32 kDoubleClickMs = 500;
// The most places of a block walked one by one; past them a block selects only what holds cells.
// Far more than any list or table a player scrolls through.
constexpr int64 kMaxBlockWalk = int64(1) << 20;
constexpr uint32 kShift = 0x1, kControl = 0x2, kAlt = 0x4;
enum : uint32 {
    kKeyEscape = 0x1b,
    kKeyPageUp = 0x21,
    kKeyPageDown = 0x22,
    kKeyEnd = 0x23,
    kKeyHome = 0x24,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyInsert = 0x2d
};

// The first place that shows `index` as the last of `visible` places, held to the int32 range
// (in double precision: a float loses whole places far out).
int32 FirstShowing(int32 index, float visible) {
    const double first = double(int64(index) + 1) - double(visible);
    return int32(std::clamp(first, double(INT32_MIN), double(INT32_MAX)));
}

bool SameHit(const cIKWWinGrid::CursorHitTestResultData& a, cIKWWinGrid::CursorHitTestResult kind,
             const cIKWWinGrid::CellCoordinates& cell) {
    return a.kind == kind && a.cell == cell;
}

} // namespace

// ---- Selection ----

bool cKWWinGrid::GetCellIsSelected(int32 column, int32 row) {
    for (const CellCoordinates& e : mSelection) {
        if (mSelectionRule == 0 ? e.column == column
                                : (mSelectionRule == 1 ? e.row == row : (e.column == column && e.row == row)))
            return true;
    }
    return false;
}

bool cKWWinGrid::AddCellToSelection(int32 column, int32 row, bool select) {
    bool changed = false;
    if (GetCellIsSelected(column, row) != select) {
        if (select) {
            if (int64(mSelection.size()) < mMaxSelectionCount) {
                mSelection.push_back({column, row});
                changed = true;
            }
        } else {
            const size_t before = mSelection.size();
            std::erase_if(mSelection, [&](const CellCoordinates& e) {
                return mSelectionRule == 0 ? e.column == column
                                           : (mSelectionRule == 1 ? e.row == row : (e.column == column && e.row == row));
            });
            changed = mSelection.size() != before;
        }
    }
    Invalidate();
    return changed;
}

// Selects every cell of the block, column by column, as AddCellToSelection would one at a time:
// an entry is added only for what the rule does not count as selected yet, and only while the list
// has room; a block of more than kMaxBlockWalk places adds, past them, only those that hold cells.
// The entries already counted are looked up in a set, so that a heading press on a grid
// of many thousand rows does not compare each new entry with every one before it.
void cKWWinGrid::select_block(int64 left, int64 right, int64 top, int64 bottom) {
    const auto key = [this](int64 column, int64 row) -> uint64 {
        if (mSelectionRule == 0)
            return uint64(uint32(column));
        if (mSelectionRule == 1)
            return uint64(uint32(row));
        return (uint64(uint32(column)) << 32) | uint32(row);
    };
    std::unordered_set<uint64> selected;
    for (const CellCoordinates& e : mSelection)
        selected.insert(key(e.column, e.row));
    // By row, every row of the block is counted once its first column is walked, and by column
    // every column once its first row is: the other columns (rows) add nothing, and are not
    // walked. A row heading pressed on a grid whose cells lie two billion columns apart would
    // otherwise hold the game for a minute to select one row.
    if (mSelectionRule == 1)
        right = std::min(right, left);
    else if (mSelectionRule == 0)
        bottom = std::min(bottom, top);
    int64 walked = 0;
    for (int64 c = left; c <= right; ++c)
        for (int64 r = top; r <= bottom; ++r) {
            if (int64(mSelection.size()) >= mMaxSelectionCount) {
                Invalidate();
                return;
            }
            // A script may place cells two billion rows (columns) apart: the block's empty places
            // past the walk's reach are left out, so that a press neither holds the game for
            // minutes nor asks for billions of entries.
            if (++walked > kMaxBlockWalk) {
                MacDebug::MessageToConsole(
                    "A grid block of columns %lld to %lld and rows %lld to %lld is more than %lld "
                    "places: past them only the places that hold cells are selected.",
                    (long long)left, (long long)right, (long long)top, (long long)bottom,
                    (long long)kMaxBlockWalk);
                for (const CellCoordinates& e : held_places(left, right, top, bottom, c, r)) {
                    if (int64(mSelection.size()) >= mMaxSelectionCount)
                        break;
                    if (selected.insert(key(e.column, e.row)).second)
                        mSelection.push_back(e);
                }
                Invalidate();
                return;
            }
            if (selected.insert(key(c, r)).second)
                mSelection.push_back({int32(c), int32(r)});
        }
    Invalidate();
}

// By row the rows that hold a cell (as entries of the walked column), by column the columns, by
// cell the cells of the block; in the order the block is walked, column by column.
std::vector<cIKWWinGrid::CellCoordinates>
cKWWinGrid::held_places(int64 left, int64 right, int64 top, int64 bottom, int64 column, int64 row) const {
    std::vector<CellCoordinates> rest;
    if (mSelectionRule == 1) {
        for (auto it = mCells.Rows().lower_bound(int32(row));
             it != mCells.Rows().end() && it->first <= bottom; ++it)
            if (!it->second.cells.empty())
                rest.push_back({int32(column), it->first});
    } else if (mSelectionRule == 0) {
        const auto& used = mCells.ColumnCounts();
        for (auto it = used.lower_bound(int32(column)); it != used.end() && it->first <= right; ++it)
            rest.push_back({it->first, int32(row)});
    } else {
        for (auto it = mCells.Rows().lower_bound(int32(top));
             it != mCells.Rows().end() && it->first <= bottom; ++it)
            for (auto cell = it->second.cells.lower_bound(int32(column));
                 cell != it->second.cells.end() && cell->first <= right; ++cell)
                if (cell->first > column || it->first >= row)
                    rest.push_back({cell->first, it->first});
        std::sort(rest.begin(), rest.end(), [](const CellCoordinates& a, const CellCoordinates& b) {
            return std::tie(a.column, a.row) < std::tie(b.column, b.row);
        });
    }
    return rest;
}

bool cKWWinGrid::SingleChoiceTaken() const {
    return mMaxSelectionCount <= 1 && int64(mSelection.size()) >= mMaxSelectionCount;
}

bool cKWWinGrid::SetSelection(int32 column, int32 row) {
    if (mMaxSelectionCount < 1 || (GetCellIsSelected(column, row) && mSelection.size() == 1))
        return false;
    ClearSelection();
    AddCellToSelection(column, row, true);
    Invalidate();
    return true;
}

bool cKWWinGrid::ClearSelection() {
    if (!mSelection.empty()) {
        mSelection.clear();
        Invalidate();
    }
    return true;
}

bool cKWWinGrid::GetSelection(int32& column, int32& row) {
    if (mSelection.empty())
        return false;
    column = mSelection.front().column;
    row = mSelection.front().row;
    return true;
}

bool cKWWinGrid::GetSelection(CellCoordinates* out, int32& count) {
    count = std::max(std::min(count, int32(mSelection.size())), 0);
    if (out != nullptr)
        std::copy_n(mSelection.begin(), count, out);
    return true;
}

bool cKWWinGrid::GetSelectionRules(int32& rule, int32& maxCount) {
    rule = mSelectionRule;
    maxCount = mMaxSelectionCount;
    return true;
}

bool cKWWinGrid::SetSelectionRules(int32 rule, int32 maxCount) {
    mSelectionRule = rule;
    mMaxSelectionCount = maxCount;
    ClearSelection();
    return true;
}

bool cKWWinGrid::ActLikeAListbox(int32 columns, int32 maxSelections, bool allowNone) {
    mGridFlags = (mGridFlags & ~uint32(0x3d459)) | 0x2ba6;
    mColumnLimit = columns;
    mRowLimit = -1;
    mSelectionRule = 1;
    mMaxSelectionCount = maxSelections;
    if (allowNone)
        mGridFlags |= kFlagAllowNoSelection;
    else if (maxSelections > 0 && mSelection.empty())
        mSelection.push_back({0, 0});
    else if (maxSelections <= 0)
        ClearSelection();
    return true;
}

// ---- Hit test ----

bool cKWWinGrid::DoCursorHitTest(int32 x, int32 y, CursorHitTestResult& kind, CellCoordinates& cell) {
    kind = kCursorOnNothing;
    cell = {0, 0};
    cJNRect grid, cells;
    GetGridArea(grid);
    GetCellArea(cells);
    if (x < grid.left || x > grid.right || y < grid.top || y > grid.bottom) {
        kind = kCursorOutside;
    } else if (x >= cells.left && x <= cells.right && y >= cells.top && y <= cells.bottom) {
        kind = kCursorOnCell;
    } else if (IsFlagSet(kFlagColumnHeading) && IsFlagSet(kFlagRowHeading)) {
        const bool inColumns = y >= mGutters[1] && y < int64(mGutters[1]) + mColumnHeaderHeight;
        const bool inRows = x >= mGutters[0] && x < int64(mGutters[0]) + mRowHeaderWidth;
        if (inColumns && inRows)
            kind = kCursorOnCorner;
        else if (inColumns)
            kind = kCursorOnColumnHeading;
        else if (inRows)
            kind = kCursorOnRowHeading;
    }
    if (kind == kCursorOnCell || kind == kCursorOnColumnHeading || kind == kCursorOnRowHeading) {
        // Edges walked from the first visible cell on, over at most the visible counts.
        int64 edge = cells.left;
        int64 end = std::min(int64(mFirstVisibleColumn) + int64(std::ceil(mVisibleColumnCount)), int64(INT32_MAX) + 1);
        int64 at = WalkToEdge(true, mFirstVisibleColumn, end, edge, int64(x) + 1);
        if (at < end)
            cell.column = int32(at);
        edge = cells.top;
        end = std::min(int64(mFirstVisibleRow) + int64(std::ceil(mVisibleRowCount)), int64(INT32_MAX) + 1);
        at = WalkToEdge(false, mFirstVisibleRow, end, edge, int64(y) + 1);
        if (at < end)
            cell.row = int32(at);
        if (kind == kCursorOnColumnHeading)
            cell.row = 0;
        if (kind == kCursorOnRowHeading)
            cell.column = 0;
    }
    return kind != kCursorOnNothing;
}

// ---- Keys ----

bool cKWWinGrid::Notify(uint32 id, uintptr_t data) {
    cIKWWin* target = GetNotificationTarget();
    if (target == nullptr)
        target = GetParentWin();
    if (target == nullptr)
        return false;
    return SendMsg(target, id, reinterpret_cast<uintptr_t>(static_cast<cIKWWinGrid*>(this)), data, 0);
}

bool cKWWinGrid::KWOnKeyDown(uint32 key, uint32 flags) {
    if (!IsEnabled())
        return true;
    switch (key) {
    case kKeyEscape:
        if (cIKWWin* target = GetNotificationTarget() != nullptr ? GetNotificationTarget() : GetParentWin())
            SendMsg(target, 5, key, flags, 0);
        break;
    case kKeyPageUp:
        if ((flags & kAlt) != 0)
            DoPageLeftRight(true);
        else
            DoPageUpDown(true);
        break;
    case kKeyPageDown:
        if ((flags & kAlt) != 0)
            DoPageLeftRight(false);
        else
            DoPageUpDown(false);
        break;
    case kKeyEnd: {
        cJNRect used;
        if (!(IsFlagSet(kFlagPastLastColumn) && IsFlagSet(kFlagPastLastRow)))
            GetCellUsedRange(used);
        if (!IsFlagSet(kFlagPastLastColumn))
            ScrollToColumn(used.right);
        else if (mColumnLimit != -1 && mColumnLimit != 0)
            ScrollToColumn(mColumnLimit - 1);
        if (!IsFlagSet(kFlagPastLastRow))
            ScrollToRow(used.bottom);
        else if (mRowLimit != -1 && mRowLimit != 0)
            ScrollToRow(mRowLimit - 1);
        break;
    }
    case kKeyHome:
        ScrollToCell(0, 0);
        break;
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
        DoArrowKey(key, flags);
        break;
    case kKeyInsert:
        mGridFlags ^= kFlagInsertMode;
        break;
    default:
        break;
    }
    Notify(kMsgKeyDown, key);
    return true;
}

bool cKWWinGrid::KWOnKeyUp(uint32 key, uint32 flags) {
    if (key == kKeyEscape) {
        cIKWWin* target = GetNotificationTarget() != nullptr ? GetNotificationTarget() : GetParentWin();
        return target != nullptr && SendMsg(target, 6, key, flags, 0);
    }
    return true;
}

// A page is the visible count, truncated; a cell area far below nothing counts as far below, so
// the count is held to what can be turned round within the range.
static int32 PageOf(float visible) {
    return int32(std::clamp(double(visible), -double(INT32_MAX), double(INT32_MAX)));
}

void cKWWinGrid::DoPageUpDown(bool up) {
    const int32 n = PageOf(mVisibleRowCount);
    ScrollCellsVertically(up ? -n : n);
}

void cKWWinGrid::DoPageLeftRight(bool left) {
    const int32 n = PageOf(mVisibleColumnCount);
    ScrollCellsHorizontally(left ? -n : n);
}

bool cKWWinGrid::DoArrowKey(uint32 key, uint32 flags) {
    cJNRect used;
    GetCellUsedRange(used);
    CellCoordinates cell = mSelection.empty() ? CellCoordinates{0, 1} : mSelection.back();
    bool moved = false;
    auto forward = [&](int32& index, bool unbounded, bool pastLast, int32 limit, int32 usedLast) {
        if (unbounded) {
            // The last column (or row) of the int32 range has none after it, limit or not.
            if (index == INT32_MAX) {
                PlaySound(2);
                return;
            }
            ++index;
            moved = true;
            return;
        }
        const int64 end = pastLast ? limit : int64(usedLast) + 1;
        if (index < end - 1) {
            ++index;
            moved = true;
        } else if (pastLast) {
            PlaySound(2);
        } else {
            moved = true; // the same cell is chosen again
        }
    };
    switch (key) {
    case kKeyLeft:
        if (cell.column > 0) {
            --cell.column;
            moved = true;
        } else {
            PlaySound(2);
        }
        break;
    case kKeyUp:
        if (cell.row > 0) {
            --cell.row;
            moved = true;
        } else {
            PlaySound(2);
        }
        break;
    case kKeyRight:
        forward(cell.column, UnboundedColumns(), IsFlagSet(kFlagPastLastColumn), mColumnLimit, used.right);
        break;
    case kKeyDown:
        forward(cell.row, UnboundedRows(), IsFlagSet(kFlagPastLastRow), mRowLimit, used.bottom);
        break;
    default:
        break;
    }
    if (!moved)
        return true;
    // Shift adds the new cell; in a list of one choice, whose choice is taken, it moves as without
    // Shift, or the owner would be told of a cell the grid never selects, and the next move would
    // start from the old one again.
    if ((flags & kShift) == 0 || SingleChoiceTaken())
        mSelection.clear();
    Notify(kMsgCellChosen, reinterpret_cast<uintptr_t>(&cell));
    AddCellToSelection(cell.column, cell.row, true);
    switch (key) {
    case kKeyLeft:
        if (cell.column < mFirstVisibleColumn)
            ScrollToColumn(cell.column);
        break;
    case kKeyUp:
        if (cell.row < mFirstVisibleRow)
            ScrollToRow(cell.row);
        break;
    case kKeyRight:
        if (float(cell.column) >= float(mFirstVisibleColumn) + mVisibleColumnCount)
            ScrollToColumn(FirstShowing(cell.column, mVisibleColumnCount));
        break;
    case kKeyDown:
        if (float(cell.row) >= float(mFirstVisibleRow) + mVisibleRowCount)
            ScrollToRow(FirstShowing(cell.row, mVisibleRowCount));
        break;
    default:
        break;
    }
    SetScrollBarValues();
    Recalculate();
    return true;
}

// ---- Mouse ----

bool cKWWinGrid::InDropDownMode() {
    return IsFlagSet(kFlagDropDownMenu) && KWAmCapturing();
}

bool cKWWinGrid::SendToBar(cIKWWinScrollbarControl* bar, uint32 kind, int32 x, int32 y, uint32 flags) {
    cIKWWin* window = bar->AsIKWWin();
    cIKWWinMgr* manager = GetWindowManager();
    // A press is the bar's to take; what follows it goes to the bar with the capture back, as if it
    // had kept it all along. A pointer only passing over the bar hands it nothing to hold.
    if (manager != nullptr && (kind == nKWWinMsg::kMouseDownL || mBarPressed != 0))
        manager->KWSetCapture(window);
    cKWMessage message{kind, nKWWinMsg::Word(x - window->GetL()), nKWWinMsg::Word(y - window->GetT()),
                       uintptr_t(flags) << 16};
    const bool result = window->DoMessage(message);
    // The bar holds a press while it keeps the capture it was handed.
    const bool held = manager != nullptr && manager->KWGetCapture() == window;
    mBarPressed = held ? (bar == mpVScrollBar ? 1 : 2) : 0;
    if (manager != nullptr)
        manager->KWSetCapture(this);
    return result;
}

bool cKWWinGrid::ForwardToBar(uint32 kind, int32 x, int32 y, uint32 flags, bool& handled, bool& result) {
    handled = false;
    for (cIKWWinScrollbarControl* bar : {mpVScrollBar, mpHScrollBar}) {
        if (bar == nullptr)
            continue;
        cIKWWin* window = bar->AsIKWWin();
        const int32 bx = x - window->GetL(), by = y - window->GetT();
        if (bx < 0 || by < 0 || bx >= window->GetW() || by >= window->GetH())
            continue;
        result = SendToBar(bar, kind, x, y, flags);
        handled = true;
        return true;
    }
    return false;
}

bool cKWWinGrid::KWOnMouseDownL(int32 x, int32 y, uint32 flags) {
    if (!IsEnabled())
        return true;
    if (InDropDownMode()) {
        if (!IsPointInWindowWindowCoordinates(x, y)) {
            Notify(kMsgDropDownOutside, 0);
            return true;
        }
        bool handled = false, result = true;
        ForwardToBar(7, x, y, flags, handled, result);
        return handled ? result : true;
    }
    bool doubleClick = false;
    const uint32 now = nKWWinHost::NowMilliseconds();
    if (mClickTimerRunning && now - mClickTimerStart < kDoubleClickMs) {
        doubleClick = true;
        mClickTimerRunning = false;
    } else {
        mClickTimerRunning = true;
        mClickTimerStart = now;
    }
    CursorHitTestResult kind = kCursorOnNothing;
    CellCoordinates cell;
    DoCursorHitTest(x, y, kind, cell);
    cJNRect used;
    GetCellUsedRange(used);
    uint32 modifiers = flags & (kShift | kControl | kAlt);
    // In a list of one choice, whose choice is taken, Shift or Control that would add the cell
    // presses as a plain press: the owner is told the cell was chosen, so it is the one selected;
    // a list that takes no entry at all keeps none.
    if (kind == kCursorOnCell && SingleChoiceTaken() &&
        (modifiers == kShift || (modifiers == kControl && !GetCellIsSelected(cell.column, cell.row))))
        modifiers = 0;
    if (kind == kCursorOnRowHeading) {
        mSelection.clear();
        select_block(used.left, used.right, cell.row, cell.row);
    } else if (kind == kCursorOnColumnHeading) {
        mSelection.clear();
        select_block(cell.column, cell.column, used.top, used.bottom);
    } else if (kind == kCursorOnCell) {
        if (modifiers == kShift) {
            if (mSelection.empty()) {
                mSelection.push_back(cell);
            } else {
                const CellCoordinates from = mSelection.back();
                select_block(std::min(from.column, cell.column), std::max(from.column, cell.column),
                             std::min(from.row, cell.row), std::max(from.row, cell.row));
            }
        } else if (modifiers == kControl) {
            AddCellToSelection(cell.column, cell.row, !GetCellIsSelected(cell.column, cell.row));
        } else if (modifiers == 0) {
            ClearSelection();
            AddCellToSelection(cell.column, cell.row, true);
        }
    }
    const bool another = !SameHit(mPressResult, kind, cell);
    if (another) {
        // A press on another item is the first of a pair of its own, however soon it came.
        doubleClick = false;
        mClickTimerRunning = true;
        mClickTimerStart = now;
    }
    mPressResult.kind = kind;
    mPressResult.cell = cell;
    if (doubleClick) {
        Notify(kMsgDoubleClick, reinterpret_cast<uintptr_t>(&mPressResult));
    } else {
        Notify(kMsgClick, reinterpret_cast<uintptr_t>(&mPressResult));
        if (another) {
            CellCoordinates chosen = cell;
            Notify(kMsgCellChosen, reinterpret_cast<uintptr_t>(&chosen));
            Invalidate();
        }
    }
    return true;
}

bool cKWWinGrid::KWOnMouseUpL(int32 x, int32 y, uint32 flags) {
    // A press handed to a bar ends at the bar wherever the button comes up, over the cells or
    // outside the grid: told nothing, the bar would keep its arrow held.
    cIKWWinScrollbarControl* pressed =
        mBarPressed == 1 ? mpVScrollBar : mBarPressed == 2 ? mpHScrollBar : nullptr;
    if (pressed != nullptr && InDropDownMode())
        return SendToBar(pressed, nKWWinMsg::kMouseUpL, x, y, flags);
    mBarPressed = 0; // the drop-down ended under the press
    if (!InDropDownMode() || !IsPointInWindowWindowCoordinates(x, y))
        return true;
    bool handled = false, result = true;
    if (ForwardToBar(10, x, y, flags, handled, result))
        return result;
    CursorHitTestResult kind = kCursorOnNothing;
    CellCoordinates cell;
    DoCursorHitTest(x, y, kind, cell);
    if (kind != kCursorOnNothing) {
        mPressResult.kind = kind;
        mPressResult.cell = cell;
        Notify(kMsgClick, reinterpret_cast<uintptr_t>(&mPressResult));
    }
    return true;
}

bool cKWWinGrid::KWOnMouseMove(int32 x, int32 y, uint32 flags) {
    CursorHitTestResult kind = kCursorOnNothing;
    CellCoordinates cell;
    if (InDropDownMode()) {
        // While a bar's press is held the pointer is the bar's, wherever it goes (a thumb dragged
        // off the bar follows it), and chooses no cell.
        if (mBarPressed != 0) {
            cIKWWinScrollbarControl* pressed = mBarPressed == 1 ? mpVScrollBar : mpHScrollBar;
            if (pressed != nullptr)
                return SendToBar(pressed, nKWWinMsg::kMouseMove, x, y, flags);
        }
        if (!IsPointInWindowWindowCoordinates(x, y))
            return true;
        bool handled = false, result = true;
        if (ForwardToBar(13, x, y, flags, handled, result))
            return true;
        DoCursorHitTest(x, y, kind, cell);
        if (kind == kCursorOnCell && !SameHit(mPressResult, kind, cell)) {
            ClearSelection();
            AddCellToSelection(cell.column, cell.row, true);
            mPressResult.kind = kind;
            mPressResult.cell = cell;
        }
        return true;
    }
    DoCursorHitTest(x, y, kind, cell);
    if (kind == kCursorOnNothing)
        return true;
    if ((kind == kCursorOnRowHeading || kind == kCursorOnColumnHeading || kind == kCursorOnCell) &&
        !SameHit(mHoverResult, kind, cell)) {
        CursorHitTestResultData copy;
        copy.kind = kind;
        copy.cell = cell;
        Notify(kMsgHover, reinterpret_cast<uintptr_t>(&copy));
    }
    mHoverResult.kind = kind;
    mHoverResult.cell = cell;
    return true;
}

bool cKWWinGrid::KWOnMouseWheel(int32, int32, uint32, int32 delta) {
    ScrollCellsVertically(-(delta / 100));
    return true;
}

bool cKWWinGrid::KWOnSetFocus(cIKWWin* previous) {
    if (IsFlagSet(kFlagEdit))
        Invalidate();
    return cKWWin::KWOnSetFocus(previous);
}

bool cKWWinGrid::KWOnKillFocus(cIKWWin* next) {
    if (IsFlagSet(kFlagEdit))
        Invalidate();
    return cKWWin::KWOnKillFocus(next);
}

// A drop-down hears the presses outside it through its capture. Taken away by anything but its
// own scroll bars (the game losing the pointer), the press that would close it goes elsewhere: the
// owner is told as of a press outside, and closes it as it would then.
bool cKWWinGrid::KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) {
    const bool ours =
        next != nullptr && (next == static_cast<cIKWWin*>(this) || next->IsWinInParentChain(this));
    if (!ours && IsFlagSet(kFlagDropDownMenu) && GetFlag(kWinFlagInit)) {
        mBarPressed = 0;
        Notify(kMsgDropDownOutside, 0);
    }
    return cKWWin::KWOnCaptureChanged(previous, next);
}

bool cKWWinGrid::MakeDropDown() {
    SetFlag(uint32(kFlagDropDownMenu));
    return true;
}

// ---- Sounds ----

bool cKWWinGrid::SetSoundID(int32 index, uint32 soundId) {
    if (index < 0 || index > 2)
        return false;
    mSoundIds[index] = soundId;
    return true;
}

bool cKWWinGrid::PlaySound(int32 index) {
    if (index < 0 || index > 2 || mSoundIds[index] == 0)
        return false;
    return nKWControlsHost::PlaySound(mSoundIds[index]);
}
