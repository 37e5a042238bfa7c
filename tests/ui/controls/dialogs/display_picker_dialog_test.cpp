// The display picker's dialog in the toolkit, reached as the driver reaches it (through the object
// model, by the picker's seam) and driven inside its modal run by synthetic input: a click chooses a
// display and a quick second click on it answers OK, Tab and Shift-Tab step round, Return and OK
// answer the display chosen, Escape and Cancel cancel, and the check box comes back either way.
// And its picture: the map drawn to scale with the displays' numbers, the main display's menu bar
// and the focus ring on the chosen one.
#include <gtest/gtest.h>

#include <functional>

#include "gdriver/gl/display_map_dialog.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/dialogs/display_picker_dialog.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using D = cKWDisplayPickerDlg;

// Display 0 (the main one), display 1 to its right and taller, display 3 below both, wide.
std::vector<DisplayPicker::DisplayInfo> ThreeDisplays() {
    return {{0, {0, 0, 1024, 768}}, {1, {1024, 0, 1280, 1024}}, {3, {0, 1024, 1920, 1080}}};
}

class DisplayPickerDialog : public ControlsWorld {
protected:
    DisplayPickerDialog() : ControlsWorld(640, 480) {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
        controls->SetSystemFont(0x68963c54, font);
    }
    // Shows the dialog through the picker's seam; `step` runs inside the modal run with the dialog.
    int32 Run(int32 highlighted, bool& remember, int32& chosen, std::function<void(D*)> step) {
        queue.Then([&, step] {
            cIKWWin* w = Main()->GetChildWindowFromID(D::kDialogID);
            auto* dialog = w != nullptr ? dynamic_cast<D*>(w) : nullptr;
            EXPECT_NE(dialog, nullptr) << "the dialog is up";
            if (dialog != nullptr)
                step(dialog);
            else
                Press(27);
        });
        return DisplayPicker::ToolkitMapDialog().Show(ThreeDisplays(), highlighted, remember, chosen);
    }
    // A click on the middle of a display's rectangle in the map.
    void ClickDisplay(D* dialog, size_t entry) {
        const DisplayPicker::MapRect& r = dialog->Map()->Rects()[entry];
        const cJNRect* a = dialog->GetAreaAbsolute();
        Click(a->left + (r.left + r.right) / 2, a->top + (r.top + r.bottom) / 2);
    }
    void ClickChild(D* dialog, uint32 id) {
        cIKWWin* child = dialog->GetChildWindowFromID(id);
        ASSERT_NE(child, nullptr);
        const cJNRect* a = child->GetAreaAbsolute();
        Click((a->left + a->right) / 2, (a->top + a->bottom) / 2);
    }

    cJNAutoRefCount<uitest::FixedFont> font;
};

TEST_F(DisplayPickerDialog, TheToolkitRegistersTheDialogTheDriverAsksFor) {
    EXPECT_TRUE(DisplayPicker::ToolkitMapDialog().Available());
}

