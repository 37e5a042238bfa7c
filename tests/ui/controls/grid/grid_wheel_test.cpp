// The wheel over a grid as the player turns it: steps at the first and the last row, the widest
// turns the message can carry, and a grid that is disabled.
#include <gtest/gtest.h>

#include "grid_world.h"
#include "ui/base/manager/kw_win_mgr.h"

namespace {

using namespace gridtest;
using namespace nKWWinMsg;

class GridWheel : public GridWorld {
protected:
    // Forty rows of one cell each in a grid of 210 x 210 at (0, 0), which ends at its last row.
    cKWWinGrid* MakeRows(int32 rows = 40) {
        cKWWinGrid* g = Make(Grid::kFlagsDefault & ~Grid::kFlagPastLastRow);
        for (int32 r = 0; r < rows; ++r)
            g->SetCellTextValue(0, r, std::to_string(r).c_str(), 0, Grid::kShiftNone, false);
        g->RecalculateAll();
        return g;
    }
    static int32 FirstRow(cKWWinGrid* g) {
        int32 column = 0, row = 0;
        g->GetFirstVisibleCell(column, row);
        return row;
    }
    void Turn(int16 delta) {
        Route(ctltest::Mouse(kMouseWheel, 60, 60, 0, delta));
    }
};

TEST_F(GridWheel, StepsStopAtTheFirstAndLastRows) {
    cKWWinGrid* g = MakeRows();
    Turn(120);
    EXPECT_EQ(FirstRow(g), 0) << "up at the top";
    Turn(99);
    Turn(-99);
    EXPECT_EQ(FirstRow(g), 0) << "less than a step";
    Turn(-240);
    EXPECT_EQ(FirstRow(g), 2);
    Turn(-32768);
    g->RecalculateAll();
    const int32 last = FirstRow(g);
    EXPECT_GT(last, 2);
    EXPECT_TRUE(g->IsCellVisible(0, 39)) << "the widest turn down ends with the last row in view";
    EXPECT_FALSE(g->IsCellVisible(0, last - 1));
    Turn(-120);
    g->RecalculateAll();
    EXPECT_EQ(FirstRow(g), last) << "down at the bottom";
    Turn(32767);
    EXPECT_EQ(FirstRow(g), 0);

    // Disabled, the grid hears no wheel.
    Turn(-500);
    const int32 before = FirstRow(g);
    g->SetFlag(cIKWWin::kWinFlagEnabled, false);
    Turn(-500);
    Turn(32767);
    EXPECT_EQ(FirstRow(g), before);
    g->SetFlag(cIKWWin::kWinFlagEnabled, true);
    Turn(32767);
    EXPECT_EQ(FirstRow(g), 0);
}

} // namespace
