// The combo box: inserting and removing strings with the selection following the string it names,
// the trimmed text shown, Up and Down at the ends, keys handed on, the arrow strip and the layout,
// the list dropped down and run modally (chosen by keys or dismissed, widened to its widest string
// and capped by the main window), the enabled state held while it is open, a read-only combo that
// drops down when its text is clicked, and Return in the text reported as a change.
#include <gtest/gtest.h>

#include <memory>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

const std::string kComboChanged = "parent command " + std::to_string(0xe8711255u);

class Combo : public ControlsWorld {
protected:
    Combo() : ControlsWorld(800, 600) {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
        parent = AddProbe("parent", cJNRect(0, 0, 800, 600));
        combo = Add(new cKWWinCombo, cJNRect(100, 40, 300, 60), parent);
        journal.clear();
    }
    void Fill(std::initializer_list<const char*> strings) {
        for (const char* s : strings)
            ASSERT_TRUE(combo->InsertString(cJNString(s), -2));
    }
    std::string Shown() {
        auto* edit = dynamic_cast<cKWWinTextEdit*>(combo->GetTextEdit());
        return edit != nullptr ? edit->Text() : "no text edit";
    }
    int Changes() { return CountEntries(journal, kComboChanged); }
    // Drops the list down and runs `step` inside its modal run; answers what the run ended with.
    cKWWinListBox* RunDropDown(std::function<void(cKWWinListBox*)> step) {
        cKWWinListBox* seen = nullptr;
        queue.Then([&] {
            cIKWWin* list = Main()->GetChildWindowFromID(cKWWinCombo::kDropListID);
            seen = list != nullptr ? dynamic_cast<cKWWinListBox*>(list) : nullptr;
            EXPECT_NE(seen, nullptr) << "the list is open under the main window";
            step(seen);
        });
        EXPECT_TRUE(combo->DropDown());
        return seen;
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    ProbeWin* parent = nullptr;
    cKWWinCombo* combo = nullptr;
};

TEST_F(Combo, TheSelectionFollowsItsString) {
    EXPECT_EQ(combo->GetSelection(), -1);
    int32 index = 7;
    cJNString text("untouched");
    combo->GetSelection(index, text);
    EXPECT_EQ(index, -1);
    EXPECT_STREQ(text.ToChar(), "untouched");

    EXPECT_FALSE(combo->InsertString(cJNString("x"), -1));
    Fill({"  Beta\t", "Gamma"});
    EXPECT_TRUE(combo->InsertString(cJNString("Delta"), 99)) << "past the end appends";
    EXPECT_TRUE(combo->InsertString(cJNString("Alpha"), 0));
    EXPECT_EQ(combo->GetCount(), 4);

    EXPECT_TRUE(combo->SetSelection(1, false));
    EXPECT_EQ(Shown(), "Beta") << "shown trimmed";
    EXPECT_TRUE(combo->InsertString(cJNString("Aardvark"), 0));
    combo->GetSelection(index, text);
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(text.ToChar(), "  Beta\t") << "an insert before it moves it on";
    EXPECT_TRUE(combo->RemoveString(cJNString("Aardvark")));
    EXPECT_EQ(combo->GetSelection(), 1) << "a removal before it moves it back";
    EXPECT_TRUE(combo->RemoveString(3));
    EXPECT_EQ(combo->GetSelection(), 1) << "a removal after it leaves it";
    EXPECT_TRUE(combo->RemoveString(1));
    EXPECT_EQ(combo->GetSelection(), -1) << "the selected string gone: no selection";
    EXPECT_EQ(Shown(), "Beta") << "the text stays";
    for (int32 bad : {-1, 2, 99})
        EXPECT_FALSE(combo->RemoveString(bad)) << bad;
    EXPECT_FALSE(combo->RemoveString(cJNString("gamma"))) << "case matters";
    EXPECT_FALSE(combo->SetSelection(2, true));
    EXPECT_EQ(Changes(), 0);
    EXPECT_TRUE(combo->SetSelection(1, true));
    EXPECT_EQ(Changes(), 1);
    combo->RemoveAllStrings();
    EXPECT_EQ(combo->GetSelection(), -1);
    EXPECT_EQ(Shown(), "Gamma");
}

TEST_F(Combo, UpAndDownStopAtTheEndsAndOtherKeysGoOn) {
    Fill({"a", "b", "c"});
    combo->SetSelection(0, false);
    struct Case {
        uint32 key;
        int32 selection;
        int changes;
    };
    const Case steps[] = {{38, 0, 0}, {40, 1, 1}, {40, 2, 2}, {40, 2, 2}, {38, 1, 3}};
    for (const Case& c : steps) {
        combo->KWOnKeyDown(c.key, 0);
        EXPECT_EQ(combo->GetSelection(), c.selection) << c.key;
        EXPECT_EQ(Changes(), c.changes) << c.key;
    }
    journal.clear();
    combo->KWOnKeyDown(39, 1);
    combo->KWOnKeyUp(40, 0);
    EXPECT_EQ(journal, (WinJournal{"parent key 39", "parent keyup 40"}));
}

TEST_F(Combo, TheArrowStripAndTheLayout) {
    cJNAutoRefCount<cKWBuffer> strip(new cKWBuffer);
    ASSERT_TRUE(strip->Init(64, 12, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    combo->SetArea(cJNRect(100, 40, 300, 48)); // lower than the strip
    EXPECT_TRUE(combo->SetComboDownArrow(strip.get(), nullptr));
    EXPECT_EQ(combo->GetH(), 12) << "grown to the cell";
    cIKWBuffer* image = nullptr;
    cJNRect whole;
    EXPECT_TRUE(combo->GetComboDownArrow(image, whole));
    EXPECT_EQ(whole, cJNRect(0, 0, 64, 12));
    combo->SetArea(cJNRect(100, 40, 300, 60));
    EXPECT_EQ(combo->ButtonRect(), cJNRect(184, 4, 200, 16)) << "16 x 12, right and centred";
    EXPECT_EQ(static_cast<cIKWWinCombo*>(combo)->GetLineInput(), combo->GetTextEdit()) << "no line input of its own";
    EXPECT_EQ(combo->GetTextEdit()->GetW(), 183) << "up to the button less the gutter";
    EXPECT_EQ(combo->CurrentCellX(), 16) << "enabled: cell 1";
    combo->SetFlag(cIKWWin::kWinFlagEnabled, false);
    EXPECT_EQ(combo->CurrentCellX(), 0);
    EXPECT_FALSE(combo->GetTextEdit()->GetFlag(cIKWWin::kWinFlagEnabled));
    const cJNRect given(8, 4, 48, 14);
    combo->SetComboDownArrow(strip.get(), &given);
    combo->GetComboDownArrow(image, whole);
    EXPECT_EQ(whole, given);
    cJNRect limits;
    combo->GetMinMaxInfo(limits);
    EXPECT_EQ(limits.left, 10 + 1 + 1) << "the cell, the gutter and one";
    combo->SetArea(cJNRect(0, 0, 2, 2));
    EXPECT_EQ(combo->GetW(), 12);
    EXPECT_EQ(combo->GetH(), 10);
}

// The narrowest box is its button, the gutter and a text edit of one pixel, whether it was sized
// before it made its text edit or after.
TEST_F(Combo, TheNarrowestBoxIsTheSameSizedBeforeOrAfterItsStart) {
    auto* before = Add(new cKWWinCombo, cJNRect(10, 100, 26, 108), parent);
    auto* after = new cKWWinCombo;
    ASSERT_TRUE(parent->ChildAdd(after));
    after->SetArea(cJNRect(10, 120, 26, 128));
    after->SetArea(cJNRect(10, 120, 26, 128)); // again, at the size it already has
    for (cKWWinCombo* c : {before, after}) {
        SCOPED_TRACE(c == before ? "sized before" : "sized after");
        EXPECT_EQ(c->GetW(), 16 + 1 + 1);
        ASSERT_NE(c->GetTextEdit(), nullptr);
        EXPECT_EQ(c->GetTextEdit()->GetW(), 1);
        EXPECT_EQ(c->ButtonRect().left, 2);
    }
}

TEST_F(Combo, TheDroppedListIsChosenFromOrDismissed) {
    Fill({"one", "two", "three"});
    combo->SetSelection(0, false);
    journal.clear();
    cKWWinListBox* list = RunDropDown([&](cKWWinListBox* l) {
        ASSERT_NE(l, nullptr);
        cJNRect area;
        l->GetArea(area);
        EXPECT_EQ(area.left, 100);
        EXPECT_EQ(area.top, 60) << "right under the combo";
        EXPECT_EQ(area.Width(), 200);
        EXPECT_EQ(l->GetSelection(), 0);
        EXPECT_TRUE(combo->IsDropped());
        EXPECT_EQ(combo->CurrentCellX(), 32) << "pressed";
        EXPECT_EQ(combo->SetFlag(cIKWWin::kWinFlagEnabled, false), 0u);
        EXPECT_TRUE(combo->GetFlag(cIKWWin::kWinFlagEnabled)) << "held while open";
        EXPECT_FALSE(combo->DropDown()) << "open already";
        Press(40);
        Press(40);
        Press(13);
    });
    EXPECT_NE(list, nullptr);
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(Main()->GetChildWindowFromID(cKWWinCombo::kDropListID), nullptr) << "closed and gone";
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_EQ(Shown(), "three");
    EXPECT_EQ(Changes(), 1);

    RunDropDown([&](cKWWinListBox*) { Press(27); });
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_EQ(Changes(), 1) << "dismissing sends nothing";

    // Alt-Down drops it too.
    queue.Then([&] { Press(27); });
    combo->KWOnKeyDown(40, kFlagAlt);
    EXPECT_EQ(combo->GetSelection(), 2);
}

TEST_F(Combo, AWideningListIsCappedByTheMainWindow) {
    combo->SetFlag(cKWWinCombo::kFlagWidenList);
    struct Case {
        int characters;
        int32 width;
    };
    for (const Case& c : {Case{10, 200}, Case{75, 608}, Case{113, 784}}) {
        combo->RemoveAllStrings();
        Fill({"a"});
        ASSERT_TRUE(combo->InsertString(cJNString(std::string(size_t(c.characters), 'w').c_str()), -2));
        int32 width = 0;
        RunDropDown([&](cKWWinListBox* l) {
            ASSERT_NE(l, nullptr);
            width = l->GetW();
            Press(27);
        });
        EXPECT_EQ(width, c.width) << c.characters;
    }
}

TEST_F(Combo, ABoxAsLargeAsTheRangeDropsItsListAtTheRangesEnd) {
    // A script may give a combo any area: its list goes under it, as far as the range allows.
    combo->SetArea(cJNRect(-2000000000, -2000000000, 2000000000, 2000000000));
    ASSERT_EQ(combo->GetW(), INT32_MAX);
    Fill({"one", "two"});
    cJNRect area;
    RunDropDown([&](cKWWinListBox* l) {
        ASSERT_NE(l, nullptr);
        l->GetArea(area);
        Press(27);
    });
    EXPECT_EQ(area.top, combo->GetAreaAbsolute()->bottom);
    EXPECT_EQ(area.bottom, INT32_MAX);
    EXPECT_GE(area.right, area.left);
}

TEST_F(Combo, ReadOnlyTextDropsTheListAndReturnIsAChange) {
    Fill({"one", "two"});
    combo->SetEditable(false);
    auto* edit = dynamic_cast<cKWWinTextEdit*>(combo->GetTextEdit());
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->IsFlagSet(cKWWinTextEdit::kEditable));
    bool dropped = false;
    queue.Then([&] {
        dropped = Main()->GetChildWindowFromID(cKWWinCombo::kDropListID) != nullptr;
        Press(27);
    });
    Click(110, 50);
    EXPECT_TRUE(dropped) << "a click on the read-only text";

    combo->SetEditable(true);
    EXPECT_TRUE(edit->IsFlagSet(cKWWinTextEdit::kEditable));
    queue.Then([&] {
        dropped = true;
        Press(27);
    });
    dropped = false;
    Click(110, 50);
    EXPECT_FALSE(dropped) << "an editable combo's text takes the click";
    EXPECT_EQ(queue.Pending(), 1u) << "no list ran";
    journal.clear();
    Type("new");
    Press(13);
    EXPECT_EQ(Shown(), "new");
    EXPECT_EQ(Changes(), 1);
}

TEST_F(Combo, InitNeedsAFont) {
    controls->SetSystemFont(0x68963c4c, nullptr);
    auto* bare = new cKWWinCombo;
    bare->AddRef();
    EXPECT_FALSE(bare->Init());
    bare->SetFont(font);
    EXPECT_TRUE(bare->Init());
    EXPECT_NE(bare->GetTextEdit(), nullptr);
    uint32 color = 0;
    EXPECT_FALSE(bare->GetFontColor(0, color)) << "the text colour stays unset";
    EXPECT_TRUE(bare->GetFontColor(1, color));
    bare->Release();
}

} // namespace

namespace {

// The panel holding the combo closed while its list is down (by the game, or by the player's pick
// through the change it reports): the list goes, the combo and its panel go once the click is done,
// and nothing of them is used after.
TEST_F(Combo, ThePanelClosedWhileTheListIsDown) {
    for (const bool onTheChange : {false, true}) {
        SCOPED_TRACE(onTheChange ? "closed on the change" : "closed while open");
        auto* panel = AddProbe("panel", cJNRect(0, 0, 800, 600));
        auto* box = Add(new cKWWinCombo, cJNRect(100, 40, 300, 60), panel);
        for (const char* s : {"one", "two", "three"})
            box->InsertString(cJNString(s), -2);
        if (onTheChange) {
            // By value: the panel keeps the function for as long as it lives, past the round when
            // it is not closed.
            panel->onMessage = [this, panel](ProbeWin&) {
                if (!journal.empty() && journal.back() == "panel command " + std::to_string(0xe8711255u))
                    Main()->ChildDelete(panel);
            };
            queue.Then([&] {
                Press(40);
                Press(13);
            });
        } else {
            queue.Then([this, panel] { Main()->ChildDelete(panel); });
            queue.Then([this] { Press(27); });
        }
        journal.clear();
        Click(295, 50);
        manager->ProcessPostedMessages();
        EXPECT_EQ(CountEntries(journal, "panel dies"), 1);
        EXPECT_EQ(Main()->GetChildWindowFromID(cKWWinCombo::kDropListID), nullptr);
        EXPECT_EQ(queue.Pending(), 0u);
    }
    // The game drops a list down from its own code (no click on the combo), and the panel goes
    // while the list is down.
    auto* panel = AddProbe("panel", cJNRect(0, 0, 800, 600));
    auto* box = Add(new cKWWinCombo, cJNRect(100, 40, 300, 60), panel);
    box->InsertString(cJNString("one"), -2);
    queue.Then([&] { Main()->ChildDelete(panel); });
    queue.Then([&] { Press(27); });
    journal.clear();
    EXPECT_TRUE(box->DropDown());
    manager->ProcessPostedMessages();
    EXPECT_EQ(CountEntries(journal, "panel dies"), 1);
    EXPECT_EQ(Main()->GetChildWindowFromID(cKWWinCombo::kDropListID), nullptr);
    EXPECT_EQ(queue.Pending(), 0u);
}

// The list is down when the game's window loses the pointer (the player switching away), or another
// window takes the mouse and lets it go: back in the game, a press outside the list still closes
// it, and nothing is chosen.
TEST_F(Combo, TheListClosesOnAPressOutsideAfterItLostTheMouse) {
    Fill({"one", "two", "three"});
    combo->SetSelection(1, false);
    journal.clear();
    ProbeWin* other = AddProbe("other", cJNRect(600, 400, 700, 500));
    for (const bool switchedAway : {true, false}) {
        SCOPED_TRACE(switchedAway ? "switched away" : "taken by another window");
        bool stillOpen = false;
        queue.Then([&] {
            ASSERT_NE(Main()->GetChildWindowFromID(cKWWinCombo::kDropListID), nullptr);
            if (switchedAway) {
                manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
                manager->OnCanvasEvent(cKWWinMgr::kCanvasActivated);
            } else {
                manager->KWSetCapture(other);
                manager->KWReleaseCapture(other);
            }
            Click(500, 300);
            // Queued after what the press posted: reached only while the list is still up.
            queue.Then([&] {
                stillOpen = true;
                Press(27);
            });
        });
        EXPECT_TRUE(combo->DropDown());
        EXPECT_FALSE(stillOpen);
        EXPECT_FALSE(combo->IsDropped());
        EXPECT_EQ(combo->GetSelection(), 1) << "dismissed: nothing chosen";
        EXPECT_EQ(Changes(), 0);
        // The step the list did not wait for, and what the closing posted, go before the next round.
        cIKWWinEventQueue::tPosted dropped;
        while (queue.Pending() > 0)
            queue.WaitAndDispatch(0, dropped);
    }
}

// Keys on a combo without strings, and on its empty list dropped down: nothing is chosen and
// nothing reported.
TEST_F(Combo, KeysOnAnEmptyCombo) {
    manager->KWSetFocus(combo->GetTextEdit());
    combo->KWOnKeyDown(38, 0);
    combo->KWOnKeyDown(40, 0);
    queue.Then([&] {
        Press(40);
        Press(38);
        Press(33);
        Press(34);
        Press(13);
    });
    combo->KWOnKeyDown(40, kFlagAlt);
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetSelection(), -1);
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(queue.Pending(), 0u);
}

} // namespace

