// A window moved on the screen paints the picture it painted before, moved with it, and leaves the
// backdrop behind where it stood: a framed window holding a text edit, a list box, a slider and a
// flat rectangle, moved to seeded places (partly off the screen now and then) and painted after
// each move through the window manager's own invalidation, with the starter skin and DejaVu Sans.
// Likewise a window and its controls sized and sized back, and a message box over them answered,
// leave the screen as it was.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "control_pictures.h"
#include "controls_world.h"
#include "gfx2d/test_picture_folders.h"
#include "ui/controls/flat_rect.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/list_box.h"
#include "ui/controls/slider.h"
#include "ui/controls/text/text_edit.h"
#include "ui/interfaces/kw_font_interface.h"

namespace windowsmoved {

using namespace ctltest;

constexpr int32 kW = 320, kH = 240;
constexpr int32 kWinW = 150, kWinH = 120;
constexpr uint32 kBackdrop = 0xff506070u;

class WindowsMovedPaintAlike : public ControlsWorld {
protected:
    WindowsMovedPaintAlike() : ControlsWorld(kW, kH) {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size()) << "the starter skin of the built data folder";
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
        controls->SetSystemFont(0xe2b14587, SansFont(12, 0xffffffffu));
        controls->SetDefaultColor(0xbb5b2ec6, 124, 144, 255);
        controls->SetDefaultColor(0xbb5b2ec7, 40, 48, 96);
        backdrop = AddProbe("backdrop", cJNRect(0, 0, kW, kH));
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(kBackdrop);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
    }

    // The framed window with its controls, its top-left corner at (x, y).
    cKWWinGen* Build(int32 x, int32 y) {
        auto* gen = new cKWWinGen;
        gen->SetWinGenFlag(cKWWinGen::kWinGenFlagMinMaxVisible, true);
        gen->SetCaption(cJNString("Water supply"));
        gen->SetArea(cJNRect(x, y, x + kWinW, y + kWinH));
        backdrop->ChildAdd(gen);
        cJNRect user;
        gen->GetUserArea(user);
        auto* edit = new cKWWinTextEdit(cKWWinTextEdit::kEditable | cKWWinTextEdit::kOpaque |
                                        cKWWinTextEdit::kWrapped);
        edit->SetFont(font);
        edit->SetArea(cJNRect(user.left + 3, user.top + 3, user.right - 3, user.top + 34));
        gen->ChildAdd(edit);
        this->edit = edit;
        editArea = *edit->GetArea();
        edit->SetText(cJNString("Pumps run at full strength."), false);
        void* made = nullptr;
        EXPECT_TRUE(controls->CreateCtrl(0x28963e36, nKWControlIDs::kIListBox, &made));
        auto* box = static_cast<cIKWWinListBoxControl*>(made);
        box->AsIKWWin()->SetArea(cJNRect(user.left + 3, user.top + 38, user.right - 40, user.bottom - 3));
        for (const char* e : {"Pumps", "Towers", "Pipes", "Treatment"})
            box->InsertString(cJNString(e), -2, 0);
        box->SetSelection(2, false);
        gen->ChildAdd(box->AsIKWWin());
        list = box->AsIKWWin();
        listArea = *list->GetArea();
        box->Release();
        auto* slider = new cKWWinSlider;
        slider->SetDirection(cKWWinSlider::kDirectionVertical);
        slider->SetImage(controls->SystemBMP(0xa8963ec4), nullptr);
        slider->SetArea(cJNRect(user.right - 34, user.top + 38, user.right - 18, user.bottom - 3));
        slider->SetMaximumValue(100);
        slider->SetValue(40);
        gen->ChildAdd(slider);
        auto* rect = new cKWWinFlatRect;
        rect->SetArea(cJNRect(user.right - 14, user.top + 38, user.right - 3, user.bottom - 3));
        rect->SetFillColor(uint8(150), uint8(160), uint8(180));
        rect->SetOutlineColor(uint8(255), uint8(220), uint8(0));
        rect->SetOutlineFlags(0x10);
        gen->ChildAdd(rect);
        return gen;
    }

    Picture Painted() {
        manager->Plot();
        return PictureOf(screen.pixels);
    }

    cJNAutoRefCount<cIKWFont> font;
    ProbeWin* backdrop = nullptr;
    cIKWWin* edit = nullptr; // held by the window
    cIKWWin* list = nullptr;
    cJNRect editArea, listArea;
};

