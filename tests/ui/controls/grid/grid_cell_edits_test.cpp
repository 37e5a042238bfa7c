// Editable cells as the player uses them: a text edit over each cell, clicked into and typed in
// while the grid sorts, scrolls and loses rows under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "grid_world.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/text/text_edit.h"

namespace {

using namespace ctltest;
using namespace gridtest;
using namespace nKWWinMsg;

class GridCellEdits : public GridWorld {
protected:
    // Twenty editable cells down column 0, their texts "t19" .. "t00" (descending), each with the
    // same text as a plain key in column 1.
    cKWWinGrid* MakeEdits() {
        cKWWinGrid* g = Make();
        for (int32 r = 0; r < 20; ++r) {
            char text[8];
            std::snprintf(text, sizeof text, "t%02d", 19 - r);
            EXPECT_TRUE(g->SetCellTextValue(0, r, text, 0, Grid::kShiftNone, true));
            EXPECT_TRUE(g->SetCellTextValue(1, r, text, 0, Grid::kShiftNone, false));
        }
        g->RecalculateAll();
        return g;
    }
    static cIKWWin* EditOf(cKWWinGrid* g, int32 row) {
        cIKWWin* w = nullptr;
        return g->GetCellWindow(0, row, w) ? w : nullptr;
    }
    // Every cell window shown lies on its own cell's inside; those shown are the cells in view.
    void ExpectEditsOnTheirCells(cKWWinGrid* g, int32 rows = 20) {
        for (int32 r = 0; r < rows; ++r) {
            cIKWWin* w = EditOf(g, r);
            ASSERT_NE(w, nullptr) << r;
            const bool visible = g->IsCellVisible(0, r);
            EXPECT_EQ(w->GetFlag(cIKWWin::kWinFlagVisible), visible) << "row " << r;
            if (!visible)
                continue;
            cJNRect cell, area;
            g->GetCellRect(0, r, cell);
            w->GetArea(area);
            EXPECT_EQ(area.top, cell.top + 1) << "row " << r;
            EXPECT_EQ(area.left, cell.left + 1) << "row " << r;
        }
    }
    void ClickInto(cKWWinGrid* g, int32 row) {
        cJNRect cell;
        g->GetCellRect(0, row, cell);
        const cJNRect& at = *g->GetAreaAbsolute();
        Click(at.left + cell.left + 4, at.top + cell.top + 4);
    }
};

TEST_F(GridCellEdits, TheEditBeingTypedInFollowsItsCellThroughASort) {
    cKWWinGrid* g = MakeEdits();
    ClickInto(g, 2);
    cIKWWin* edit = EditOf(g, 2);
    ASSERT_EQ(manager->KWGetFocus(), edit) << "a click into the cell's edit gives it the keys";
    Type("x");
    EXPECT_EQ(Text(g, 0, 2), "xt17");

    // Sorted by the key column, every column along: row 2 ("t17") goes to row 17.
    g->SortColumn(1, 0, true, nullptr);
    g->RecalculateAll();
    int32 column = -1, row = -1;
    ASSERT_TRUE(g->IsWindowACellWindow(edit, 0, &column, &row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 17);
    EXPECT_EQ(EditOf(g, 17), edit) << "the cell and the set of windows agree on the edit's place";
    EXPECT_EQ(Text(g, 0, 17), "xt17");
    EXPECT_EQ(Text(g, 0, 0), "t00");
    ExpectEditsOnTheirCells(g);
    // A row sorted to the top brings its edit along into view, and the player types into it.
    ClickInto(g, 0);
    Type("v");
    EXPECT_EQ(Text(g, 0, 0), "vt00");
    EXPECT_EQ(Text(g, 0, 17), "xt17");
}

TEST_F(GridCellEdits, ScrollingTheTypedCellOutOfViewHidesItsEditAndTakesItsKeys) {
    cKWWinGrid* g = MakeEdits();
    ClickInto(g, 1);
    cIKWWin* edit = EditOf(g, 1);
    ASSERT_EQ(manager->KWGetFocus(), edit);
    const cJNRect& at = *g->GetAreaAbsolute();
    Route(Mouse(kMouseWheel, at.left + 50, at.top + 50, 0, -500));
    g->RecalculateAll();
    ASSERT_FALSE(g->IsCellVisible(0, 1));
    ExpectEditsOnTheirCells(g);
    EXPECT_NE(manager->KWGetFocus(), edit) << "a hidden edit takes no keys";
    const std::string before = Text(g, 0, 1);
    Type("q");
    EXPECT_EQ(Text(g, 0, 1), before);
}

TEST_F(GridCellEdits, RowsDeletedUnderTheEditBeingTypedIn) {
    cKWWinGrid* g = MakeEdits();
    ClickInto(g, 3);
    cJNAutoRefCount<cIKWWin> edit(EditOf(g, 3));
    ASSERT_EQ(manager->KWGetFocus(), edit.get());
    g->DeleteRows(2, 3, Grid::kShiftUp);
    g->RecalculateAll();
    EXPECT_FALSE(g->IsWindowACellWindow(edit.get(), 0, nullptr, nullptr));
    EXPECT_EQ(edit->GetParentWin(), nullptr);
    EXPECT_NE(manager->KWGetFocus(), edit.get()) << "the edit that went has no keys";
    Type("z");
    for (int32 r = 0; r < 17; ++r)
        EXPECT_EQ(Text(g, 0, r).find('z'), std::string::npos) << r;
    EXPECT_EQ(Text(g, 0, 2), "t14");
    ExpectEditsOnTheirCells(g, 17);
    // The rows left still take the player's typing.
    ClickInto(g, 2);
    Type("w");
    EXPECT_EQ(Text(g, 0, 2), "wt14");
}

// The owner answers a key the cell's edit hands on (Escape, as a player ends an edit) by changing
// the grid under the edit: emptying it, taking the rows, sorting, making the cell plain text, or
// scrolling the cell away. The edit goes or follows its cell, and the keys after it harm nothing.
TEST_F(GridCellEdits, TheOwnerChangesTheGridAsTheEditHandsOnEscape) {
    class Owner : public cKWWin {
    public:
        bool DoMessage(cKWMessage& m) override {
            if (m.type == kKeyDown && m.data1 == 0x1b && answer) {
                auto run = std::move(answer);
                answer = nullptr;
                run();
                ++heard;
                return true;
            }
            return cKWWin::DoMessage(m);
        }
        std::function<void()> answer;
        int heard = 0;
    };
    struct Case {
        const char* name;
        std::function<void(cKWWinGrid*)> change;
        int32 row;           // where the typed text is afterwards, -1 nowhere
        const char* text;
    };
    const Case cases[] = {
        {"emptied", [](cKWWinGrid* g) { g->ClearAllCells(); }, -1, ""},
        {"rows deleted", [](cKWWinGrid* g) { g->DeleteRows(0, 20, Grid::kShiftUp); }, -1, ""},
        {"sorted", [](cKWWinGrid* g) { g->SortColumn(1, 0, true, nullptr); }, 17, "at17"},
        {"made plain", [](cKWWinGrid* g) { g->SetCellTextValue(0, 2, "done", 0, Grid::kShiftNone, false); }, 2,
         "done"},
        {"scrolled away", [](cKWWinGrid* g) { g->ScrollCellsVertically(15); }, 2, "at17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* owner = Add(new Owner, cJNRect(220, 0, 320, 100));
        cKWWinGrid* g = MakeEdits();
        g->SetNotificationTarget(owner);
        ClickInto(g, 2);
        ASSERT_EQ(manager->KWGetFocus(), EditOf(g, 2));
        EditOf(g, 2)->SetNotificationTarget(g);
        Type("a");
        owner->answer = [&] { c.change(g); };
        Press(0x1b);
        EXPECT_EQ(owner->heard, 1) << "the Escape reached the owner through the grid";
        g->RecalculateAll();
        Type("z");
        Press(0x08);
        const cJNRect& at = *g->GetAreaAbsolute();
        Route(Mouse(kMouseWheel, at.left + 20, at.top + 20, 0, -32768));
        manager->Plot();
        if (c.row >= 0)
            EXPECT_EQ(Text(g, 0, c.row), c.text);
        else
            EXPECT_EQ(Line(g, true), "");
        Main()->ChildDelete(g);
        Main()->ChildDelete(owner);
    }
}

// The grid places its cell windows in the order of their addresses. A window that, losing the keys
// as it is hidden, takes its own row moves every row below it up; the windows placed before it
// stood where their cells had been. Here the window with the keys is made to be placed last, so
// that every other window was placed before the rows moved.
TEST_F(GridCellEdits, WindowsPlacedBeforeTheOwnerTakesARowFollowTheirCells) {
    class TakesItsRow : public cKWWin {
    public:
        bool KWOnKillFocus(cIKWWin* next) override {
            if (grid != nullptr)
                std::exchange(grid, nullptr)->DeleteRows(0, 1, Grid::kShiftUp);
            return cKWWin::KWOnKillFocus(next);
        }
        cKWWinGrid* grid = nullptr;
    };
    cKWWinGrid* g = Make();
    std::vector<TakesItsRow*> windows;
    for (int32 r = 0; r < 20; ++r) {
        auto* w = new TakesItsRow;
        w->SetArea(cJNRect(0, 0, 10, 10));
        windows.push_back(w);
    }
    std::sort(windows.begin(), windows.end(), [](auto* a, auto* b) { return std::less<void*>()(b, a); });
    for (int32 r = 0; r < 20; ++r) {
        char text[8];
        std::snprintf(text, sizeof text, "r%02d", r);
        ASSERT_TRUE(g->SetCellTextValue(1, r, text, 0, Grid::kShiftNone, false));
        ASSERT_TRUE(g->SetCellWindow(0, r, windows[size_t(r)], true, true, 0));
    }
    g->RecalculateAll();
    manager->Plot();
    // The last in the grid's order, in the row scrolled away; held, since its row goes with it.
    cJNAutoRefCount<TakesItsRow> first(windows.front());
    manager->KWSetFocus(first.get());
    ASSERT_EQ(manager->KWGetFocus(), first.get());
    first->grid = g;
    const cJNRect& at = *g->GetAreaAbsolute();
    Route(Mouse(kMouseWheel, at.left + 50, at.top + 50, 0, -500));
    g->RecalculateAll();
    manager->Plot();
    ASSERT_EQ(first->grid, nullptr) << "the window lost the keys and took its row";
    EXPECT_EQ(Text(g, 1, 0), "r01");
    for (int32 r = 0; r < 19; ++r) {
        cIKWWin* w = EditOf(g, r);
        ASSERT_EQ(w, windows[size_t(r) + 1]) << "row " << r;
        EXPECT_EQ(w->GetFlag(cIKWWin::kWinFlagVisible), g->IsCellVisible(0, r)) << "row " << r;
        if (!g->IsCellVisible(0, r))
            continue;
        cJNRect cell, area;
        g->GetCellRect(0, r, cell);
        w->GetArea(area);
        EXPECT_EQ(area.top, cell.top + 1) << "row " << r;
    }
}

// The same walk, where the owner keeps every cell in its row and column but moves the cells on the
// screen: it makes the first row in view taller, or widens the row headers. The windows placed
// before stood where their cells had been.
TEST_F(GridCellEdits, WindowsPlacedBeforeTheOwnerMovesTheCellsFollowThem) {
    const std::vector<std::pair<const char*, std::function<void(cKWWinGrid*)>>> changes = {
        {"a taller first row in view",
         [](cKWWinGrid* g) {
             cJNRect visible;
             g->GetCellVisibleRange(visible);
             g->SetRowHeight(visible.top, 1, 45);
         }},
        {"wider row headers", [](cKWWinGrid* g) { g->SetHeaderSizes(35, 120); }},
    };
    class MovesTheCells : public cKWWin {
    public:
        bool KWOnKillFocus(cIKWWin* next) override {
            if (grid != nullptr)
                change(std::exchange(grid, nullptr));
            return cKWWin::KWOnKillFocus(next);
        }
        cKWWinGrid* grid = nullptr;
        std::function<void(cKWWinGrid*)> change;
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        cKWWinGrid* g = Make();
        std::vector<MovesTheCells*> windows;
        for (int32 r = 0; r < 20; ++r) {
            auto* w = new MovesTheCells;
            w->SetArea(cJNRect(0, 0, 10, 10));
            windows.push_back(w);
        }
        // The window with the keys, in row 0, is placed last.
        std::sort(windows.begin(), windows.end(), [](auto* a, auto* b) { return std::less<void*>()(b, a); });
        for (int32 r = 0; r < 20; ++r)
            ASSERT_TRUE(g->SetCellWindow(0, r, windows[size_t(r)], true, true, 0));
        g->RecalculateAll();
        manager->Plot();
        MovesTheCells* first = windows.front();
        manager->KWSetFocus(first);
        ASSERT_EQ(manager->KWGetFocus(), first);
        first->change = change;
        first->grid = g;
        const cJNRect& at = *g->GetAreaAbsolute();
        Route(Mouse(kMouseWheel, at.left + 50, at.top + 50, 0, -500));
        manager->Plot();
        ASSERT_EQ(first->grid, nullptr) << "the window lost the keys and moved the cells";
        int32 shown = 0;
        for (int32 r = 0; r < 20; ++r) {
            cIKWWin* w = EditOf(g, r);
            ASSERT_EQ(w, windows[size_t(r)]) << "row " << r;
            EXPECT_EQ(w->GetFlag(cIKWWin::kWinFlagVisible), g->IsCellVisible(0, r)) << "row " << r;
            if (!g->IsCellVisible(0, r))
                continue;
            ++shown;
            cJNRect cell, area;
            g->GetCellRect(0, r, cell);
            w->GetArea(area);
            EXPECT_EQ(area.top, cell.top + 1) << "row " << r;
            EXPECT_EQ(area.left, cell.left + 1) << "row " << r;
            EXPECT_EQ(area.Height(), cell.Height() - 2) << "row " << r;
        }
        EXPECT_GT(shown, 1);
        Main()->ChildDelete(g);
    }
}

// Each cell's edit tells the owner when it loses the keys, and the owner answers as a table does
// when the player leaves a cell: it writes the cell back as plain text, clears it, or takes its
// row, which takes the edit away. The player scrolls the typed cell out of view, so the edit loses
// the keys as the grid hides it, while the grid is placing its cell windows; the others are placed
// all the same and the grid ends with its cells and windows in agreement.
TEST_F(GridCellEdits, TheOwnerReplacesAnEditAsItLosesTheKeysToAScroll) {
    class Owner : public cKWWin {
    public:
        bool DoMessage(cKWMessage& m) override {
            if (m.type == cKWWinTextEdit::kNotifyLostFocus && answer) {
                ++heard;
                auto run = std::move(answer);
                answer = nullptr;
                run();
                return true;
            }
            return cKWWin::DoMessage(m);
        }
        std::function<void()> answer;
        int heard = 0;
    };
    struct Case {
        const char* name;
        std::function<void(cKWWinGrid*)> leave;
        const char* left; // the cell's text afterwards
    };
    const Case cases[] = {
        {"written back as text", [](cKWWinGrid* g) { g->SetCellTextValue(0, 1, "done", 0, Grid::kShiftNone, false); },
         "done"},
        {"cleared", [](cKWWinGrid* g) { g->ClearCell(0, 1); }, "."},
        {"its row taken", [](cKWWinGrid* g) { g->DeleteRows(1, 1, Grid::kShiftUp); }, "t17"},
        {"every cell cleared", [](cKWWinGrid* g) { g->ClearAllCells(); }, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* owner = Add(new Owner, cJNRect(220, 0, 320, 100));
        cKWWinGrid* g = MakeEdits();
        for (int32 r = 0; r < 20; ++r) {
            cJNAutoRefCount<cIKWWinTextEditControl> edit;
            ASSERT_TRUE(EditOf(g, r)->QueryInterface(nKWControlIDs::kITextEdit, edit.AsPPVoidParam()));
            edit->SetFlags(edit->GetFlags() | cKWWinTextEdit::kNotifyOnLostFocus);
            EditOf(g, r)->SetNotificationTarget(owner);
        }
        ClickInto(g, 1);
        ASSERT_EQ(manager->KWGetFocus(), EditOf(g, 1));
        Type("a");
        owner->answer = [&] { c.leave(g); };
        const cJNRect& at = *g->GetAreaAbsolute();
        Route(Mouse(kMouseWheel, at.left + 50, at.top + 50, 0, -500));
        g->RecalculateAll();
        manager->Plot();
        EXPECT_EQ(owner->heard, 1) << "the edit told of the keys it lost";
        EXPECT_EQ(Text(g, 0, 1), c.left);
        EXPECT_TRUE(manager->IsWindowValid(manager->KWGetFocus()));
        // Every window left is shown exactly where its cell is in view, and hidden elsewhere.
        for (int32 r = 0; r < 20; ++r) {
            cIKWWin* w = EditOf(g, r);
            if (w == nullptr)
                continue;
            EXPECT_EQ(w->GetFlag(cIKWWin::kWinFlagVisible), g->IsCellVisible(0, r)) << "row " << r;
        }
        Main()->ChildDelete(g);
        Main()->ChildDelete(owner);
    }
}

} // namespace
