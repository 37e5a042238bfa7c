// The grid's selection rules, hit tests, arrow keys, clicks and double clicks on the toolkit clock,
// hover, the list-box set-up and the drop-down mode, and child windows in cells, seen through the
// notifications its owner receives.
#include <gtest/gtest.h>

#include <functional>

#include "grid_world.h"
#include "ui/controls/scroll_bar.h"

namespace {

using namespace gridtest;
using namespace nKWWinMsg;
using ctltest::Sounds;

// The grid's owner: notes every grid notification as "<name> <column>,<row>" (or the key).
class Owner : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        auto cell = [&](uintptr_t word) {
            const auto* c = reinterpret_cast<const Grid::CellCoordinates*>(word);
            return std::to_string(c->column) + "," + std::to_string(c->row);
        };
        auto hit = [&](uintptr_t word) {
            const auto* h = reinterpret_cast<const Grid::CursorHitTestResultData*>(word);
            return std::to_string(h->kind) + ":" + std::to_string(h->cell.column) + "," + std::to_string(h->cell.row);
        };
        switch (m.type) {
        case Grid::kMsgCellChosen:
            if (onChosen)
                onChosen(*reinterpret_cast<Grid::CellCoordinates*>(m.data2));
            notes.push_back("chosen " + cell(m.data2));
            return true;
        case Grid::kMsgClick:
            notes.push_back("click " + hit(m.data2));
            return true;
        case Grid::kMsgDoubleClick:
            notes.push_back("double " + hit(m.data2));
            return true;
        case Grid::kMsgHover:
            notes.push_back("hover " + hit(m.data2));
            return true;
        case Grid::kMsgKeyDown:
            notes.push_back("key " + std::to_string(m.data2));
            return true;
        case Grid::kMsgDropDownOutside:
            notes.push_back("outside");
            return true;
        default:
            return cKWWin::DoMessage(m);
        }
    }
    std::vector<std::string> notes;
    std::function<void(Grid::CellCoordinates&)> onChosen;
};

class GridInput : public GridWorld {
protected:
    GridInput() {
        owner = Add(new Owner, cJNRect(0, 0, 320, 240));
    }
    // A 5 x 5 grid of cells 40 x 20 in a cell area from (0, 0), inside the owner.
    cKWWinGrid* Grid5(uint32 flags = 0) {
        auto* g = new cKWWinGrid(flags);
        g->SetGutters(0, 0, 0, 0);
        g->SetDefaultColumnWidth(40);
        g->SetArea(cJNRect(0, 0, 200, 100));
        owner->ChildAdd(g);
        for (int32 r = 0; r < 5; ++r)
            for (int32 c = 0; c < 5; ++c)
                g->SetCellTextValue(c, r, "x", 0, 0, false);
        g->Refresh();
        return g;
    }
    std::vector<Grid::CellCoordinates> Selection(cKWWinGrid* g) {
        std::vector<Grid::CellCoordinates> out(size_t(g->GetSelectionCount()));
        int32 n = int32(out.size());
        g->GetSelection(out.data(), n);
        return out;
    }
    Owner* owner;
};

using Cells = std::vector<Grid::CellCoordinates>;

