// A click lands on what is drawn under it: the controls are drawn into the memory screen, clicked
// at pixels of what they drew, drawn again, and the pixels read back must show the click's effect
// (the caret, the selection bar) at the place clicked. A failing case writes the picture it got.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control_pictures.h"
#include "controls_world.h"
#include "gfx2d/test_picture_folders.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/interfaces/kw_font_interface.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

constexpr uint32 kGround = 0xff506070u;

class ClicksOnDrawing : public ControlsWorld {
protected:
    ClicksOnDrawing() : ControlsWorld(320, 240) {
        // The face the controls take when they are given none.
        controls->SetSystemFont(0x68963c4c, SansFont(11));
        backdrop = AddProbe("backdrop", cJNRect(0, 0, 320, 240));
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(kGround);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
    }
    // A click far enough from the last that it starts no double click.
    void LoneClick(int32 x, int32 y) {
        clock.Advance(5000);
        Click(x, y);
    }
    // Draws the whole screen again and reads it back.
    Picture Drawn() {
        manager->AddDamage(nullptr);
        manager->Plot();
        return PictureOf(screen.pixels);
    }
    // The picture, written for a failing case; the message says where.
    std::string Written(const Picture& picture, const std::string& name) {
        const std::string path = ActualPicturePath("ui_controls", name + ".actual.png");
        WritePng(path, picture);
        return " (picture written to " + path + ")";
    }
    static uint32 At(const Picture& p, int32 x, int32 y) { return p.pixels[size_t(y) * p.width + size_t(x)]; }

    ProbeWin* backdrop = nullptr;
};

// The text edit puts the caret at the character boundary nearest the click, on the line drawn under
// it, at each font size and with the text set off from the top by a gutter as scripts give it.
TEST_F(ClicksOnDrawing, TheCaretGoesToTheLineAndBoundaryDrawnUnderTheClick) {
    constexpr uint32 kCaret = 0xffff00ffu, kFill = 0xffe0e0d0u;
    const cJNRect area(20, 20, 300, 220);
    for (const uint32 size : {8u, 11u, 16u, 26u}) {
        for (const int32 gutterY : {0, 7}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", gutter " << gutterY);
            auto* edit = new cKWWinTextEdit(cKWWinTextEdit::kEditable | cKWWinTextEdit::kOpaque);
            edit->SetFont(SansFont(size));
            edit->SetColor(cKWWinTextEdit::kColorText, 0xff101820u);
            edit->SetFillColor(kFill);
            edit->SetCaretColor(kCaret);
            edit->SetTextGutterY(gutterY);
            Add(edit, area, backdrop);
            edit->SetText(cJNString("Mill Road\nWater tower\nIvy"), false);
            manager->KWSetFocus(edit);
            const int32 lineHeight = edit->GetLineHeight();
            ASSERT_GT(lineHeight, 0);
            for (uint32 line = 0; line < 3; ++line) {
                const uint32 count = edit->GetCharacterCountOfLine(line) - (line < 2 ? 1 : 0);
                int32 left = 0, top = 0, right = 0, unused = 0;
                edit->GetPositionFromLineAndColumn(line, 0, left, top);
                edit->GetPositionFromLineAndColumn(line, count, right, unused);
                // The first, the middle and the last pixel row of the line as drawn, at pixels across it.
                for (const int32 dy : {0, lineHeight / 2, lineHeight - 1}) {
                    for (int32 x = left; x <= right; x += std::max<int32>(1, int32(size) / 4)) {
                        const int32 sx = area.left + x, sy = area.top + top + dy;
                        LoneClick(sx, sy);
                        if (!edit->CaretShown()) {
                            cKWMessage blink{cKWWinTextEdit::kCaretBlink, 0, 0, 0};
                            edit->DoMessage(blink);
                        }
                        const Picture p = Drawn();
                        // The caret's column and rows on the screen.
                        int32 caretX = -1, caretTop = -1, caretBottom = -1;
                        for (int32 y = area.top; y < area.bottom; ++y)
                            for (int32 cx = area.left; cx < area.right; ++cx)
                                if (At(p, cx, y) == kCaret) {
                                    if (caretX < 0 || cx < caretX)
                                        caretX = cx;
                                    caretTop = caretTop < 0 ? y : caretTop;
                                    caretBottom = y;
                                }
                        const std::string where = "click at " + std::to_string(sx) + "," + std::to_string(sy);
                        ASSERT_GE(caretX, 0) << where << ": no caret drawn" << Written(p, "caret_click");
                        // The caret stands in the rows of the line clicked (held a pixel in from the
                        // edit's top, so its middle row is the one compared).
                        const int32 lineTop = area.top + top, middle = (caretTop + caretBottom) / 2;
                        EXPECT_TRUE(middle >= lineTop && middle < lineTop + lineHeight)
                            << where << ": the caret is drawn on rows " << caretTop << "-" << caretBottom
                            << ", the line on " << lineTop << "-" << lineTop + lineHeight - 1
                            << Written(p, "caret_click");
                        // No boundary of the line lies more than a pixel nearer the click.
                        for (uint32 c = 0; c <= count; ++c) {
                            int32 bx = 0, by = 0;
                            edit->GetPositionFromLineAndColumn(line, c, bx, by);
                            EXPECT_LE(std::abs(caretX - sx), std::abs(area.left + bx - sx) + 1)
                                << where << ": the caret at " << caretX << ", boundary " << c << " at "
                                << area.left + bx << Written(p, "caret_click");
                        }
                        if (HasFailure())
                            return;
                    }
                }
            }
            backdrop->ChildRemove(edit);
        }
    }
}

