// The grid's life cycle, settings, areas, column widths and row heights, cell rectangles and the
// recalculation of the visible counts.
//
// Widths and heights are lazy: a column or row with a set size answers it; one with cells but no
// set size is measured once and the answer cached in its stored format; an empty one has the
// default size. Cell rectangles are measured from the first visible cell, so finding a cell near the
// view costs the same wherever the view is.
//
// Every setting that changes what the grid shows asks for a repaint (Invalidate), and one that
// changes sizes or limits for a recalculation at the next paint as well: a grid changed by its owner
// shows the change without anyone else invalidating it.
#include "ui/controls/grid/grid.h"

#include <algorithm>
#include <cmath>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/scroll_bar.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace {

constexpr uint32 kGridSystemFont = 0x68963c4c;

int32 ClampToInt32(int64 v) {
    return int32(std::clamp<int64>(v, INT32_MIN, INT32_MAX));
}

// A run of `count` indexes from `first`, cut so that it does not pass the end of the int32 range.
int64 RunEnd(int32 first, int32 count) {
    return std::min<int64>(int64(first) + count, int64(INT32_MAX) + 1);
}

} // namespace

int32 cKWWinGrid::sRecalcNesting = 0;

cKWWinGrid::cKWWinGrid(uint32 gridFlags) : mGridFlags(gridFlags) {}

cKWWinGrid::~cKWWinGrid() {
    cKWWinGrid::Shutdown();
}