TEST_F(GridInput, SelectionRules) {
    struct Op {
        int32 column, row;
        bool select;
        bool changed;
    };
    struct Case {
        const char* name;
        int32 rule, max;
        std::vector<Op> ops;
        Cells selected, notSelected;
        int32 count;
    } cases[] = {
        {"by column: an entry selects its column", 0, 9, {{2, 5, true, true}, {2, 0, true, false}},
         {{2, 0}, {2, 9}}, {{1, 5}}, 1},
        {"by row", 1, 9, {{2, 5, true, true}, {7, 5, true, false}, {0, 1, true, true}},
         {{0, 5}, {3, 1}}, {{2, 4}}, 2},
        {"by cell", 2, 9, {{2, 5, true, true}, {2, 6, true, true}}, {{2, 5}, {2, 6}}, {{2, 4}, {3, 5}}, 2},
        {"the maximum refuses more", 2, 2, {{0, 0, true, true}, {1, 0, true, true}, {2, 0, true, false}},
         {{0, 0}, {1, 0}}, {{2, 0}}, 2},
        {"deselecting a row removes every entry in it", 1, 9,
         {{0, 3, true, true}, {0, 4, true, true}, {5, 3, false, true}, {5, 3, false, false}}, {{0, 4}}, {{0, 3}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKWWinGrid* g = Make();
        g->SetSelectionRules(c.rule, c.max);
        for (const Op& op : c.ops)
            EXPECT_EQ(g->AddCellToSelection(op.column, op.row, op.select), op.changed)
                << op.column << "," << op.row;
        for (const auto& cell : c.selected)
            EXPECT_TRUE(g->GetCellIsSelected(cell.column, cell.row)) << cell.column << "," << cell.row;
        for (const auto& cell : c.notSelected)
            EXPECT_FALSE(g->GetCellIsSelected(cell.column, cell.row)) << cell.column << "," << cell.row;
        EXPECT_EQ(g->GetSelectionCount(), c.count);
        Main()->ChildDelete(g);
    }
    cKWWinGrid* g = Make();
    g->SetSelectionRules(2, 0);
    EXPECT_FALSE(g->SetSelection(1, 1)) << "no entry allowed";
    g->SetSelectionRules(2, 5);
    EXPECT_TRUE(g->SetSelection(1, 1));
    EXPECT_FALSE(g->SetSelection(1, 1)) << "already the only one";
    int32 column = -1, row = -1;
    EXPECT_TRUE(g->GetSelection(column, row));
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(g->ClearSelection());
    EXPECT_FALSE(g->GetSelection(column, row));
}

TEST_F(GridInput, HitTestKinds) {
    constexpr uint32 kPast = Grid::kFlagPastLastColumn | Grid::kFlagPastLastRow;
    cKWWinGrid* both = Make(kPast | Grid::kFlagColumnHeading | Grid::kFlagRowHeading, cJNRect(0, 0, 300, 200));
    cKWWinGrid* columnsOnly = Make(kPast | Grid::kFlagColumnHeading, cJNRect(0, 0, 300, 200));
    struct Case {
        cKWWinGrid* grid;
        int32 x, y;
        Grid::CursorHitTestResult kind;
        int32 column, row;
    } cases[] = {
        {both, 2, 2, Grid::kCursorOutside, 0, 0},
        {both, 10, 10, Grid::kCursorOnCorner, 0, 0},
        {both, 190, 10, Grid::kCursorOnColumnHeading, 1, 0},
        {both, 10, 70, Grid::kCursorOnRowHeading, 0, 2},
        {both, 190, 70, Grid::kCursorOnCell, 1, 2},
        {columnsOnly, 190, 10, Grid::kCursorOnNothing, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Grid::CursorHitTestResult kind = Grid::kCursorOutside;
        Grid::CellCoordinates cell{-1, -1};
        EXPECT_EQ(c.grid->DoCursorHitTest(c.x, c.y, kind, cell), c.kind != Grid::kCursorOnNothing);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(cell, (Grid::CellCoordinates{c.column, c.row}));
    }
}

TEST_F(GridInput, ArrowKeysMoveTheSelection) {
    cKWWinGrid* g = Grid5();
    g->SetSoundID(2, 77);
    g->KWOnKeyDown(0x28, 0);
    EXPECT_EQ(Selection(g), (Cells{{0, 2}})) << "from (0, 1) when nothing is selected";
    g->KWOnKeyDown(0x28, 0x1);
    EXPECT_EQ(Selection(g), (Cells{{0, 2}, {0, 3}})) << "Shift adds";
    g->KWOnKeyDown(0x27, 0);
    EXPECT_EQ(Selection(g), (Cells{{1, 3}})) << "from the most recent entry";
    g->KWOnKeyDown(0x25, 0);
    g->KWOnKeyDown(0x25, 0);
    EXPECT_EQ(Sounds(), (std::vector<uint32>{77})) << "nothing left of column 0";
    owner->notes.clear();
    g->SetSelection(4, 4);
    g->KWOnKeyDown(0x27, 0);
    EXPECT_EQ(Selection(g), (Cells{{4, 4}})) << "the last used column is chosen again";
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"chosen 4,4", "key 39"}));

    // The owner may change the cell it is told of; the grid selects and shows the changed one.
    owner->onChosen = [](Grid::CellCoordinates& c) { c.row = 0; };
    g->KWOnKeyDown(0x28, 0);
    EXPECT_EQ(Selection(g), (Cells{{4, 0}}));
    owner->onChosen = nullptr;

    cKWWinGrid* bounded = Grid5(Grid::kFlagPastLastColumn);
    bounded->SetCellLimits(5, -1);
    bounded->SetSoundID(2, 78);
    bounded->SetSelection(4, 0);
    bounded->KWOnKeyDown(0x27, 0);
    EXPECT_EQ(Sounds().back(), 78u) << "at the column limit";
    EXPECT_EQ(Selection(bounded), (Cells{{4, 0}}));

    bounded->SetFlag(cIKWWin::kWinFlagEnabled, false);
    owner->notes.clear();
    EXPECT_TRUE(bounded->KWOnKeyDown(0x25, 0));
    EXPECT_TRUE(owner->notes.empty()) << "a disabled grid swallows keys without a word";
}

