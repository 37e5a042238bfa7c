// cIKWWinGrid, the grid control's interface: a window showing a sparse table of cells in columns and
// rows, with headings, grid lines, selection, scroll bars, child windows in cells and owner-drawn
// cells. Game windows, the input-method candidate list and list-box style pop-ups use it; UI scripts
// make it by class id and set it up through this interface.
//
// The cell records live here because callers build them (formats) and read them (owner drawing,
// sort functions, hit tests). Coordinates are always (column, row), counted from 0.
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"
#include "util/data/jn_sparse_matrix.h"

class cIKWBuffer;
class cIKWDrawContext;
class cIKWFont;
class cIKWMessageTarget;
class cIKWString;
class cIKWWin;

inline constexpr uint32 kKWWinGridClassID = 0xdaa6b9bf;
inline constexpr uint32 kIKWWinGridIID = 0xdaa6b9be;

class cIKWWinGrid : public cIKWUnknown {
public:
    // The grid's own flags (not the window's); the script words are the names after the k.
    enum : uint32 {
        kFlagEdit = 0x1,                // fedit: repaint on focus changes
        kFlagHScroll = 0x2,             // fhscroll
        kFlagVScroll = 0x4,             // fvscroll
        kFlagColumnHeading = 0x8,       // fcolheading
        kFlagRowHeading = 0x10,         // frowheading
        kFlagColumnGrid = 0x20,         // fcolgrid: vertical lines
        kFlagRowGrid = 0x40,            // frowgrid: horizontal lines
        kFlagInsertMode = 0x80,         // finsmode
        kFlagOpaqueBackground = 0x100,  // fopqbkgnd
        kFlagOutline = 0x200,           // fdoutline: around the window
        kFlagGridOutline = 0x400,       // fdgridoutline: around the cell area
        kFlagCellWrap = 0x800,          // fcellwrap
        kFlagAllowNoSelection = 0x1000, // fallownosel
        kFlagFixedColumnCount = 0x2000, // ffixcolcnt
        kFlagFixedRowCount = 0x4000,    // ffixrowcnt
        kFlagPastLastColumn = 0x8000,   // fdpastlastcol
        kFlagPastLastRow = 0x10000,     // fdpastlastrow
        kFlagCellOverlap = 0x20000,     // fcelloverlap
        kFlagDropDownMenu = 0x40000,    // fdrpdnmenu
        kFlagHighlightCellData = 0x80000, // fhlcelldata
        kFlagAutoHeadings = 0x100000,   // "Column #n" and "Row #n" for empty headings
        kFlagsDefault = 0x19bff,
        kGridFlagAutoHeadings = kFlagAutoHeadings,
    };

    static constexpr uint32 kColorUnset = 0x40000000;
    static constexpr uint32 kGridColorUnset = kColorUnset;
    static constexpr int32 kCellAppend = 0x7fffffff;

    enum : int32 { kShiftNone = 1, kShiftLeft = 2, kShiftUp = 3, kShiftRight = 4, kShiftDown = 5 };
    enum : uint8 {
        kAlignLeft = 2,
        kAlignCenterH = 3,
        kAlignRight = 4,
        kAlignTop = 5,
        kAlignCenterV = 6,
        kAlignBottom = 7
    };
    enum : int32 { kCellTypeNone = 0, kCellTypeWindow = 1, kCellTypeText = 2, kCellTypeBitmap = 4 };

    // Colour indexes: 0 text, 1 background, 2 disabled text, 3 disabled text background, 4 selected
    // text, 5 selected background. Every field has a not-set value that lets the next level show.
    struct CellFormat {
        cIKWFont* font = nullptr;
        uint32 colors[6] = {kColorUnset, kColorUnset, kColorUnset, kColorUnset, kColorUnset, kColorUnset};
        int8 wrapping = -1;
        uint8 hAlign = 0;
        uint8 vAlign = 0;
        uint8 borderStyle = 0;
        uint32 borderColor = kColorUnset;
    };

