// What the grid's painting offers its owner and draws, read from an owner-draw recorder, from the
// texts the fixed font was asked to draw (place and colours) and from pixels of the memory screen:
// the painted range and the grid lines, vertical alignment, colours by state, items the owner draws
// itself, generated headings, and the text-only highlight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "framework/messages/kw_message.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "grid_world.h"
#include "ui/controls/scroll_bar.h"

namespace {

using namespace gridtest;

class Recorder : public cIKWMessageTarget {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool DoMessage(cKWMessage& m) override {
        // A paint that asks far more than a window holds would go on for hours: it is stopped.
        if (notes.size() >= limit)
            throw std::runtime_error("more owner-draw messages than a window holds");
        const auto* info = reinterpret_cast<const Grid::OwnerDrawInfo*>(m.data2);
        const std::string at = std::to_string(info->column) + "," + std::to_string(info->row);
        if (m.type == Grid::kMsgDrawColumnLine)
            notes.push_back("vline " + at);
        else if (m.type == Grid::kMsgDrawRowLine)
            notes.push_back("hline " + at);
        else
            notes.push_back("cell " + at);
        return !(m.type == Grid::kMsgDrawCell && info->column == takeColumn && info->row == takeRow);
    }
    std::vector<std::string> notes;
    int32 takeColumn = -1, takeRow = -1;
    size_t limit = SIZE_MAX;
};

class GridPaint : public GridWorld {
protected:
    cKWWinGrid* Bare(uint32 flags, cJNRect area = cJNRect(0, 0, 300, 200)) {
        return Make(flags, area, [](cKWWinGrid& g) { g.SetGutters(0, 0, 0, 0); });
    }
    void Paint(cKWWinGrid* g) {
        g->InvalidateSelfAndParents();
        manager->Plot();
    }
    const uitest::FixedFont::Drawn* DrawnText(const std::string& text) {
        for (const auto& d : font->drawn)
            if (d.text == text)
                return &d;
        return nullptr;
    }
};

constexpr uint32 kLines = Grid::kFlagColumnGrid | Grid::kFlagRowGrid | Grid::kFlagOpaqueBackground;

TEST_F(GridPaint, ThePaintedRangeAndItsLines) {
    Recorder recorder;
    cKWWinGrid* empty = Bare(kLines);
    empty->SetOwnerDrawNotification(&recorder);
    Paint(empty);
    EXPECT_EQ(recorder.notes, (std::vector<std::string>{"cell 0,0"})) << "an empty grid paints one cell, no lines";
    empty->SetOwnerDrawNotification(nullptr);
    Main()->ChildDelete(empty);

    recorder.notes.clear();
    cKWWinGrid* g = Bare(kLines);
    Fill(g, false, "abc", 0);
    Fill(g, false, "def", 1);
    g->SetOwnerDrawNotification(&recorder);
    Paint(g);
    EXPECT_EQ(recorder.notes, (std::vector<std::string>{"vline 0,0", "hline 0,0", "vline 1,0", "cell 0,0", "cell 0,1",
                                                        "cell 1,0", "cell 1,1", "cell 2,0", "cell 2,1"}));
    g->SetOwnerDrawNotification(nullptr);
}

TEST_F(GridPaint, PlacesAndColoursOfTexts) {
    cKWWinGrid* g = Bare(Grid::kFlagOpaqueBackground | Grid::kFlagPastLastRow);
    g->SetRowHeight(0, 3, 40);
    g->SetCellTextValue(0, 0, "top", 0, 0, false);
    g->SetCellTextValue(0, 1, "centre", 0, 0, false);
    g->SetCellAlignment(0, 1, Grid::kAlignLeft, Grid::kAlignCenterV);
    g->SetCellTextValue(0, 2, "bottom", 0, 0, false);
    g->SetCellAlignment(0, 2, Grid::kAlignLeft, Grid::kAlignBottom);
    g->SetCellTextValue(1, 0, "picked", 0, 0, false);
    g->SetSelectionRules(2, 5);
    g->AddCellToSelection(1, 0, true);
    Paint(g);
    struct Case {
        const char* text;
        int32 x, y;
        uint32 colour, background;
    } cases[] = {
        {"top", 1, 1, g->MakeFillColor(0, 0, 0), g->MakeFillColor(255, 255, 255)},
        {"centre", 1, (41 + 79) / 2 - 8, g->MakeFillColor(0, 0, 0), g->MakeFillColor(255, 255, 255)},
        {"bottom", 1, 119 - 16, g->MakeFillColor(0, 0, 0), g->MakeFillColor(255, 255, 255)},
        {"picked", 101, 1, g->MakeFillColor(255, 255, 255), g->MakeFillColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto* d = DrawnText(c.text);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->x, c.x);
        EXPECT_EQ(d->y, c.y);
        EXPECT_EQ(d->colour, c.colour);
        EXPECT_EQ(d->background, c.background);
    }
    EXPECT_EQ(screen.Pixel(150, 30), g->MakeFillColor(0, 0, 0)) << "the selected cell's background";

    // Disabled: the unselected texts take colours 2 and 3, their backgrounds are still colour 1.
    font->drawn.clear();
    g->SetFlag(cIKWWin::kWinFlagEnabled, false);
    Paint(g);
    ASSERT_NE(DrawnText("top"), nullptr);
    EXPECT_EQ(DrawnText("top")->colour, g->MakeFillColor(192, 192, 192));
    EXPECT_EQ(DrawnText("top")->background, g->MakeFillColor(255, 255, 255));
    EXPECT_EQ(screen.Pixel(50, 30), g->MakeFillColor(255, 255, 255));
}

// A bitmap sits at its cell's content top-left, or centred, or against the right and bottom, by
// the cell's alignment (given after the bitmap: a content setter drops the cell's earlier format).
TEST_F(GridPaint, BitmapsFollowTheirCellsAlignment) {
    cKWWinGrid* g = Bare(Grid::kFlagOpaqueBackground | Grid::kFlagPastLastRow);
    g->SetRowHeight(0, 3, 40);
    cJNAutoRefCount<cKWBuffer> icon(new cKWBuffer);
    ASSERT_TRUE(icon->Init(10, 10, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    icon->Fill(0xffff0000u, nullptr);
    for (int32 row = 0; row < 3; ++row)
        ASSERT_TRUE(g->SetCellBitmap(0, row, icon.get(), 0));
    g->SetCellAlignment(0, 1, Grid::kAlignRight, Grid::kAlignBottom);
    g->SetCellAlignment(0, 2, Grid::kAlignCenterH, Grid::kAlignCenterV);
    Paint(g);
    struct Case {
        const char* name;
        int32 left, top; // the bitmap's first pixel; the content of column 0 runs from 1 to 99
    } cases[] = {
        {"top left", 1, 1},
        {"right and bottom", 99 - 10, 79 - 10},
        {"centred", 1 + 98 / 2 - 5, 81 + 38 / 2 - 5},
    };
    const uint32 red = 0xffff0000u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screen.Pixel(c.left, c.top), red);
        EXPECT_EQ(screen.Pixel(c.left + 9, c.top + 9), red);
        EXPECT_NE(screen.Pixel(c.left - 1, c.top), red);
        EXPECT_NE(screen.Pixel(c.left + 10, c.top + 9), red);
        EXPECT_NE(screen.Pixel(c.left, c.top + 10), red);
    }
}

TEST_F(GridPaint, CellsTheOwnerDrawsAreLeftToIt) {
    Recorder recorder;
    recorder.takeColumn = 1;
    recorder.takeRow = 0;
    cKWWinGrid* g = Bare(Grid::kFlagOpaqueBackground | Grid::kFlagCellOverlap);
    g->SetFillColor(g->MakeFillColor(10, 20, 30));
    Fill(g, false, "abc");
    g->SetOwnerDrawNotification(&recorder);
    Paint(g);
    EXPECT_NE(DrawnText("a"), nullptr);
    EXPECT_EQ(DrawnText("b"), nullptr) << "the owner drew it";
    EXPECT_EQ(screen.Pixel(150, 10), g->MakeFillColor(255, 255, 255)) << "the background pass still filled it";
    g->SetOwnerDrawNotification(nullptr);
}

TEST_F(GridPaint, GeneratedHeadingsAreKept) {
    cKWWinGrid* g = Bare(Grid::kFlagColumnHeading | Grid::kFlagAutoHeadings | Grid::kFlagPastLastColumn |
                             Grid::kFlagPastLastRow,
                         cJNRect(0, 0, 420, 200));
    g->SetColumnHeading(1, cJNString("Own"));
    Paint(g);
    cJNString heading;
    g->GetColumnHeading(3, heading);
    EXPECT_EQ(heading.str(), "Column #3");
    g->GetColumnHeading(1, heading);
    EXPECT_EQ(heading.str(), "Own");
    EXPECT_NE(DrawnText("Column #0"), nullptr);

    // A heading format of the grid's own replaces the heading font and colours whole.
    cJNAutoRefCount<uitest::FixedFont> other(new uitest::FixedFont(6, 10, 8, "Other"));
    Grid::CellFormat format;
    format.font = other;
    for (uint32& colour : format.colors)
        colour = g->MakeFillColor(255, 255, 255);
    format.colors[0] = g->MakeFillColor(255, 0, 0);
    format.hAlign = Grid::kAlignLeft;
    format.vAlign = Grid::kAlignTop;
    ASSERT_TRUE(g->SetHeadingFormat(format));
    font->drawn.clear();
    Paint(g);
    EXPECT_EQ(DrawnText("Own"), nullptr) << "no longer in the default font";
    const auto own = std::find_if(other->drawn.begin(), other->drawn.end(), [](const auto& d) { return d.text == "Own"; });
    ASSERT_NE(own, other->drawn.end());
    EXPECT_EQ(own->colour, g->MakeFillColor(255, 0, 0));
    Main()->ChildDelete(g);
    EXPECT_EQ(other->AddRef(), 2u) << "the grid let go of the heading font";
    other->Release();
}

// With the text-only highlight a selected text cell gets no background; the text's extent is
// filled with colour 5 instead.
TEST_F(GridPaint, TheTextOnlyHighlight) {
    cKWWinGrid* g = Bare(Grid::kFlagOpaqueBackground | Grid::kFlagHighlightCellData | Grid::kFlagCellOverlap);
    const uint32 fill = g->MakeFillColor(10, 20, 30);
    g->SetFillColor(fill);
    g->SetSelectionRules(2, 5);
    g->SetCellTextValue(0, 0, "abcd", 0, 0, false); // 32 pixels wide
    g->AddCellToSelection(0, 0, true);
    Paint(g);
    EXPECT_EQ(screen.Pixel(10, 10), g->MakeFillColor(0, 0, 0)) << "behind the text";
    EXPECT_EQ(screen.Pixel(60, 10), fill) << "past the text the grid shows through";
}

} // namespace

