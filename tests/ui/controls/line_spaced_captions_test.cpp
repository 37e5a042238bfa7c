// Wrapped captions in a font with line spacing: the paragraph steps down by the font's line height
// (the character height and the spacing), so the box a control measures for its lines must hold
// that many line heights, or its last lines fall below the box and are never drawn. DejaVu Sans,
// as the game's font styles give it, with the spacing a "linespacing" word adds.
#include <gtest/gtest.h>

#include <cstring>

#include "control_pictures.h"
#include "controls_world.h"
#include "grid/grid_world.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/text/static_text.h"
#include "ui/interfaces/kw_font_interface.h"

namespace {

using namespace ctltest;

constexpr const char* kCaption = "Zone residential blocks along the new avenue";

// How many lines of the text the font's paragraph draws inside the box (the pen ends at the top
// of the last line drawn).
int32 LinesDrawnIn(cIKWFont* font, const cJNRect& box, const char* text) {
    cJNPoint pen(box.left, box.top);
    font->DrawTextParagraph(nullptr, box, text, uint32(std::strlen(text)), 0, cIKWFont::kFontColor,
                            cIKWFont::kNoBackground, nullptr, &pen);
    return (pen.y - box.top) / font->GetLineHeight() + 1;
}

class LineSpacedCaptions : public ControlsWorld {
protected:
    LineSpacedCaptions() : font(SansFont(12)) {}
    cJNAutoRefCount<cIKWFont> font;
};

TEST_F(LineSpacedCaptions, AStaticTextHoldsEveryLineOfItsCaption) {
    for (int32 spacing : {0, 9, -3}) {
        font->SetSpacingAdjustment(0, spacing);
        auto* text = new cKWWinText;
        text->SetFont(font);
        text->SetCaption(cJNString(kCaption));
        Add(text, cJNRect(0, 0, 90, 200));
        const int32 lines =
            int32(font->CalculateNumberOfLines(kCaption, uint32(std::strlen(kCaption)), 90 - 4));
        ASSERT_GE(lines, 3) << "the caption wraps";
        // Centred and bottom placements take the height of the caption's lines.
        for (uint32 alignment : {1u, 2u}) {
            text->SetAlignment(alignment);
            EXPECT_EQ(text->TextRect().Height(), lines * font->GetLineHeight())
                << spacing << " " << alignment;
            EXPECT_EQ(LinesDrawnIn(font, text->TextRect(), kCaption), lines) << spacing << " " << alignment;
        }
        // Fitted to its text, the window is as tall as the lines and the gutters.
        text->FitWindowToText(false, false);
        EXPECT_EQ(text->GetH(), lines * font->GetLineHeight() + 4) << spacing;
    }
}

TEST_F(LineSpacedCaptions, AButtonsWrappedCaptionHoldsEveryLine) {
    for (int32 spacing : {0, 9, -3}) {
        font->SetSpacingAdjustment(0, spacing);
        auto* b = new cKWWinBtn;
        b->SetFont(font);
        b->SetStyle(2, nullptr, nullptr);
        b->SetBtnFlag(cKWWinBtn::kFlagAutoSize, false);
        b->SetArea(cJNRect(0, 0, 90, 120));
        b->SetGutters(0, 0);
        b->SetBtnFlag(cKWWinBtn::kFlagWrapCaption, true);
        b->SetCaption(cJNString(kCaption));
        const int32 lines = int32(font->CalculateNumberOfLines(kCaption, uint32(std::strlen(kCaption)), 90));
        ASSERT_GE(lines, 3);
        const cJNRect box = b->TextRect();
        EXPECT_EQ(box.Height(), lines * font->GetLineHeight()) << spacing;
        EXPECT_LE(box.Width(), 90) << spacing << ": the lines' width is the width they were wrapped to";
        EXPECT_EQ(LinesDrawnIn(font, box, kCaption), lines) << spacing;
        b->Release();
    }
}

} // namespace

namespace gridtest {
namespace {

class LineSpacedGrid : public GridWorld {};

TEST_F(LineSpacedGrid, ARowIsAsTallAsTheLinesOfItsCell) {
    cJNAutoRefCount<cIKWFont> sans = ctltest::SansFont(12);
    controls->SetSystemFont(0x68963c4c, sans.get());
    const int32 columnWidth = 90;
    int32 heights[2] = {0, 0};
    int32 lines = 0;
    for (int32 spacing : {0, 9}) {
        sans->SetSpacingAdjustment(0, spacing);
        cKWWinGrid* g = Make(Grid::kFlagPastLastColumn | Grid::kFlagPastLastRow, cJNRect(0, 0, 300, 300),
                             [](cKWWinGrid& grid) { grid.SetGutters(0, 0, 0, 0); });
        g->SetColumnWidth(0, 1, columnWidth);
        g->SetCellTextValue(0, 0, kCaption, uint32(std::strlen(kCaption)), Grid::kShiftNone, false);
        lines =
            int32(sans->CalculateNumberOfLines(kCaption, uint32(std::strlen(kCaption)), uint32(columnWidth)));
        heights[spacing != 0] = g->GetRowHeight(0, 1);
    }
    ASSERT_GE(lines, 3);
    EXPECT_EQ(heights[1] - heights[0], lines * 9) << "each line of the cell is a line height down";
}

} // namespace
} // namespace gridtest
