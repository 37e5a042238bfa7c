// The pie menu opened where a player opens it: at the corners and edges of the screen, with no
// item, one and dozens, chosen by a drag that is let go outside the menu and outside the screen, and
// opened again while it is open or while its modal run goes on.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "ui/controls/buttons/button.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class PieMenuEdges : public ControlsWorld {
protected:
    PieMenuEdges() {
        font = new uitest::FixedFont(8, 16, 12);
        parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
        journal.clear();
    }
    cKWWinPieMenu* Make(int items) {
        auto* menu = new cKWWinPieMenu;
        menu->SetFont(font);
        Add(menu, cJNRect(0, 0, 10, 10), parent);
        for (int i = 0; i < items; ++i)
            menu->InsertString(cJNString(("item " + std::to_string(i)).c_str()), nullptr);
        return menu;
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    ProbeWin* parent = nullptr;
};

TEST_F(PieMenuEdges, OpenedAtEveryCornerAndEdgeWithFewAndManyItems) {
    const int32 points[][2] = {{0, 0}, {319, 0}, {0, 239}, {319, 239}, {160, 0}, {0, 120}, {-50, 400}};
    for (int items : {0, 1, 40}) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::to_string(items) + " items at " + std::to_string(p[0]) + "," + std::to_string(p[1]));
            cKWWinPieMenu* menu = Make(items);
            menu->PopupBegin(p[0], p[1], false, 1);
            cJNRect a;
            menu->GetArea(a);
            if (a.Width() <= 320) {
                EXPECT_GE(a.left, 0);
                EXPECT_LE(a.right, 320);
            }
            if (a.Height() <= 240) {
                EXPECT_GE(a.top, 0);
                EXPECT_LE(a.bottom, 240);
            }
            EXPECT_EQ(menu->GetPopupDownX(), menu->GetPopupX() + menu->GetPopupCenterX());
            EXPECT_EQ(menu->GetPopupDownY(), menu->GetPopupY() + menu->GetPopupCenterY());
            manager->Plot();
            // The pointer straight right of where the menu now opens (straight up for a single item,
            // whose half of the circle is the upper one), let go far outside the screen.
            const int32 x = menu->GetPopupDownX(), y = menu->GetPopupDownY();
            const int32 ux = items == 1 ? 0 : 1, uy = items == 1 ? -1 : 0;
            Route(Mouse(kMouseDownL, x, y, kFlagLeftButton));
            Route(Mouse(kMouseMove, x + 30 * ux, y + 30 * uy, kFlagLeftButton));
            const int32 expected = items == 0 ? -1 : items == 1 ? 0 : 2;
            EXPECT_EQ(menu->GetCurrentItem(), expected);
            Route(Mouse(kMouseMove, x + 3000 * ux, y + 3000 * uy, kFlagLeftButton));
            Route(Mouse(kMouseUpL, x + 3000 * ux, y + 3000 * uy));
            if (menu->GetPoppedUp()) {
                // A menu pushed in from the edge waits for a second click.
                EXPECT_TRUE(p[0] <= 0 || p[0] >= 319 || p[1] <= 0 || p[1] >= 239 || items == 40);
                Route(Mouse(kMouseDownL, x + 3000 * ux, y + 3000 * uy, kFlagLeftButton));
                Route(Mouse(kMouseUpL, x + 3000 * ux, y + 3000 * uy));
            }
            EXPECT_FALSE(menu->GetPoppedUp());
            EXPECT_EQ(menu->GetSelection(), items == 0 ? -1 : items == 1 ? 0 : 2)
                << "straight right, however far, is the same direction";
            menu->HideWindow(); // as its owner does on the choice
            EXPECT_EQ(manager->KWGetCapture(), nullptr) << "a hidden menu keeps no capture";
            parent->ChildDelete(menu);
            manager->ProcessPostedMessages();
        }
    }
}