bool cKWWinGrid::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinGridIID) {
        *out = static_cast<cIKWWinGrid*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

// ---- Set-up and shut-down ----

bool cKWWinGrid::Init() {
    if (GetFlag(kWinFlagInit))
        return true;
    cKWWin::Init();
    SetDefaultFormatting();
    RecalculateAll();
    return true;
}

void cKWWinGrid::SetDefaultFormatting() {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (wcm != nullptr) {
        if (mDefaultFormat.font == nullptr)
            nKWControls::ExchangeRef(mDefaultFormat.font, wcm->SystemFont(kGridSystemFont));
        if (mHeadingFormat.font == nullptr)
            nKWControls::ExchangeRef(mHeadingFormat.font, wcm->SystemFont(kGridSystemFont));
    }
    mOutlineColor = MakeFillColor(0, 0, 0);
    mColumnGridColor = 0xff000000u;
    mRowGridColor = 0xff000000u;
    struct Rgb {
        uint8 r, g, b;
    };
    static constexpr Rgb kCell[6] = {{0, 0, 0}, {255, 255, 255}, {192, 192, 192},
                                     {255, 255, 255}, {255, 255, 255}, {0, 0, 0}};
    static constexpr Rgb kHeading[6] = {{0, 0, 0},       {255, 255, 255}, {128, 128, 128},
                                        {220, 220, 220}, {0, 0, 0},       {220, 220, 255}};
    auto complete = [&](CellFormat& f, const Rgb* colors, uint8 vAlign) {
        for (int i = 0; i < 6; ++i)
            if (f.colors[i] == kColorUnset)
                f.colors[i] = MakeFillColor(colors[i].r, colors[i].g, colors[i].b);
        if (f.wrapping == -1)
            f.wrapping = 1;
        if (f.hAlign == 0)
            f.hAlign = kAlignLeft;
        if (f.vAlign == 0)
            f.vAlign = vAlign;
        if (f.borderColor == kColorUnset)
            f.borderColor = MakeFillColor(0, 0, 0);
    };
    complete(mDefaultFormat, kCell, kAlignTop);
    complete(mHeadingFormat, kHeading, kAlignCenterV);
}

bool cKWWinGrid::Shutdown() {
    DisposeOfAllCellData();
    nKWControls::DropRef(mpBackgroundBitmap);
    nKWControls::DropRef(mpOwnerDrawTarget);
    nKWControls::DropRef(mDefaultFormat.font);
    nKWControls::DropRef(mHeadingFormat.font);
    nKWControls::DropRef(mpVScrollBar);
    nKWControls::DropRef(mpHScrollBar);
    nKWControls::DropRef(mpVScrollBarImage);
    nKWControls::DropRef(mpHScrollBarImage);
    for (auto& [row, cells] : mColumnFormats.Rows())
        for (auto& [column, cell] : cells.cells)
            if (cell.value.font != nullptr)
                cell.value.font->Release();
    mColumnFormats.Clear();
    for (auto& [row, cells] : mRowFormats.Rows())
        for (auto& [column, cell] : cells.cells)
            if (cell.value.font != nullptr)
                cell.value.font->Release();
    mRowFormats.Clear();
    if (mExtraDataMode == 2 && mExtraData != nullptr)
        static_cast<cIKWUnknown*>(mExtraData)->Release();
    mExtraData = nullptr;
    return cKWWin::Shutdown();
}

// ---- Flags and settings ----

void cKWWinGrid::Recalculate() {
    mRecalcNeeded = true;
    Invalidate();
}

void cKWWinGrid::Invalidate() {
    if (mInvalidatePending)
        return;
    mInvalidatePending = true;
    InvalidateSelfAndParents();
}

void cKWWinGrid::SetFlag(uint32 bits) {
    if ((mGridFlags & bits) == 0)
        SetFlags(mGridFlags | bits);
}

void cKWWinGrid::ClearFlag(uint32 bits) {
    if ((mGridFlags & bits) != 0)
        SetFlags(mGridFlags & ~bits);
}

void cKWWinGrid::SetFlags(uint32 flags) {
    if (flags == mGridFlags)
        return;
    const uint32 changed = flags ^ mGridFlags;
    mGridFlags = flags;
    if ((changed & (kFlagHScroll | kFlagVScroll)) != 0) {
        RemoveScrollBar((flags & kFlagVScroll) == 0, (flags & kFlagHScroll) == 0);
        Recalculate();
    }
    if ((changed & kFlagDropDownMenu) != 0) {
        const bool holds = KWAmCapturing();
        if ((flags & kFlagDropDownMenu) != 0 && !holds)
            KWSetCapture();
        else if ((flags & kFlagDropDownMenu) == 0 && holds)
            KWReleaseCapture();
    }
}

uint32 cKWWinGrid::SetFlag(uint32 flag, bool on) {
    if (flag == kWinFlagEnabled) {
        if (mpVScrollBar != nullptr)
            mpVScrollBar->AsIKWWin()->SetFlag(kWinFlagEnabled, on);
        if (mpHScrollBar != nullptr)
            mpHScrollBar->AsIKWWin()->SetFlag(kWinFlagEnabled, on);
    }
    return cKWWin::SetFlag(flag, on);
}

void cKWWinGrid::SetFillColor(uint32 native) {
    cKWWin::SetFillColor(native);
    if (IsFlagSet(kFlagOpaqueBackground))
        Invalidate();
}

void cKWWinGrid::SetDefaultFont(cIKWFont* font) {
    if (font == mDefaultFormat.font)
        return;
    nKWControls::ExchangeRef(mDefaultFormat.font, font);
    Recalculate();
}

bool cKWWinGrid::SetDefaultFontColor(uint32 color, int32 index) {
    if (index < 0 || index >= 6)
        return false;
    mDefaultFormat.colors[index] = color;
    Invalidate();
    return true;
}

bool cKWWinGrid::GetDefaultFontColor(uint32& color, int32 index) {
    if (index < 0 || index >= 6)
        return false;
    color = mDefaultFormat.colors[index];
    return true;
}

bool cKWWinGrid::SetDefaultFontColorByColumns(uint32 color, int32 index, int32 firstColumn, int32 count) {
    if (index < 0 || index >= 6)
        return false;
    for (int64 c = firstColumn; c < RunEnd(firstColumn, count); ++c)
        if (CellFormatExtra* f = FindColumnFormat(int32(c), true))
            f->colors[index] = color;
    Invalidate();
    return true;
}

bool cKWWinGrid::SetDefaultFontColorByRows(uint32 color, int32 index, int32 firstRow, int32 count) {
    if (index < 0 || index >= 6)
        return false;
    for (int64 r = firstRow; r < RunEnd(firstRow, count); ++r)
        if (CellFormatExtra* f = FindRowFormat(int32(r), true))
            f->colors[index] = color;
    Invalidate();
    return true;
}

bool cKWWinGrid::SetDefaultTextWrapping(bool wrap) {
    if (wrap != IsFlagSet(kFlagCellWrap)) {
        mGridFlags ^= kFlagCellWrap;
        Recalculate();
    }
    return true;
}

bool cKWWinGrid::SetDefaultTextAlignment(int32 alignment) {
    mDefaultTextAlignment = alignment;
    Invalidate();
    return true;
}

bool cKWWinGrid::SetDefaultTextAlignmentByColumns(int32 firstColumn, int32 count, int32 alignment) {
    for (int64 c = firstColumn; c < RunEnd(firstColumn, count); ++c)
        if (CellFormatExtra* f = FindColumnFormat(int32(c), true))
            f->hAlign = uint8(alignment);
    Invalidate();
    return true;
}

bool cKWWinGrid::SetDefaultTextAlignmentByRows(int32 firstRow, int32 count, int32 alignment) {
    for (int64 r = firstRow; r < RunEnd(firstRow, count); ++r)
        if (CellFormatExtra* f = FindRowFormat(int32(r), true))
            f->hAlign = uint8(alignment);
    Invalidate();
    return true;
}

bool cKWWinGrid::GetGutters(int32& l, int32& t, int32& r, int32& b) {
    ReadGutters(mGutters, l, t, r, b);
    return true;
}

bool cKWWinGrid::SetGutters(int32 l, int32 t, int32 r, int32 b) {
    WriteGutters(mGutters, l, t, r, b);
    Recalculate();
    return true;
}

bool cKWWinGrid::GetCellGutters(int32& l, int32& t, int32& r, int32& b) {
    ReadGutters(mCellGutters, l, t, r, b);
    return true;
}

bool cKWWinGrid::SetCellGutters(int32 l, int32 t, int32 r, int32 b) {
    WriteGutters(mCellGutters, l, t, r, b);
    Invalidate();
    return true;
}

void cKWWinGrid::SetOutlineUse(bool use, uint32 color) {
    mGridFlags = use ? (mGridFlags | kFlagOutline) : (mGridFlags & ~uint32(kFlagOutline));
    mOutlineColor = color;
    Invalidate();
}

int32 cKWWinGrid::PauseRecalculations(bool pause) {
    mPauseCount += pause ? 1 : -1;
    return mPauseCount;
}

bool cKWWinGrid::SetBackgroundColor(uint32 native) {
    SetFillColor(native);
    return true;
}

bool cKWWinGrid::SetBackgroundBitmap(cIKWBuffer* bitmap) {
    if (bitmap != mpBackgroundBitmap) {
        nKWControls::ExchangeRef(mpBackgroundBitmap, bitmap);
        Invalidate();
    }
    return true;
}

bool cKWWinGrid::SetGridColors(uint32 column, uint32 row) {
    mColumnGridColor = ConvertNativeToPackedRGB(column);
    mRowGridColor = ConvertNativeToPackedRGB(row);
    Invalidate();
    return true;
}

bool cKWWinGrid::GetGridColors(uint32& column, uint32& row) {
    column = mColumnGridColor;
    row = mRowGridColor;
    return true;
}

// Default sizes are held to the range of a column's or row's own size: a negative one would let the
// walks that add sizes until the area is full run through every column number.
bool cKWWinGrid::SetDefaultColumnWidth(int32 width) {
    mDefaultColumnWidth = std::clamp(width, 0, int32(INT16_MAX));
    Recalculate();
    return true;
}

bool cKWWinGrid::SetDefaultRowHeight(int32 height) {
    mDefaultRowHeight = std::clamp(height, 0, int32(INT16_MAX));
    Recalculate();
    return true;
}

bool cKWWinGrid::SetColumnWidth(int32 firstColumn, int32 count, int32 width) {
    const int16 size = int16(std::clamp(width, 0, int32(INT16_MAX)));
    for (int64 c = firstColumn; c < RunEnd(firstColumn, count); ++c)
        if (CellFormatExtra* f = FindColumnFormat(int32(c), true))
            f->sizeSet = size;
    Recalculate();
    return true;
}

bool cKWWinGrid::SetRowHeight(int32 firstRow, int32 count, int32 height) {
    const int16 size = int16(std::clamp(height, 0, int32(INT16_MAX)));
    for (int64 r = firstRow; r < RunEnd(firstRow, count); ++r)
        if (CellFormatExtra* f = FindRowFormat(int32(r), true))
            f->sizeSet = size;
    Recalculate();
    return true;
}

bool cKWWinGrid::EnableHeaders(bool columns, bool rows) {
    if (columns)
        SetFlag(uint32(kFlagColumnHeading));
    else
        ClearFlag(kFlagColumnHeading);
    if (rows)
        SetFlag(uint32(kFlagRowHeading));
    else
        ClearFlag(kFlagRowHeading);
    return false;
}

bool cKWWinGrid::GetHeaderSizes(int32& columnHeaderHeight, int32& rowHeaderWidth) {
    columnHeaderHeight = mColumnHeaderHeight;
    rowHeaderWidth = mRowHeaderWidth;
    return true;
}

bool cKWWinGrid::SetHeaderSizes(int32 columnHeaderHeight, int32 rowHeaderWidth) {
    mColumnHeaderHeight = columnHeaderHeight;
    mRowHeaderWidth = rowHeaderWidth;
    Recalculate();
    return true;
}

bool cKWWinGrid::SetHeadingFormat(const CellFormat& format) {
    cIKWFont* font = mHeadingFormat.font;
    mHeadingFormat = format;
    mHeadingFormat.font = font;
    nKWControls::ExchangeRef(mHeadingFormat.font, format.font);
    Recalculate();
    return true;
}

bool cKWWinGrid::GetColumnHeading(int32 column, cIKWString& out) {
    out.Copy(mColumnHeadings[uint32(column)]);
    return true;
}

bool cKWWinGrid::SetColumnHeading(int32 column, const cIKWString& text) {
    mColumnHeadings[uint32(column)].Copy(text);
    Invalidate();
    return true;
}

bool cKWWinGrid::GetRowHeading(int32 row, cIKWString& out) {
    out.Copy(mRowHeadings[uint32(row)]);
    return true;
}

bool cKWWinGrid::SetRowHeading(int32 row, const cIKWString& text) {
    mRowHeadings[uint32(row)].Copy(text);
    Invalidate();
    return true;
}

bool cKWWinGrid::ClearAllRowHeadings() {
    mRowHeadings.clear();
    Invalidate();
    return true;
}

bool cKWWinGrid::ClearAllColumnHeadings() {
    mColumnHeadings.clear();
    Invalidate();
    return true;
}

bool cKWWinGrid::EnableFixedRanges(bool columns, bool rows) {
    if (columns) {
        mGridFlags |= kFlagFixedColumnCount;
    } else {
        mGridFlags &= ~uint32(kFlagFixedColumnCount);
        mColumnLimit = -1;
    }
    if (rows) {
        mGridFlags |= kFlagFixedRowCount;
    } else {
        mGridFlags &= ~uint32(kFlagFixedRowCount);
        mRowLimit = -1;
    }
    Recalculate();
    return true;
}

bool cKWWinGrid::SetCellLimits(int32 columns, int32 rows) {
    mColumnLimit = columns;
    mRowLimit = rows;
    Recalculate();
    return true;
}

bool cKWWinGrid::GetCellLimits(int32& columns, int32& rows) {
    columns = mColumnLimit;
    rows = mRowLimit;
    return true;
}

bool cKWWinGrid::IsColumnWithinBounds(int32 column) {
    return mColumnLimit == -1 || mColumnLimit == 0 || (column >= 0 && column < mColumnLimit);
}

bool cKWWinGrid::IsRowWithinBounds(int32 row) {
    return mRowLimit == -1 || mRowLimit == 0 || (row >= 0 && row < mRowLimit);
}

bool cKWWinGrid::IsCellWithinBounds(int32 column, int32 row) {
    return IsColumnWithinBounds(column) && IsRowWithinBounds(row);
}

bool cKWWinGrid::GetMostRecentlyAddedCell(int32& column, int32& row) {
    column = mMostRecentCell.column;
    row = mMostRecentCell.row;
    return column != -1;
}

bool cKWWinGrid::Refresh() {
    RecalculateAll();
    mRecalcNeeded = true;
    return true;
}

// ---- Areas ----

bool cKWWinGrid::GetGridArea(cJNRect& area) {
    // The gutters are a script's and may lie anywhere in the 32-bit range.
    area = cJNRect(mGutters[0], mGutters[1], ClampToInt32(int64(GetW()) - mGutters[2]),
                   ClampToInt32(int64(GetH()) - mGutters[3]));
    return true;
}

bool cKWWinGrid::GetCellArea(cJNRect& area) {
    GetGridArea(area);
    if (IsFlagSet(kFlagColumnHeading))
        area.top = ClampToInt32(int64(area.top) + mColumnHeaderHeight);
    if (IsFlagSet(kFlagRowHeading))
        area.left = ClampToInt32(int64(area.left) + mRowHeaderWidth);
    if (mpVScrollBar != nullptr)
        area.right = ClampToInt32(int64(area.right) - mpVScrollBar->AsIKWWin()->GetW());
    if (mpHScrollBar != nullptr)
        area.bottom = ClampToInt32(int64(area.bottom) - mpHScrollBar->AsIKWWin()->GetH());
    return true;
}

bool cKWWinGrid::GetColumnHeaderArea(int32 column, cJNRect& area) {
    if (!IsFlagSet(kFlagColumnHeading))
        return false;
    if (column == -1) {
        area = cJNRect(mGutters[0], mGutters[1], ClampToInt32(int64(GetW()) - mGutters[2]),
                       ClampToInt32(int64(mGutters[1]) + mColumnHeaderHeight));
        return true;
    }
    // The column's edges as GetCellRect(column, 0) gives them; the row half is not needed.
    cJNRect cells;
    GetCellArea(cells);
    area.left = ClampToInt32(cells.left + ColumnSpan(mFirstVisibleColumn, column));
    area.right = ClampToInt32(int64(area.left) + GetColumnWidthInternal(column));
    area.top = mGutters[1];
    area.bottom = ClampToInt32(int64(mGutters[1]) + mColumnHeaderHeight);
    return true;
}

bool cKWWinGrid::GetRowHeaderArea(int32 row, cJNRect& area) {
    if (!IsFlagSet(kFlagRowHeading))
        return false;
    if (row == -1) {
        area = cJNRect(mGutters[0], mGutters[1], ClampToInt32(int64(mGutters[0]) + mRowHeaderWidth),
                       ClampToInt32(int64(GetH()) - mGutters[3]));
        return true;
    }
    cJNRect cells;
    GetCellArea(cells);
    area.top = ClampToInt32(cells.top + RowSpan(mFirstVisibleRow, row));
    area.bottom = ClampToInt32(int64(area.top) + GetRowHeightInternal(row));
    area.left = mGutters[0];
    area.right = ClampToInt32(int64(mGutters[0]) + mRowHeaderWidth);
    return true;
}

bool cKWWinGrid::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    cKWWin::SetArea(left, top, right, bottom);
    if (GetFlag(kWinFlagInit)) {
        cJNRect grid, cells;
        GetGridArea(grid);
        GetCellArea(cells);
        mGridAreaWidth = ClampToInt32(int64(grid.right) - grid.left);
        mGridAreaHeight = ClampToInt32(int64(grid.bottom) - grid.top);
        mCellAreaWidth = ClampToInt32(int64(cells.right) - cells.left);
        mCellAreaHeight = ClampToInt32(int64(cells.bottom) - cells.top);
        Recalculate();
    }
    return true;
}