// The last column and row of the int32 range have nothing after them: Right and Down stop there
// with sound 2 in an unbounded grid, and choose the cell again in a bounded one.
TEST_F(GridInput, ArrowKeysStopAtTheEndOfTheRange) {
    constexpr int32 kLast = 0x7fffffff;
    cKWWinGrid* g = Make();
    g->SetSoundID(2, 79);
    g->SetSelection(kLast, kLast);
    g->KWOnKeyDown(0x27, 0);
    g->KWOnKeyDown(0x28, 0);
    EXPECT_EQ(Selection(g), (Cells{{kLast, kLast}}));
    EXPECT_EQ(Sounds(), (std::vector<uint32>{79, 79}));

    cKWWinGrid* bounded = Grid5();
    bounded->SetCellColors(kLast, 0, 0, 0); // a record in the last column
    bounded->SetSelection(kLast, 0);
    bounded->KWOnKeyDown(0x27, 0);
    EXPECT_EQ(Selection(bounded), (Cells{{kLast, 0}})) << "the last used column is chosen again";
    int32 column = 0, row = 0;
    bounded->GetFirstVisibleCell(column, row);
    EXPECT_GT(column, kLast - 10) << "and scrolled to";
}

TEST_F(GridInput, ClicksAndDoubleClicks) {
    cKWWinGrid* g = Grid5();
    auto press = [&](int32 x, int32 y, uint32 flags = 0) { g->KWOnMouseDownL(x, y, flags); };
    press(50, 10); // (1, 0)
    clock.Advance(499);
    press(50, 10);
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"click 5:1,0", "chosen 1,0", "double 5:1,0"}));
    owner->notes.clear();
    clock.Advance(100);
    press(50, 10);
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"click 5:1,0"})) << "a third quick press starts again";
    owner->notes.clear();
    clock.Advance(500);
    press(50, 10);
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"click 5:1,0"})) << "500 ms is too slow";
    owner->notes.clear();
    clock.Advance(10);
    press(90, 30);
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"click 5:2,1", "chosen 2,1"})) << "another cell is no double";

    // A press on another cell begins a pair of its own: a quick double click on a file just after a
    // click on its neighbour opens it.
    clock.Advance(1000);
    press(50, 10);
    clock.Advance(100);
    owner->notes.clear();
    press(90, 30);
    clock.Advance(100);
    press(90, 30);
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"click 5:2,1", "chosen 2,1", "double 5:2,1"}));
    owner->notes.clear();
    clock.Advance(1000);

    // Modifiers with selection rule 1 (rows) and no maximum.
    press(10, 50);
    EXPECT_EQ(Selection(g), (Cells{{0, 2}}));
    press(10, 70, 0x2);
    EXPECT_EQ(Selection(g), (Cells{{0, 2}, {0, 3}})) << "Control adds";
    press(10, 70, 0x2);
    EXPECT_EQ(Selection(g), (Cells{{0, 2}})) << "Control on a selected row deselects it";
    g->SetSelectionRules(2, 100);
    press(10, 10);
    press(50, 30, 0x1);
    EXPECT_EQ(g->GetSelectionCount(), 4) << "Shift spans a rectangle";
    press(50, 30, 0x5);
    EXPECT_EQ(g->GetSelectionCount(), 4) << "Shift with Alt changes nothing";
}

// In a list of one choice (a file list, a pop-up menu) Shift and Control cannot add a row: the
// arrow or press moves the choice as without them, so that the row the owner is told of is the one
// selected, and the next arrow goes on from it. A list that takes no entry keeps none.
TEST_F(GridInput, ShiftAndControlOnAFullSelectionMoveIt) {
    cKWWinGrid* g = Grid5();
    g->SetSelectionRules(1, 1);
    g->SetSelection(0, 2);
    owner->notes.clear();
    g->KWOnKeyDown(0x28, 0x1); // Shift+Down
    EXPECT_EQ(Selection(g), (Cells{{0, 3}}));
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"chosen 0,3", "key 40"}));
    g->KWOnKeyDown(0x28, 0x1);
    EXPECT_EQ(Selection(g), (Cells{{0, 4}})) << "on from the row chosen";
    g->KWOnKeyDown(0x26, 0x2); // Control+Up: arrows keep Control out of it
    EXPECT_EQ(Selection(g), (Cells{{0, 3}}));

    struct Case {
        int32 most, x, y;
        uint32 flags;
        Cells selected;
    };
    const Case cases[] = {
        {1, 10, 30, 0x1, {{0, 1}}}, // Shift-press on row 1
        {1, 10, 70, 0x2, {{0, 3}}}, // Control-press on row 3
        {1, 10, 70, 0x2, {}},       // Control on the row selected still deselects it
        {1, 10, 50, 0x1, {{0, 2}}}, // Shift on an empty list adds the row
        {0, 10, 50, 0x1, {}},       // a list that takes no entry
        {0, 10, 30, 0x2, {}},
    };
    for (const Case& c : cases) {
        if (c.most != 1)
            g->SetSelectionRules(1, c.most);
        owner->notes.clear();
        clock.Advance(600); // no double click
        g->KWOnMouseDownL(c.x, c.y, c.flags);
        EXPECT_EQ(Selection(g), c.selected) << c.x << "," << c.y << " flags " << c.flags << " most " << c.most;
    }
}

