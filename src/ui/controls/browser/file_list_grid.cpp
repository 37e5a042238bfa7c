// The browser's view of a grid, over cKWWinGrid. The browser speaks in its own small terms (rows,
// cells, looks, one selected row); this turns them into the grid's calls. The grid keeps its own
// reference count: the wrapper holds one reference and hands the window to the browser, which adds
// it as a child and holds another.
#include "ui/controls/browser/file_list_grid.h"

#include <algorithm>

#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ui/controls/browser/file_list_view.h"
#include "ui/controls/grid/grid.h"
#include "util/text/jn_string.h"

namespace {

cIKWWinGrid::CellFormat ToFormat(const cIKWFileBrowserListView::CellLook& look) {
    cIKWWinGrid::CellFormat format;
    format.font = look.font;
    for (int i = 0; i < 6; ++i)
        format.colors[i] = look.colors[i];
    format.hAlign = look.hAlign;
    format.vAlign = look.vAlign;
    return format;
}

class cFileBrowserGrid final : public cIKWFileBrowserListView {
public:
    explicit cFileBrowserGrid(cIKWWinGrid* grid) : mpGrid(grid) {}
    ~cFileBrowserGrid() override { mpGrid->Release(); }

    cIKWWin* AsIKWWin() override { return mpGrid->AsIKWWin(); }
    bool IsSender(uintptr_t word) override { return word != 0 && word == reinterpret_cast<uintptr_t>(mpGrid); }
    bool ActLikeAListbox(uint32 columns, uint32 kind, bool flag) override {
        return mpGrid->ActLikeAListbox(int32(columns), int32(kind), flag);
    }
    bool SetUp(const Setup& s) override {
        if (s.font != nullptr)
            mpGrid->SetDefaultFont(s.font);
        mpGrid->SetGridColors(s.columnGrid, s.rowGrid);
        mpGrid->SetBackgroundColor(s.background);
        if (s.text != kUnset)
            mpGrid->SetDefaultFontColor(s.text, 0);
        if (s.textBackground != kUnset)
            mpGrid->SetDefaultFontColor(s.textBackground, 1);
        mpGrid->SetGutters(1, 1, 1, 1);
        mpGrid->SetOutlineUse(s.outline, s.outlineColor);
        // Lines are drawn only in a colour of their own; the unset colour means none.
        uint32 flags = (mpGrid->GetFlags() & ~s.clearFlags) | s.setFlags;
        flags = s.columnGrid == kUnset ? flags & ~uint32(cIKWWinGrid::kFlagColumnGrid)
                                       : flags | cIKWWinGrid::kFlagColumnGrid;
        flags = s.rowGrid == kUnset ? flags & ~uint32(cIKWWinGrid::kFlagRowGrid) : flags | cIKWWinGrid::kFlagRowGrid;
        mpGrid->SetFlags(flags);
        if (s.defaultLook != nullptr) {
            cIKWWinGrid::CellFormat format = ToFormat(*s.defaultLook);
            // A look without a font keeps the grid's default font.
            if (format.font == nullptr)
                format.font = mpGrid->GetDefaultFont();
            mpGrid->SetCellFormat(-1, -1, format);
        }
        return true;
    }
    bool ClearAll() override { return mpGrid->ClearAllCells(); }
    bool SetColumnWidth(uint32 column, uint32 width) override {
        return mpGrid->SetColumnWidth(int32(column), 1, int32(std::min<uint32>(width, 0x7fff)));
    }
    bool SetRowCount(uint32 rows, uint32 height) override {
        return rows == 0 || mpGrid->SetRowHeight(0, int32(std::min<uint32>(rows, 0x7fffffff)),
                                                 int32(std::min<uint32>(height, 0x7fff)));
    }
    bool SetCellText(uint32 column, uint32 row, const cIKWString& text) override {
        const cJNString copy(text);
        return mpGrid->SetCellTextValue(int32(column), int32(row), copy.Data(), copy.Strlen(),
                                        cIKWWinGrid::kShiftNone, false);
    }
    bool SetCellBitmap(uint32 column, uint32 row, cIKWBuffer* image) override {
        return mpGrid->SetCellBitmap(int32(column), int32(row), image, cIKWWinGrid::kShiftNone);
    }
    bool SetCellLook(uint32 column, uint32 row, const CellLook& look) override {
        if (row > 0x7fffffffu || (column > 0x7fffffffu && column != kWholeRow))
            return false;
        return mpGrid->SetCellFormat(column == kWholeRow ? -1 : int32(column), int32(row), ToFormat(look));
    }
    bool SelectCell(uint32 column, uint32 row) override {
        return mpGrid->AddCellToSelection(int32(column), int32(row), true);
    }
    bool ClearSelection() override { return mpGrid->ClearSelection(); }
    int32 SelectedRow() override {
        int32 column = -1, row = -1;
        if (mpGrid->GetSelectionCount() <= 0 || !mpGrid->GetSelection(column, row))
            return -1;
        return row;
    }
    bool ScrollToRow(uint32 row) override { return mpGrid->ScrollToRow(int32(std::min<uint32>(row, 0x7fffffff))); }
    bool IsRowVisible(uint32 row) override {
        return mpGrid->IsCellVisible(0, int32(std::min<uint32>(row, 0x7fffffff)));
    }
    bool SetDropDown(bool on) override {
        if (on)
            return mpGrid->MakeDropDown();
        mpGrid->ClearFlag(cIKWWinGrid::kFlagDropDownMenu);
        return true;
    }

private:
    cIKWWinGrid* mpGrid; // one reference
};

} // namespace

cIKWFileBrowserListView* MakeFileBrowserGrid() {
    cIKWWinGrid* grid = nullptr;
    void* out = nullptr;
    if (cIKWCOM* com = KWCOM(); com != nullptr && com->GetClassObject(kKWWinGridClassID, kIKWWinGridIID, &out))
        grid = static_cast<cIKWWinGrid*>(out);
    if (grid == nullptr) {
        auto* made = new cKWWinGrid(cIKWWinGrid::kFlagsDefault);
        made->AddRef();
        grid = made;
    }
    return new cFileBrowserGrid(grid);
}