// ---- Stored column and row formats ----

cKWWinGrid::CellFormatExtra* cKWWinGrid::FindColumnFormat(int32 column, bool create) {
    CellFormatExtra* f = mColumnFormats.Find(0, column);
    if (f == nullptr && create && mColumnFormats.Set(0, column, CellFormatExtra()))
        f = mColumnFormats.Find(0, column);
    return f;
}

cKWWinGrid::CellFormatExtra* cKWWinGrid::FindRowFormat(int32 row, bool create) {
    CellFormatExtra* f = mRowFormats.Find(row, 0);
    if (f == nullptr && create && mRowFormats.Set(row, 0, CellFormatExtra()))
        f = mRowFormats.Find(row, 0);
    return f;
}

void cKWWinGrid::SetSizeCachedActualForColumn(int32 first, int32 count, int32 size) {
    const bool toEnd = count == 0x7fffffff;
    if (toEnd)
        count = ClampToInt32((mColumnLimit != -1 && mColumnLimit != 0) ? int64(mColumnLimit) - first : int64(0x7fffffff) - first);
    if (toEnd && size == -1) {
        for (auto& [row, cells] : mColumnFormats.Rows())
            for (auto& [column, cell] : cells.cells)
                const_cast<CellFormatExtra&>(cell.value).sizeCachedActual = -1;
        return;
    }
    if (size == -1) {
        // Only stored formats can hold a cached size: visit those of the run.
        if (const auto* cells = mColumnFormats.RowCells(0))
            for (auto it = cells->lower_bound(first); it != cells->end() && it->first < RunEnd(first, count); ++it)
                const_cast<CellFormatExtra&>(it->second.value).sizeCachedActual = -1;
        return;
    }
    for (int64 c = first; c < RunEnd(first, count); ++c)
        if (CellFormatExtra* f = FindColumnFormat(int32(c), true))
            f->sizeCachedActual = int16(std::clamp(size, 0, int32(INT16_MAX)));
}

