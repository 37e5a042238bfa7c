// Tab and Shift+Tab hand the keyboard round the controls of the window that holds it, as the player
// would use them: key messages in through the window manager's routing, the focus and the
// controls' state out, and the picture of the frame that shows where the keyboard is.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "command_log.h"
#include "control_pictures.h"
#include "controls_world.h"
#include "gfx2d/test_picture_folders.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/dialogs/message_box.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"
#include "ui/controls/text/text_edit.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

namespace tab_keys {

using namespace ctltest;
using namespace nKWWinMsg;

constexpr uint32 kTab = 0x09, kSpace = 0x20;

// A panel of the main window's own (a ring) with, in the order they are made: a check box, a
// label, a field, a hidden button, a list, a disabled button and a push button. The panel itself
// takes no key, as most panels do not.
class TabKeys : public ControlsWorld {
protected:
    TabKeys() {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size());
        controls->SetSystemFont(0x68963c4c, SansFont(11));
        backdrop = AddProbe("backdrop", cJNRect(0, 0, 320, 240));
        backdrop->handles = false;
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff304058u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
        panel = AddProbe("panel", cJNRect(10, 10, 310, 230), nullptr);
        panel->handles = false;
        panel->onPaint = backdrop->onPaint;
        backdrop->PullToFront();
        panel->PullToFront();

        check = Keep("check", controls->CreateCheckBox(1, cJNString("Play in a window"), nullptr, nullptr, 0),
                     cJNRect(10, 10, 170, 28));
        cIKWWinText* text = controls->CreateLabel(2, cJNString("Refresh rate:"));
        Keep("label", text->AsIKWWin(), cJNRect(10, 40, 100, 58));
        text->Release();
        auto* input = new cKWWinLineInput(true);
        input->SetSoundID(0, 21);
        field = Keep("field", input, cJNRect(110, 40, 170, 58));
        hidden = Keep("hidden", controls->CreateButton(4, cJNString("Hidden"), nullptr, nullptr, 0),
                      cJNRect(10, 70, 90, 94));
        hidden->HideWindow();
        void* made = nullptr;
        EXPECT_TRUE(controls->CreateCtrl(0x28963e36, nKWControlIDs::kIListBox, &made));
        auto* box = static_cast<cIKWWinListBoxControl*>(made);
        for (const char* e : {"640 x 480", "800 x 600", "1024 x 768"})
            box->InsertString(cJNString(e), -2, 0);
        box->SetSelection(0, false);
        list = Keep("list", box->AsIKWWin(), cJNRect(180, 10, 290, 120));
        box->Release();
        disabled = Keep("disabled", controls->CreateButton(6, cJNString("Off"), nullptr, nullptr, 0),
                        cJNRect(10, 100, 90, 124));
        disabled->SetFlag(cIKWWin::kWinFlagEnabled, false);
        ok = Keep("ok", controls->CreateButton(7, cJNString("OK"), nullptr, nullptr, 0),
                  cJNRect(210, 190, 290, 214));
    }

    cIKWWin* Keep(const std::string& name, cIKWWin* w, cJNRect area, cIKWWin* parent = nullptr) {
        w->SetArea(area);
        EXPECT_TRUE((parent != nullptr ? parent : panel)->ChildAdd(w)) << name;
        names[w] = name;
        return w;
    }
    // A button the control manager made, kept by its parent alone.
    cIKWWin* Keep(const std::string& name, cIKWWinBtn* made, cJNRect area, cIKWWin* parent = nullptr) {
        cIKWWin* w = Keep(name, made->AsIKWWin(), area, parent);
        made->Release();
        return w;
    }
    std::string Focus() {
        cIKWWin* f = manager->KWGetFocus();
        const auto found = names.find(f);
        return found != names.end() ? found->second : f == nullptr ? "none" : ProbeWin::NameOf(f);
    }
    // The focus after each Tab (Shift+Tab when `back`), `count` times.
    std::string Tabs(int count, bool back = false) {
        std::string seen;
        for (int i = 0; i < count; ++i) {
            Press(kTab, back ? kFlagShift : 0);
            seen += (seen.empty() ? "" : " ") + Focus();
        }
        return seen;
    }
    void Center(cIKWWin* w, int32& x, int32& y) {
        const cJNRect* a = w->GetAreaAbsolute();
        x = (a->left + a->right) / 2;
        y = (a->top + a->bottom) / 2;
    }
    Picture Plotted() {
        manager->Plot();
        return PictureOf(screen.pixels);
    }

