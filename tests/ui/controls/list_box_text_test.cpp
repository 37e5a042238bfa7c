// The list box's entries drawn with a font antialiased against a colour pair (a palette from the
// background to the text colour): every pixel of an entry lies between the colour under it (the
// box's fill, or the selection bar, solid or blended over the fill) and the entry's colour, with no
// halo of the screen's black or white around the glyphs; and a picture reviewed once by eye.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/list_box.h"
#include "ui/interfaces/kw_font_interface.h"

namespace list_box_text {

using namespace ctltest;

class ListBoxText : public ControlsWorld {
protected:
    ListBoxText() : ControlsWorld(320, 120) {
        font = SansFont(13);
        font->SetAntialiasing(cIKWFont::kAntialiasPalette);
    }
    cKWWinListBox* Box(cJNRect area, uint32 fill, uint32 text, uint32 bar, float alpha) {
        auto* box = Add(new cKWWinListBox, area);
        box->SetFont(font);
        box->SetFillColor(fill);
        box->SetFontColor(0, text);
        box->SetFontColor(2, text);
        box->SetHighlightColor(bar);
        box->SetHighlightFillAlpha(alpha);
        box->SetDrawSunkenRect(false);
        for (const char* entry : {"Harbour 12,400", "Millbrook 4,210", "Old Town 9,300", "Eastgate"})
            box->InsertString(cJNString(entry), -2, 0);
        box->SetSelection(1, false);
        return box;
    }
    // The pixels of a box's text rows (the second gives the bar) that lie outside the range, channel
    // by channel, between the colour under them and the text colour.
    int64 HaloPixels(cKWWinListBox* box, uint32 under, uint32 barUnder, uint32 text) {
        const cJNRect& at = *box->GetAreaAbsolute();
        const int32 line = box->GetLineHeight();
        int64 outside = 0;
        for (int32 y = at.top + 2; y < at.top + 2 + 3 * line && y < at.bottom - 1; ++y) {
            const bool onBar = (y - at.top - 1) / line == 1;
            const uint32 ground = onBar ? barUnder : under;
            for (int32 x = at.left + 3; x < at.right - 3; ++x) {
                const uint32 p = screen.Pixel(x, y);
                for (int shift : {0, 8, 16}) {
                    const int32 c = int32((p >> shift) & 0xff), g = int32((ground >> shift) & 0xff),
                                t = int32((text >> shift) & 0xff);
                    if (c < std::min(g, t) - 1 || c > std::max(g, t) + 1) {
                        ++outside;
                        break;
                    }
                }
            }
        }
        return outside;
    }
    cJNAutoRefCount<cIKWFont> font;
};

TEST_F(ListBoxText, EntriesBlendWithWhatLiesUnderThem) {
    // Dark red on cream under a solid blue bar; black on grey under a half-white bar.
    const uint32 cream = 0xfff5ecc8u, red = 0xff9a1010u, blue = 0xff2050c0u;
    const uint32 grey = 0xff707070u, black = 0xff000000u, white = 0xffffffffu;
    cKWWinListBox* warm = Box(cJNRect(4, 4, 156, 116), cream, red, blue, 1.0f);
    cKWWinListBox* dull = Box(cJNRect(164, 4, 316, 116), grey, black, white, 0.5f);
    manager->Plot();
    EXPECT_EQ(HaloPixels(warm, cream, blue, red), 0);
    // Half white over grey, as the box's bar blends it.
    EXPECT_EQ(HaloPixels(dull, grey, 0xffb8b8b8u, black), 0);
    EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), "list_box_text"), "");
}

} // namespace list_box_text
