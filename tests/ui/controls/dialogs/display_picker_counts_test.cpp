// The display picker's dialog with no display, one, and hundreds, the display it starts at out of
// range: it comes up, steps round with Tab, paints, and answers a display that was offered.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gdriver/gl/display_map_dialog.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/dialogs/display_picker_dialog.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using D = cKWDisplayPickerDlg;

class DisplayPickerCounts : public ControlsWorld {
protected:
    DisplayPickerCounts() : ControlsWorld(640, 480) {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
        controls->SetSystemFont(0x68963c54, font);
    }
    cJNAutoRefCount<uitest::FixedFont> font;
};

TEST_F(DisplayPickerCounts, NoneOneAndHundredsOfDisplays) {
    for (int count : {0, 1, 300}) {
        for (int32 start : {-5, 0, 299, 100000}) {
            SCOPED_TRACE(std::to_string(count) + " displays, starting at " + std::to_string(start));
            std::vector<DisplayPicker::DisplayInfo> displays;
            for (int i = 0; i < count; ++i)
                displays.push_back({i + 10, {(i % 20) * 1920, (i / 20) * 1080, 1920, 1080}});
            bool shown = false;
            if (count > 0)
                queue.Then([&] {
                cIKWWin* w = Main()->GetChildWindowFromID(D::kDialogID);
                shown = w != nullptr;
                manager->Plot();
                for (int i = 0; i < 3; ++i)
                    Press(9);
                Press(9, 0x1); // shift-tab
                manager->Plot();
                Press(13);
            });
            bool remember = false;
            int32 chosen = -1;
            const int32 status = DisplayPicker::ToolkitMapDialog().Show(displays, start, remember, chosen);
            if (count == 0) {
                EXPECT_EQ(status, DisplayPicker::kStatusNoDialog);
            } else {
                EXPECT_TRUE(shown);
                EXPECT_EQ(status, 0);
                EXPECT_GE(chosen, 0);
                EXPECT_LT(chosen, count) << "an index into the displays offered";
            }
            EXPECT_EQ(Main()->GetChildWindowFromID(D::kDialogID), nullptr) << "the dialog went";
        }
    }
}

// Displays of no size, turned round, or at the ends of the coordinate range still make a map the
// player can step through and answer.
TEST_F(DisplayPickerCounts, DisplaysOfOddSizesAndPlaces) {
    const std::vector<std::vector<DisplayPicker::DisplayInfo>> sets = {
        {{0, {0, 0, 0, 0}}},
        {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}}},
        {{0, {0, 0, -800, -600}}, {1, {100, 100, 800, 600}}},
        {{0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}}, {1, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}}},
        {{0, {-2000000000, 0, 1, 1}}, {1, {2000000000, 0, 1, 1}}},
    };
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        queue.Then([&] {
            manager->Plot();
            cIKWWin* w = Main()->GetChildWindowFromID(D::kDialogID);
            if (w != nullptr) {
                const cJNRect a = *w->GetAreaAbsolute();
                for (int32 y = a.top; y < a.bottom; y += 7)
                    for (int32 x = a.left; x < a.right; x += 7)
                        Click(x, y);
                manager->Plot();
            }
            Press(9);
            Press(13);
        });
        bool remember = false;
        int32 chosen = -1;
        const int32 status = DisplayPicker::ToolkitMapDialog().Show(sets[i], 0, remember, chosen);
        EXPECT_EQ(status, 0);
        EXPECT_GE(chosen, 0);
        EXPECT_LT(chosen, int32(sets[i].size()));
    }
}

} // namespace