TEST_F(GridPaint, ACellAreaFarWiderThanTheWindowPaintsOnlyWhatTheWindowShows) {
    // Gutters of -2^31 on the right and at the bottom stretch the cell area some 2^31 pixels past the
    // window: painting walks only the columns and rows that cross the window.
    Recorder recorder;
    recorder.limit = 1000;
    cKWWinGrid* g = Make(Grid::kFlagsDefault | kLines, cJNRect(0, 0, 200, 150),
                         [](cKWWinGrid& grid) { grid.SetGutters(0, 0, INT32_MIN, INT32_MIN); });
    g->SetOwnerDrawNotification(&recorder);
    struct Detach {
        cKWWinGrid* grid;
        ~Detach() { grid->SetOwnerDrawNotification(nullptr); }
    } detach{g};
    Paint(g);
    std::vector<std::string> expected{"vline 0,0"};
    for (int32 row = 0; row < 7; ++row)
        expected.push_back("hline 0," + std::to_string(row));
    expected.push_back("vline 1,0");
    for (int32 column = 0; column < 2; ++column)
        for (int32 row = 0; row < 7; ++row)
            expected.push_back("cell " + std::to_string(column) + "," + std::to_string(row));
    EXPECT_EQ(recorder.notes, expected);

    // Hit tests and scrolls walk the same sizes; with every gutter at -2^31 the columns and rows
    // under the window lie some 2^31 pixels from the first visible one, past what the view counts.
    g->SetGutters(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN);
    recorder.notes.clear();
    Paint(g);
    EXPECT_EQ(recorder.notes, std::vector<std::string>{});
    Grid::CursorHitTestResult kind;
    Grid::CellCoordinates cell{-1, -1};
    EXPECT_TRUE(g->DoCursorHitTest(100, 100, kind, cell));
    EXPECT_EQ(kind, Grid::kCursorOnCell);
    EXPECT_EQ(cell.column, 0);
    EXPECT_EQ(cell.row, 0);
    g->SetCellLimits(INT32_MAX, INT32_MAX);
    g->ScrollCellsVertically(INT32_MAX);
    g->ScrollCellsHorizontally(INT32_MAX);
    int32 column = -1, row = -1;
    g->GetFirstVisibleCell(column, row);
    // The cell area is held to 2^31 - 1 pixels: the last 21474837 columns of 100 (rows of 20) fill it.
    EXPECT_EQ(column, INT32_MAX - (INT32_MAX / 100 + 1)) << "pulled back so that the columns to the end fill the area";
    EXPECT_EQ(row, INT32_MAX - (INT32_MAX / 20 + 1));
}