    ProbeWin* backdrop = nullptr;
    ProbeWin* panel = nullptr;
    cIKWWin *check = nullptr, *field = nullptr, *hidden = nullptr, *list = nullptr, *disabled = nullptr,
            *ok = nullptr;
    std::map<cIKWWin*, std::string> names;
};

TEST_F(TabKeys, TabGoesRoundTheControlsThatTakeKeysInTheOrderTheyWereMade) {
    manager->KWSetFocus(check);
    EXPECT_EQ(Tabs(5), "field list ok check field")
        << "the label, the hidden and the disabled button passed over";
    EXPECT_EQ(Tabs(5, true), "check ok list field check") << "Shift+Tab goes back, round the start";
    // A click brings a control to the front of its panel, which changes the child list's order
    // (the z-order), not Tab's.
    int32 x = 0, y = 0;
    Center(ok, x, y);
    Click(x, y);
    ASSERT_EQ(Focus(), "ok");
    EXPECT_EQ(Tabs(2), "check field");
    // A control shown or enabled again takes its place in the ring.
    hidden->ShowWindow();
    disabled->SetFlag(cIKWWin::kWinFlagEnabled, true);
    manager->KWSetFocus(check);
    EXPECT_EQ(Tabs(6), "field hidden list disabled ok check");
}

TEST_F(TabKeys, FromAWindowThatIsNoStopTabGoesToTheFirstAndShiftTabToTheLast) {
    manager->KWSetFocus(panel);
    EXPECT_EQ(Tabs(1), "check");
    manager->KWSetFocus(panel);
    EXPECT_EQ(Tabs(1, true), "ok");
    // Inside a nested panel: the ring is still the outer one, and the stops around the panel follow
    // it by the order they were made.
    ProbeWin* inner = AddProbe("inner", cJNRect(10, 130, 170, 180), panel);
    inner->handles = false;
    Keep("deep", controls->CreateButton(8, cJNString("Deep"), nullptr, nullptr, 0), cJNRect(4, 4, 84, 28),
         inner);
    manager->KWSetFocus(ok);
    EXPECT_EQ(Tabs(2), "deep check");
    manager->KWSetFocus(inner);
    EXPECT_EQ(Tabs(1), "deep");
    manager->KWSetFocus(inner);
    EXPECT_EQ(Tabs(1, true), "ok");
}

TEST_F(TabKeys, SpaceTogglesAFocusedCheckBoxAndPressesAFocusedButton) {
    auto* box = dynamic_cast<cKWWinBtn*>(check);
    ASSERT_NE(box, nullptr);
    manager->KWSetFocus(ok);
    Press(kTab);
    ASSERT_EQ(Focus(), "check");
    const bool before = box->IsOn();
    Press(kSpace);
    EXPECT_NE(box->IsOn(), before) << "Space ticks the box Tab reached";
    Press(kSpace);
    EXPECT_EQ(box->IsOn(), before);
    Press(kTab, kFlagShift);
    ASSERT_EQ(Focus(), "ok");
    // The button tells a log (which would take the Tab it hands on, so it comes only now).
    auto* log = Add(new CommandLog, cJNRect(0, 0, 1, 1));
    ok->SetNotificationTarget(log);
    Press(kSpace);
    manager->ProcessPostedMessages();
    EXPECT_EQ(log->Values(cKWWinBtn::kActivated).size(), 1u) << "Space presses the button Tab reached";
}

TEST_F(TabKeys, TheTabCharacterOfAKeyThatMovedTheKeyboardIsNotTyped) {
    manager->KWSetFocus(check);
    // As the canvas sends them: the key, then its character, then the release.
    cKWMessage down = Key(kKeyDown, kTab), character = Key(kCharacter, kTab), up = Key(kKeyUp, kTab);
    EXPECT_TRUE(manager->ProcessKeyboardMessage(down));
    ASSERT_EQ(Focus(), "field");
    Sounds().clear();
    EXPECT_TRUE(manager->ProcessKeyboardMessage(character));
    manager->ProcessKeyboardMessage(up);
    EXPECT_TRUE(Sounds().empty()) << "the field was handed a Tab it cannot hold, and beeped";
    Type("60");
    cJNString text;
    dynamic_cast<cKWWinLineInput*>(field)->GetText(text);
    EXPECT_EQ(text.str(), "60");
    // A Tab character with no Tab key down (a script types it) goes to the field as before.
    cKWMessage alone = Key(kCharacter, kTab);
    manager->ProcessKeyboardMessage(alone);
    EXPECT_FALSE(Sounds().empty());
    EXPECT_EQ(Focus(), "field");
}

