// The pop-up list menu run modally over the controls' world with a fixed-width "Arial MT" of line
// height 14: its size (the widest string, at least 100 pixels, plus 12; 14 a row plus 8), the cut
// at the main window's bottom edge with a scroll bar, the move inside the right edge, and how it
// ends: a left-button release on a row picks it, Escape and a release outside dismiss it.
#include "app/game/popup_string_list_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>

#include "app/game/vx9_game_utilities.h"
#include "ui/controls/controls_world.h"
#include "ui/fakes/fixed_font.h"
#include "ui/fonts/kw_font_sys.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

constexpr uint32 kMenuID = 0x5e1ec7;
constexpr int32 kRow = 14;

class PopupMenu : public ControlsWorld {
protected:
    PopupMenu() : ControlsWorld(640, 480) {
        fonts = new cKWFontSys;
        fw->AddSystemService(fonts);
        fonts->Init();
        font = new uitest::FixedFont(7, kRow, 11, "Arial MT");
        fonts->AddFont(font.get());
    }
    ~PopupMenu() override {
        fonts->Shutdown();
        fw->RemoveSystemService(fonts);
    }

    // Shows the menu and runs `step` on it inside its modal run; answers the menu's result.
    int32 Run(const std::list<cJNString>& strings, int32 x, int32 y, std::function<void(cVX9WinGridPopupStringListMenu&)> step,
              cIKWWin* parent = nullptr) {
        queue.Then([&] {
            auto* menu = dynamic_cast<cVX9WinGridPopupStringListMenu*>(Main()->GetChildWindowFromID(kMenuID));
            ASSERT_NE(menu, nullptr) << "the menu is open under the main window";
            EXPECT_TRUE(manager->IsModal());
            manager->Plot();
            step(*menu);
        });
        return VX9DoPopupStringListMenu(parent, x, y, strings, &chosen, kMenuID);
    }
    static std::list<cJNString> Strings(int count) {
        std::list<cJNString> list;
        for (int i = 0; i < count; ++i)
            list.emplace_back(("item " + std::to_string(i)).c_str());
        return list;
    }
    void Release(int32 x, int32 y) { Route(Mouse(kMouseUpL, x, y)); }

    cJNAutoRefCount<cKWFontSys> fonts;
    cJNAutoRefCount<uitest::FixedFont> font;
    cJNString chosen{"stale"};
};

TEST_F(PopupMenu, ItIsSizedToItsStringsAndKeptInsideTheMainWindow) {
    ProbeWin* panel = AddProbe("panel", cJNRect(100, 100, 300, 300));
    const struct {
        const char* what;
        std::list<cJNString> strings;
        int32 x, y;
        cIKWWin* parent;
        cJNRect area;
        bool scrolls;
    } cases[] = {
        {"3 short strings", {cJNString("Raze"), cJNString("Move"), cJNString("Copy")}, 50, 40, nullptr,
         cJNRect(50, 40, 162, 90), false},
        {"a string wider than 100", {cJNString("A very long string indeed")}, 50, 40, nullptr,
         cJNRect(50, 40, 50 + 175 + 12, 40 + kRow + 8), false},
        {"more rows than fit below y", Strings(40), 50, 300, nullptr, cJNRect(50, 300, 170, 480), true},
        {"below the main window", Strings(3), 50, 500, nullptr, cJNRect(50, 500, 170, 500), true},
        {"past the right edge", Strings(3), 600, 40, nullptr, cJNRect(524, 40, 636, 90), false},
        {"at a point of a panel", Strings(3), 10, 20, panel, cJNRect(110, 120, 222, 170), false},
    };
    for (const auto& c : cases) {
        cJNRect area;
        bool scrolls = false;
        const int32 result = Run(
            c.strings, c.x, c.y,
            [&](cVX9WinGridPopupStringListMenu& menu) {
                area = *menu.GetArea();
                scrolls = menu.VerticalScrollBar() != nullptr;
                Press(27);
            },
            c.parent);
        EXPECT_EQ(area, c.area) << c.what;
        EXPECT_EQ(scrolls, c.scrolls) << c.what;
        EXPECT_EQ(result, -1) << c.what;
    }
    EXPECT_EQ(Main()->GetChildWindowFromID(kMenuID), nullptr) << "the menu is gone";
}