TEST_F(GridPaint, AGridScrolledToTheLastRowAndColumnPaintsNothingPastThem) {
    Recorder recorder;
    recorder.limit = 1000;
    // Cells in the last column and in the last row (each reached by appending after one just before
    // it), scrolled to: one whole column and row are in view.
    cKWWinGrid* g = Bare(kLines | Grid::kFlagColumnHeading | Grid::kFlagRowHeading);
    for (int32 i : {0, 1}) {
        ASSERT_TRUE(g->SetCellTextValue(i == 0 ? INT32_MAX - 1 : 0, i == 0 ? 0 : INT32_MAX - 1, "y", 1,
                                        Grid::kShiftNone, false));
        ASSERT_TRUE(g->SetCellTextValue(i == 0 ? Grid::kCellAppend : 0, i == 0 ? 0 : Grid::kCellAppend, "z", 1,
                                        Grid::kShiftNone, false));
    }
    ASSERT_EQ(Text(g, INT32_MAX, 0) + Text(g, 0, INT32_MAX), "zz");
    g->SetOwnerDrawNotification(&recorder);
    struct Detach {
        cKWWinGrid* grid;
        ~Detach() { grid->SetOwnerDrawNotification(nullptr); }
    } detach{g};
    g->ScrollToCell(INT32_MAX, INT32_MAX);
    g->Refresh();
    Paint(g);
    EXPECT_EQ(recorder.notes, (std::vector<std::string>{"vline 2147483646,0", "hline 2147483646,2147483646",
                                                        "cell 2147483646,2147483646", "cell 2147483646,2147483647",
                                                        "cell 2147483647,2147483646", "cell 2147483647,2147483647"}));
    cJNRect visible;
    g->GetCellVisibleRange(visible);
    EXPECT_EQ(visible, cJNRect(INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX)) << "held to the last index";
}

