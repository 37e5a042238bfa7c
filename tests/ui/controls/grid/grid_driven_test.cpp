// A grid of 1,000 rows and 50 columns driven as a player drives it: input goes through the window
// manager's routing (clicks, the wheel, keys to the focus window), its owner sorts by the column whose
// heading is clicked, and the screen is painted after each step. Every row must stay whole through
// the sorts, equal keys must keep their order, and the view must follow the keys.
#include <gtest/gtest.h>

#include <string>

#include "grid_world.h"
#include "ui/controls/scroll_bar.h"

namespace {

using namespace gridtest;
using namespace nKWWinMsg;
using ctltest::Mouse;

constexpr int32 kRows = 1000, kColumns = 50;

// Sorts by a column when its heading is clicked: the first click ascending, the next descending.
class SortingOwner : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        if (m.type == Grid::kMsgClick) {
            const auto* hit = reinterpret_cast<const Grid::CursorHitTestResultData*>(m.data2);
            if (hit->kind == Grid::kCursorOnColumnHeading) {
                auto* grid = reinterpret_cast<cIKWWinGrid*>(m.data1);
                descending = hit->cell.column == lastColumn ? !descending : false;
                lastColumn = hit->cell.column;
                grid->SortColumn(hit->cell.column, descending ? 1 : 0, true, nullptr);
                ++sorts;
            }
            return true;
        }
        return cKWWin::DoMessage(m);
    }
    int32 lastColumn = -1;
    bool descending = false;
    int sorts = 0;
};

class GridDriven : public GridWorld {
protected:
    GridDriven() {
        owner = Add(new SortingOwner, cJNRect(0, 0, 320, 240));
        grid = new cKWWinGrid(Grid::kFlagsDefault & ~(Grid::kFlagPastLastColumn | Grid::kFlagPastLastRow));
        grid->SetArea(cJNRect(0, 0, 320, 240));
        grid->SetDefaultColumnWidth(60);
        grid->SetHeaderSizes(20, 40);
        owner->ChildAdd(grid);
        grid->PauseRecalculations(true);
        uint32 seed = 12345;
        for (int32 r = 0; r < kRows; ++r) {
            for (int32 c = 0; c < kColumns; ++c) {
                // Column 1 holds keys with many repeats, in both cases; the others name their row.
                std::string text = std::to_string(r) + ":" + std::to_string(c);
                if (c == 1) {
                    seed = seed * 1103515245u + 12345u;
                    text = std::string(1, char((seed >> 16) % 2 ? 'a' + (seed >> 8) % 6 : 'A' + (seed >> 8) % 6));
                }
                grid->SetCellTextValue(c, r, text.c_str(), 0, 0, false);
            }
        }
        grid->PauseRecalculations(false);
        grid->Refresh();
        manager->KWSetFocus(grid);
        manager->Plot();
    }
    int32 FirstRow() {
        int32 c = 0, r = 0;
        grid->GetFirstVisibleCell(c, r);
        return r;
    }
    // The row each record came from, read from column 0 ("<row>:0").
    int32 Origin(int32 row) { return std::stoi(Text(grid, 0, row)); }
    // Every row still holds the cells of one original row, and the keys are in order with equal
    // keys in their original order.
    void ExpectSortedAndWhole(bool descending) {
        for (int32 r = 0; r < kRows; ++r) {
            const std::string origin = std::to_string(Origin(r));
            for (int32 c : {2, 17, 49})
                ASSERT_EQ(Text(grid, c, r), origin + ":" + std::to_string(c)) << "row " << r;
            if (r == 0)
                continue;
            const char a = char(std::tolower(Text(grid, 1, r - 1)[0]));
            const char b = char(std::tolower(Text(grid, 1, r)[0]));
            ASSERT_TRUE(descending ? a >= b : a <= b) << "row " << r;
            if (a == b)
                ASSERT_LT(Origin(r - 1), Origin(r)) << "equal keys keep their order, row " << r;
        }
    }
    SortingOwner* owner;
    cKWWinGrid* grid;
};

TEST_F(GridDriven, ScrolledAndSortedByThePlayer) {
    ASSERT_NE(grid->VerticalScrollBar(), nullptr);
    ASSERT_NE(grid->HorizontalScrollBar(), nullptr);
    float columns = 0, rows = 0;
    grid->GetVisibleColumnAndRowCount(columns, rows);
    ASSERT_GT(rows, 5.0f);

    // The wheel and the paging keys.
    Route(Mouse(kMouseMove, 150, 100));
    Route(Mouse(kMouseWheel, 150, 100, 0, -300));
    EXPECT_EQ(FirstRow(), 3);
    Press(0x22);
    manager->Plot();
    EXPECT_EQ(FirstRow(), 3 + int32(rows));
    Press(0x23);
    manager->Plot();
    EXPECT_EQ(FirstRow(), kRows - 1) << "End scrolls to the last row";
    Press(0x24);
    manager->Plot();
    EXPECT_EQ(FirstRow(), 0);

    // A click on a cell selects its row; Down moves on and the view follows the selection down.
    cJNRect rect;
    grid->GetCellRect(0, 2, rect);
    Click(rect.left + 5, rect.top + 5);
    int32 column = -1, row = -1;
    ASSERT_TRUE(grid->GetSelection(column, row));
    EXPECT_EQ(row, 2);
    for (int i = 0; i < 20; ++i)
        Press(0x28);
    manager->Plot();
    grid->GetSelection(column, row);
    EXPECT_EQ(row, 22);
    EXPECT_TRUE(grid->IsCellVisible(0, 22));
    EXPECT_GT(FirstRow(), 0);

    // The player drags the scroll bar's value: the view follows.
    grid->VerticalScrollBar()->SetValue(500);
    manager->Plot();
    EXPECT_EQ(FirstRow(), 500);

    // Sorting by the key column's heading, twice.
    grid->ScrollToCell(0, 0);
    manager->Plot();
    cJNRect heading;
    ASSERT_TRUE(grid->GetColumnHeaderArea(1, heading));
    Click(heading.left + 10, heading.top + 5);
    ASSERT_EQ(owner->sorts, 1);
    ExpectSortedAndWhole(false);
    clock.Advance(1000);
    Click(heading.left + 10, heading.top + 5);
    ASSERT_EQ(owner->sorts, 2);
    ExpectSortedAndWhole(true);
    manager->Plot();

    // A heading press selected the whole column (every row, under the row rule).
    EXPECT_EQ(grid->GetSelectionCount(), kRows);

    // Searching finds a row wherever the sorts put it.
    int32 foundColumn = -1, foundRow = -1;
    ASSERT_TRUE(grid->FindCellText("777:49", 0, 49, 1, 0, 0x7fffffff, foundColumn, foundRow, true));
    EXPECT_EQ(Origin(foundRow), 777);
    grid->MakeCellVisible(foundColumn, foundRow);
    EXPECT_TRUE(grid->IsCellVisible(foundColumn, foundRow));
    manager->Plot();
}

} // namespace
