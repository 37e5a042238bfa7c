// What the file browser asks of the grids it shows its rows in (the file list, the look-in field
// and the drop-down directory list), declared once. The grid control provides them when it lands,
// by installing a maker; until then no list can be made: the browser keeps its rows, selection and
// directory list, answers every operation on them, and shows no grid.
#pragma once

#include "util/base/types.h"

class cIKWBuffer;
class cIKWString;
class cIKWWin;

class cIKWFileBrowserListView {
public:
    virtual ~cIKWFileBrowserListView() = default;
    // The grid as a window (the browser adds it as a child and releases it when it goes).
    virtual cIKWWin* AsIKWWin() = 0;
    // List-box mode: `columns` columns, one selected cell at a time.
    virtual bool ActLikeAListbox(uint32 columns, uint32 kind, bool flag) = 0;
    virtual bool ClearAll() = 0;
    virtual bool SetColumnWidth(uint32 column, uint32 width) = 0;
    virtual bool SetRowCount(uint32 rows, uint32 height) = 0;
    virtual bool SetCellText(uint32 column, uint32 row, const cIKWString& text) = 0;
    virtual bool SetCellBitmap(uint32 column, uint32 row, cIKWBuffer* image) = 0;
    virtual bool SelectCell(uint32 column, uint32 row) = 0;
    virtual bool ScrollToRow(uint32 row) = 0;
    virtual bool IsRowVisible(uint32 row) = 0;
};

namespace nKWFileBrowserHost {

// Makes one grid for the browser; null when none can be made.
using tListMaker = cIKWFileBrowserListView* (*)();
// Null while no grid control is installed.
cIKWFileBrowserListView* MakeListView();
void SetListMaker(tListMaker maker);

} // namespace nKWFileBrowserHost