void cKWWinGrid::SetSizeCachedActualForRow(int32 first, int32 count, int32 size) {
    const bool toEnd = count == 0x7fffffff;
    if (toEnd)
        count = ClampToInt32((mRowLimit != -1 && mRowLimit != 0) ? int64(mRowLimit) - first : int64(0x7fffffff) - first);
    if (toEnd && size == -1) {
        for (auto& [row, cells] : mRowFormats.Rows())
            for (auto& [column, cell] : cells.cells)
                const_cast<CellFormatExtra&>(cell.value).sizeCachedActual = -1;
        return;
    }
    if (size == -1) {
        const auto& rows = mRowFormats.Rows();
        for (auto it = rows.lower_bound(first); it != rows.end() && it->first < RunEnd(first, count); ++it)
            for (auto& [column, cell] : it->second.cells)
                const_cast<CellFormatExtra&>(cell.value).sizeCachedActual = -1;
        return;
    }
    for (int64 r = first; r < RunEnd(first, count); ++r)
        if (CellFormatExtra* f = FindRowFormat(int32(r), true))
            f->sizeCachedActual = int16(std::clamp(size, 0, int32(INT16_MAX)));
}

// ---- Widths and heights ----

int32 cKWWinGrid::GetColumnWidthInternal(int32 column) {
    if (const CellFormatExtra* f = mColumnFormats.Find(0, column)) {
        if (f->sizeSet != -1)
            return f->sizeSet;
        if (f->sizeCachedActual != -1)
            return f->sizeCachedActual;
    } else if (!mCells.ColumnUsed(column)) {
        return mDefaultColumnWidth;
    }
    const int32 width = mDefaultColumnWidth;
    SetSizeCachedActualForColumn(column, 1, width);
    return width;
}