TEST_F(GridInput, HeadingPressesSelectWholeLinesAndHoverIsReported) {
    auto* g = new cKWWinGrid(Grid::kFlagColumnHeading | Grid::kFlagRowHeading);
    g->SetGutters(0, 0, 0, 0);
    g->SetArea(cJNRect(0, 0, 300, 200));
    owner->ChildAdd(g);
    for (int32 r = 0; r < 3; ++r)
        for (int32 c = 0; c < 3; ++c)
            g->SetCellTextValue(c, r, "x", 0, 0, false);
    g->Refresh();
    g->SetSelectionRules(2, 100);
    g->KWOnMouseDownL(30, 50, 0); // row heading of row 1
    EXPECT_EQ(Selection(g), (Cells{{0, 1}, {1, 1}, {2, 1}}));
    g->KWOnMouseDownL(190, 5, 0); // column heading of column 1
    EXPECT_EQ(Selection(g), (Cells{{1, 0}, {1, 1}, {1, 2}}));
    owner->notes.clear();
    g->KWOnMouseMove(190, 25, 0);
    g->KWOnMouseMove(191, 26, 0);
    g->KWOnMouseMove(290, 25, 0);
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"hover 5:1,0", "hover 5:2,0"}));
}

// A heading press selects a whole line of a grid of two hundred thousand rows at once, under each
// rule, and within the most entries allowed; a Shift press adds only what is not selected yet.
TEST_F(GridInput, HeadingPressesOnAGridOfManyRows) {
    auto* g = new cKWWinGrid(Grid::kFlagColumnHeading | Grid::kFlagRowHeading);
    g->SetGutters(0, 0, 0, 0);
    g->SetArea(cJNRect(0, 0, 300, 200));
    owner->ChildAdd(g);
    constexpr int32 kRows = 200000;
    g->SetCellTextValue(0, 0, "x", 0, 0, false);
    g->SetCellTextValue(2, kRows - 1, "x", 0, 0, false);
    g->Refresh();
    struct Case {
        int32 rule, most;
        size_t count;
    };
    for (const Case& c : {Case{1, 0x7fffffff, size_t(kRows)}, Case{2, 0x7fffffff, size_t(kRows)},
                          Case{0, 0x7fffffff, 1}, Case{2, 1000, 1000}}) {
        g->SetSelectionRules(c.rule, c.most);
        g->KWOnMouseDownL(190, 5, 0); // column heading of column 1
        const Cells got = Selection(g);
        ASSERT_EQ(got.size(), c.count) << "rule " << c.rule;
        EXPECT_EQ(got.front(), (Grid::CellCoordinates{1, 0}));
        EXPECT_EQ(got.back(), (Grid::CellCoordinates{1, int32(c.count) - 1}));
    }
    g->SetSelectionRules(1, 0x7fffffff);
    g->KWOnMouseDownL(190, 5, 0);
    g->KWOnMouseDownL(30, 50, 0); // row heading of row 1: one entry stands for the row
    EXPECT_EQ(Selection(g), (Cells{{0, 1}}));

    g->SetSelectionRules(2, 100);
    g->KWOnMouseDownL(110, 30, 0);         // cell (0, 0)
    g->KWOnMouseDownL(190, 50, 0x2);       // Control: cell (1, 1) too
    g->KWOnMouseDownL(110, 50, 0x1);       // Shift: the block from (1, 1) to (0, 1)
    EXPECT_EQ(Selection(g), (Cells{{0, 0}, {1, 1}, {0, 1}}));
}

// A heading press on a sparse grid whose cells lie two billion columns (or rows) apart selects its
// one line at once: by row, a row heading stands for one entry however wide the used range is, and
// by column a column heading does (the walk over every column of the range took a minute a press).
TEST_F(GridInput, HeadingPressesOnAGridWhoseCellsLieFarApart) {
    auto* g = new cKWWinGrid(Grid::kFlagColumnHeading | Grid::kFlagRowHeading);
    g->SetGutters(0, 0, 0, 0);
    g->SetArea(cJNRect(0, 0, 300, 200));
    owner->ChildAdd(g);
    g->SetCellTextValue(0, 0, "x", 0, 0, false);
    g->SetCellTextValue(0x7ffffffe, 1, "x", 0, 0, false);
    g->SetCellTextValue(1, 0x7ffffffe, "x", 0, 0, false);
    g->Refresh();
    struct Case {
        int32 rule, x, y;
        Cells selected;
    };
    const Case cases[] = {
        {1, 30, 30, {{0, 0}}},  // row heading of row 0, by row
        {1, 30, 50, {{0, 1}}},  // row 1
        {0, 110, 5, {{0, 0}}},  // column heading of column 0, by column
        {0, 210, 5, {{1, 0}}},  // column 1
    };
    for (int round = 0; round < 8; ++round)
        for (const Case& c : cases) {
            g->SetSelectionRules(c.rule, 0x7fffffff);
            g->KWOnMouseDownL(c.x, c.y, 0);
            ASSERT_EQ(Selection(g), c.selected) << "rule " << c.rule << " at " << c.x << "," << c.y;
        }
    // Shift adds the block's lines that are not selected yet, the first only once.
    g->SetSelectionRules(1, 0x7fffffff);
    g->KWOnMouseDownL(110, 30, 0);   // cell (0, 0)
    g->KWOnMouseDownL(210, 50, 0x1); // Shift: the block to (1, 1)
    EXPECT_EQ(Selection(g), (Cells{{0, 0}, {0, 1}}));
}