    // A column's or row's stored format with its set and cached size.
    struct CellFormatExtra : CellFormat {
        CellFormatExtra() = default;
        explicit CellFormatExtra(const CellFormat& format) : CellFormat(format) {}
        int16 sizeSet = -1;
        int16 sizeCachedActual = -1;
    };

    struct CellData {
        int32 type = kCellTypeNone;
        int32 column = 0;
        int32 row = 0;
        void* data = nullptr;          // cJNString, cIKWBuffer or cIKWWin by type
        CellFormat* format = nullptr;  // owned; null = none
        void* extraData = nullptr;     // plain pointer or cIKWUnknown, by the extra-data mode
        uint32 windowFlags = 0;        // bit 0 fit width, bit 1 fit height
    };

    struct CellCoordinates {
        int32 column = 0;
        int32 row = 0;
        bool operator==(const CellCoordinates&) const = default;
    };

    enum CursorHitTestResult : uint32 {
        kCursorOnNothing = 0,
        kCursorOutside = 1,
        kCursorOnRowHeading = 2,
        kCursorOnColumnHeading = 3,
        kCursorOnCorner = 4,
        kCursorOnCell = 5
    };
    struct CursorHitTestResultData {
        CursorHitTestResult kind = kCursorOnNothing;
        CellCoordinates cell{-1, -1};
    };

    // The record handed to each drawing step and to the owner-draw target.
    struct OwnerDrawInfo {
        cIKWWinGrid* grid = nullptr;
        int32 column = 0;
        int32 row = 0;
        const cJNRect* cellRect = nullptr;
        const cJNRect* clipRect = nullptr;
        const cJNRect* cellArea = nullptr;
        cIKWBuffer* buffer = nullptr;
        cIKWDrawContext* drawContext = nullptr;
        const CellFormat* format = nullptr;
        const CellData* cellData = nullptr;
        bool selected = false;
        bool enabled = false;
    };

    // Notifications: (id, the grid, a data word, 0) sent to the notification target.
    enum : uint32 {
        kMsgCellChosen = 0x9a1552d2,
        kMsgClick = 0x9a1552d3,
        kMsgDoubleClick = 0x9a1552d4,
        kMsgKeyDown = 0x9a1552d5,
        kMsgHover = 0x9a1552d6,
        kMsgDropDownOutside = 0x9a1552d7,
    };
    // Owner-draw messages: (id, the grid, the OwnerDrawInfo, 0); false = drawn by the target.
    enum : uint32 { kMsgDrawColumnLine = 0xfa785cb0, kMsgDrawRowLine = 0xfa785cb1, kMsgDrawCell = 0xfa785cb2 };
    // The same messages by the names the grid's users know them by.
    enum : uint32 {
        kGridMsgCellChosen = kMsgCellChosen,
        kGridMsgClick = kMsgClick,
        kGridMsgDoubleClick = kMsgDoubleClick,
        kGridMsgKeyDown = kMsgKeyDown,
        kGridMsgHover = kMsgHover,
        kGridMsgDropDownOutside = kMsgDropDownOutside,
        kGridMsgDrawColumnLine = kMsgDrawColumnLine,
        kGridMsgDrawRowLine = kMsgDrawRowLine,
        kGridMsgDrawCell = kMsgDrawCell,
    };

    static constexpr uint32 kVScrollBarID = 0x1a7c4511;
    static constexpr uint32 kHScrollBarID = 0x1a7c4510;
    static constexpr uint32 kGridVScrollBarID = kVScrollBarID;
    static constexpr uint32 kGridHScrollBarID = kHScrollBarID;