int32 cKWWinGrid::GetRowHeightInternal(int32 row) {
    const int32 base = (mRowLimit != -1 && mRowLimit != 0) ? mCellAreaHeight / mRowLimit : mDefaultRowHeight;
    const auto* cells = mCells.RowCells(row);
    if (const CellFormatExtra* f = mRowFormats.Find(row, 0)) {
        if (f->sizeSet != -1)
            return f->sizeSet;
        if (f->sizeCachedActual != -1)
            return f->sizeCachedActual;
    } else if (cells == nullptr) {
        return mDefaultRowHeight;
    }
    int32 height = base;
    if (cells != nullptr)
        for (const auto& [column, cell] : *cells)
            height = std::max(height, CalculateCellHeight(column, row, cell.value));
    SetSizeCachedActualForRow(row, 1, height);
    return height;
}

int32 cKWWinGrid::CalculateCellHeight(int32 column, int32 row, CellData* cell) {
    if (cell == nullptr)
        cell = FindCell(column, row);
    int32 height = mDefaultRowHeight;
    if (cell != nullptr && cell->data != nullptr) {
        if (cell->type == kCellTypeText) {
            const auto* text = static_cast<const cJNString*>(cell->data);
            CellFormat format;
            GetCellFormat(column, row, format);
            const uint32 charHeight = format.font != nullptr ? format.font->CharHeight(nullptr, 0) : 0;
            if (text->Strlen() > 0 && charHeight != 0) {
                // The cell's paragraph steps down by the line height (with the font's line
                // spacing): rows measured by the character height alone lost their last lines.
                const int32 lineHeight = format.font->GetLineHeight();
                const int64 step = lineHeight > 0 ? lineHeight : int64(charHeight);
                uint32 lines = 1;
                if (!IsFlagSet(kFlagCellOverlap | kFlagCellWrap))
                    lines = format.font->CalculateNumberOfLines(text->Data(), text->Strlen(),
                                                                uint32(std::max(GetColumnWidthInternal(column), 0)));
                height = ClampToInt32(int64(lines) * step);
            }
        } else if (cell->type == kCellTypeWindow) {
            height = static_cast<cIKWWin*>(cell->data)->GetH();
        } else if (cell->type == kCellTypeBitmap) {
            height = int32(static_cast<cIKWBuffer*>(cell->data)->Height());
        }
    }
    return ClampToInt32(int64(height) + mCellGutters[1] + mCellGutters[3]);
}