TEST_F(WindowsMovedPaintAlike, AMovedWindowPaintsItsPictureMovedAndLeavesTheBackdropBehind) {
    cKWWinGen* gen = Build(40, 30);
    const Picture first = Painted();
    // A pixel of a picture of the screen.
    auto at = [](const Picture& p, int32 x, int32 y) { return p.pixels[size_t(y) * p.width + size_t(x)]; };
    const uint32 backdropPixel = at(first, 0, 0); // the window starts at (40, 30)
    std::mt19937 rng(2424);
    for (int i = 0; i < 120; ++i) {
        // Mostly inside the screen; now and then past an edge.
        const bool past = i % 5 == 4;
        const int32 x = past ? int32(rng() % (kW + 60)) - 100 : int32(rng() % (kW - kWinW + 1));
        const int32 y = past ? int32(rng() % (kH + 40)) - 80 : int32(rng() % (kH - kWinH + 1));
        gen->SetArea(cJNRect(x, y, x + kWinW, y + kWinH));
        const Picture now = Painted();
        for (int32 py = 0; py < kH; ++py)
            for (int32 px = 0; px < kW; ++px) {
                const int32 wx = px - x, wy = py - y;
                const bool inWindow = wx >= 0 && wy >= 0 && wx < kWinW && wy < kWinH;
                const uint32 want = inWindow ? at(first, 40 + wx, 30 + wy) : backdropPixel;
                if (at(now, px, py) != want) {
                    WritePng(ActualPicturePath("ui_controls", "window_moved_" + std::to_string(i) + ".png"),
                             now);
                    FAIL() << "move " << i << " to " << x << "," << y << ": pixel " << px << "," << py
                           << (inWindow ? " of the window" : " of the backdrop") << std::hex << " is "
                           << at(now, px, py) << ", not " << want;
                }
            }
    }
}

// The window, its text edit (which wraps its text anew) and its list box (which may scroll to keep
// its selection in view) shrunk or grown to seeded sizes, painted, and given their sizes back.
TEST_F(WindowsMovedPaintAlike, AWindowShrunkOrGrownAndSizedBackPaintsAsBefore) {
    cKWWinGen* gen = Build(40, 30);
    const Picture first = Painted();
    std::mt19937 rng(2425);
    auto sized = [&](const cJNRect& a, int32 w, int32 h) {
        return cJNRect(a.left, a.top, a.left + w, a.top + h);
    };
    for (int i = 0; i < 60; ++i) {
        const int32 w = 40 + int32(rng() % 240), h = 30 + int32(rng() % 180);
        gen->SetArea(cJNRect(40, 30, 40 + w, 30 + h));
        edit->SetArea(sized(editArea, 10 + int32(rng() % 200), 8 + int32(rng() % 60)));
        list->SetArea(sized(listArea, 10 + int32(rng() % 150), 8 + int32(rng() % 60)));
        Painted();
        gen->SetArea(cJNRect(40, 30, 40 + kWinW, 30 + kWinH));
        edit->SetArea(editArea);
        list->SetArea(listArea);
        const Picture back = Painted();
        if (back != first) {
            WritePng(ActualPicturePath("ui_controls", "window_sized_back_" + std::to_string(i) + ".png"),
                     back);
            FAIL() << "sized to " << w << "x" << h << " and back";
        }
    }
}

// A message box over the window, answered: the screen as it was before the box came up. Boxes of
// seeded texts, with and without the second button, answered by the keys that close them.
TEST_F(WindowsMovedPaintAlike, AMessageBoxAnsweredLeavesTheScreenAsItWas) {
    Build(40, 30);
    const Picture first = Painted();
    std::mt19937 rng(2426);
    static const char* const kWords[] = {"The", "budget", "is", "short", "by", "1,200.", "Raise", "taxes?"};
    for (int i = 0; i < 12; ++i) {
        std::string text;
        for (uint32 n = 1 + rng() % 30; n > 0; --n)
            text += std::string(kWords[rng() % 8]) + " ";
        const uint32 key = i % 2 == 0 ? 27 : 13;
        bool shown = false;
        queue.Then([&] {
            shown = Painted() != first;
            Press(key);
        });
        manager->KWMsgBox(cJNString(text.c_str()), cJNString("Budget"), uint32(i % 2), false, 0);
        ASSERT_TRUE(shown) << "case " << i << ": the box is on the screen while it waits";
        const Picture after = Painted();
        if (after != first) {
            WritePng(ActualPicturePath("ui_controls", "window_after_box_" + std::to_string(i) + ".png"),
                     after);
            FAIL() << "case " << i << ": the screen differs after the box";
        }
    }
}

} // namespace windowsmoved