namespace {

// A combo near the bottom of the screen opens its list above itself when there is more room there
// (a list under it would show one line or none), and a widened list at the right edge is moved
// left onto the screen; what the player chooses in it is what the combo takes.
TEST_F(Combo, AListWithoutRoomBelowOpensAboveAndAWideOneStaysOnTheScreen) {
    struct Case {
        int32 top;         // of the combo, 20 high, in an 800 x 600 screen
        int strings;
        int32 listTop, listBottom;
        int32 visible;
    };
    const Case cases[] = {
        {100, 5, 120, 120 + 5 * 16, 5},  // room below: under the combo, as ever
        {400, 40, 420, 420 + 11 * 16, 11}, // eleven lines below, and a bar: as ever
        {560, 5, 560 - 5 * 16, 560, 5},  // one line below: all five above, down to the combo
        {540, 40, 0, 37 * 16, 37},       // two lines below, too many for above: from the top
        {590, 40, 0, 37 * 16, 37},       // off the bottom: as many as the screen holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        combo->RemoveAllStrings();
        combo->SetArea(cJNRect(100, c.top, 300, c.top + 20));
        for (int i = 0; i < c.strings; ++i)
            ASSERT_TRUE(combo->InsertString(cJNString(("s" + std::to_string(i)).c_str()), -2));
        combo->SetSelection(1, false);
        cJNRect area;
        int32 visible = -1;
        RunDropDown([&](cKWWinListBox* l) {
            ASSERT_NE(l, nullptr);
            l->GetArea(area);
            visible = l->GetVisibleLines();
            Press(40);
            Press(13);
        });
        EXPECT_EQ(area.top, c.listTop);
        EXPECT_EQ(area.bottom, c.listBottom);
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(combo->GetSelection(), 2) << "Down and Return in the list";
    }

    combo->SetFlag(cKWWinCombo::kFlagWidenList);
    combo->SetArea(cJNRect(700, 100, 800, 120));
    combo->RemoveAllStrings();
    Fill({"a"});
    ASSERT_TRUE(combo->InsertString(cJNString(std::string(40, 'w').c_str()), -2)); // 320 wide
    int32 left = 0, width = 0;
    RunDropDown([&](cKWWinListBox* l) {
        ASSERT_NE(l, nullptr);
        left = l->GetL();
        width = l->GetW();
        Press(27);
    });
    EXPECT_EQ(width, 40 * 8 + 8);
    EXPECT_EQ(left, 800 - width) << "its right edge on the screen's";
}

} // namespace