// A held Tab comes from the canvas as its key, its character, one more character for each repeat
// and the release: each repeat hands the keyboard on once more, as each repeat of a held letter
// types it once more. Held Tab moved the keyboard once.
TEST_F(TabKeys, EachRepeatOfAHeldTabMovesTheKeyboardOnce) {
    const auto hold = [&](uint32 flags, int repeats) {
        std::string seen;
        cKWMessage down = Key(kKeyDown, kTab, flags), character = Key(kCharacter, kTab, flags);
        manager->ProcessKeyboardMessage(down);
        manager->ProcessKeyboardMessage(character);
        seen = Focus();
        for (int i = 0; i < repeats; ++i) {
            cKWMessage repeat = Key(kCharacter, kTab, flags);
            EXPECT_TRUE(manager->ProcessKeyboardMessage(repeat));
            seen += " " + Focus();
        }
        cKWMessage up = Key(kKeyUp, kTab, flags);
        manager->ProcessKeyboardMessage(up);
        return seen;
    };
    manager->KWSetFocus(check);
    Sounds().clear();
    EXPECT_EQ(hold(0, 3), "field list ok check");
    EXPECT_EQ(hold(kFlagShift, 2), "ok list field") << "Shift+Tab held goes back";
    EXPECT_TRUE(Sounds().empty()) << "a repeat's Tab reached the field, which beeped";
    // A control that uses Tab itself is handed the key once for each repeat, and its character.
    ProbeWin* own = AddProbe("own", cJNRect(0, 0, 20, 20), panel);
    manager->KWSetFocus(own);
    journal.clear();
    EXPECT_EQ(hold(0, 2), "own own own");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "own key 9"), 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "own char \t"), 3);
}

// The keys of one frame come in a burst, before the frame delivers what the controls posted: a
// key still finds the dialog as the keys before it left it. Space ticks a box whose command
// switches the next control on, and the Tab right after it passed over that control.
TEST_F(TabKeys, AKeyOfABurstFindsWhatTheKeysBeforeItSwitchedOn) {
    struct Switcher : cKWWin {
        bool KWOnCommand(uint32 code, uintptr_t) override {
            if (code == cKWWinBtn::kActivated && target != nullptr)
                target->SetFlag(kWinFlagEnabled, true);
            return true;
        }
        cIKWWin* target = nullptr;
    };
    auto* switcher = Add(new Switcher, cJNRect(0, 0, 1, 1));
    switcher->target = field;
    field->SetFlag(cIKWWin::kWinFlagEnabled, false);
    check->SetNotificationTarget(switcher);
    manager->KWSetFocus(ok);
    Press(kTab);
    ASSERT_EQ(Focus(), "check");
    Press(kSpace);
    Press(kTab);
    EXPECT_TRUE(field->IsEnabled());
    EXPECT_EQ(Focus(), "field");
}

// A field Tab reaches has its whole text selected, so that typing replaces it, as on any desktop;
// one clicked keeps the caret the click placed.
TEST_F(TabKeys, AFieldReachedByTabHasItsTextSelected) {
    auto* input = dynamic_cast<cKWWinLineInput*>(field);
    ASSERT_NE(input, nullptr);
    input->SetText("75");
    input->SetSelection(1, 0);
    manager->KWSetFocus(check);
    Press(kTab);
    ASSERT_EQ(Focus(), "field");
    uint32 start = 9, count = 9;
    ASSERT_TRUE(input->GetSelection(start, count));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(count, 2u);
    Type("60");
    cJNString text;
    input->GetText(text);
    EXPECT_EQ(text.str(), "60");
    // Given by the program, the selection stays as it was.
    input->SetSelection(1, 0);
    manager->KWSetFocus(check);
    manager->KWSetFocus(field);
    ASSERT_TRUE(input->GetSelection(start, count));
    EXPECT_EQ(count, 0u);
}

