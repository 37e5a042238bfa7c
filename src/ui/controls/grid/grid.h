// cKWWinGrid, the grid control (interface in grid_interface.h). One class, because its pieces call
// each other in circles: sizes need the cell store, the store resets sizes and moves cell windows,
// recalculation adds scroll bars that shrink the cell area and so recalculates again. The members
// are spread over files by idea:
//   grid.cpp          life cycle, settings, areas, column widths and row heights, RecalculateAll
//   grid_cells.cpp    the cell store: records, formats, contents, extra data, MakeRoom, clearing
//   grid_rows.cpp     whole-row and whole-column deletes, copies and moves, sorting, text search
//   grid_scroll.cpp   the visible range, scrolling and the two scroll bars
//   grid_paint.cpp    painting and owner drawing
//   grid_input.cpp    keys, mouse, hit tests, selection, list-box and drop-down use, sounds
//   grid_windows.cpp  child windows placed in cells
//
// Sizes are computed lazily and cached in the column and row formats; recalculation and repainting
// are deferred to the next paint. Everything that a paint touches is found from the first visible
// cell onwards (the used range is kept by the store, cell rectangles are measured from the first
// visible cell), so painting costs the same in a grid of a hundred cells as in one of millions.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "ui/base/controls/grid_interface.h"
#include "ui/base/win/kw_win.h"
#include "util/text/jn_string.h"

class cIKWWinScrollbarControl;

class cKWWinGrid : public cKWWin, public cIKWWinGrid {
public:
    // A walk over empty (0-wide) columns or rows stops after this many in a row.
    static constexpr int32 kMaxEmptyWalk = 1024;

    explicit cKWWinGrid(uint32 gridFlags = kFlagsDefault);
    ~cKWWinGrid() override;