int32 cKWWinGrid::GetColumnWidth(int32 firstColumn, int32 count) {
    int64 sum = 0;
    const int64 end = RunEnd(firstColumn, count);
    for (int64 c = firstColumn; c < end;) {
        const SizeRun run = RunFrom(true, c, end);
        sum += run.count * run.size;
        c += run.count;
    }
    return ClampToInt32(sum);
}

int32 cKWWinGrid::GetRowHeight(int32 firstRow, int32 count) {
    int64 sum = 0;
    const int64 end = RunEnd(firstRow, count);
    for (int64 r = firstRow; r < end;) {
        const SizeRun run = RunFrom(false, r, end);
        sum += run.count * run.size;
        r += run.count;
    }
    return ClampToInt32(sum);
}

namespace {

// The first key at or after `from`, or `none`.
template <class Map> int64 KeyFrom(const Map& keys, int64 from, int64 none) {
    if (from > INT32_MAX)
        return none;
    const auto it = keys.lower_bound(int32(std::max<int64>(from, INT32_MIN)));
    return it == keys.end() ? none : int64(it->first);
}

// The last key before `before`, or `none`.
template <class Map> int64 KeyBefore(const Map& keys, int64 before, int64 none) {
    if (before <= INT32_MIN)
        return none;
    auto it = before > INT32_MAX ? keys.end() : keys.lower_bound(int32(before));
    if (it == keys.begin())
        return none;
    return int64((--it)->first);
}

} // namespace

