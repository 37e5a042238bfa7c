// The pie menu: the item chosen for each pointer direction (eight, four and two sectors, the first
// direction turned), the inactive circle, labels that win inside it, the maximum radius cancelling,
// Escape and other keys, a selection in an empty menu, a menu pushed inside its parent, items past
// the eighth stacked, and a modal run ended by a drag and release.
#include <gtest/gtest.h>

#include <cmath>

#include "controls_world.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

const std::string kPieChosen = "parent command " + std::to_string(cKWWinPieMenu::kChosen);
const std::string kPieCancelled = "parent command " + std::to_string(cKWWinPieMenu::kCancelled);

class PieMenu : public ControlsWorld {
protected:
    PieMenu() {
        font = new uitest::FixedFont(8, 16, 12);
        parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
        menu = new cKWWinPieMenu;
        menu->SetFont(font);
        Add(menu, cJNRect(0, 0, 10, 10), parent);
        journal.clear();
    }
    void Items(int n) {
        menu->Clear();
        for (int i = 0; i < n; ++i)
            menu->InsertString(cJNString(std::string(1, char('a' + i)).c_str()), nullptr);
    }
    // The item for a pointer at (dx, dy) from the opening point.
    int32 At(int32 dx, int32 dy) {
        return menu->CalcItem(menu->GetPopupDownX() + dx - menu->GetPopupX(),
                              menu->GetPopupDownY() + dy - menu->GetPopupY());
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    ProbeWin* parent = nullptr;
    cKWWinPieMenu* menu = nullptr;
};

TEST_F(PieMenu, TheItemForEachDirection) {
    struct Case {
        int items;
        uint32 first;
        int32 dx, dy;
        int32 item;
    };
    const Case cases[] = {
        {8, 0, 0, -30, 0},  {8, 0, 30, -30, 1}, {8, 0, 30, 0, 2},  {8, 0, 30, 30, 3},
        {8, 0, 0, 30, 4},   {8, 0, -30, 30, 5}, {8, 0, -30, 0, 6}, {8, 0, -30, -30, 7},
        {8, 0, 11, -30, 0}, {8, 0, 13, -30, 1}, // the sector boundary lies at 22.5 degrees
        {2, 0, 0, 30, 1},   {2, 0, 0, -30, 0},  {2, 0, 30, -2, 0}, {2, 0, 30, 2, 1},
        {4, 0, 30, 0, 1},   {4, 0, -30, 0, 3},  {4, 2, 30, 0, 0},  {4, 2, 0, 30, 1}, // turned a quarter
        {3, 0, -30, 0, -1}, // the fourth sector has no item
    };
    for (const Case& c : cases) {
        Items(c.items);
        menu->SetFirstDirection(c.first);
        menu->PopupBegin(160, 120, false, 1);
        EXPECT_EQ(At(c.dx, c.dy), c.item)
            << c.items << " items, first " << c.first << ": " << c.dx << "," << c.dy;
    }
}

TEST_F(PieMenu, TheInactiveCircleAndTheLabels) {
    Items(8);
    menu->PopupBegin(160, 120, false, 1);
    EXPECT_EQ(menu->GetInactiveRadius(), 8) << "no background image";
    EXPECT_EQ(At(5, 0), -1);
    EXPECT_EQ(menu->GetDirection(), 0.0f);
    EXPECT_EQ(At(0, 0), -1);
    // Labels win anywhere, the inactive circle included: make the first label large and close.
    menu->SetRadii(4, 20);
    menu->PopupBegin(160, 120, false, 1);
    const cJNRect label = menu->Item(0).label;
    EXPECT_EQ(menu->CalcItem(label.left + 1, label.bottom - 1), 0);
    menu->EnableItem(2, false);
    EXPECT_EQ(At(30, 0), -1) << "a disabled item";
}

TEST_F(PieMenu, ReleasingInsideTheCircleKeepsTheMenuOpen) {
    Items(4);
    menu->PopupBegin(160, 120, false, 1);
    Route(Mouse(kMouseDownL, 162, 120, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 163, 120));
    EXPECT_EQ(CountEntries(journal, kPieChosen), 0);
    EXPECT_EQ(CountEntries(journal, kPieCancelled), 0) << "still open";
    EXPECT_TRUE(menu->InClickMode());
    EXPECT_TRUE(menu->GetPoppedUp());
    Route(Mouse(kMouseMove, 200, 120));
    Route(Mouse(kMouseDownL, 200, 120, kFlagLeftButton)); // abbreviated: the press chooses
    EXPECT_EQ(CountEntries(journal, kPieChosen), 1);
    EXPECT_EQ(menu->GetSelection(), 1);
}

TEST_F(PieMenu, CancellingByDistanceAndByEscape) {
    Items(4);
    menu->SetMaxRadius(100);
    menu->SetAutoCancel(true);
    menu->PopupBegin(160, 120, false, 1);
    Route(Mouse(kMouseMove, 160, 10)); // 110 above
    EXPECT_EQ(CountEntries(journal, kPieCancelled), 1);
    journal.clear();
    menu->PopupBegin(160, 120, false, 1);
    EXPECT_TRUE(menu->KWOnKeyDown(27, 0));
    EXPECT_EQ(journal.back(), kPieCancelled);
    EXPECT_EQ(menu->GetSelection(), -1);
    EXPECT_FALSE(menu->KWOnKeyDown('q', 0)) << "reported, not handled";
    EXPECT_EQ(journal.back(), "parent command " + std::to_string(cKWWinPieMenu::kKeyPressed));
}

TEST_F(PieMenu, ASelectionInAnEmptyMenuIsNoItem) {
    Items(0);
    menu->PopupBegin(160, 120, false, 0);
    EXPECT_TRUE(menu->SetSelection(3, true));
    EXPECT_EQ(menu->GetSelection(), -1);
    EXPECT_EQ(CountEntries(journal, kPieChosen), 0);
    EXPECT_EQ(CountEntries(journal, kPieCancelled), 1);
    Items(3);
    menu->SetSelection(7, false);
    EXPECT_EQ(menu->GetSelection(), 2) << "clamped to the items there are";
}

TEST_F(PieMenu, PushedInsideItsParent) {
    Items(8);
    menu->PopupBegin(318, 120, false, 1);
    cJNRect a;
    menu->GetArea(a);
    EXPECT_EQ(a.right, 320);
    EXPECT_EQ(menu->GetPopupDownX(), menu->GetPopupX() + menu->GetPopupCenterX())
        << "the opening point moves too";
    EXPECT_LT(menu->GetPopupDownX(), 318);
}

TEST_F(PieMenu, ItemsPastTheEighthStack) {
    Items(10);
    menu->PopupBegin(160, 120, false, 1);
    EXPECT_EQ(menu->Item(8).label.bottom, menu->Item(0).label.top) << "the ninth above the first";
    EXPECT_EQ(menu->Item(9).label.top, menu->Item(4).label.bottom) << "the tenth below the fifth";
}

TEST_F(PieMenu, AModalRunEndsWithTheItemChosen) {
    Items(8);
    queue.Then([&] {
        Route(Mouse(kMouseDownL, 160, 120, kFlagLeftButton));
        Route(Mouse(kMouseMove, 190, 120, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 190, 120));
    });
    EXPECT_EQ(menu->Popup(160, 120, false, 1), 2u);
    EXPECT_FALSE(menu->GetPoppedUp());
}

TEST_F(PieMenu, MadeByClassIdWithItsInterface) {
    void* made = nullptr;
    ASSERT_TRUE(GetKWWinCOMDllDirector()->GetClassObject(kKWWinPieMenuCLSID, kIKWWinPieMenuIID, &made));
    auto* face = static_cast<cIKWWinPieMenu*>(made);
    face->InsertString(cJNString("one"), nullptr);
    EXPECT_EQ(face->GetItemCount(), 1);
    EXPECT_NE(face->AsIKWWin(), nullptr);
    face->Release();
}

} // namespace