// A block of more places than any grid lays out (cells a million and a half rows or columns
// apart) is walked place by place only so far; past that it selects what holds cells, in the
// order of the walk, rather than an entry for every empty place between (billions for cells two
// billion apart: the game held for minutes and ran out of memory).
TEST_F(GridInput, BlocksPastTheWalkSelectOnlyWhatHoldsCells) {
    auto* g = new cKWWinGrid(Grid::kFlagColumnHeading | Grid::kFlagRowHeading);
    g->SetGutters(0, 0, 0, 0);
    g->SetArea(cJNRect(0, 0, 300, 200));
    owner->ChildAdd(g);
    constexpr int32 kFar = 1500000;
    constexpr size_t kWalk = size_t(1) << 20;
    g->SetCellTextValue(0, 0, "x", 0, 0, false);
    g->SetCellTextValue(1, 5, "x", 0, 0, false);
    g->SetCellTextValue(1, kFar, "x", 0, 0, false);
    g->SetCellTextValue(kFar, 1, "x", 0, 0, false);
    g->Refresh();
    struct Case {
        int32 rule, x, y;
        Grid::CellCoordinates first, lastWalked;
        Cells held; // the entries after the walk
    };
    const Case cases[] = {
        // column heading of column 1: by row, rows 0 to 2^20 - 1, then the far row
        {1, 210, 5, {1, 0}, {1, int32(kWalk) - 1}, {{1, kFar}}},
        {2, 210, 5, {1, 0}, {1, int32(kWalk) - 1}, {{1, kFar}}}, // by cell
        // row heading of row 1: by column, columns 0 to 2^20 - 1, then the far column
        {0, 30, 50, {0, 1}, {int32(kWalk) - 1, 1}, {{kFar, 1}}},
        {2, 30, 50, {0, 1}, {int32(kWalk) - 1, 1}, {{kFar, 1}}},
    };
    for (const Case& c : cases) {
        g->SetSelectionRules(c.rule, 0x7fffffff);
        g->KWOnMouseDownL(c.x, c.y, 0);
        const Cells got = Selection(g);
        ASSERT_EQ(got.size(), kWalk + c.held.size()) << "rule " << c.rule << " at " << c.x << "," << c.y;
        EXPECT_EQ(got.front(), c.first);
        EXPECT_EQ(got[kWalk - 1], c.lastWalked);
        EXPECT_EQ(Cells(got.begin() + kWalk, got.end()), c.held);
    }
    // Shift from the far cell to (0, 1), by cell: column 0 is walked from row 1 on, and past the
    // walk come the cells of column 0 further down (none) and of column 1 (rows 5 and kFar, the
    // last selected already). A list with room for less stops where it is full.
    for (const int32 most : {0x7fffffff, int32(kWalk) + 1}) {
        g->SetSelectionRules(2, most);
        ASSERT_TRUE(g->AddCellToSelection(1, kFar, true));
        g->KWOnMouseDownL(110, 50, 0x1);
        const Cells got = Selection(g);
        ASSERT_EQ(got.size(), std::min<size_t>(kWalk + 2, size_t(most))) << most;
        EXPECT_EQ(got[0], (Grid::CellCoordinates{1, kFar}));
        EXPECT_EQ(got[1], (Grid::CellCoordinates{0, 1}));
        EXPECT_EQ(got[kWalk], (Grid::CellCoordinates{0, int32(kWalk)}));
        if (got.size() > kWalk + 1)
            EXPECT_EQ(got[kWalk + 1], (Grid::CellCoordinates{1, 5}));
    }
}

