// Controls whose owner closes them while it is told of a change the program made: a panel that
// goes once its list has a choice, a field that closes with the text the game put in it, a tree
// that is rebuilt when a branch opens. The game makes such changes from its own handlers, where no
// message has reached the control, so nothing but the control itself keeps it alive until the
// operation returns. Each case closes the control on its first report and must finish cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls_world.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/controls/scroll_bar2.h"
#include "ui/controls/slider.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using Tree = cIKWWinTreeView;

// The owner: on the first message of the kind it waits for (a command with that code, or a message
// of that kind) it closes the control it was given, as a panel's handler would.
class ClosingOwner : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        const bool awaited = m.type == nKWWinMsg::kCommand ? m.data1 == awaitedCode : m.type == awaitedKind;
        if (awaited && victim != nullptr) {
            ++reports;
            cIKWWin* closing = victim;
            victim = nullptr;
            ChildDelete(closing);
            return true;
        }
        return cKWWin::DoMessage(m);
    }
    cIKWWin* victim = nullptr;
    uint32 awaitedKind = 0;
    uint32 awaitedCode = 0;
    int reports = 0;
};

class ClosedWhileTold : public ControlsWorld {
protected:
    ClosedWhileTold() {
        font = new uitest::FixedFont(8, 16, 12);
        owner = new ClosingOwner;
        owner->SetArea(cJNRect(0, 0, 300, 230));
        EXPECT_TRUE(Main()->ChildAdd(owner));
    }
    // Adds `control` to the owner (unless it is there), arms the owner for one report, and runs
    // `change` on it.
    void CloseOnReport(cIKWWin* control, uint32 kind, uint32 code, const std::function<void()>& change) {
        if (control->GetParentWin() == nullptr) {
            control->SetArea(cJNRect(10, 10, 150, 150));
            ASSERT_TRUE(owner->ChildAdd(control));
        }
        owner->awaitedKind = kind;
        owner->awaitedCode = code;
        owner->reports = 0;
        owner->victim = control;
        change();
        manager->ProcessPostedMessages();
        EXPECT_EQ(owner->reports, 1);
        EXPECT_EQ(owner->victim, nullptr) << "the control reported its change";
        EXPECT_FALSE(manager->IsWindowValid(control)) << "closed";
        manager->Plot();
    }

    ClosingOwner* owner = nullptr;
    cJNAutoRefCount<uitest::FixedFont> font;
};

TEST_F(ClosedWhileTold, ValueControls) {
    {
        SCOPED_TRACE("slider");
        auto* slider = new cKWWinSlider;
        CloseOnReport(slider, nKWWinMsg::kCommand, cKWWinSlider::kValueChanged, [&] { slider->SetValue(20); });
    }
    {
        SCOPED_TRACE("spinner");
        auto* spinner = new cKWWinSpinner;
        spinner->SetMinMax(0, 10);
        CloseOnReport(spinner, cKWWinSpinner::kValueChanged, 0, [&] { spinner->SetValue(5); });
    }
    {
        SCOPED_TRACE("second scroll bar");
        auto* bar = new cKWWinScrollbar2;
        bar->SetMaximumValue(100);
        bar->SetVisibleRange(10);
        CloseOnReport(bar, cKWWinScrollbar2::kValueChanged, 0, [&] { bar->SetValue(40, true); });
    }
}

