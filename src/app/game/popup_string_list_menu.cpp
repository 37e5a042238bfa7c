#include "app/game/popup_string_list_menu.h"

#include <algorithm>

#include "app/game/vx9_game_utilities.h"
#include "framework/core/jn_service_accessors.h"
#include "ground/auto_ref_count.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/controls/scroll_bar.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_font_sys_interface.h"
#include "util/base/int32_range.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kKeyEscape = 27;
constexpr const char* kMenuFontName = "Arial MT";
constexpr uint32 kMenuFontSize = 14;
// Narrower strings are measured as this wide.
constexpr int32 kMinTextWidth = 100;

} // namespace

bool cVX9WinGridPopupStringListMenu::OverScrollBar(int32 x, int32 y) {
    for (cIKWWinScrollbarControl* bar : {VerticalScrollBar(), HorizontalScrollBar()}) {
        if (bar == nullptr)
            continue;
        cIKWWin* window = bar->AsIKWWin();
        if (x >= window->GetL() && x < window->GetR() && y >= window->GetT() && y < window->GetB())
            return true;
    }
    return false;
}

int32 cVX9WinGridPopupStringListMenu::RowAt(int32 x, int32 y) {
    CursorHitTestResult kind = kCursorOnNothing;
    CellCoordinates cell;
    if (!DoCursorHitTest(x, y, kind, cell) || kind != kCursorOnCell || !IsRowWithinBounds(cell.row))
        return -1;
    // Below the last row the hit test names row 0: only a point inside the row's own cell counts.
    cJNRect rect;
    GetCellRect(cell.column, cell.row, rect);
    if (y < rect.top || y >= rect.bottom)
        return -1;
    return cell.row;
}

bool cVX9WinGridPopupStringListMenu::KWOnMouseUpL(int32 x, int32 y, uint32 flags) {
    if (!IsPointInWindowWindowCoordinates(x, y)) {
        EndRun(kNothingChosen);
        return true;
    }
    const bool result = cKWWinGrid::KWOnMouseUpL(x, y, flags);
    if (OverScrollBar(x, y))
        return result;
    // A release on the menu's border or below its strings leaves it open.
    const int32 row = RowAt(x, y);
    if (row >= 0) {
        SetSelection(0, row);
        EndRun(row);
    }
    return result;
}

bool cVX9WinGridPopupStringListMenu::KWOnKeyDown(uint32 key, uint32 flags) {
    if (key == kKeyEscape) {
        EndRun(kNothingChosen);
        return true;
    }
    return cKWWinGrid::KWOnKeyDown(key, flags);
}

// The menu hears the release outside it that dismisses it through its capture. Taken away by
// anything but its own scroll bar (the game losing the pointer), that release goes elsewhere and
// the menu would wait for Escape: the loss dismisses it.
bool cVX9WinGridPopupStringListMenu::KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) {
    const bool result = cKWWinGrid::KWOnCaptureChanged(previous, next);
    const bool ours =
        next != nullptr && (next == static_cast<cIKWWin*>(this) || next->IsWinInParentChain(this));
    if (!ours && IsFlagSet(kFlagDropDownMenu) && GetFlag(kWinFlagInit))
        EndRun(kNothingChosen);
    return result;
}

void cVX9WinGridPopupStringListMenu::EndRun(int32 result) {
    if (cIKWWinMgr* manager = GetWindowManager(); manager != nullptr && !mEnded)
        mEnded = manager->EndModal(this, uint32(result));
}

int32 VX9DoPopupStringListMenu(cIKWWin* parent, int32 x, int32 y, const std::list<cJNString>& strings,
                               cJNString* chosen, uint32 windowId) {
    if (chosen != nullptr)
        chosen->FromChar("");
    cIKWWinMgr* manager = JN::WM();
    cIKWWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
    cIKWFontSys* fonts = JN::FO();
    if (main == nullptr || fonts == nullptr)
        return -1;
    (parent != nullptr ? parent : main)->WindowToScreenCoordinates(x, y);
    // Without its font the menu could show none of its strings.
    cIKWFont* font = fonts->FontAcquire(cJNString(kMenuFontName), 0, kMenuFontSize, 0, true);
    if (font == nullptr)
        return -1;

    cJNAutoRefCount<cVX9WinGridPopupStringListMenu> menu(new cVX9WinGridPopupStringListMenu);
    menu->PrivateBuffer(true);
    menu->SetID(windowId);
    const uint32 light = menu->MakeFillColor(214, 219, 255);
    const uint32 dark = menu->MakeFillColor(94, 107, 172);
    menu->SetFillColor(light);
    menu->SetDefaultFontColor(dark, 0);
    menu->SetDefaultFontColor(light, 1);
    menu->SetDefaultFontColor(light, 4);
    menu->SetDefaultFontColor(dark, 5);
    menu->SetGutters(3, 3, 3, 3);
    menu->ActLikeAListbox(1, 1, false);
    menu->SetFlag(cIKWWinGrid::kFlagFixedColumnCount | cIKWWinGrid::kFlagFixedRowCount);
    menu->ClearFlag(cIKWWinGrid::kFlagHScroll | cIKWWinGrid::kFlagVScroll);
    const int64 count = int64(strings.size());
    const int32 rows = int32(std::min<int64>(count, cIKWWinGrid::kCellAppend - 1));
    menu->SetCellLimits(1, rows);
    menu->MakeDropDown();

    int32 widest = kMinTextWidth;
    int32 added = 0;
    for (const cJNString& text : strings) {
        if (added++ == rows)
            break;
        menu->SetCellTextValue(0, cIKWWinGrid::kCellAppend, text.Data(), text.Strlen(), cIKWWinGrid::kShiftNone,
                               false);
        widest = std::max(widest, font->GetStringWidth(text.Data(), text.Strlen()));
    }
    widest = std::min(widest, 0x7fffffff - 20);

    const int32 rowHeight = font->GetLineHeight();
    int64 width = int64(widest) + 12;
    int64 height = int64(rowHeight) * rows + 8;
    const int64 below = int64(main->GetH()) - y;
    if (height > below) {
        // Cut at the main window's bottom edge, scrolled; a point below it leaves no room at all.
        height = std::max<int64>(below, 0);
        menu->SetFlag(cIKWWinGrid::kFlagVScroll);
        width = int64(widest) + 20;
    }
    if (int64(x) + width > main->GetW()) {
        x = JNSaturateToInt32(int64(main->GetW()) - width - 4);
        if (x < 0)
            x = 4;
    }

    menu->SetDefaultFont(font);
    menu->SetColumnWidth(0, 1, widest + 6);
    menu->SetRowHeight(0, rows, rowHeight);
    menu->KWWinMoveTo(x, y);
    menu->SetSize(JNSaturateToInt32(width), JNSaturateToInt32(height));
    menu->SetSelection(0, 0);
    menu->Refresh();

    const uint32 code = manager->DoModalWin(menu);
    const int32 result = code < uint32(rows) ? int32(code) : -1;
    if (chosen != nullptr && result >= 0) {
        int32 column = 0, row = result;
        menu->GetSelection(column, row);
        menu->GetCellTextValue(column, row, *chosen);
    }
    menu->Shutdown();
    fonts->FontRelease(font);
    return result;
}