// A click on a row of the list box selects the entry drawn in that row, at the top of the list and
// scrolled to its end, with text gutters as scripts give them: the selection bar drawn afterwards
// covers the pixel clicked.
TEST_F(ClicksOnDrawing, AClickedRowOfTheListBoxIsTheOneThatTurnsSelected) {
    constexpr uint32 kFill = 0xff203040u, kBar = 0xffc08000u;
    const cJNRect area(20, 20, 160, 140);
    for (const int8 gutter : {int8(1), int8(9)}) {
        auto* box = new cKWWinListBox;
        box->SetFont(SansFont(11));
        box->SetFillColor(kFill);
        box->SetHighlightColor(kBar);
        box->SetHighlightFillAlpha(1.0f);
        box->SetOutlineDrawing(false);
        box->SetTextGutters(2, gutter);
        Add(box, area, backdrop);
        for (int i = 0; i < 30; ++i)
            box->InsertString(cJNString(("Entry " + std::to_string(i)).c_str()), -2, uint32(i + 1));
        ASSERT_NE(box->GetChildWindowFromID(cKWWinListBox::kVerticalBarID), nullptr);
        for (const bool atEnd : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "gutter " << int(gutter) << (atEnd ? ", at the end" : ", at the top"));
            if (atEnd)
                box->ScrollToEnd();
            else
                box->SetIndexOfTopLine(0);
            Drawn();
            // Every pixel row of the rows drawn, right of the entries' texts.
            const int32 x = area.left + 100;
            const int32 first = area.top + gutter;
            const int32 rows = box->GetVisibleLines() * box->GetLineHeight();
            ASSERT_GT(rows, 0);
            for (int32 y = first; y < first + rows; ++y) {
                LoneClick(x, y);
                const Picture p = Drawn();
                EXPECT_EQ(At(p, x, y), kBar) << "click at " << x << "," << y << " selected "
                                             << box->GetSelection() << Written(p, "list_box_click");
                if (HasFailure())
                    return;
            }
        }
        backdrop->ChildRemove(box);
    }
}