TEST_F(ClosedWhileTold, ListsAndTexts) {
    const auto filled = [] {
        auto* box = new cKWWinListBox;
        for (int i = 0; i < 5; ++i)
            box->InsertString(cJNString(("item " + std::to_string(i)).c_str()), -2, uint32(100 + i));
        return box;
    };
    // The selection set by index or id, and moved by an entry inserted or removed before it or by
    // a sort.
    const std::function<void(cKWWinListBox*)> changes[] = {
        [](cKWWinListBox* b) { b->SetSelection(2, true); },
        [](cKWWinListBox* b) { b->SetSelectionByID(103, true); },
        [](cKWWinListBox* b) { b->InsertString(cJNString("first"), 0, 99); },
        [](cKWWinListBox* b) { b->RemoveString(0); },
        [](cKWWinListBox* b) { b->Sort(); },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE("list box, change " + std::to_string(&change - changes));
        cKWWinListBox* box = filled();
        box->InsertString(cJNString("a last one sorted first"), -2, 200);
        box->SetSelection(3, false);
        CloseOnReport(box, nKWWinMsg::kCommand, cKWWinListBox::kSelectionChanged, [&] { change(box); });
    }
    {
        SCOPED_TRACE("combo box");
        auto* combo = new cKWWinCombo;
        combo->SetFont(font);
        for (const char* s : {"one", "two", "three"})
            combo->InsertString(cJNString(s), -2);
        CloseOnReport(combo, nKWWinMsg::kCommand, cKWWinCombo::kComboChanged, [&] { combo->SetSelection(1, true); });
    }
    for (uint32 report : {cKWWinPieMenu::kSelectionSet, cKWWinPieMenu::kChosen}) {
        SCOPED_TRACE(report == cKWWinPieMenu::kChosen ? "pie menu, chosen" : "pie menu, selected");
        auto* pie = new cKWWinPieMenu;
        pie->SetFont(font);
        for (const char* s : {"north", "east", "south"})
            pie->InsertString(cJNString(s), nullptr);
        CloseOnReport(pie, nKWWinMsg::kCommand, report, [&] { pie->SetSelection(1, true); });
    }
    // Opened by the game's own code near the owner's right edge, with the pointer far from where it
    // lands: the auto-cancel fires as it opens, and the owner closes it on that report.
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "pie menu, cancelled as it pops up" : "pie menu, cancelled as its window opens");
        auto* pie = new cKWWinPieMenu;
        pie->SetFont(font);
        for (const char* s : {"north", "east", "south"})
            pie->InsertString(cJNString(s), nullptr);
        pie->SetMaxRadius(30);
        pie->SetAutoCancel(true);
        Route(Mouse(nKWWinMsg::kMouseMove, 5, 5));
        CloseOnReport(pie, nKWWinMsg::kCommand, cKWWinPieMenu::kCancelled, [&] {
            if (whole)
                pie->PopupBegin(298, 120, false, 1);
            else
                pie->BeginPopupWindow(298, 120, false, 1);
        });
        EXPECT_EQ(manager->KWGetCapture(), nullptr) << "a closed menu keeps no capture";
    }
    {
        SCOPED_TRACE("line input");
        auto* input = new cKWWinLineInput;
        CloseOnReport(input, nKWWinMsg::kCommand, cKWWinLineInput::kTextChanged, [&] { input->SetText("Springfield"); });
    }
}

// A tree of a root with a branch of two leaves; `branch` is collapsed, `leaf` selected (and the
// other leaf too, where a case says so).
TEST_F(ClosedWhileTold, TreeView) {
    struct Case {
        const char* name;
        uint32 kind;
        std::function<void(cKWWinTreeView*, int32 branch, int32 leaf)> change;
        bool bothLeavesSelected = false; // in a tree that selects many
    };
    const Case cases[] = {
        {"expanded by the program", Tree::kExpanded, [](cKWWinTreeView* t, int32 b, int32) { t->SetNodeExpanded(b, true); }},
        {"expanded through its info", Tree::kExpanded,
         [](cKWWinTreeView* t, int32 b, int32) {
             Tree::TV_NodeInfo info;
             t->GetNodeInfo(b, info);
             info.expanded = true;
             t->SetNodeInfo(b, info);
         }},
        {"opened to show a leaf", Tree::kExpanded, [](cKWWinTreeView* t, int32, int32 l) { t->SetNodeVisible(l); }},
        {"a selection added", Tree::kSelectionChanged,
         [](cKWWinTreeView* t, int32 b, int32) { t->AddSelection(b, true); }},
        {"a hidden leaf selected", Tree::kExpanded,
         [](cKWWinTreeView* t, int32 b, int32 l) {
             t->ClearSelection();
             t->AddSelection(l, true);
         }},
        {"a branch of two selected leaves removed", Tree::kSelectionChanged,
         [](cKWWinTreeView* t, int32 b, int32) { t->RemoveNode(b); }, true},
        {"a selection removed", Tree::kSelectionChanged,
         [](cKWWinTreeView* t, int32, int32 l) { t->RemoveSelection(l); }},
        {"the selection cleared", Tree::kSelectionChanged, [](cKWWinTreeView* t, int32, int32) { t->ClearSelection(); }},
        {"the selected leaf removed", Tree::kSelectionChanged,
         [](cKWWinTreeView* t, int32, int32 l) { t->RemoveNode(l); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* tree = new cKWWinTreeView;
        tree->SetArea(cJNRect(10, 10, 150, 150));
        ASSERT_TRUE(owner->ChildAdd(tree));
        const int32 branch = tree->InsertNode(0, Tree::kInsertLast, cJNString("branch"), nullptr);
        const int32 leaf = tree->InsertNode(branch, Tree::kInsertLast, cJNString("leaf"), nullptr);
        const int32 other = tree->InsertNode(branch, Tree::kInsertLast, cJNString("other"), nullptr);
        ASSERT_TRUE(tree->AddSelection(leaf, true));
        if (c.bothLeavesSelected) {
            tree->SetTVFlag(Tree::kMultiSelect, true);
            ASSERT_TRUE(tree->AddSelection(other, false));
            ASSERT_EQ(tree->GetSelectionSize(), 2u);
        }
        ASSERT_TRUE(tree->SetNodeExpanded(branch, false));
        CloseOnReport(tree, c.kind, 0, [&] { c.change(tree, branch, leaf); });
    }
}

} // namespace