// Clearing a block takes its cells out of the selection by the rule, empty cells too, whatever
// the size of the selection.
TEST_F(GridInput, ClearingABlockDeselectsItsCells) {
    auto* g = new cKWWinGrid(Grid::kFlagColumnHeading | Grid::kFlagRowHeading);
    g->SetGutters(0, 0, 0, 0);
    g->SetArea(cJNRect(0, 0, 300, 200));
    owner->ChildAdd(g);
    constexpr int32 kRows = 200000;
    for (int32 r = 0; r < kRows; ++r)
        g->SetCellTextValue(0, r, "x", 0, 0, false);
    g->SetCellTextValue(2, kRows - 1, "x", 0, 0, false);
    g->Refresh();
    g->SetSelectionRules(1, 0x7fffffff);
    g->KWOnMouseDownL(190, 5, 0); // every row
    ASSERT_EQ(g->GetSelectionCount(), kRows);
    g->ClearCellRect(0, 10, 1, kRows);
    EXPECT_EQ(g->GetSelectionCount(), 10) << "rows 10 on are cleared in column 0";
    cJNString text;
    EXPECT_FALSE(g->GetCellTextValue(0, 10, text));
    EXPECT_TRUE(g->GetCellTextValue(0, 9, text));
    EXPECT_TRUE(g->GetCellTextValue(2, kRows - 1, text)) << "another column keeps its cells";

    g->SetSelectionRules(2, 100);
    g->AddCellToSelection(1, 3, true); // an empty cell inside the block
    g->AddCellToSelection(1, 4, true);
    g->AddCellToSelection(2, 3, true); // outside it
    g->ClearCellRect(0, 3, 2, 1);
    EXPECT_EQ(Selection(g), (Cells{{1, 4}, {2, 3}}));
    g->SetSelectionRules(0, 100);
    g->AddCellToSelection(1, 0, true);
    g->AddCellToSelection(2, 0, true);
    g->ClearCellRect(1, 5, 1, 1);
    EXPECT_EQ(Selection(g), (Cells{{2, 0}})) << "by column, the whole column goes";
}

TEST_F(GridInput, ListBoxUseAndDropDown) {
    cKWWinGrid* g = Grid5(Grid::kFlagColumnHeading | Grid::kFlagFixedRowCount);
    g->ActLikeAListbox(1, 1, false);
    EXPECT_EQ(g->GetFlags(), uint32(0x2ba6));
    EXPECT_EQ(Selection(g), (Cells{{0, 0}})) << "the first row is chosen";
    int32 columns = 0, rows = 0;
    g->GetCellLimits(columns, rows);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(rows, -1);

    // Drop-down: the grid holds the capture and the selection follows the pointer.
    g->MakeDropDown();
    EXPECT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(g));
    g->KWOnMouseMove(10, 50, 0);
    EXPECT_EQ(Selection(g), (Cells{{0, 2}}));
    owner->notes.clear();
    g->KWOnMouseUpL(10, 70, 0);
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"click 5:0,3"}));
    g->KWOnMouseDownL(250, 50, 0);
    EXPECT_EQ(owner->notes.back(), "outside");
    g->ClearFlag(Grid::kFlagDropDownMenu);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
}

// In drop-down mode a press on the scroll bar is handed to the bar, which scrolls the grid; the
// grid then takes the capture back.
TEST_F(GridInput, ADropDownHandsPressesOnItsScrollBarToTheBar) {
    cKWWinGrid* g = Grid5(Grid::kFlagVScroll);
    g->SetArea(cJNRect(0, 0, 200, 40)); // two rows in view
    g->Refresh();
    ASSERT_NE(g->VerticalScrollBar(), nullptr);
    cIKWWin* bar = g->VerticalScrollBar()->AsIKWWin();
    g->MakeDropDown();
    ASSERT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(g));
    owner->notes.clear();
    g->KWOnMouseDownL(bar->GetL() + bar->GetW() / 2, bar->GetB() - 2, 0); // the bar's lower arrow
    g->KWOnMouseUpL(bar->GetL() + bar->GetW() / 2, bar->GetB() - 2, 0);
    int32 column = -1, row = -1;
    g->GetFirstVisibleCell(column, row);
    EXPECT_GT(row, 0) << "the bar scrolled the grid";
    EXPECT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(g)) << "the capture came back";
    EXPECT_TRUE(Selection(g).empty()) << "no cell was chosen by the press";
    g->ClearFlag(Grid::kFlagDropDownMenu);
}

// The bar's press ends wherever the button comes up: let go over the cells or outside the grid,
// the arrow it went down on is no longer held (a skinned arrow would stay drawn down) and the grid
// keeps its capture for the next press.
TEST_F(GridInput, ADropDownEndsItsBarsPressWhereverTheButtonComesUp) {
    cKWWinGrid* g = Grid5(Grid::kFlagVScroll);
    g->SetArea(cJNRect(0, 0, 200, 40));
    g->Refresh();
    ASSERT_NE(g->VerticalScrollBar(), nullptr);
    auto* bar = dynamic_cast<cKWWinScrollbar*>(g->VerticalScrollBar()->AsIKWWin());
    ASSERT_NE(bar, nullptr);
    g->MakeDropDown();
    const int32 x = bar->GetL() + bar->GetW() / 2, y = bar->GetB() - 2;
    g->KWOnMouseMove(x, y, 0); // passing over the arrow holds nothing
    owner->notes.clear();
    g->KWOnMouseUpL(10, 10, 0);
    EXPECT_EQ(owner->notes, (std::vector<std::string>{"click 5:0,0"}))
        << "a release over a cell after it is the grid's";
    for (const cJNPoint up : {cJNPoint(10, 10), cJNPoint(250, 200)}) {
        g->KWOnMouseDownL(x, y, 0);
        ASSERT_NE(bar->GetPressedPart(), 0) << "the arrow is held";
        const Cells before = Selection(g);
        g->KWOnMouseMove(10, 30, 0); // over a cell on the way
        EXPECT_EQ(Selection(g), before) << "a held arrow chooses no cell";
        g->KWOnMouseUpL(up.x, up.y, 0);
        EXPECT_EQ(bar->GetPressedPart(), 0) << "let go at " << up.x << "," << up.y;
        EXPECT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(g));
    }
    g->ClearFlag(Grid::kFlagDropDownMenu);
}