namespace {

// The player clicks the combo's text (an editable combo's field, or a read-only one's, whose list
// then drops and is dismissed) and goes on with the keyboard: Up and Down step through the strings
// and Alt+Down drops the list, as on the combo itself, though its text edit has the keyboard.
TEST_F(Combo, UpAndDownStepTheStringsWhileTheComboTextHasTheKeyboard) {
    Fill({"a", "b", "c"});
    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "editable" : "read-only");
        combo->SetEditable(editable);
        combo->SetSelection(0, false);
        if (!editable)
            queue.Then([&] { Press(27); });
        Click(110, 50);
        ASSERT_EQ(manager->KWGetFocus(), combo->GetTextEdit());
        journal.clear();
        Press(40);
        EXPECT_EQ(combo->GetSelection(), 1);
        EXPECT_EQ(Shown(), "b");
        Press(40);
        Press(38);
        EXPECT_EQ(combo->GetSelection(), 1);
        EXPECT_EQ(Changes(), 3);
        // Held by the step too, which outlives the round when the list never drops.
        const auto dropped = std::make_shared<bool>(false);
        queue.Then([this, dropped] {
            *dropped = Main()->GetChildWindowFromID(cKWWinCombo::kDropListID) != nullptr;
            Press(27);
        });
        Press(40, kFlagAlt);
        EXPECT_TRUE(*dropped);
        EXPECT_EQ(queue.Pending(), 0u);
        EXPECT_EQ(manager->KWGetFocus(), combo->GetTextEdit()) << "the keyboard comes back to the text";
    }
}

} // namespace
