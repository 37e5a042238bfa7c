// An entry added to a list box and taken away again leaves the list as it was: its entries, its
// selection, the line it shows first and the picture, scroll bar included. Seeded lists of every
// length around the lines that fit, scrolled anywhere and selected anywhere in view (or not at
// all), with the entry put in at or below the first line shown. Four cases differ by design and
// stay out: an entry put in above the view pushes the view's entries down while one taken away
// above it keeps them where they are; an entry put in before the selection moves it, and the list
// scrolls to keep it in view (a selection on the view's last line, or scrolled out of view), but
// does not scroll back when the entry goes; and a list that all fits but was told to show a later
// first line goes back to its first line when the entry that needed the scroll bar is taken away.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ui/controls/backdrop_world.h"
#include "ui/controls/list_box.h"
#include "ui/interfaces/kw_font_interface.h"

namespace listentries {

using namespace ctltest;

class ListEntriesAddedAndTakenAway : public BackdropWorld {
protected:
    ListEntriesAddedAndTakenAway() : BackdropWorld(160, 120) {}
    cIKWWinListBoxControl* NewList(int32 height) {
        void* made = nullptr;
        EXPECT_TRUE(controls->CreateCtrl(0x28963e36, nKWControlIDs::kIListBox, &made));
        auto* box = static_cast<cIKWWinListBoxControl*>(made);
        box->AsIKWWin()->SetArea(cJNRect(10, 10, 130, 10 + height));
        backdrop->ChildAdd(box->AsIKWWin());
        box->Release();
        return box;
    }
    struct State {
        std::vector<std::string> texts;
        int32 selection, top;
        Picture picture;
        bool operator==(const State&) const = default;
    };
    State Now(cIKWWinListBoxControl* box) {
        manager->Plot();
        State s{{}, box->GetSelection(), box->GetIndexOfTopLine(), PictureOf(screen.pixels)};
        for (int32 i = 0; i < box->GetLineCount(); ++i) {
            cJNString text;
            box->GetStringFromIndex(i, text);
            s.texts.push_back(text.ToChar());
        }
        return s;
    }
};

TEST_F(ListEntriesAddedAndTakenAway, AnEntryAddedAndTakenAwayLeavesTheListAsItWas) {
    std::mt19937 rng(25122);
    static const char* const kNames[] = {"Pumps", "Towers", "Pipes", "Treatment", "Wells", "Mains", "Tanks"};
    for (int i = 0; i < 200; ++i) {
        cIKWWinListBoxControl* box = NewList(20 + int32(rng() % 70));
        const int32 count = int32(rng() % 12);
        for (int32 e = 0; e < count; ++e)
            box->InsertString(cJNString((std::string(kNames[rng() % 7]) + " " + std::to_string(e)).c_str()),
                              -2, 0);
        const int32 shown = box->GetVisibleLines();
        if (count > shown)
            box->SetIndexOfTopLine(int32(rng() % uint32(count - shown + 1)));
        const int32 top = box->GetIndexOfTopLine();
        const int32 inView = std::min(count - top, shown);
        if (inView > 0 && rng() % 4 != 0)
            box->SetSelection(top + int32(rng() % uint32(inView)), false);
        ASSERT_EQ(box->GetIndexOfTopLine(), top);
        const State before = Now(box);
        // Not before a selection on the view's last line.
        const int32 from =
            before.selection >= 0 && before.selection == top + shown - 1 ? before.selection + 1 : top;
        const int32 at = from + int32(rng() % uint32(count - from + 1));
        box->InsertString(cJNString("Reservoir"), at, 0);
        Now(box);
        box->RemoveString(at);
        const State after = Now(box);
        EXPECT_EQ(after.texts, before.texts) << "case " << i;
        EXPECT_EQ(after.selection, before.selection) << "case " << i;
        EXPECT_EQ(after.top, before.top) << "case " << i << ": " << count << " entries, at " << at;
        if (after.picture != before.picture) {
            WritePng(ActualPicturePath("ui_controls", "list_entry_" + std::to_string(i) + ".png"),
                     after.picture);
            ADD_FAILURE() << "case " << i << ": " << count << " entries, " << box->GetVisibleLines()
                          << " lines shown, top " << before.top << ", selection " << before.selection
                          << ", entry put in at " << at << ": the picture differs";
        }
        backdrop->ChildDelete(box->AsIKWWin());
    }
}

} // namespace listentries