// A drop-down whose capture is taken (the game losing the pointer, another window taking the
// mouse) no longer hears the press outside that closes it: its owner hears of it as of that press.
// The capture lent to its own bar is no such loss.
TEST_F(GridInput, ADropDownThatLosesTheMouseTellsItsOwnerAsOfAPressOutside) {
    cKWWinGrid* g = Grid5(Grid::kFlagVScroll);
    g->SetArea(cJNRect(0, 0, 200, 40));
    g->Refresh();
    ASSERT_NE(g->VerticalScrollBar(), nullptr);
    cIKWWin* bar = g->VerticalScrollBar()->AsIKWWin();
    g->MakeDropDown();
    owner->notes.clear();
    g->KWOnMouseDownL(bar->GetL() + bar->GetW() / 2, bar->GetB() - 2, 0);
    g->KWOnMouseUpL(bar->GetL() + bar->GetW() / 2, bar->GetB() - 2, 0);
    EXPECT_EQ(owner->notes, std::vector<std::string>{}) << "the bar's press";
    manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
    EXPECT_EQ(owner->notes, std::vector<std::string>{"outside"});
    owner->notes.clear();
    g->ClearFlag(Grid::kFlagDropDownMenu);
    g->MakeDropDown();
    manager->KWSetCapture(owner);
    EXPECT_EQ(owner->notes, std::vector<std::string>{"outside"});
    owner->notes.clear();
    g->ClearFlag(Grid::kFlagDropDownMenu);
    g->MakeDropDown();
    g->ClearFlag(Grid::kFlagDropDownMenu);
    EXPECT_EQ(owner->notes, std::vector<std::string>{}) << "a drop-down ended by its owner lets go quietly";
}