TEST_F(GridPaint, GuttersAndAreasAtTheEndsOfTheRangePaintWithinIt) {
    // Every gutter and cell gutter at either end of the 32-bit range, in a window of the usual size
    // and in one turned inside out: the cell area, its outline, the grid lines' ends, the square
    // between the bars, the cells' texts and bitmaps in every alignment and a window in a cell are
    // placed without leaving the range, and painting stays bounded.
    const uint32 flags = Grid::kFlagsDefault | kLines | Grid::kFlagOutline | Grid::kFlagGridOutline;
    cJNAutoRefCount<cKWBuffer> icon(new cKWBuffer);
    ASSERT_TRUE(icon->Init(12, 12, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    for (int32 i = 0; i < 9; ++i)
        for (const cJNRect& area : {cJNRect(0, 0, 200, 150), cJNRect(0, 0, -200, -150)}) {
            const int32 ends[3] = {INT32_MIN, 0, INT32_MAX};
            const int32 gutter = ends[i / 3], cellGutter = ends[i % 3];
            Recorder recorder;
            recorder.limit = 1000;
            cKWWinGrid* g = Make(flags, area, [&](cKWWinGrid& grid) {
                grid.SetGutters(gutter, gutter, gutter, gutter);
                grid.SetCellGutters(cellGutter, cellGutter, cellGutter, cellGutter);
                grid.SetDefaultTextWrapping(true); // one line a text cell
            });
            Fill(g, false, "abc", 0);
            g->SetCellTextValue(2, 1, "e", 1, Grid::kShiftNone, true); // a text edit over the cell's inside
            for (int32 row = 1; row <= 3; ++row) {
                Grid::CellFormat format;
                g->GetCellFormat(0, row, format);
                format.vAlign = row == 1 ? Grid::kAlignCenterV : row == 2 ? Grid::kAlignBottom : Grid::kAlignTop;
                format.hAlign = row == 1 ? Grid::kAlignCenterH : Grid::kAlignRight;
                g->SetCellFormat(0, row, format);
                g->SetCellTextValue(0, row, "d", 1, Grid::kShiftNone, false);
                g->SetCellFormat(1, row, format);
                g->SetCellBitmap(1, row, icon.get(), 0);
            }
            g->SetOwnerDrawNotification(&recorder);
            struct Detach {
                cKWWinGrid* grid;
                ~Detach() { grid->SetOwnerDrawNotification(nullptr); }
            } detach{g};
            Paint(g);
            EXPECT_LE(recorder.notes.size(), 20u) << gutter << " " << cellGutter;
        }
}

namespace {

using namespace gridtest;

// An opaque grid's background bitmap is tiled over its draw area from the corner: the square between
// the two scroll bars shows that tiling, not one started again at the square, nor the fill colour.
TEST_F(GridPaint, TheSquareBetweenTheBarsShowsTheBackgroundBitmapsTiling) {
    const uint32 red = 0xffff0000u, blue = 0xff0000ffu;
    cJNAutoRefCount<cIKWBuffer> bitmap(new cKWBuffer);
    ASSERT_TRUE(bitmap->Init(7, 7, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    bitmap->Fill(blue, nullptr);
    bitmap->SetPixel(0, 0, red);
    cKWWinGrid* g =
        Bare(Grid::kFlagOpaqueBackground | Grid::kFlagHScroll | Grid::kFlagVScroll, cJNRect(0, 0, 100, 100));
    ASSERT_TRUE(g->SetBackgroundBitmap(bitmap.get()));
    // A cell far past what the grid shows gives it both bars.
    g->SetCellTextValue(40, 40, "x", 1, Grid::kShiftNone, false);
    g->Refresh();
    Paint(g);
    ASSERT_NE(g->VerticalScrollBar(), nullptr);
    ASSERT_NE(g->HorizontalScrollBar(), nullptr);
    // The bars take the thickness of their skin (here none): give them 15 pixels, and the grid
    // places them anew.
    g->VerticalScrollBar()->AsIKWWin()->SetArea(cJNRect(0, 0, 15, 50));
    g->HorizontalScrollBar()->AsIKWWin()->SetArea(cJNRect(0, 0, 50, 15));
    g->Refresh();
    Paint(g);
    cJNRect vertical, horizontal;
    g->VerticalScrollBar()->AsIKWWin()->GetArea(vertical);
    g->HorizontalScrollBar()->AsIKWWin()->GetArea(horizontal);
    ASSERT_EQ(vertical, cJNRect(85, 0, 100, 85));
    ASSERT_EQ(horizontal, cJNRect(0, 85, 85, 100));
    // The cells cover the rest with their own backgrounds. In the square, from (85, 85), the red
    // pixels lie where the draw area's tiling puts them (91 and 98), not at the square's corner.
    EXPECT_EQ(screen.Pixel(85, 85), blue);
    EXPECT_EQ(screen.Pixel(91, 91), red);
    EXPECT_EQ(screen.Pixel(98, 98), red);
    EXPECT_EQ(screen.Pixel(99, 99), blue);
    EXPECT_EQ(screen.Pixel(91, 92), blue);
}

} // namespace