cKWWinGrid::SizeRun cKWWinGrid::RunFrom(bool columns, int64 index, int64 end) {
    if (index >= end)
        return {0, 0};
    // The second store is asked only when the first does not hold the index itself.
    int64 next = 0;
    if (columns) {
        next = KeyFrom(mCells.ColumnCounts(), index, end);
        if (next != index)
            if (const auto* formats = mColumnFormats.RowCells(0))
                next = std::min(next, KeyFrom(*formats, index, end));
    } else {
        next = KeyFrom(mRowFormats.Rows(), index, end);
        if (next != index)
            next = std::min(next, KeyFrom(mCells.Rows(), index, end));
    }
    if (next == index)
        return {1, columns ? GetColumnWidthInternal(int32(index)) : GetRowHeightInternal(int32(index))};
    return {std::min(next, end) - index, columns ? mDefaultColumnWidth : mDefaultRowHeight};
}

cKWWinGrid::SizeRun cKWWinGrid::RunBefore(bool columns, int64 index, int64 floor) {
    if (index <= floor)
        return {0, 0};
    int64 last = 0;
    if (columns) {
        last = KeyBefore(mCells.ColumnCounts(), index, floor - 1);
        if (const auto* formats = mColumnFormats.RowCells(0))
            last = std::max(last, KeyBefore(*formats, index, floor - 1));
    } else {
        last = std::max(KeyBefore(mRowFormats.Rows(), index, floor - 1), KeyBefore(mCells.Rows(), index, floor - 1));
    }
    if (last == index - 1)
        return {1, columns ? GetColumnWidthInternal(int32(last)) : GetRowHeightInternal(int32(last))};
    return {index - std::max(last + 1, floor), columns ? mDefaultColumnWidth : mDefaultRowHeight};
}

int64 cKWWinGrid::WalkToEdge(bool columns, int64 index, int64 end, int64& edge, int64 limit, int32* reachedSize) {
    while (index < end) {
        const SizeRun run = RunFrom(columns, index, end);
        int64 walked = run.count;
        bool reached = false;
        if (run.size > 0 && edge + run.count * run.size >= limit) {
            walked = std::max<int64>((limit - edge + run.size - 1) / run.size, 1);
            reached = true;
        } else if (run.size <= 0 && edge + run.size >= limit) {
            walked = 1;
            reached = true;
        }
        edge += walked * run.size;
        index += walked;
        if (reached) {
            if (reachedSize != nullptr)
                *reachedSize = run.size;
            return index - 1;
        }
    }
    return end;
}

int64 cKWWinGrid::ColumnSpan(int32 from, int32 to) {
    int64 sum = 0;
    const int64 end = std::max(from, to);
    for (int64 c = std::min(from, to); c < end;) {
        const SizeRun run = RunFrom(true, c, end);
        sum += run.count * run.size;
        c += run.count;
    }
    return to < from ? -sum : sum;
}

int64 cKWWinGrid::RowSpan(int32 from, int32 to) {
    int64 sum = 0;
    const int64 end = std::max(from, to);
    for (int64 r = std::min(from, to); r < end;) {
        const SizeRun run = RunFrom(false, r, end);
        sum += run.count * run.size;
        r += run.count;
    }
    return to < from ? -sum : sum;
}

bool cKWWinGrid::GetCellRect(int32 column, int32 row, cJNRect& rect) {
    cJNRect cells;
    GetCellArea(cells);
    // The offset from the first visible cell: the same sum as from cell 0 less the part before the
    // first visible one, without walking what lies before.
    rect.left = ClampToInt32(cells.left + ColumnSpan(mFirstVisibleColumn, column));
    rect.right = ClampToInt32(int64(rect.left) + GetColumnWidthInternal(column));
    rect.top = ClampToInt32(cells.top + RowSpan(mFirstVisibleRow, row));
    rect.bottom = ClampToInt32(int64(rect.top) + GetRowHeightInternal(row));
    return true;
}

