// The grid's sizes and scrolling: visible counts (whole columns plus a fraction above 5 %), lazily
// measured row heights, heading bands, a bounded walk over columns of no width, scrolling with the
// pull-back at the end of the content, and the scroll bars' presence, ranges, places and values.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx2d/buffer/kw_buffer.h"
#include "grid_world.h"
#include "ui/controls/scroll_bar.h"

namespace {

using namespace gridtest;

constexpr uint32 kPast = Grid::kFlagPastLastColumn | Grid::kFlagPastLastRow;

class GridLayout : public GridWorld {
protected:
    // A grid whose cell area is exactly the window (no gutters, headings or bars unless asked).
    cKWWinGrid* Bare(uint32 flags, int32 width, int32 height) {
        return Make(flags, cJNRect(0, 0, width, height), [](cKWWinGrid& g) { g.SetGutters(0, 0, 0, 0); });
    }
    static std::pair<float, float> Counts(cKWWinGrid* g) {
        float c = 0, r = 0;
        g->GetVisibleColumnAndRowCount(c, r);
        return {c, r};
    }
};

TEST_F(GridLayout, VisibleCountsCountAFractionAboveFivePercent) {
    struct Case {
        const char* name;
        uint32 flags;
        int32 width, height;
        float columns, rows;
    } cases[] = {
        {"whole and half", kPast, 250, 100, 2.5f, 5.0f},
        {"5 % is not counted", kPast, 205, 110, 2.0f, 5.5f},
        {"6 % is", kPast, 206, 102, 2.06f, 5.1f},
        {"without past-last an empty grid shows one cell", 0, 250, 100, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKWWinGrid* g = Bare(c.flags, c.width, c.height);
        EXPECT_FLOAT_EQ(Counts(g).first, c.columns);
        EXPECT_FLOAT_EQ(Counts(g).second, c.rows);
        Main()->ChildDelete(g);
    }
}

TEST_F(GridLayout, TheWalkOverEmptyColumnsIsBounded) {
    cKWWinGrid* g = Make(kPast, cJNRect(0, 0, 100, 100), [](cKWWinGrid& g) {
        g.SetGutters(0, 0, 0, 0);
        g.SetDefaultColumnWidth(0);
        g.SetDefaultRowHeight(0);
    });
    EXPECT_FLOAT_EQ(Counts(g).first, float(cKWWinGrid::kMaxEmptyWalk));
    EXPECT_FLOAT_EQ(Counts(g).second, float(cKWWinGrid::kMaxEmptyWalk));
    g->ScrollCellsVertically(5);
    int32 column = 0, row = 0;
    g->GetFirstVisibleCell(column, row);
    EXPECT_EQ(row, 5);
}

// A window smaller than its gutters and headings leaves a cell area of negative size; with columns
// of no width the counts must stay numbers, and painting must cope.
TEST_F(GridLayout, ANegativeCellAreaWithEmptyColumns) {
    cKWWinGrid* g = Make(Grid::kFlagsDefault, cJNRect(0, 0, 12, 12), [](cKWWinGrid& g) {
        g.SetDefaultColumnWidth(0);
    });
    g->SetCellTextValue(0, 0, "x", 0, 0, false);
    g->Refresh();
    const auto [columns, rows] = Counts(g);
    EXPECT_TRUE(std::isfinite(columns));
    EXPECT_TRUE(std::isfinite(rows));
    EXPECT_LE(columns, 0.0f);
    g->InvalidateSelfAndParents();
    manager->Plot();
}

TEST_F(GridLayout, RowHeightsBySetSizeCellsAndDefault) {
    cKWWinGrid* g = Bare(kPast, 300, 200);
    g->SetColumnWidth(1, 1, 16); // two characters a line
    g->SetCellTextValue(0, 0, "abc", 0, 0, false);
    g->SetCellTextValue(1, 1, "abcdef", 0, 0, false);
    g->SetCellTextValue(1, 2, "abcdef", 0, 0, false);
    g->SetRowHeight(2, 1, 7);
    EXPECT_EQ(g->GetRowHeight(0, 1), 20) << "one line of 16 and gutters: the default is larger";
    EXPECT_EQ(g->GetRowHeight(1, 1), 3 * 16 + 2) << "three lines at the column's width";
    EXPECT_EQ(g->GetRowHeight(2, 1), 7) << "a set height ignores the cells";
    g->SetCellLimits(-1, 8);
    g->SetCellTextValue(0, 3, "x", 0, 0, false);
    EXPECT_EQ(g->GetRowHeight(3, 1), 200 / 8) << "a row with cells starts from the area shared by the limit";
    EXPECT_EQ(g->GetRowHeight(5, 1), 20) << "an empty row has the default even with a row limit";
    EXPECT_EQ(g->GetRowHeight(0, 0), 0);

    g->SetColumnWidth(4, 1, -5);
    EXPECT_EQ(g->GetColumnWidth(4, 1), 0);
    EXPECT_EQ(g->GetColumnWidth(0, 3), 100 + 16 + 100);

    cKWWinGrid* wrapped = Bare(kPast | Grid::kFlagCellWrap, 300, 200);
    wrapped->SetColumnWidth(0, 1, 16);
    wrapped->SetDefaultRowHeight(10);
    wrapped->SetCellTextValue(0, 0, "abcdef", 0, 0, false);
    EXPECT_EQ(wrapped->GetRowHeight(0, 1), 16 + 2) << "with cell wrapping a text counts one line";
}

TEST_F(GridLayout, HeadingBandsAndAreas) {
    cKWWinGrid* g = Make(Grid::kFlagColumnHeading | Grid::kFlagRowHeading, cJNRect(0, 0, 300, 200));
    cJNRect r;
    ASSERT_TRUE(g->GetColumnHeaderArea(-1, r));
    EXPECT_EQ(r, cJNRect(5, 5, 295, 25));
    ASSERT_TRUE(g->GetRowHeaderArea(-1, r));
    EXPECT_EQ(r, cJNRect(5, 5, 85, 195));
    g->GetCellArea(r);
    EXPECT_EQ(r, cJNRect(85, 25, 295, 195));
    ASSERT_TRUE(g->GetColumnHeaderArea(1, r));
    EXPECT_EQ(r, cJNRect(185, 5, 285, 25));
    g->EnableHeaders(false, false);
    EXPECT_FALSE(g->GetColumnHeaderArea(-1, r));
    EXPECT_FALSE(g->GetRowHeaderArea(-1, r));
}

TEST_F(GridLayout, CellRectanglesCountFromTheFirstVisibleCell) {
    cKWWinGrid* g = Bare(kPast, 300, 200);
    g->SetColumnWidth(2, 1, 30);
    g->SetFirstVisibleCell(3, 4);
    cJNRect r;
    g->GetCellRect(3, 4, r);
    EXPECT_EQ(r, cJNRect(0, 0, 100, 20));
    g->GetCellRect(1, 2, r);
    EXPECT_EQ(r, cJNRect(-130, -40, -30, -20)) << "left of and above the view";
    g->GetCellRect(5, 6, r);
    EXPECT_EQ(r, cJNRect(200, 40, 300, 60));
}

TEST_F(GridLayout, SizesAcrossTheWholeRangeAddOnlyWhatIsStored) {
    // Columns and rows of the default size between the stored ones are added a run at a time: sums
    // across some 2^31 of them come at once, and exactly.
    cKWWinGrid* g = Bare(kPast, 300, 200);
    g->SetDefaultColumnWidth(0);
    g->SetDefaultRowHeight(1);
    g->SetColumnWidth(5, 1, 30);
    g->SetColumnWidth(2000000000, 1, 40);
    g->SetRowHeight(7, 1, 9);
    Fill(g, false, "ab", 2000000000); // row 2000000000 is a line of the font and the cell gutters high
    EXPECT_EQ(g->GetColumnWidth(0, INT32_MAX), 30 + 40);
    EXPECT_EQ(g->GetRowHeight(0, 2000000001), 2000000001 - 2 + 9 + 18) << "rows of 1 but row 7 and the cells' row";
    cJNRect r;
    g->GetCellRect(2000000000, 2000000000, r);
    EXPECT_EQ(r, cJNRect(30, 2000000000 - 1 + 9, 70, 2000000000 - 1 + 9 + 18));
}

TEST_F(GridLayout, PausedRecalculationOnlyClearsTheFlag) {
    cKWWinGrid* g = Bare(kPast, 250, 100);
    EXPECT_EQ(g->PauseRecalculations(true), 1);
    g->SetArea(0, 0, 150, 100);
    EXPECT_TRUE(g->RecalcNeeded());
    g->RecalculateAll();
    EXPECT_FALSE(g->RecalcNeeded());
    EXPECT_FLOAT_EQ(Counts(g).first, 2.5f) << "nothing was recomputed";
    EXPECT_EQ(g->PauseRecalculations(false), 0);
    g->Refresh();
    EXPECT_FLOAT_EQ(Counts(g).first, 1.5f);
}

// 30 rows of 20 in a cell area 200 high: 10 visible, the bar from 0 to 20 in 20 lines and 4 pages.
class GridScrolling : public GridLayout {
protected:
    GridScrolling() {
        g = Make(Grid::kFlagVScroll, cJNRect(0, 0, 300, 200), [](cKWWinGrid& g) { g.SetGutters(0, 0, 0, 0); });
        for (int32 r = 0; r < 30; ++r)
            g->SetCellTextValue(0, r, "row", 0, 0, false);
        g->Refresh();
    }
    int32 FirstRow() {
        int32 c = 0, r = 0;
        g->GetFirstVisibleCell(c, r);
        return r;
    }
    cKWWinGrid* g;
};

TEST_F(GridScrolling, TheBarCoversTheRowsThatDoNotFit) {
    cIKWWinScrollbarControl* bar = g->VerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(g->HorizontalScrollBar(), nullptr);
    EXPECT_EQ(g->GetChildWindowFromID(Grid::kGridVScrollBarID), bar->AsIKWWin());
    EXPECT_EQ(g->GetChildWindowFromID(Grid::kGridHScrollBarID), nullptr);
    EXPECT_FLOAT_EQ(Counts(g).second, 10.0f);
    int32 minimum = -1, maximum = -1;
    bar->GetMinMax(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 20);
    uint32 lines = 0, pages = 0;
    bar->GetLineAndPageCount(lines, pages);
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(pages, 4u);
    EXPECT_EQ(bar->AsIKWWin()->GetR(), 300);
    EXPECT_EQ(bar->AsIKWWin()->GetT(), 0);
    EXPECT_EQ(bar->AsIKWWin()->GetB(), 200);
    cJNRect cells;
    g->GetCellArea(cells);
    EXPECT_EQ(cells.right, 300 - bar->AsIKWWin()->GetW()) << "the bar takes its width from the cell area";

    // The player moves the bar: the grid follows.
    bar->SetValue(7);
    EXPECT_EQ(FirstRow(), 7);

    g->ClearFlag(Grid::kFlagVScroll);
    EXPECT_EQ(g->VerticalScrollBar(), nullptr) << "removed at once";
}

TEST_F(GridScrolling, ScrollingStopsAtTheEndsOfTheContent) {
    struct Step {
        const char* name;
        int32 start;
        void (*act)(cKWWinGrid*);
        int32 first;
    } steps[] = {
        {"a hundred rows down stop so that rows 20 to 29 fill the view", 0,
         [](cKWWinGrid* g) { g->ScrollCellsVertically(100); }, 20},
        {"up past the top stops at row 0", 2, [](cKWWinGrid* g) { g->ScrollCellsVertically(-5); }, 0},
        {"a page is four rows", 3, [](cKWWinGrid* g) { g->ScrollPagesVertically(1); }, 7},
        {"scrolling to a row has no pull-back", 0, [](cKWWinGrid* g) { g->ScrollToRow(1000); }, 29},
        {"a cell below the view comes to the top, pulled back", 0,
         [](cKWWinGrid* g) { g->MakeCellVisible(0, 25); }, 20},
        {"a wheel step of 99 does not scroll", 5, [](cKWWinGrid* g) { g->KWOnMouseWheel(0, 0, 0, 99); }, 5},
        {"a wheel of -240 scrolls two rows on", 5, [](cKWWinGrid* g) { g->KWOnMouseWheel(0, 0, 0, -240); }, 7},
        {"the widest wheel turn down reaches the end", 5,
         [](cKWWinGrid* g) { g->KWOnMouseWheel(0, 0, 0, INT32_MIN); }, 20},
        {"pages past the int32 range reach the end", 3,
         [](cKWWinGrid* g) { g->ScrollPagesVertically(INT32_MAX); }, 20},
        {"and the start", 3, [](cKWWinGrid* g) { g->ScrollPagesVertically(INT32_MIN); }, 0},
        {"a cell far from a view set far above the top", INT32_MIN,
         [](cKWWinGrid* g) { g->MakeCellVisible(0, INT32_MAX); }, 20},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        g->SetFirstVisibleCell(0, s.start);
        g->Refresh();
        s.act(g);
        EXPECT_EQ(FirstRow(), s.first);
    }
}

TEST_F(GridLayout, AnUnboundedGridHasBothBarsAtOnce) {
    cKWWinGrid* g = Make(Grid::kFlagsDefault, cJNRect(0, 0, 300, 200));
    ASSERT_NE(g->VerticalScrollBar(), nullptr);
    ASSERT_NE(g->HorizontalScrollBar(), nullptr);
    int32 minimum = -1, maximum = -1;
    g->VerticalScrollBar()->GetMinMax(minimum, maximum);
    EXPECT_EQ(maximum, int32(Counts(g).second));
    uint32 lines = 0, pages = 0;
    g->VerticalScrollBar()->GetLineAndPageCount(lines, pages);
    EXPECT_EQ(lines, 0x7fffffffu);
    EXPECT_EQ(pages, 0x7fffffffu);
    // Below the column headings, one pixel lower with the outline; right of the row headings.
    EXPECT_EQ(g->VerticalScrollBar()->AsIKWWin()->GetT(), 5 + 20 + 1);
    EXPECT_EQ(g->HorizontalScrollBar()->AsIKWWin()->GetL(), 80 + 5 + 1 + 1);
    g->ScrollCellsVertically(1000);
    int32 column = 0, row = 0;
    g->GetFirstVisibleCell(column, row);
    EXPECT_EQ(row, 1000) << "nothing to pull back to";
    g->ScrollCellsVertically(INT32_MAX);
    g->GetFirstVisibleCell(column, row);
    EXPECT_EQ(row, INT32_MAX) << "the last row there is, not a row that wrapped round";
    g->ScrollCellsVertically(-1000);
    g->GetFirstVisibleCell(column, row);
    EXPECT_EQ(row, INT32_MAX - 1000);
    g->ScrollCellsVertically(INT32_MIN);
    g->GetFirstVisibleCell(column, row);
    EXPECT_EQ(row, 0);

    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(96, 32, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    g->SetScrollBarImageVertical(image.get(), cJNRect(0, 0, 0, 0));
    cJNRect handed;
    cIKWBuffer* held = nullptr;
    int32 extra = 0;
    ASSERT_TRUE(g->VerticalScrollBar()->GetImage(handed, held, extra));
    EXPECT_EQ(held, image.get());
    // What a bar keeps of an image given whole.
    cIKWWinScrollbar* made = controls->CreateScrollbar(0, 2, 0, 10, 0);
    cJNAutoRefCount<cIKWWinScrollbarControl> reference;
    ASSERT_TRUE(made->QueryInterface(nKWControlIDs::kIScrollbar, reference.AsPPVoidParam()));
    made->Release();
    reference->ImageSetup(cJNRect(0, 0, 96, 32), image.get(), 0);
    cJNRect whole;
    reference->GetImage(whole, held, extra);
    EXPECT_EQ(handed, whole) << "an empty rectangle hands over the whole image";
}

} // namespace