TEST_F(TabKeys, TabMovesNothingWhereNoWindowOfTheRingTakesIt) {
    // Control+Tab and Alt+Tab are other commands'.
    manager->KWSetFocus(check);
    EXPECT_FALSE(Press(kTab, kFlagControl));
    EXPECT_FALSE(Press(kTab, kFlagAlt));
    EXPECT_EQ(Focus(), "check");
    // A panel with no control that takes keys: Tab does nothing and is not handled.
    ProbeWin* bare = AddProbe("bare", cJNRect(0, 0, 50, 50));
    bare->handles = false;
    cIKWWinText* text = controls->CreateLabel(9, cJNString("Nothing here"));
    Keep("note", text->AsIKWWin(), cJNRect(0, 0, 50, 20), bare);
    text->Release();
    manager->KWSetFocus(bare);
    EXPECT_FALSE(Press(kTab));
    EXPECT_EQ(Focus(), "bare");
    // The main window itself is no ring.
    manager->KWSetFocus(Main());
    EXPECT_FALSE(Press(kTab));
    EXPECT_EQ(manager->KWGetFocus(), Main());
    // A control that uses Tab itself keeps it.
    ProbeWin* own = AddProbe("own", cJNRect(0, 0, 20, 20), panel);
    manager->KWSetFocus(own);
    journal.clear();
    EXPECT_TRUE(Press(kTab));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "own key 9"), journal.end());
    EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(own));
}

TEST_F(TabKeys, TabStaysInsideTheFramedWindowOrTheModalWindowThatHoldsTheKeyboard) {
    // A framed window is a ring of its own inside the panel.
    auto* gen = new cKWWinGen;
    gen->SetArea(cJNRect(10, 130, 170, 215));
    ASSERT_TRUE(panel->ChildAdd(gen));
    names[gen] = "gen";
    cJNRect user;
    gen->GetUserArea(user);
    cIKWWin* yes = Keep("yes", controls->CreateButton(11, cJNString("Yes"), nullptr, nullptr, 0),
                        cJNRect(user.left + 4, user.top + 4, user.left + 64, user.top + 28), gen);
    Keep("no", controls->CreateButton(12, cJNString("No"), nullptr, nullptr, 0),
         cJNRect(user.left + 70, user.top + 4, user.left + 130, user.top + 28), gen);
    manager->KWSetFocus(yes);
    EXPECT_EQ(Tabs(3), "no yes no");
    EXPECT_EQ(Tabs(1, true), "yes");
    // The panel's ring still reaches into it from outside.
    manager->KWSetFocus(list);
    EXPECT_EQ(Tabs(3), "ok yes no");
}

TEST_F(TabKeys, WhileAWindowRunsModallyTabGoesRoundItsControlsAlone) {
    // A plain window (no ring of its own) inside the panel, run modally.
    ProbeWin* dialog = AddProbe("dialog", cJNRect(10, 130, 170, 215), panel);
    dialog->handles = false;
    Keep("a", controls->CreateButton(11, cJNString("A"), nullptr, nullptr, 0), cJNRect(4, 4, 64, 28), dialog);
    Keep("b", controls->CreateButton(12, cJNString("B"), nullptr, nullptr, 0), cJNRect(70, 4, 130, 28),
         dialog);
    std::string seen;
    queue.Then([&] {
        // One after the other: the operands of + may be taken in any order, and each Tabs moves
        // the focus.
        const std::string start = Focus();
        const std::string forward = Tabs(3);
        seen = start + " " + forward + " / " + Tabs(3, true);
        manager->EndModal(dialog, 5);
    });
    EXPECT_EQ(manager->DoModalWin(dialog), 5u);
    EXPECT_EQ(seen, "dialog a b a / b a b");
}

TEST_F(TabKeys, AMultiLineEditTypesNoTabAndTabLeavesIt) {
    auto* edit = new cKWWinTextEdit;
    edit->SetArea(cJNRect(10, 130, 170, 180));
    ASSERT_TRUE(panel->ChildAdd(edit));
    names[edit] = "edit";
    edit->SetText(cJNString("Notes"), false);
    manager->KWSetFocus(ok);
    EXPECT_EQ(Tabs(1), "edit") << "an editable edit takes the keyboard by Tab";
    edit->SetInsertionIndex(5);
    cKWMessage down = Key(kKeyDown, kTab), character = Key(kCharacter, kTab);
    EXPECT_TRUE(manager->ProcessKeyboardMessage(down));
    manager->ProcessKeyboardMessage(character);
    EXPECT_EQ(Focus(), "check") << "Tab leaves the edit";
    cJNString text;
    edit->GetText(text);
    EXPECT_EQ(text.str(), "Notes");
    // Control+Tab neither types nor moves.
    manager->KWSetFocus(edit);
    EXPECT_FALSE(Press(kTab, kFlagControl));
    EXPECT_EQ(Focus(), "edit");
    edit->GetText(text);
    EXPECT_EQ(text.str(), "Notes");
    // A read-only edit is no stop.
    edit->ClearFlag(cKWWinTextEdit::kEditable);
    manager->KWSetFocus(ok);
    EXPECT_EQ(Tabs(1), "check");
}