// A click on a node's text in the tree view selects the node drawn there, in every whole row at the
// top of the tree and scrolled to its end, with gutters as scripts give them: the highlight drawn
// afterwards covers the pixel clicked.
TEST_F(ClicksOnDrawing, AClickedRowOfTheTreeIsTheOneThatTurnsSelected) {
    constexpr uint32 kHighlight = 0xffc08000u;
    const cJNRect area(20, 20, 180, 150);
    for (const uint32 gutter : {0u, 6u}) {
        auto* tree = new cKWWinTreeView;
        Add(tree, area, backdrop);
        tree->SetGutters(gutter, gutter);
        tree->SetHighlightColor(kHighlight);
        for (int i = 0; i < 24; ++i)
            tree->InsertNode(0, cIKWWinTreeView::kInsertLast,
                             cJNString(("Node number " + std::to_string(i)).c_str()), nullptr);
        Drawn();
        ASSERT_NE(tree->VerticalBar(), nullptr);
        const int32 rh = int32(tree->GetRowHeight());
        ASSERT_GT(rh, 0);
        for (const bool atEnd : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "gutter " << gutter << (atEnd ? ", at the end" : ", at the top"));
            cIKWWinScrollbarControl* bar = tree->VerticalBar();
            int32 lo = 0, hi = 0;
            bar->GetMinMax(lo, hi);
            bar->SetValue(atEnd ? hi : lo);
            Drawn();
            const int32 top = area.top + int32(gutter);
            const int32 rows = (area.bottom - area.top - 2 * int32(gutter)) / rh;
            for (int32 r = 0; r < rows; ++r)
                for (const int32 dy : {0, rh / 2, rh - 1}) {
                    // Within the text of every node (they stand at one depth).
                    const int32 x = area.left + int32(gutter) + 60, y = top + r * rh + dy;
                    LoneClick(x, y);
                    const Picture p = Drawn();
                    EXPECT_EQ(At(p, x, y), kHighlight) << "click at " << x << "," << y << " selected node "
                                                       << tree->GetSelection() << Written(p, "tree_click");
                    if (HasFailure())
                        return;
                }
        }
        backdrop->ChildRemove(tree);
    }
}

// A click on a cell of the grid selects the row drawn there, at the top of the grid and scrolled to
// its end: the highlight that the click adds to the picture is a band of one row over the pixel
// clicked.
TEST_F(ClicksOnDrawing, AClickedRowOfTheGridIsTheOneThatTurnsSelected) {
    const cJNRect area(10, 10, 250, 200);
    auto* g = new cKWWinGrid(cIKWWinGrid::kFlagsDefault | cIKWWinGrid::kFlagAutoHeadings);
    Add(g, area, backdrop);
    g->SetFillColor(g->MakeFillColor(236, 232, 220));
    g->SetHeaderSizes(20, 50);
    g->SetDefaultColumnWidth(60);
    g->SetCellLimits(3, 40);
    for (int32 r = 0; r < 40; ++r)
        g->SetCellTextValue(0, r, ("r" + std::to_string(r)).c_str(), 0, 0, false);
    cJNRect cells;
    ASSERT_TRUE(g->GetCellArea(cells));
    const int32 x = area.left + cells.left + 45;
    int32 onLines = 0, clicks = 0;
    for (const int32 row : {0, 39}) {
        SCOPED_TRACE(testing::Message() << "scrolled to row " << row);
        g->ScrollToRow(row);
        for (int32 y = area.top + cells.top; y < area.top + cells.bottom; ++y) {
            g->ClearSelection();
            ++clicks;
            const Picture before = Drawn();
            LoneClick(x, y);
            const Picture after = Drawn();
            // The rows the click changed along the column clicked.
            int32 first = -1, last = -1;
            for (int32 cy = area.top + cells.top; cy < area.top + cells.bottom; ++cy)
                if (At(before, x, cy) != At(after, x, cy)) {
                    first = first < 0 ? cy : first;
                    last = cy;
                }
            int32 column = -1, selected = -1;
            g->GetSelection(column, selected);
            const std::string where = "click at " + std::to_string(x) + "," + std::to_string(y) +
                                      " selected row " + std::to_string(selected);
            // A click on the line between two rows may take either; it changes no pixel of its own.
            if (first < 0 && selected >= 0 && At(before, x, y) != At(before, x, y - 1) &&
                At(before, x, y) != At(before, x, y + 1)) {
                ++onLines;
                continue;
            }
            ASSERT_GE(first, 0) << where << ": nothing was highlighted" << Written(after, "grid_click");
            EXPECT_TRUE(y >= first - 1 && y <= last + 1)
                << where << ": rows " << first << "-" << last << " were highlighted"
                << Written(after, "grid_click");
            EXPECT_LE(last - first, g->GetDefaultRowHeight()) << where << Written(after, "grid_click");
            if (HasFailure())
                return;
        }
    }
    // The lines are a pixel of each row.
    EXPECT_LT(onLines * 8, clicks);
}

} // namespace