    using tCompare = int (*)(const CellData*, const CellData*);

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIKWWin* AsIKWWin() = 0;
    virtual bool Refresh() = 0;
    virtual bool SetArea(int32 left, int32 top, int32 right, int32 bottom) = 0;
    virtual bool GetGridArea(cJNRect& area) = 0;
    virtual bool GetCellArea(cJNRect& area) = 0;
    virtual void SetFlag(uint32 bits) = 0;
    virtual void SetFlags(uint32 flags) = 0;
    virtual void ClearFlag(uint32 bits) = 0;
    virtual bool IsFlagSet(uint32 bits) = 0;
    virtual uint32 GetFlags() = 0;
    virtual void SetDefaultFont(cIKWFont* font) = 0;
    virtual cIKWFont* GetDefaultFont() = 0;
    virtual bool SetDefaultFontColor(uint32 color, int32 index) = 0;
    virtual bool GetDefaultFontColor(uint32& color, int32 index) = 0;
    virtual bool SetDefaultFontColorByColumns(uint32 color, int32 index, int32 firstColumn, int32 count) = 0;
    virtual bool SetDefaultFontColorByRows(uint32 color, int32 index, int32 firstRow, int32 count) = 0;
    virtual bool SetDefaultTextWrapping(bool wrap) = 0;
    virtual bool GetDefaultTextWrapping() = 0;
    virtual bool GetGutters(int32& l, int32& t, int32& r, int32& b) = 0;
    virtual bool SetGutters(int32 l, int32 t, int32 r, int32 b) = 0;
    virtual bool GetCellGutters(int32& l, int32& t, int32& r, int32& b) = 0;
    virtual bool SetCellGutters(int32 l, int32 t, int32 r, int32 b) = 0;
    virtual void SetOutlineUse(bool use, uint32 color) = 0;
    virtual uint32 GetOutlineColor() = 0;
    virtual int32 PauseRecalculations(bool pause) = 0;
    virtual bool ActLikeAListbox(int32 columns, int32 maxSelections, bool allowNone) = 0;
    virtual bool ScrollCellsVertically(int32 rows) = 0;
    virtual bool ScrollCellsHorizontally(int32 columns) = 0;
    virtual bool ScrollPagesVertically(int32 pages) = 0;
    virtual bool ScrollPagesHorizontally(int32 pages) = 0;
    virtual bool ScrollToColumn(int32 column) = 0;
    virtual bool ScrollToRow(int32 row) = 0;
    virtual bool ScrollToCell(int32 column, int32 row) = 0;
    virtual bool GetSelectionRules(int32& rule, int32& maxCount) = 0;
    virtual bool SetSelectionRules(int32 rule, int32 maxCount) = 0;
    virtual int32 GetSelectionCount() = 0;
    virtual bool GetSelection(int32& column, int32& row) = 0;
    virtual bool GetSelection(CellCoordinates* out, int32& count) = 0;
    virtual bool SetSelection(int32 column, int32 row) = 0;
    virtual bool AddCellToSelection(int32 column, int32 row, bool select) = 0;
    virtual bool GetCellIsSelected(int32 column, int32 row) = 0;
    virtual bool ClearSelection() = 0;
    virtual bool EnableFixedRanges(bool columns, bool rows) = 0;
    virtual bool SetCellLimits(int32 columns, int32 rows) = 0;
    virtual bool GetCellLimits(int32& columns, int32& rows) = 0;
    virtual bool GetCellUsedRange(cJNRect& range) = 0;
    virtual bool GetCellVisibleRange(cJNRect& range) = 0;
    virtual bool IsColumnWithinBounds(int32 column) = 0;
    virtual bool IsRowWithinBounds(int32 row) = 0;
    virtual bool IsCellWithinBounds(int32 column, int32 row) = 0;
    virtual bool GetMostRecentlyAddedCell(int32& column, int32& row) = 0;
    virtual bool SetBackgroundColor(uint32 native) = 0;
    virtual bool SetBackgroundBitmap(cIKWBuffer* bitmap) = 0;
    virtual bool SetGridColors(uint32 column, uint32 row) = 0;
    virtual bool GetGridColors(uint32& column, uint32& row) = 0;
    virtual bool SetDefaultTextAlignment(int32 alignment) = 0;
    virtual bool SetDefaultTextAlignmentByColumns(int32 firstColumn, int32 count, int32 alignment) = 0;
    virtual bool SetDefaultTextAlignmentByRows(int32 firstRow, int32 count, int32 alignment) = 0;
    virtual int32 GetDefaultTextAlignment() = 0;
    virtual bool SetDefaultColumnWidth(int32 width) = 0;
    virtual bool SetColumnWidth(int32 firstColumn, int32 count, int32 width) = 0;
    virtual bool SetDefaultRowHeight(int32 height) = 0;
    virtual bool SetRowHeight(int32 firstRow, int32 count, int32 height) = 0;
    virtual int32 GetDefaultColumnWidth() = 0;
    virtual int32 GetDefaultRowHeight() = 0;
    virtual int32 GetColumnWidth(int32 firstColumn, int32 count) = 0;
    virtual int32 GetRowHeight(int32 firstRow, int32 count) = 0;
    virtual bool GetColumnHeaderArea(int32 column, cJNRect& area) = 0;
    virtual bool GetRowHeaderArea(int32 row, cJNRect& area) = 0;
    virtual bool EnableHeaders(bool columns, bool rows) = 0;
    virtual bool GetHeaderSizes(int32& columnHeaderHeight, int32& rowHeaderWidth) = 0;
    virtual bool SetHeaderSizes(int32 columnHeaderHeight, int32 rowHeaderWidth) = 0;
    virtual bool SetHeadingFormat(const CellFormat& format) = 0;
    virtual bool GetColumnHeading(int32 column, cIKWString& out) = 0;
    virtual bool SetColumnHeading(int32 column, const cIKWString& text) = 0;
    virtual bool GetRowHeading(int32 row, cIKWString& out) = 0;
    virtual bool SetRowHeading(int32 row, const cIKWString& text) = 0;
    virtual bool ClearAllRowHeadings() = 0;
    virtual bool ClearAllColumnHeadings() = 0;
    virtual bool GetCellFormat(int32 column, int32 row, CellFormat& out) = 0;
    virtual bool SetCellFormat(int32 column, int32 row, const CellFormat& format) = 0;
    virtual bool ClearCellFormat(int32 column, int32 row) = 0;
    virtual bool GetColCellFormatExtra(int32 column, CellFormatExtra*& out) = 0;
    virtual bool GetRowCellFormatExtra(int32 row, CellFormatExtra*& out) = 0;
    virtual bool GetColRowCellFormatExtra(int32 column, int32 row, CellFormatExtra*& out) = 0;
    virtual bool SetCellFont(int32 column, int32 row, cIKWFont* font) = 0;
    virtual bool SetCellColors(int32 column, int32 row, int32 index, uint32 color) = 0;
    virtual bool SetCellWrapping(int32 column, int32 row, int32 wrap) = 0;
    virtual bool SetCellAlignment(int32 column, int32 row, int32 horizontal, int32 vertical) = 0;
    virtual bool SetCellBorder(int32 column, int32 row, int32 border, int32 borderColor) = 0;
    virtual bool GetCellType(int32 column, int32 row, int32& type) = 0;
    virtual bool ClearCell(int32 column, int32 row) = 0;
    virtual bool ClearCellRect(int32 column, int32 row, int32 columnCount, int32 rowCount) = 0;
    virtual bool ClearAllCells() = 0;
    virtual bool DeleteCell(int32 column, int32 row, int32 count, int32 shiftMode) = 0;
    virtual bool DeleteColumns(int32 firstColumn, int32 count, int32 shiftMode) = 0;
    virtual bool DeleteRows(int32 firstRow, int32 count, int32 shiftMode) = 0;
    virtual bool CopyColumns(int32 fromColumn, int32 toColumn, int32 count, bool move) = 0;
    virtual bool CopyRows(int32 fromRow, int32 toRow, int32 count, bool move) = 0;
    virtual bool IsCellVisible(int32 column, int32 row) = 0;
    virtual bool MakeCellVisible(int32 column, int32 row) = 0;
    virtual bool GetCellRect(int32 column, int32 row, cJNRect& rect) = 0;
    virtual bool GetFirstVisibleCell(int32& column, int32& row) = 0;
    virtual bool SetFirstVisibleCell(int32 column, int32 row) = 0;
    virtual bool GetVisibleColumnAndRowCount(float& columns, float& rows) = 0;
    virtual bool DoCursorHitTest(int32 x, int32 y, CursorHitTestResult& kind, CellCoordinates& cell) = 0;
    virtual bool GetCellTextValue(int32 column, int32 row, cIKWString& out) = 0;
    // Length 0 or 0xffffffff: up to the terminating zero. Shift mode 0 is kShiftNone.
    virtual bool SetCellTextValue(int32 column, int32 row, const char* text, uint32 length, int32 shiftMode,
                                  bool editable) = 0;
    virtual bool GetCellBitmap(int32 column, int32 row, cIKWBuffer*& out) = 0;
    virtual bool SetCellBitmap(int32 column, int32 row, cIKWBuffer* bitmap, int32 shiftMode) = 0;
    virtual bool GetCellWindow(int32 column, int32 row, cIKWWin*& window) = 0;
    virtual bool SetCellWindow(int32 column, int32 row, cIKWWin* window, bool fitWidth, bool fitHeight,
                               int32 shiftMode) = 0;
    virtual bool IsWindowACellWindow(cIKWWin* window, uint32 id, int32* column, int32* row) = 0;
    virtual void ResizeColumnToFitCellWindows(int32 firstColumn, int32 count) = 0;
    virtual bool SetCellExtraData(int32 column, int32 row, void* data) = 0;
    virtual void* GetCellExtraData(int32 column, int32 row) = 0;
    virtual bool SetColumnExtraData(int32 column, void* data) = 0;
    virtual void* GetColumnExtraData(int32 column) = 0;
    virtual bool SetRowExtraData(int32 row, void* data) = 0;
    virtual void* GetRowExtraData(int32 row) = 0;
    virtual bool SetExtraData(void* data) = 0;
    virtual void* GetExtraData() = 0;
    virtual bool GetCellExtraDataObject(int32 column, int32 row, uint32 iid, void** out) = 0;
    virtual bool SetCellExtraDataObject(int32 column, int32 row, cIKWUnknown* object) = 0;
    virtual bool GetExtraDataObject(uint32 iid, void** out) = 0;
    virtual bool SetExtraDataObject(cIKWUnknown* object) = 0;
    // Direction 0 ascending, anything else descending; a null compare is the default one.
    virtual void SortColumn(int32 column, int32 direction, bool allColumns, tCompare compare) = 0;
    virtual void SortRow(int32 row, int32 direction, bool allRows, tCompare compare) = 0;
    virtual bool FindCellText(const char* text, uint32 length, int32 firstColumn, int32 columnCount,
                              int32 firstRow, int32 rowCount, int32& outColumn, int32& outRow,
                              bool wholeCell) = 0;
    virtual bool SetOwnerDrawNotification(cIKWMessageTarget* target) = 0;
    virtual bool GetBufferToDrawTo(cIKWBuffer*& buffer, cJNRect& area) = 0;
    virtual bool SetScrollBarImageVertical(cIKWBuffer* image, const cJNRect& rect) = 0;
    virtual bool SetScrollBarImageHorizontal(cIKWBuffer* image, const cJNRect& rect) = 0;
    virtual bool SetSoundID(int32 index, uint32 soundId) = 0;
    virtual bool MakeDropDown() = 0;

protected:
    ~cIKWWinGrid() = default;
};