TEST_F(PopupMenu, AReleaseOnARowPicksItAndFillsTheChoice) {
    const std::list<cJNString> strings{cJNString("Raze"), cJNString("Move"), cJNString("Copy")};
    int32 result = Run(strings, 50, 40, [&](cVX9WinGridPopupStringListMenu&) {
        // Light with the first row chosen in dark, as it opens.
        EXPECT_EQ(screen.Pixel(51, 41), 0xffd6dbffu);
        EXPECT_EQ(screen.Pixel(50 + 3 + 90, 40 + 3 + 2), 0xff5e6bacu);
        EXPECT_EQ(screen.Pixel(50 + 3 + 90, 40 + 3 + 2 * kRow + 2), 0xffd6dbffu);
        Release(60, 40 + 3 + 3 * kRow + 1); // below the last row, inside the cells' area
        EXPECT_TRUE(manager->IsModal()) << "no row there";
        Route(Mouse(kMouseMove, 60, 40 + 3 + kRow + 5));
        Release(60, 40 + 3 + kRow + 5);
    });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(chosen.ToChar(), "Move");

    // The last row, in a menu that scrolls; a release on the border or the gutter leaves it open.
    std::list<cJNString> many = Strings(40);
    result = Run(many, 50, 400, [&](cVX9WinGridPopupStringListMenu& menu) {
        Release(51, 401);
        EXPECT_TRUE(manager->IsModal());
        menu.ScrollToRow(39);
        cJNRect cell;
        menu.GetCellRect(0, 39, cell);
        Release(50 + cell.left + 4, 400 + cell.top + 4);
    });
    EXPECT_EQ(result, 39);
    EXPECT_STREQ(chosen.ToChar(), "item 39");
    queue.Then([&] { Release(60, 40 + 3 + 5); });
    EXPECT_EQ(VX9DoPopupStringListMenu(nullptr, 50, 40, strings, nullptr, kMenuID), 0)
        << "no choice to fill is fine too";
}

TEST_F(PopupMenu, EscapeAndAReleaseOutsideDismissIt) {
    const struct {
        const char* what;
        std::function<void()> input;
    } cases[] = {
        {"Escape", [&] { Press(27); }},
        {"a release outside", [&] { Release(400, 300); }},
        {"a release left of it", [&] { Release(49, 45); }},
        // The game losing the pointer takes the menu's capture: the release outside that would
        // dismiss it goes elsewhere, so the loss dismisses it.
        {"the pointer lost, then a release outside",
         [&] {
             manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
             manager->OnCanvasEvent(cKWWinMgr::kCanvasActivated);
             Release(400, 300);
         }},
    };
    for (const auto& c : cases) {
        chosen = cJNString("stale");
        EXPECT_EQ(Run(Strings(3), 50, 40, [&](cVX9WinGridPopupStringListMenu&) { c.input(); }), -1) << c.what;
        EXPECT_STREQ(chosen.ToChar(), "") << c.what;
        EXPECT_FALSE(manager->IsModal());
    }
}

// An empty list still opens (its frame only, at least 100 wide) and offers no row to pick: a
// release inside it picks nothing, and Escape ends it without a choice.
TEST_F(PopupMenu, AnEmptyListOffersNoChoice) {
    for (bool escape : {false, true}) {
        chosen = cJNString("stale");
        cJNRect area;
        const int32 result = Run({}, 50, 40, [&](cVX9WinGridPopupStringListMenu& menu) {
            area = *menu.GetArea();
            if (!escape)
                Release(60, 44);
            if (manager->IsModal())
                Press(27);
        });
        EXPECT_EQ(area, cJNRect(50, 40, 162, 48)) << escape;
        EXPECT_EQ(result, -1) << escape;
        EXPECT_STREQ(chosen.ToChar(), "") << escape;
        EXPECT_FALSE(manager->IsModal()) << escape;
    }
}

TEST_F(PopupMenu, WithoutItsFontNothingIsShown) {
    fonts->RemoveFontByName(cJNString("Arial MT"));
    const uint32 waits = queue.waits;
    EXPECT_EQ(VX9DoPopupStringListMenu(nullptr, 10, 10, Strings(3), &chosen, kMenuID), -1);
    EXPECT_STREQ(chosen.ToChar(), "");
    EXPECT_EQ(queue.waits, waits) << "no modal run";
}

} // namespace
