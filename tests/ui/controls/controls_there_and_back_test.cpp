// Controls taken somewhere and brought back paint as they did: tabbed folders with another folder
// chosen and the first chosen again, and combo boxes dropped open and closed with Escape (which
// keeps their choice). Seeded folder names and counts, combo entries, choices and sizes. (Folders
// dealt into three rows or more stay out: choosing a folder brings its row to the front, so the
// order of the other rows follows the order they were chosen in.)
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ui/controls/backdrop_world.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/folders.h"
#include "ui/interfaces/kw_font_interface.h"

namespace thereandback {

using namespace ctltest;

constexpr const char* kNames[] = {"Budget", "Services", "Taxes",  "Ordinances",
                                  "Loans",  "Fire",     "Police", "Parks"};

class ControlsThereAndBack : public BackdropWorld {
protected:
    ControlsThereAndBack() : BackdropWorld(320, 160) {
        controls->SetSystemFont(0xe2b14587, SansFont(12, 0xffffffffu));
    }
};

TEST_F(ControlsThereAndBack, AFolderChosenAgainPaintsAsItDid) {
    // The height of one row of tabs, from a strip of one folder.
    auto* one = new cKWWinFolders;
    one->AddFolder(cJNString("Budget"), 1);
    one->SetArea(cJNRect(10, 10, 300, 26));
    backdrop->ChildAdd(one);
    Painted();
    const int32 rowHeight = one->GetH();
    backdrop->ChildDelete(one);
    ASSERT_GT(rowHeight, 4);
    std::mt19937 rng(25210);
    int compared = 0;
    for (int i = 0; i < 100; ++i) {
        auto* folders = new cKWWinFolders;
        const uint32 count = 2 + rng() % 7;
        for (uint32 f = 0; f < count; ++f)
            folders->AddFolder(cJNString(kNames[f]), f + 1);
        folders->SetArea(cJNRect(10, 10, 60 + int32(rng() % 250), 26 + int32(rng() % 20)));
        backdrop->ChildAdd(folders);
        const uint32 first = rng() % count, other = (first + 1 + rng() % (count - 1)) % count;
        // A strip narrower than one of its tabs shows none (and chooses none).
        const bool shown = folders->SetSelectedFolder(cJNString(kNames[first]));
        const Picture before = Painted();
        if (!shown || (folders->GetH() - 4) / (rowHeight - 4) > 2) {
            backdrop->ChildDelete(folders);
            continue;
        }
        ++compared;
        ASSERT_TRUE(folders->SetSelectedFolder(cJNString(kNames[other])));
        const Picture elsewhere = Painted();
        EXPECT_NE(elsewhere, before) << "case " << i << ": another folder chosen shows";
        ASSERT_TRUE(folders->SetSelectedFolder(cJNString(kNames[first])));
        const Picture back = Painted();
        if (back != before) {
            Keep(before, "folders_before_" + std::to_string(i));
            Keep(back, "folders_back_" + std::to_string(i));
            ADD_FAILURE() << "case " << i << ": " << count << " folders, " << kNames[first]
                          << " chosen again after " << kNames[other];
        }
        backdrop->ChildDelete(folders);
    }
    EXPECT_GT(compared, 50);
}

TEST_F(ControlsThereAndBack, AComboDroppedAndClosedWithEscapePaintsAsItDid) {
    std::mt19937 rng(25209);
    for (int i = 0; i < 40; ++i) {
        auto* combo = new cKWWinCombo;
        combo->SetArea(cJNRect(10, 10, 80 + int32(rng() % 200), 28 + int32(rng() % 8)));
        backdrop->ChildAdd(combo);
        const uint32 count = 1 + rng() % 8;
        for (uint32 e = 0; e < count; ++e)
            combo->InsertString(cJNString(kNames[e]), -2);
        combo->SetSelection(int32(rng() % count), false);
        const Picture before = Painted();
        bool dropped = false;
        const uint32 moves = rng() % 3;
        queue.Then([&] {
            dropped = Painted() != before;
            for (uint32 m = 0; m < moves; ++m)
                Press(40); // down the list, not taken: Escape closes without a choice
            Press(27);
        });
        combo->DropDown();
        EXPECT_TRUE(dropped) << "case " << i << ": the list shows while dropped";
        const Picture after = Painted();
        if (after != before) {
            Keep(before, "combo_before_" + std::to_string(i));
            Keep(after, "combo_after_" + std::to_string(i));
            ADD_FAILURE() << "case " << i << ": " << count << " entries, " << moves
                          << " moves down, closed with Escape";
        }
        backdrop->ChildDelete(combo);
    }
}

} // namespace thereandback
