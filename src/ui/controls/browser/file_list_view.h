// What the file browser asks of the grids it shows its rows in (the file list, the look-in field
// and the drop-down folder list), declared once. The grid control provides them by installing a
// maker when the controls register (file_list_grid.h); while none is installed no list can be made:
// the browser keeps its rows, selection and folder list, answers every operation on them, and shows
// no grid.
#pragma once

#include "ground/types.h"

class cIKWBuffer;
class cIKWFont;
class cIKWString;
class cIKWWin;

class cIKWFileBrowserListView {
public:
    static constexpr uint32 kUnset = 0x40000000; // a colour that lets the grid's own show

    // The look of a cell: its font (null: the grid's), the six colours of a grid cell format (text,
    // background, disabled text and background, selected text and background) and alignments.
    struct CellLook {
        cIKWFont* font = nullptr;
        uint32 colors[6] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
        uint8 hAlign = 0;
        uint8 vAlign = 0;
    };
    // How the browser sets a grid up once it is made.
    struct Setup {
        cIKWFont* font = nullptr;          // the default font; null keeps the grid's
        uint32 columnGrid = kUnset;        // line colours; kUnset draws no lines
        uint32 rowGrid = kUnset;
        uint32 background = 0;             // native colour of the cells' ground
        uint32 text = kUnset;              // default text colour (0) and text background (1)
        uint32 textBackground = kUnset;
        bool outline = false;
        uint32 outlineColor = 0;
        uint32 setFlags = 0, clearFlags = 0; // the grid's own flags
        const CellLook* defaultLook = nullptr;
    };

    virtual ~cIKWFileBrowserListView() = default;
    // The grid as a window (the browser adds it as a child and releases it when it goes).
    virtual cIKWWin* AsIKWWin() = 0;
    // Whether the first word of a grid notification names this grid.
    virtual bool IsSender(uintptr_t word) = 0;
    // List-box mode: `columns` columns, at most `kind` selected cells, none allowed when `flag`.
    virtual bool ActLikeAListbox(uint32 columns, uint32 kind, bool flag) = 0;
    virtual bool SetUp(const Setup& setup) = 0;
    virtual bool ClearAll() = 0;
    virtual bool SetColumnWidth(uint32 column, uint32 width) = 0;
    virtual bool SetRowCount(uint32 rows, uint32 height) = 0;
    virtual bool SetCellText(uint32 column, uint32 row, const cIKWString& text) = 0;
    virtual bool SetCellBitmap(uint32 column, uint32 row, cIKWBuffer* image) = 0;
    // Column kWholeRow: the look of every cell of the row.
    static constexpr uint32 kWholeRow = 0xffffffffu;
    virtual bool SetCellLook(uint32 column, uint32 row, const CellLook& look) = 0;
    virtual bool SelectCell(uint32 column, uint32 row) = 0;
    virtual bool ClearSelection() = 0;
    // The row of the first selected cell; -1 when none is.
    virtual int32 SelectedRow() = 0;
    virtual bool ScrollToRow(uint32 row) = 0;
    virtual bool IsRowVisible(uint32 row) = 0;
    // A pulled-down list holds the pointer until it is put away.
    virtual bool SetDropDown(bool on) = 0;
};

namespace nKWFileBrowserHost {

// Makes one grid for the browser; null when none can be made.
using tListMaker = cIKWFileBrowserListView* (*)();
// Null while no grid control is installed.
cIKWFileBrowserListView* MakeListView();
// Installs `maker` (null: none) and answers the one it replaces.
tListMaker SetListMaker(tListMaker maker);

} // namespace nKWFileBrowserHost