TEST_F(PieMenuEdges, AModalRunEndedByADragLetGoOutsideTheScreen) {
    cKWWinPieMenu* menu = Make(4);
    queue.Then([&] {
        Route(Mouse(kMouseDownL, 300, 230, kFlagLeftButton));
        Route(Mouse(kMouseMove, menu->GetPopupDownX(), 5000, kFlagLeftButton));
        Route(Mouse(kMouseUpL, menu->GetPopupDownX(), 5000));
        // Pushed in from the corner, the menu waits for a second click.
        Route(Mouse(kMouseDownL, menu->GetPopupDownX(), 5000, kFlagLeftButton));
        Route(Mouse(kMouseUpL, menu->GetPopupDownX(), 5000));
    });
    EXPECT_EQ(menu->Popup(300, 230, false, 1), 2u) << "straight down";
    EXPECT_FALSE(menu->GetPoppedUp());
    menu->HideWindow();
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

// The game loses the focus while the menu runs: once it is back, the player still ends the menu by
// dragging to an item, as before.
TEST_F(PieMenuEdges, AModalRunThatLostTheCaptureStillEndsByTheMouse) {
    cKWWinPieMenu* menu = Make(8);
    queue.Then([&] {
        Route(Mouse(kMouseMove, 160, 120));
        manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
    });
    queue.Then([&] {
        Route(Mouse(kMouseDownL, 160, 120, kFlagLeftButton));
        Route(Mouse(kMouseMove, 160, 20, kFlagLeftButton));
        Route(Mouse(kMouseMove, 160, -200, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 160, -200));
    });
    queue.Then([&] {
        if (menu->GetPoppedUp())
            Press(27); // the mouse did not end it
    });
    EXPECT_EQ(menu->Popup(160, 120, false, 1), 0u) << "straight up";
}

// Opened again while it is open, as a second right click of the game's would: its button items are
// in the parent once, and leave it with the menu.
TEST_F(PieMenuEdges, OpenedAgainWhileOpen) {
    cKWWinPieMenu* menu = Make(2);
    cJNAutoRefCount<cKWWinBtn> button(new cKWWinBtn);
    button->SetArea(cJNRect(0, 0, 30, 14));
    menu->InsertString(cJNString("button"), button);
    const uint32 before = parent->GetChildCount();
    menu->PopupBegin(100, 100, false, 1);
    menu->PopupBegin(200, 150, false, 1);
    EXPECT_EQ(parent->GetChildCount(), before + 1) << "the button once";
    manager->Plot();
    menu->EndPopup(0);
    EXPECT_EQ(button->GetParentWin(), nullptr);
    EXPECT_EQ(parent->GetChildCount(), before);
    menu->Clear();
    button = nullptr;
    manager->Plot();
    Click(150, 120);
}

// Opened again while its modal run goes on (the game moving it to a second right click from a timer
// of its own): the player's choice, or Escape, still ends the run, with the choice.
TEST_F(PieMenuEdges, OpenedAgainDuringItsModalRunStillEndsTheRun) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "a drag to an item");
        cKWWinPieMenu* menu = Make(4);
        // Taken after the end the choice posts: it finds the run still going only when the choice
        // did not end it, and then ends it, so that the test goes on.
        auto run = std::make_shared<std::pair<bool, bool>>(false, false); // returned, outlived
        auto rescue = [this, menu, run] {
            if (run->first)
                return;
            run->second = true;
            manager->EndModal(menu, 99);
        };
        queue.Then([=] { menu->PopupBegin(160, 120, false, 1); });
        queue.Then([=, this] {
            if (escape) {
                Press(27);
            } else {
                Route(Mouse(kMouseDownL, 160, 120, kFlagLeftButton));
                Route(Mouse(kMouseMove, 200, 120, kFlagLeftButton));
                Route(Mouse(kMouseUpL, 200, 120));
            }
            queue.Then(rescue);
        });
        const uint32 result = menu->Popup(100, 100, false, 1);
        run->first = true;
        EXPECT_FALSE(run->second) << "the run outlived the choice";
        EXPECT_EQ(result, escape ? 0xffffffffu : 1u);
        EXPECT_FALSE(menu->GetPoppedUp());
        EXPECT_EQ(manager->GetModalNestCount(), 0u);
        parent->ChildDelete(menu);
    }
}

// The window told of the choice goes while the menu is open; the menu is still moved over, chosen
// from and closed.
TEST_F(PieMenuEdges, ItsTargetGoesWhileItIsOpen) {
    cKWWinPieMenu* menu = Make(4);
    ProbeWin* target = AddProbe("target", cJNRect(0, 0, 10, 10));
    menu->SetNotificationTarget(target);
    menu->PopupBegin(160, 120, false, 1);
    Main()->ChildDelete(target);
    manager->ProcessPostedMessages();
    Route(Mouse(kMouseDownL, 160, 120, kFlagLeftButton));
    Route(Mouse(kMouseMove, 200, 120, kFlagLeftButton));
    Press('a');
    Route(Mouse(kMouseUpL, 200, 120));
    EXPECT_FALSE(menu->GetPoppedUp());
    EXPECT_EQ(menu->GetSelection(), 1);
}

} // namespace