    // ---- object ----
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWWin::AddRef(); }
    uint32 Release() override { return cKWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    cIKWWin* AsIKWWin() override { return this; }

    // ---- structure and settings ----
    bool Refresh() override;
    using cKWWin::SetArea;
    bool SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    bool GetGridArea(cJNRect& area) override;
    bool GetCellArea(cJNRect& area) override;
    using cKWWin::SetFlag;
    void SetFlag(uint32 bits) override;
    void SetFlags(uint32 flags) override;
    void ClearFlag(uint32 bits) override;
    bool IsFlagSet(uint32 bits) override { return (mGridFlags & bits) != 0; }
    uint32 GetFlags() override { return mGridFlags; }
    void SetDefaultFont(cIKWFont* font) override;
    cIKWFont* GetDefaultFont() override { return mDefaultFormat.font; }
    bool SetDefaultFontColor(uint32 color, int32 index) override;
    bool GetDefaultFontColor(uint32& color, int32 index) override;
    bool SetDefaultFontColorByColumns(uint32 color, int32 index, int32 firstColumn, int32 count) override;
    bool SetDefaultFontColorByRows(uint32 color, int32 index, int32 firstRow, int32 count) override;
    bool SetDefaultTextWrapping(bool wrap) override;
    bool GetDefaultTextWrapping() override { return IsFlagSet(kFlagCellWrap); }
    bool GetGutters(int32& l, int32& t, int32& r, int32& b) override;
    bool SetGutters(int32 l, int32 t, int32 r, int32 b) override;
    bool GetCellGutters(int32& l, int32& t, int32& r, int32& b) override;
    bool SetCellGutters(int32 l, int32 t, int32 r, int32 b) override;
    void SetOutlineUse(bool use, uint32 color) override;
    uint32 GetOutlineColor() override { return mOutlineColor; }
    int32 PauseRecalculations(bool pause) override;
    bool EnableFixedRanges(bool columns, bool rows) override;
    bool SetCellLimits(int32 columns, int32 rows) override;
    bool GetCellLimits(int32& columns, int32& rows) override;
    bool GetCellUsedRange(cJNRect& range) override;
    bool IsColumnWithinBounds(int32 column) override;
    bool IsRowWithinBounds(int32 row) override;
    bool IsCellWithinBounds(int32 column, int32 row) override;
    bool GetMostRecentlyAddedCell(int32& column, int32& row) override;
    bool SetBackgroundColor(uint32 native) override;
    bool SetBackgroundBitmap(cIKWBuffer* bitmap) override;
    bool SetGridColors(uint32 column, uint32 row) override;
    bool GetGridColors(uint32& column, uint32& row) override;
    bool SetDefaultTextAlignment(int32 alignment) override;
    bool SetDefaultTextAlignmentByColumns(int32 firstColumn, int32 count, int32 alignment) override;
    bool SetDefaultTextAlignmentByRows(int32 firstRow, int32 count, int32 alignment) override;
    int32 GetDefaultTextAlignment() override { return mDefaultTextAlignment; }
    bool SetDefaultColumnWidth(int32 width) override;
    bool SetColumnWidth(int32 firstColumn, int32 count, int32 width) override;
    bool SetDefaultRowHeight(int32 height) override;
    bool SetRowHeight(int32 firstRow, int32 count, int32 height) override;
    int32 GetDefaultColumnWidth() override { return mDefaultColumnWidth; }
    int32 GetDefaultRowHeight() override { return mDefaultRowHeight; }
    int32 GetColumnWidth(int32 firstColumn, int32 count) override;
    int32 GetRowHeight(int32 firstRow, int32 count) override;
    bool GetColumnHeaderArea(int32 column, cJNRect& area) override;
    bool GetRowHeaderArea(int32 row, cJNRect& area) override;
    bool EnableHeaders(bool columns, bool rows) override;
    bool GetHeaderSizes(int32& columnHeaderHeight, int32& rowHeaderWidth) override;
    bool SetHeaderSizes(int32 columnHeaderHeight, int32 rowHeaderWidth) override;
    bool SetHeadingFormat(const CellFormat& format) override;
    bool GetColumnHeading(int32 column, cIKWString& out) override;
    bool SetColumnHeading(int32 column, const cIKWString& text) override;
    bool GetRowHeading(int32 row, cIKWString& out) override;
    bool SetRowHeading(int32 row, const cIKWString& text) override;
    bool ClearAllRowHeadings() override;
    bool ClearAllColumnHeadings() override;
    bool GetCellRect(int32 column, int32 row, cJNRect& rect) override;

    // ---- cell store ----
    bool GetCellFormat(int32 column, int32 row, CellFormat& out) override;
    bool SetCellFormat(int32 column, int32 row, const CellFormat& format) override;
    bool ClearCellFormat(int32 column, int32 row) override;
    bool GetColCellFormatExtra(int32 column, CellFormatExtra*& out) override;
    bool GetRowCellFormatExtra(int32 row, CellFormatExtra*& out) override;
    bool GetColRowCellFormatExtra(int32 column, int32 row, CellFormatExtra*& out) override;
    bool SetCellFont(int32 column, int32 row, cIKWFont* font) override;
    bool SetCellColors(int32 column, int32 row, int32 index, uint32 color) override;
    bool SetCellWrapping(int32 column, int32 row, int32 wrap) override;
    bool SetCellAlignment(int32 column, int32 row, int32 horizontal, int32 vertical) override;
    bool SetCellBorder(int32 column, int32 row, int32 border, int32 borderColor) override;
    bool GetCellType(int32 column, int32 row, int32& type) override;
    bool ClearCell(int32 column, int32 row) override;
    bool ClearCellRect(int32 column, int32 row, int32 columnCount, int32 rowCount) override;
    bool ClearAllCells() override;
    bool DeleteCell(int32, int32, int32, int32) override { return false; }
    bool GetCellTextValue(int32 column, int32 row, cIKWString& out) override;
    bool SetCellTextValue(int32 column, int32 row, const char* text, uint32 length, int32 shiftMode,
                          bool editable) override;
    bool GetCellBitmap(int32 column, int32 row, cIKWBuffer*& out) override;
    bool SetCellBitmap(int32 column, int32 row, cIKWBuffer* bitmap, int32 shiftMode) override;
    bool SetCellExtraData(int32 column, int32 row, void* data) override;
    void* GetCellExtraData(int32 column, int32 row) override;
    bool SetColumnExtraData(int32 column, void* data) override;
    void* GetColumnExtraData(int32 column) override;
    bool SetRowExtraData(int32 row, void* data) override;
    void* GetRowExtraData(int32 row) override;
    bool SetExtraData(void* data) override;
    void* GetExtraData() override { return mExtraData; }
    bool GetCellExtraDataObject(int32 column, int32 row, uint32 iid, void** out) override;
    bool SetCellExtraDataObject(int32 column, int32 row, cIKWUnknown* object) override;
    bool GetExtraDataObject(uint32 iid, void** out) override;
    bool SetExtraDataObject(cIKWUnknown* object) override;
    // The cell matrix itself, to read.
    bool GetMatrixData(const cJNSparseMatrix<CellData*>*& matrix);

    // ---- rows and columns, sorting, search ----
    bool DeleteColumns(int32 firstColumn, int32 count, int32 shiftMode) override;
    bool DeleteRows(int32 firstRow, int32 count, int32 shiftMode) override;
    bool CopyColumns(int32 fromColumn, int32 toColumn, int32 count, bool move) override;
    bool CopyRows(int32 fromRow, int32 toRow, int32 count, bool move) override;
    void SortColumn(int32 column, int32 direction, bool allColumns, tCompare compare) override;
    void SortRow(int32 row, int32 direction, bool allRows, tCompare compare) override;
    static int DefaultSortFunction(const CellData* a, const CellData* b);
    bool FindCellText(const char* text, uint32 length, int32 firstColumn, int32 columnCount, int32 firstRow,
                      int32 rowCount, int32& outColumn, int32& outRow, bool wholeCell) override;

    // ---- scrolling ----
    bool ScrollCellsVertically(int32 rows) override;
    bool ScrollCellsHorizontally(int32 columns) override;
    bool ScrollPagesVertically(int32 pages) override;
    bool ScrollPagesHorizontally(int32 pages) override;
    bool ScrollToColumn(int32 column) override;
    bool ScrollToRow(int32 row) override;
    bool ScrollToCell(int32 column, int32 row) override;
    bool GetCellVisibleRange(cJNRect& range) override;
    bool IsCellVisible(int32 column, int32 row) override;
    bool MakeCellVisible(int32 column, int32 row) override;
    bool GetFirstVisibleCell(int32& column, int32& row) override;
    bool SetFirstVisibleCell(int32 column, int32 row) override;
    bool GetVisibleColumnAndRowCount(float& columns, float& rows) override;
    bool SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) override;
    bool SetScrollBarImageHorizontal(cIKWBuffer* image, const cJNRect& rect) override;

    // ---- painting ----
    bool KWPaint() override;
    bool SetOwnerDrawNotification(cIKWMessageTarget* target) override;
    bool GetBufferToDrawTo(cIKWBuffer*& buffer, cJNRect& area) override;
    using cKWWin::GetBufferToDrawTo;

    // ---- input and selection ----
    bool ActLikeAListbox(int32 columns, int32 maxSelections, bool allowNone) override;
    bool GetSelectionRules(int32& rule, int32& maxCount) override;
    bool SetSelectionRules(int32 rule, int32 maxCount) override;
    int32 GetSelectionCount() override { return int32(mSelection.size()); }
    bool GetSelection(int32& column, int32& row) override;
    bool GetSelection(CellCoordinates* out, int32& count) override;
    bool SetSelection(int32 column, int32 row) override;
    bool AddCellToSelection(int32 column, int32 row, bool select) override;
    bool GetCellIsSelected(int32 column, int32 row) override;
    bool ClearSelection() override;
    bool DoCursorHitTest(int32 x, int32 y, CursorHitTestResult& kind, CellCoordinates& cell) override;
    bool MakeDropDown() override;
    bool SetSoundID(int32 index, uint32 soundId) override;
    bool PlaySound(int32 index);
    bool KWOnCharacter(char c) override { return cKWWin::KWOnCharacter(c); }
    bool KWOnKeyDown(uint32 key, uint32 flags) override;
    bool KWOnKeyUp(uint32 key, uint32 flags) override;
    bool KWOnMouseDownL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseUpL(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseMove(int32 x, int32 y, uint32 flags) override;
    bool KWOnMouseWheel(int32 x, int32 y, uint32 flags, int32 delta) override;
    bool KWOnSetFocus(cIKWWin* previous) override;
    bool KWOnKillFocus(cIKWWin* next) override;
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override;
    bool DoMessage(cKWMessage& message) override;
    void SetFillColor(uint32 native) override;
    using cKWWin::SetFillColor;
    uint32 SetFlag(uint32 flag, bool on) override;

    // ---- cell windows ----
    bool GetCellWindow(int32 column, int32 row, cIKWWin*& window) override;
    bool SetCellWindow(int32 column, int32 row, cIKWWin* window, bool fitWidth, bool fitHeight,
                       int32 shiftMode) override;
    bool IsWindowACellWindow(cIKWWin* window, uint32 id, int32* column, int32* row) override;
    void ResizeColumnToFitCellWindows(int32 firstColumn, int32 count) override;

    // ---- internal, open to the grid's own tests ----
    bool RecalculateAll();
    void Invalidate();
    void select_block(int64 left, int64 right, int64 top, int64 bottom);
    // The places of a block that hold cells, by the rule, from (column, row) on in the block's order.
    std::vector<CellCoordinates> held_places(int64 left, int64 right, int64 top, int64 bottom, int64 column,
                                             int64 row) const;
    // Whether the selection holds at most one entry and has it (or may hold none).
    bool SingleChoiceTaken() const;
    bool drop_cell(int32 column, int32 row);
    bool RecalcNeeded() const { return mRecalcNeeded; }
    bool MakeRoom(int32 column, int32 row, int32 count, int32 shiftMode);
    bool MakeRoomForRow(int32 row, int32 count, int32 shiftMode);
    bool MakeRoomForColumn(int32 column, int32 count, int32 shiftMode);
    cIKWWinScrollbarControl* VerticalScrollBar() const { return mpVScrollBar; }
    cIKWWinScrollbarControl* HorizontalScrollBar() const { return mpHScrollBar; }

private:
    struct cWindowEntry {
        cIKWWin* window;
        int32 column;
        int32 row;
    };
    struct cWindowOrder {
        bool operator()(const cWindowEntry& a, const cWindowEntry& b) const {
            return reinterpret_cast<uintptr_t>(a.window) < reinterpret_cast<uintptr_t>(b.window);
        }
    };

    // grid.cpp
    void SetDefaultFormatting();
    void Recalculate(); // recalcNeeded = 1 and Invalidate
    int32 GetColumnWidthInternal(int32 column);
    int32 GetRowHeightInternal(int32 row);
    int32 CalculateCellHeight(int32 column, int32 row, CellData* cell);
    void SetSizeCachedActualForColumn(int32 first, int32 count, int32 size);
    void SetSizeCachedActualForRow(int32 first, int32 count, int32 size);
    CellFormatExtra* FindColumnFormat(int32 column, bool create);
    CellFormatExtra* FindRowFormat(int32 row, bool create);
    // Columns (rows) come in runs: one with a stored format or cells is measured on its own, and
    // those between two such all have the default size, so a walk over the sizes costs what the
    // grid holds rather than how far it goes. The run that starts at `index` and ends by `end`, and
    // the one that ends just before `index` and starts no earlier than `floor`.
    struct SizeRun {
        int64 count;
        int32 size;
    };
    SizeRun RunFrom(bool columns, int64 index, int64 end);
    SizeRun RunBefore(bool columns, int64 index, int64 floor);
    // Walks from `index` towards `end` adding the sizes to `edge`, and stops after the first one
    // that takes it to `limit` or past; answers that one's index (and its size, when asked for), or
    // `end` when none does.
    int64 WalkToEdge(bool columns, int64 index, int64 end, int64& edge, int64 limit, int32* reachedSize = nullptr);
    // Sum of the sizes from `from` up to, not including, `to` (negative when to < from).
    int64 ColumnSpan(int32 from, int32 to);
    int64 RowSpan(int32 from, int32 to);
    float CountVisible(bool columns, int32 areaSize);
    // Used-range end (exclusive) of columns or rows: the limit with "past last", else used last + 1.
    int32 ColumnTotal();
    int32 RowTotal();
    bool UnboundedColumns() const;
    bool UnboundedRows() const;

    // grid_cells.cpp
    CellData* FindCell(int32 column, int32 row) const;
    CellData* NewRecord(int32 type, int32 column, int32 row, void* data);
    bool StoreRecord(CellData* record); // false (record freed) outside the matrix bounds
    CellData* TakeCell(int32 column, int32 row);
    bool DisposeOfCellData(int32 column, int32 row, CellData* record, bool freeRecord);
    void DisposeOfAllCellData();
    bool CopyCellData(int32 fromColumn, int32 fromRow, int32 toColumn, int32 toRow, bool copy);
    bool CopyRecord(CellData* from, CellData* to);
    void MoveCell(int32 fromColumn, int32 fromRow, int32 toColumn, int32 toRow);
    bool ResolveAppend(int32& column, int32& row);
    CellFormat* OwnFormat(int32 column, int32 row, bool& created);
    // Applies edit to the cell's own format (made on first use) and repaints; false for a cell
    // outside the grid or a format that could not be made.
    template <class F> bool EditCellFormat(int32 column, int32 row, F&& edit);
    // Puts a value record of the type at a cell, resolving an append first. Outside the grid the
    // cell is cleared and false returned; an empty value clears the cell. Otherwise hold() gives the
    // record's data, its reference taken before room is made (making room may dispose of a cell
    // that holds the same value), and drop(data) lets it go when there is no room.
    template <class Hold, class Drop>
    bool StoreValueRecord(int32 column, int32 row, int32 type, int32 shiftMode, bool empty, Hold&& hold,
                          Drop&& drop);
    void ResetCachedSizeOfColumn(int32 column) { SetSizeCachedActualForColumn(column, 1, -1); }
    void ResetCachedSizeOfRow(int32 row) { SetSizeCachedActualForRow(row, 1, -1); }

    // grid_rows.cpp
    void SortLine(bool byColumn, int32 line, int32 direction, bool all, tCompare compare);

    // grid_scroll.cpp
    bool ScrollCells(bool vertical, int32 n);
    bool ScrollTo(bool vertical, int32 index);
    bool TestForPossibleScrollBarAdditionOrRemoval();
    bool AddScrollBar(bool vertical, bool horizontal);
    bool RemoveScrollBar(bool vertical, bool horizontal);
    bool SetScrollBarValues();
    bool SetScrollBarPositions();
    void HandImageTo(cIKWWinScrollbarControl* bar, cIKWBuffer* image, const cJNRect& rect);

    // grid_paint.cpp
    // The columns (rows) of [first, end) that cross the window's span [low, high] along their axis,
    // walked from `edge`: the first of them, its near edge and their sizes.
    struct Crossing {
        int64 first;
        int64 edge;
        std::vector<int32> sizes;
    };
    Crossing CrossingWindow(bool columns, int64 first, int64 end, int64 edge, int64 low, int64 high);
    void DrawCellBackground(OwnerDrawInfo& info);
    void DrawCell(OwnerDrawInfo& info);
    void CalcCellDrawingParams(const cIKWString& text, const OwnerDrawInfo& info, cJNRect& rect, int32& style,
                               uint32& textColor, uint32& backColor);
    cJNRect LineAdjusted(const OwnerDrawInfo& info);
    bool OfferToOwner(uint32 id, OwnerDrawInfo& info);
    void DrawHeading(OwnerDrawInfo& info, const cJNString& text);

    // grid_input.cpp
    bool DoArrowKey(uint32 key, uint32 flags);
    void DoPageUpDown(bool up);
    void DoPageLeftRight(bool left);
    void DoPageUp() { DoPageUpDown(true); }
    void DoPageDown() { DoPageUpDown(false); }
    void DoPageLeft() { DoPageLeftRight(true); }
    void DoPageRight() { DoPageLeftRight(false); }
    bool Notify(uint32 id, uintptr_t data);
    bool InDropDownMode();
    bool ForwardToBar(uint32 kind, int32 x, int32 y, uint32 flags, bool& handled, bool& result);
    bool SendToBar(cIKWWinScrollbarControl* bar, uint32 kind, int32 x, int32 y, uint32 flags);

    // grid_windows.cpp
    void DoWindowAddition(int32 column, int32 row, cIKWWin* window, bool fitWidth, bool fitHeight);
    void DoWindowRemoval(int32 column, int32 row, cIKWWin* window);
    void PlaceCellWindow(int32 column, int32 row, cIKWWin* window, bool fitWidth, bool fitHeight);
    void PlaceAllCellWindows();
    void PlaceCellWindowsOnce();
    void DoCellWindowMove(const CellData* record);
    bool InnerRect(int32 column, int32 row, cJNRect& inner);

    static int32 sRecalcNesting;

    uint32 mGridFlags;
    bool mRecalcNeeded = true;
    int32 mPauseCount = 0;
    bool mInvalidatePending = false;
    // A set of gutters is four widths: left, top, right, bottom.
    static void ReadGutters(const int32 (&from)[4], int32& l, int32& t, int32& r, int32& b) {
        l = from[0];
        t = from[1];
        r = from[2];
        b = from[3];
    }
    static void WriteGutters(int32 (&to)[4], int32 l, int32 t, int32 r, int32 b) {
        to[0] = l;
        to[1] = t;
        to[2] = r;
        to[3] = b;
    }
    int32 mGutters[4] = {5, 5, 5, 5};
    int32 mCellGutters[4] = {1, 1, 1, 1};
    int32 mColumnHeaderHeight = 20;
    int32 mRowHeaderWidth = 80;
    int32 mGridAreaWidth = 1, mGridAreaHeight = 1, mCellAreaWidth = 1, mCellAreaHeight = 1;
    int32 mFirstVisibleColumn = 0, mFirstVisibleRow = 0;
    float mVisibleColumnCount = 1.0f, mVisibleRowCount = 1.0f;
    int32 mColumnLimit = -1, mRowLimit = -1;
    int32 mDefaultColumnWidth = 100, mDefaultRowHeight = 20;
    uint32 mOutlineColor = 0;
    uint32 mColumnGridColor = 0, mRowGridColor = 0; // packed
    int32 mLineThickness[2] = {1, 1};                // vertical, horizontal
    CellCoordinates mMostRecentCell{-1, -1};
    cIKWBuffer* mpBackgroundBitmap = nullptr;
    cIKWMessageTarget* mpOwnerDrawTarget = nullptr;
    bool mClickTimerRunning = false;
    uint32 mClickTimerStart = 0;
    int32 mExtraDataMode = 0;
    int32 mSelectionRule = 1;
    int32 mMaxSelectionCount = 0x7fffffff;
    std::vector<CellCoordinates> mSelection;
    int32 mDefaultTextAlignment = 2;
    cJNSparseMatrix<CellFormatExtra> mColumnFormats; // column c at (0, c)
    cJNSparseMatrix<CellFormatExtra> mRowFormats;    // row r at (r, 0)
    cJNSparseMatrix<CellData*> mCells;
    CellFormat mDefaultFormat;
    std::set<cWindowEntry, cWindowOrder> mCellWindows;
    CursorHitTestResultData mPressResult, mHoverResult;
    std::map<int32, void*> mColumnExtraData, mRowExtraData;
    void* mExtraData = nullptr;
    cIKWWinScrollbarControl* mpVScrollBar = nullptr;
    cIKWWinScrollbarControl* mpHScrollBar = nullptr;
    // In drop-down mode, the bar a press was handed to (1 vertical, 2 horizontal, 0 none): the
    // release goes to it wherever the button comes up.
    uint8 mBarPressed = 0;
    cIKWBuffer* mpVScrollBarImage = nullptr;
    cIKWBuffer* mpHScrollBarImage = nullptr;
    cJNRect mVScrollBarImageRect, mHScrollBarImageRect;
    uint32 mSoundIds[3] = {0, 0, 0};
    std::map<uint32, cJNString> mColumnHeadings, mRowHeadings;
    CellFormat mHeadingFormat;
};