TEST_F(DisplayPickerDialog, ClicksKeysAndButtonsAnswerTheDisplayChosen) {
    struct Case {
        const char* what;
        int32 start;
        std::function<void(D*)> act;
        int32 status;
        int32 chosen;   // when the status is 0
        bool remember;  // as it comes back (it goes in false)
    };
    const Case cases[] = {
        {"Return takes the display it started at", 1, [this](D*) { Press(13); }, 0, 1, false},
        {"Escape cancels", 1, [this](D*) { Press(27); }, DisplayPicker::kStatusCancelled, -1, false},
        {"a click chooses, Return answers", 0,
         [this](D* d) {
             ClickDisplay(d, 2);
             EXPECT_EQ(d->Map()->Highlighted(), 2);
             Press(13);
         },
         0, 2, false},
        {"a double click on the chosen display answers OK", 1,
         [this](D* d) {
             ClickDisplay(d, 1);
             clock.Advance(100);
             ClickDisplay(d, 1);
         },
         0, 1, false},
        {"a double click on another display only chooses it", 0,
         [this](D* d) {
             ClickDisplay(d, 1);
             clock.Advance(100);
             ClickDisplay(d, 1);
             EXPECT_NE(Main()->GetChildWindowFromID(D::kDialogID), nullptr) << "still up";
             EXPECT_EQ(d->Map()->Highlighted(), 1);
             Press(13);
         },
         0, 1, false},
        {"a slow second click on the chosen display does not answer", 1,
         [this](D* d) {
             ClickDisplay(d, 1);
             clock.Advance(2000);
             ClickDisplay(d, 1);
             EXPECT_NE(Main()->GetChildWindowFromID(D::kDialogID), nullptr) << "still up";
             Press(13);
         },
         0, 1, false},
        {"Tab steps on and wraps", 2,
         [this](D* d) {
             Press(9);
             EXPECT_EQ(d->Map()->Highlighted(), 0);
             Press(9);
             Press(13);
         },
         0, 1, false},
        {"Shift-Tab steps back and wraps", 0,
         [this](D*) {
             Press(9, nKWWinMsg::kFlagShift);
             Press(13);
         },
         0, 2, false},
        {"the check box, then OK", 1,
         [this](D* d) {
             ClickChild(d, D::kRemember);
             EXPECT_TRUE(d->RememberChecked());
             ClickChild(d, D::kOK);
         },
         0, 1, true},
        {"the check box, then Tab and Return: the keys stay the dialog's", 1,
         [this](D* d) {
             ClickChild(d, D::kRemember);
             Press(9);
             EXPECT_EQ(d->Map()->Highlighted(), 2);
             Press(13);
         },
         0, 2, true},
        {"the check box twice, then Escape", 1,
         [this](D* d) {
             ClickChild(d, D::kRemember);
             ClickChild(d, D::kRemember);
             Press(27);
         },
         DisplayPicker::kStatusCancelled, -1, false},
        {"the check box, then Cancel: the box comes back checked", 1,
         [this](D* d) {
             ClickChild(d, D::kRemember);
             ClickChild(d, D::kCancel);
         },
         DisplayPicker::kStatusCancelled, -1, true},
        {"a click beside the displays changes nothing", 1,
         [this](D* d) {
             const cJNRect* a = d->GetAreaAbsolute();
             Click(a->left + d->MapArea().left + 1, a->top + d->MapArea().bottom - 2);
             EXPECT_EQ(d->Map()->Highlighted(), 1);
             Press(13);
         },
         0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool remember = false;
        int32 chosen = -1;
        EXPECT_EQ(Run(c.start, remember, chosen, [&](D* d) { c.act(d); }), c.status);
        if (c.status == 0)
            EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(remember, c.remember);
        EXPECT_EQ(Main()->GetChildWindowFromID(D::kDialogID), nullptr) << "gone afterwards";
    }
}

TEST_F(DisplayPickerDialog, TheMapKeepsTheArrangementToScaleInsideTheDialog) {
    bool remember = true;
    int32 chosen = -1;
    Run(0, remember, chosen, [&](D* d) {
        const cJNRect* a = d->GetAreaAbsolute();
        EXPECT_EQ(a->left, (640 - D::kWidth) / 2) << "centred on the game's window";
        EXPECT_TRUE(d->RememberChecked()) << "the check box starts as stored";
        const std::vector<DisplayPicker::MapRect>& r = d->Map()->Rects();
        ASSERT_EQ(r.size(), 3u);
        const DisplayPicker::MapRect& area = d->MapArea();
        for (const DisplayPicker::MapRect& m : r) {
            EXPECT_GE(m.left, area.left);
            EXPECT_LE(m.right, area.right);
            EXPECT_GE(m.top, area.top);
            EXPECT_LE(m.bottom, area.bottom);
        }
        EXPECT_EQ(r[1].left, r[0].right) << "display 1 to the right of the main one";
        EXPECT_EQ(r[2].top, r[1].bottom) << "display 3 below display 1's bottom";
        Press(13);
    });
}

// The dialog's picture with the starter skin and DejaVu Sans, compared pixel for pixel.
class DisplayPickerDrawing : public ControlsWorld {
protected:
    DisplayPickerDrawing() : ControlsWorld(400, 340) {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size());
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
        controls->SetSystemFont(0xe2b14587, SansFont(12, 0xffffffffu));
        backdrop = AddProbe("backdrop", cJNRect(0, 0, 400, 340));
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff506070u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
    }
    cJNAutoRefCount<cIKWFont> font;
    ProbeWin* backdrop = nullptr;
};

TEST_F(DisplayPickerDrawing, TheMapOfThreeDisplays) {
    queue.Then([&] {
        manager->Plot();
        EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), "display_picker"), "");
        Press(27);
    });
    bool remember = false;
    int32 chosen = -1;
    EXPECT_EQ(DisplayPicker::ToolkitMapDialog().Show(ThreeDisplays(), 1, remember, chosen),
              DisplayPicker::kStatusCancelled);
}

} // namespace
