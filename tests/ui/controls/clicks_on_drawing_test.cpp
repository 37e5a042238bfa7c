// A click lands on what is drawn under it: the controls are drawn into the memory screen, clicked
// at pixels of what they drew, drawn again, and the pixels read back must show the click's effect
// (the caret, the selection bar) at the place clicked. A failing case writes the picture it got.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control_pictures.h"
#include "controls_world.h"
#include "gfx2d/test_picture_folders.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fonts/kw_font_interface.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

constexpr uint32 kGround = 0xff506070u;

class ClicksOnDrawing : public ControlsWorld {
protected:
    ClicksOnDrawing() : ControlsWorld(320, 240) {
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

} // namespace