TEST_F(GridInput, KeysThatScrollOrToggle) {
    cKWWinGrid* g = Grid5();
    g->SetArea(cJNRect(0, 0, 80, 40)); // two columns, two rows in view
    g->Refresh();
    struct Case {
        uint32 key, flags;
        int32 column, row;
    } cases[] = {{0x23, 0, 4, 4}, {0x24, 0, 0, 0}, {0x22, 0, 0, 2}, {0x22, 0x4, 2, 2}, {0x21, 0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        g->KWOnKeyDown(c.key, c.flags);
        g->Refresh();
        int32 column = -1, row = -1;
        g->GetFirstVisibleCell(column, row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
    EXPECT_FALSE(g->IsFlagSet(Grid::kFlagInsertMode));
    g->KWOnKeyDown(0x2d, 0);
    EXPECT_TRUE(g->IsFlagSet(Grid::kFlagInsertMode));
    EXPECT_FALSE(g->SetSoundID(3, 1));
}

// Gutters wider than the grid (a UI script's gutters at the end of the range) leave a cell area
// far below nothing, whose visible counts are as far below: the page keys still page, by no more
// than the range holds.
TEST_F(GridInput, PageKeysOnACellAreaFarBelowNothing) {
    cKWWinGrid* g = Grid5();
    g->SetArea(cJNRect(0, 0, 80, 40));
    g->SetRowHeight(0, 5, 1);
    g->SetColumnWidth(0, 5, 1);
    g->SetGutters(0, 0, INT32_MAX, INT32_MAX);
    g->Refresh();
    for (uint32 key : {0x21u, 0x22u, 0x21u}) {
        for (uint32 flags : {0u, 0x4u}) {
            SCOPED_TRACE(key);
            g->KWOnKeyDown(key, flags);
            g->Refresh();
            int32 column = -1, row = -1;
            g->GetFirstVisibleCell(column, row);
            EXPECT_GE(column, 0);
            EXPECT_GE(row, 0);
        }
    }
    g->InvalidateSelfAndParents();
    manager->Plot();
}

// Up and Left go back one cell and bring it into view, with sound 2 at row or column 0; End with
// the flags to go past the last cells makes the last column and row the limits allow the first shown.
TEST_F(GridInput, UpAndLeftScrollBackAndEndStopsAtTheLimits) {
    cKWWinGrid* g = Grid5();
    g->SetArea(cJNRect(0, 0, 80, 40)); // two columns, two rows in view
    g->Refresh();
    g->SetSoundID(2, 81);
    g->ScrollToCell(3, 3);
    g->SetSelection(3, 3);
    g->KWOnKeyDown(0x26, 0);
    g->KWOnKeyDown(0x25, 0);
    EXPECT_EQ(Selection(g), (Cells{{2, 2}}));
    int32 column = -1, row = -1;
    g->GetFirstVisibleCell(column, row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 2);
    g->SetSelection(1, 0);
    g->KWOnKeyDown(0x26, 0);
    EXPECT_EQ(Selection(g), (Cells{{1, 0}}));
    EXPECT_EQ(Sounds(), (std::vector<uint32>{81})) << "nothing above row 0";

    cKWWinGrid* limited = Grid5(Grid::kFlagPastLastColumn | Grid::kFlagPastLastRow);
    limited->SetArea(cJNRect(0, 0, 80, 40));
    limited->SetCellLimits(9, 8);
    limited->Refresh();
    limited->KWOnKeyDown(0x23, 0);
    limited->Refresh();
    limited->GetFirstVisibleCell(column, row);
    EXPECT_EQ(column, 8) << "the last column the limit allows, first in view";
    EXPECT_EQ(row, 7);
}

TEST_F(GridInput, CellWindowsFollowTheirCells) {
    cKWWinGrid* g = Grid5();
    g->SetArea(cJNRect(0, 0, 120, 60)); // three columns, three rows
    g->Refresh();
    auto* w = new ctltest::ProbeWin(journal, "w", 0x77);
    w->SetArea(cJNRect(0, 0, 10, 10));
    ASSERT_TRUE(g->SetCellWindow(Grid::kCellAppend, 3, w, false, false, 0));
    int32 column = -1, row = -1;
    ASSERT_TRUE(g->IsWindowACellWindow(nullptr, 0x77, &column, &row));
    EXPECT_EQ(column, 5) << "appended after the row's last cell";
    EXPECT_EQ(row, 3);
    EXPECT_FALSE(g->SetCellWindow(0, 0, w, false, false, 0)) << "a window serves one cell";
    g->Refresh();
    EXPECT_FALSE(w->IsVisible()) << "out of view";
    g->ScrollToCell(4, 2);
    g->Refresh();
    EXPECT_TRUE(w->IsVisible());
    EXPECT_EQ(w->GetL(), 40 + 1);
    EXPECT_EQ(w->GetT(), 20 + 1);
    EXPECT_EQ(w->GetW(), 10) << "added out of view, it keeps the size it was given";

    // Sorting moves it with its row.
    const char* keys[] = {"e", "d", "c", "b", "a"};
    for (int32 r = 0; r < 5; ++r)
        g->SetCellTextValue(0, r, keys[r], 0, 0, false);
    g->SortColumn(0, 0, true, nullptr);
    ASSERT_TRUE(g->IsWindowACellWindow(w, 0, &column, &row));
    EXPECT_EQ(row, 1);
    cIKWWin* found = nullptr;
    ASSERT_TRUE(g->GetCellWindow(5, 1, found));
    EXPECT_EQ(found, w);

    cKWWinGrid* h = Grid5();
    auto* a = new ctltest::ProbeWin(journal, "a");
    auto* b = new ctltest::ProbeWin(journal, "b");
    a->SetArea(cJNRect(0, 0, 50, 10));
    b->SetArea(cJNRect(0, 0, 120, 10));
    h->SetCellWindow(2, 0, a, false, false, 0);
    h->SetCellWindow(2, 1, b, false, false, 0);
    EXPECT_EQ(a->GetW(), 38) << "added in view, it takes the cell's inner rectangle";
    a->SetW(50);
    b->SetW(120);
    h->ResizeColumnToFitCellWindows(2, 1);
    EXPECT_EQ(h->GetColumnWidth(2, 1), 120);
    h->SetCellWindow(2, 1, nullptr, false, false, 0);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "b dies"), journal.end()) << "cleared with its cell";
}

// Columns are fitted to their windows over a run up to the last column at once: the columns
// without cells are passed over, not walked one by one down every row.
TEST_F(GridInput, ColumnsFitTheirWindowsOverARunToTheLastColumn) {
    cKWWinGrid* g = Grid5();
    for (int32 r = 5; r < 2000; ++r)
        g->SetCellTextValue(0, r, "x", 0, 0, false);
    auto* w = new ctltest::ProbeWin(journal, "w");
    w->SetArea(cJNRect(0, 0, 90, 10));
    g->SetCellWindow(7, 3, w, false, false, 0);
    w->SetW(90);
    g->ResizeColumnToFitCellWindows(0, -1);
    EXPECT_EQ(g->GetColumnWidth(7, 1), 40) << "a run of no columns changes none";
    g->ResizeColumnToFitCellWindows(0, 0x7fffffff);
    EXPECT_EQ(g->GetColumnWidth(7, 1), 90);
    EXPECT_EQ(g->GetColumnWidth(0, 7), 7 * 40) << "the columns without a window keep their widths";
}

} // namespace