bool cKWWinGrid::GetCellUsedRange(cJNRect& range) {
    int32 l = 0, t = 0, r = 0, b = 0;
    if (!mCells.UsedSpan(l, t, r, b)) {
        range = cJNRect(0, 0, 0, 0);
        return false;
    }
    range = cJNRect(l, t, r, b);
    return true;
}

int32 cKWWinGrid::ColumnTotal() {
    if (IsFlagSet(kFlagPastLastColumn))
        return mColumnLimit;
    cJNRect used;
    GetCellUsedRange(used);
    return ClampToInt32(int64(used.right) + 1); // a cell may sit in the last column
}

int32 cKWWinGrid::RowTotal() {
    if (IsFlagSet(kFlagPastLastRow))
        return mRowLimit;
    cJNRect used;
    GetCellUsedRange(used);
    return ClampToInt32(int64(used.bottom) + 1);
}

bool cKWWinGrid::UnboundedColumns() const {
    return (mColumnLimit == -1 || mColumnLimit == 0) && (mGridFlags & kFlagPastLastColumn) != 0;
}

bool cKWWinGrid::UnboundedRows() const {
    return (mRowLimit == -1 || mRowLimit == 0) && (mGridFlags & kFlagPastLastRow) != 0;
}

// ---- Recalculation ----

float cKWWinGrid::CountVisible(bool columns, int32 areaSize) {
    const int32 limit = columns ? mColumnLimit : mRowLimit;
    int64 end = (limit != -1 && limit != 0) ? limit : 0x7fffffff;
    if (!IsFlagSet(columns ? kFlagPastLastColumn : kFlagPastLastRow)) {
        cJNRect used;
        GetCellUsedRange(used);
        const int32 last = columns ? used.right : used.bottom;
        if (last <= end)
            end = int64(last) + 1;
    }
    // The whole columns are counted as the single-precision sum of ones the count has always been:
    // past 2^24 one more no longer changes it.
    int64 whole = 0;
    float fraction = 0.0f;
    int64 sum = 0;
    int32 emptyRun = 0;
    for (int64 i = columns ? mFirstVisibleColumn : mFirstVisibleRow; i < end;) {
        const SizeRun run = RunFrom(columns, i, end);
        const int32 size = run.size;
        // How many of the run fit whole.
        int64 take = 0;
        if (size > 0)
            take = std::clamp<int64>((int64(areaSize) - sum) / size, 0, run.count);
        else if (size == 0)
            take = sum <= areaSize ? std::min<int64>(run.count, kMaxEmptyWalk - emptyRun) : 0;
        else
            take = sum + size <= areaSize ? 1 : 0; // a measured size, alone in its run
        whole += take;
        sum += take * size;
        if (take > 0)
            emptyRun = size == 0 ? emptyRun + int32(take) : 0;
        // Columns of no width never fill the area: the walk stops after a bounded run of them.
        if (emptyRun >= kMaxEmptyWalk)
            break;
        if (take < run.count) {
            // Only an area smaller than nothing gets here with a column of no width: no fraction then.
            const float part = size > 0 ? float(areaSize - sum) / float(size) : 0.0f;
            if (std::fabs(part) > 0.05f)
                fraction = part;
            break;
        }
        i += run.count;
    }
    float count = float(std::min<int64>(whole, int64(1) << 24));
    if (fraction != 0.0f)
        count += fraction;
    return count;
}

bool cKWWinGrid::RecalculateAll() {
    if (sRecalcNesting >= 2)
        return true;
    ++sRecalcNesting;
    if (mPauseCount <= 0 && GetFlag(kWinFlagInit)) {
        cJNRect grid, cells;
        GetGridArea(grid);
        GetCellArea(cells);
        mGridAreaWidth = ClampToInt32(int64(grid.right) - grid.left);
        mGridAreaHeight = ClampToInt32(int64(grid.bottom) - grid.top);
        mCellAreaWidth = ClampToInt32(int64(cells.right) - cells.left);
        mCellAreaHeight = ClampToInt32(int64(cells.bottom) - cells.top);
        mVisibleColumnCount = CountVisible(true, mCellAreaWidth);
        mVisibleRowCount = CountVisible(false, mCellAreaHeight);
        const bool hadV = mpVScrollBar != nullptr, hadH = mpHScrollBar != nullptr;
        TestForPossibleScrollBarAdditionOrRemoval();
        if (hadV != (mpVScrollBar != nullptr) || hadH != (mpHScrollBar != nullptr))
            RecalculateAll();
        if (sRecalcNesting == 1)
            PlaceAllCellWindows();
    }
    mRecalcNeeded = false;
    --sRecalcNesting;
    return true;
}