// The pixels of `after` that differ from `before`, as the smallest rectangle that holds them
// (empty when none), with the colours found there.
cJNRect Changed(const Picture& before, const Picture& after, std::set<uint32>* colours = nullptr) {
    cJNRect box(0, 0, 0, 0);
    bool any = false;
    for (uint32 y = 0; y < after.height; ++y)
        for (uint32 x = 0; x < after.width; ++x) {
            const uint32 p = after.pixels[y * after.width + x];
            if (p == before.pixels[y * before.width + x])
                continue;
            if (colours != nullptr)
                colours->insert(p & 0xffffffu);
            if (!any)
                box = cJNRect(int32(x), int32(y), int32(x) + 1, int32(y) + 1);
            box = cJNRect(std::min(box.left, int32(x)), std::min(box.top, int32(y)),
                          std::max(box.right, int32(x) + 1), std::max(box.bottom, int32(y) + 1));
            any = true;
        }
    return box;
}

TEST_F(TabKeys, TheControlTabReachedShowsAFrameAndAClickedOneShowsNone) {
    const Picture plain = Plotted();
    struct Case {
        cIKWWin* control;
        const char* name;
    };
    std::string lookedAt;
    for (const Case& c : {Case{check, "check"}, Case{list, "list"}, Case{ok, "ok"}}) {
        // Reached by Tab: a one-pixel frame inside the control, in one colour.
        manager->KWSetFocus(panel);
        while (manager->KWGetFocus() != c.control)
            ASSERT_TRUE(Press(kTab)) << c.name;
        const Picture tabbed = Plotted();
        std::set<uint32> colours;
        const cJNRect changed = Changed(plain, tabbed, &colours);
        const cJNRect* at = c.control->GetAreaAbsolute();
        EXPECT_GT(changed.Width(), 4) << c.name;
        EXPECT_GT(changed.Height(), 4) << c.name;
        EXPECT_TRUE(changed.left >= at->left && changed.top >= at->top && changed.right <= at->right &&
                    changed.bottom <= at->bottom)
            << c.name << ": the frame stays inside the control";
        EXPECT_EQ(colours.size(), 1u) << c.name;
        // The frame only: the middle of the changed box is as it was.
        const int32 mx = (changed.left + changed.right) / 2, my = (changed.top + changed.bottom) / 2;
        EXPECT_EQ(tabbed.pixels[size_t(my) * tabbed.width + size_t(mx)],
                  plain.pixels[size_t(my) * plain.width + size_t(mx)])
            << c.name;
        if (HasFailure()) {
            const std::string path =
                ActualPicturePath("ui_controls", std::string("tab_focus_") + c.name + ".png");
            WritePng(path, tabbed);
            lookedAt += path + " ";
        }
        // Gone when the keyboard leaves: the control looks as it did (the next one has the frame).
        Press(kTab);
        const Picture left = Plotted();
        const cJNRect after = Changed(plain, left);
        EXPECT_TRUE(after.right <= at->left || after.left >= at->right || after.bottom <= at->top ||
                    after.top >= at->bottom)
            << c.name << " keeps a frame";
    }
    // Given by a click (the field, then the button) or by the program: nothing shows.
    int32 x = 0, y = 0;
    manager->KWSetFocus(field);
    Plotted();
    Center(ok, x, y);
    Route(Mouse(kMouseDownL, x, y, kFlagLeftButton));
    Route(Mouse(kMouseUpL, x, y));
    Route(Mouse(kMouseMove, 319, 239));
    ASSERT_EQ(Focus(), "ok");
    EXPECT_EQ(Changed(plain, Plotted()).Width(), 0) << "a clicked button looks as it did";
    manager->KWSetFocus(list);
    EXPECT_EQ(Changed(plain, Plotted()).Width(), 0) << "a list given the keyboard by the program";
    if (!lookedAt.empty())
        ADD_FAILURE() << "the pictures: " << lookedAt;
}

} // namespace tab_keys
