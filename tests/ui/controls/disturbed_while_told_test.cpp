// Controls whose owner changes them while they tell it of the player's doing: a list that empties
// or refills itself as its selection changes, a field that rewrites its own text as it is told of
// the typing, a scroll bar whose range changes as it moves, a grid whose rows go as a cell is
// chosen, a tree rebuilt as it is clicked; and the control hidden, disabled, moved away, given to
// another parent or closed from the same report. The player goes on clicking, dragging, scrolling
// and typing at it all the while. Each must end every message cleanly (the checking build shows a
// use after free), leave the focus and the capture on live windows or none, and leave input
// reaching the rest of the screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls_world.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

// The owner: every report it hears from its control (a command, a notification of the control's
// own kind, a key handed on) runs `onReport`, unless one is already running.
class DisturbingOwner : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        const bool input = (m.type >= kMouseDownL && m.type <= kMouseWheel) || (m.type >= kKillFocus && m.type <= kPaint);
        if (!input && m.type != kChildDelete && onReport && !reporting) {
            const cJNAutoRefCount<cIKWWin> alive(this); // the report may close the owner
            reporting = true;
            ++reports;
            const std::function<void()> report = onReport;
            report();
            reporting = false;
        }
        if (m.type == cKWWinTreeView::kDragRequest)
            *reinterpret_cast<uint8*>(m.data2) = 1;
        return cKWWin::DoMessage(m);
    }
    std::function<void()> onReport;
    bool reporting = false;
    int reports = 0;
};

class DisturbedWhileTold : public ControlsWorld {
protected:
    DisturbedWhileTold() {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font.get());
        cKWWinTreeView::ForgetLastClick();
        owner = new DisturbingOwner;
        owner->SetArea(cJNRect(0, 0, 200, 200));
        EXPECT_TRUE(Main()->ChildAdd(owner));
        other = AddProbe("other", cJNRect(0, 200, 200, 240));
        other->SetFlag(cIKWWin::kWinFlagAcceptFocus, true);
        elsewhere = AddProbe("elsewhere", cJNRect(200, 0, 320, 200));
    }

    // What the player does to the control at (10, 10, 150, 150): presses over it (a double click
    // among them), a drag down it and out of it, the wheel, the keys that move and edit, typing,
    // while posted messages, ticks and repaints go round. After every step the focus and the
    // capture are on live windows or none.
    void Play(cIKWWin* control) {
        const auto sound = [&](const char* step) {
            SCOPED_TRACE(step);
            cIKWWin* focus = manager->KWGetFocus();
            cIKWWin* capture = manager->KWGetCapture();
            EXPECT_TRUE(focus == nullptr || manager->IsWindowValid(focus));
            EXPECT_TRUE(capture == nullptr || manager->IsWindowValid(capture));
        };
        if (manager->IsWindowValid(control))
            manager->KWSetFocus(control);
        for (const auto& [x, y] : {std::pair{20, 22}, std::pair{20, 140}, std::pair{30, 20}, std::pair{30, 60}, std::pair{30, 60}, std::pair{140, 15},
                                   std::pair{140, 145}, std::pair{140, 80}, std::pair{60, 140}}) {
            Click(x, y);
            sound("click");
        }
        Route(Mouse(kMouseMove, 30, 30));
        Route(Mouse(kMouseDownL, 30, 30, kFlagLeftButton));
        for (int y = 30; y <= 190; y += 20)
            Route(Mouse(kMouseMove, 32, y, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 32, 190));
        sound("drag");
        Route(Mouse(kMouseMove, 60, 60));
        Route(Mouse(kMouseWheel, 60, 60, 0, -120));
        Route(Mouse(kMouseWheel, 60, 60, 0, 240));
        sound("wheel");
        if (manager->IsWindowValid(control))
            manager->KWSetFocus(control);
        for (uint32 key : {0x28u, 0x28u, 0x26u, 0x22u, 0x21u, 0x23u, 0x24u, 0x25u, 0x27u, 0x0du, 0x08u, 0x2eu, 0x1bu})
            Press(key);
        sound("keys");
        Type("ab\r");
        sound("typing");
        manager->ProcessPostedMessages();
        manager->OnTick(0);
        clock.Advance(1000);
        manager->OnTick(0);
        manager->Plot();
        sound("repaint");
    }

    // Input still reaches the rest of the screen: a press on another window, and keys to it.
    void InputStillFlows() {
        journal.clear();
        Click(250, 100);
        EXPECT_EQ(CountEntries(journal, "elsewhere downL 50,100"), 1) << "a press elsewhere is heard";
        manager->KWSetFocus(other);
        Press('K');
        EXPECT_EQ(CountEntries(journal, "other key 75"), 1) << "a key reaches the focus";
        EXPECT_EQ(manager->KWGetCapture(), nullptr);
    }

    DisturbingOwner* owner = nullptr;
    ProbeWin* other = nullptr;
    ProbeWin* elsewhere = nullptr;
    cJNAutoRefCount<uitest::FixedFont> font;
};

struct ControlCase {
    const char* name;
    std::function<cKWWin*(uitest::FixedFont*)> make;
    std::function<void(cKWWin*)> empty;  // takes the control's content away
    std::function<void(cKWWin*)> refill; // replaces it with less
};

const ControlCase kControls[] = {
    {"list box",
     [](uitest::FixedFont* f) {
         auto* box = new cKWWinListBox;
         box->SetFont(f);
         for (int i = 0; i < 20; ++i)
             box->InsertString(cJNString(("item " + std::to_string(i)).c_str()), -2, uint32(i));
         return box;
     },
     [](cKWWin* w) { static_cast<cKWWinListBox*>(w)->RemoveAllStrings(); },
     [](cKWWin* w) {
         auto* box = static_cast<cKWWinListBox*>(w);
         box->RemoveAllStrings();
         box->InsertString(cJNString("only"), -2, 1);
         box->SetSelection(0, false);
     }},
    {"scroll bar",
     [](uitest::FixedFont*) {
         auto* bar = new cKWWinScrollbar;
         bar->SetArea(cJNRect(10, 10, 26, 150)); // arrows and thumb as wide as the bar
         bar->SetOrientation(cKWWinScrollbar::kDirectionVertical);
         bar->SetMinMax(0, 100);
         bar->SetLineAndPageCount(50, 5);
         return bar;
     },
     [](cKWWin* w) { static_cast<cKWWinScrollbar*>(w)->SetMinMax(0, 0); },
     [](cKWWin* w) {
         auto* bar = static_cast<cKWWinScrollbar*>(w);
         bar->SetMinMax(5, 7);
         bar->SetLineAndPageCount(1, 1);
     }},
    {"spinner",
     [](uitest::FixedFont*) {
         auto* spinner = new cKWWinSpinner;
         spinner->SetMinMax(0, 10);
         spinner->SetValue(5);
         return spinner;
     },
     [](cKWWin* w) { static_cast<cKWWinSpinner*>(w)->SetMinMax(0, 0); },
     [](cKWWin* w) { static_cast<cKWWinSpinner*>(w)->SetMinMax(3, 4); }},
    {"text edit",
     [](uitest::FixedFont* f) {
         auto* edit = new cKWWinTextEdit(cKWWinTextEdit::kEditable | cKWWinTextEdit::kAllowUndo |
                                         cKWWinTextEdit::kNotifyOnChange | cKWWinTextEdit::kNotifyOnReturn |
                                         cKWWinTextEdit::kNotifyOnFocus | cKWWinTextEdit::kNotifyOnLostFocus |
                                         cKWWinTextEdit::kVScrollBar | cKWWinTextEdit::kWrapped |
                                         cKWWinTextEdit::kCaretVisible);
         edit->SetFont(f);
         std::string text;
         for (int i = 0; i < 30; ++i)
             text += "line " + std::to_string(i) + "\n";
         edit->SetText(text.c_str(), uint32(text.size()), false);
         return edit;
     },
     [](cKWWin* w) { static_cast<cKWWinTextEdit*>(w)->SetText("", 0, false); },
     [](cKWWin* w) { static_cast<cKWWinTextEdit*>(w)->SetText("x", 1, false); }},
    {"grid",
     [](uitest::FixedFont*) {
         auto* grid = new cKWWinGrid(cIKWWinGrid::kFlagsDefault);
         for (int32 r = 0; r < 30; ++r)
             for (int32 c = 0; c < 4; ++c)
                 grid->SetCellTextValue(c, r, "cell", 4, cIKWWinGrid::kShiftNone, false);
         return grid;
     },
     [](cKWWin* w) { static_cast<cKWWinGrid*>(w)->DeleteRows(0, 30, cIKWWinGrid::kShiftNone); },
     [](cKWWin* w) {
         auto* grid = static_cast<cKWWinGrid*>(w);
         grid->DeleteRows(1, 29, cIKWWinGrid::kShiftNone);
         grid->ClearSelection();
     }},
    {"tree view",
     [](uitest::FixedFont* f) {
         auto* tree = new cKWWinTreeView;
         tree->SetDefaultFont(f);
         for (int i = 0; i < 6; ++i) {
             const int32 branch = tree->InsertNode(0, cIKWWinTreeView::kInsertLast, cJNString("branch"), nullptr);
             for (int k = 0; k < 3; ++k)
                 tree->InsertNode(branch, cIKWWinTreeView::kInsertLast, cJNString("leaf"), nullptr);
             tree->SetNodeExpanded(branch, true);
         }
         return tree;
     },
     [](cKWWin* w) { static_cast<cKWWinTreeView*>(w)->RemoveAllNodes(); },
     [](cKWWin* w) {
         auto* tree = static_cast<cKWWinTreeView*>(w);
         tree->RemoveAllNodes();
         tree->InsertNode(0, cIKWWinTreeView::kInsertLast, cJNString("new"), nullptr);
     }},
};

TEST_F(DisturbedWhileTold, EachControlChangedByItsOwnerAsItReports) {
    struct Disturbance {
        const char* name;
        bool once; // done on the first report only
        std::function<void(cKWWin*, const ControlCase&)> act;
    };
    const Disturbance disturbances[] = {
        {"emptied", false, [](cKWWin* c, const ControlCase& k) { k.empty(c); }},
        {"refilled", false, [](cKWWin* c, const ControlCase& k) { k.refill(c); }},
        {"hidden", true, [](cKWWin* c, const ControlCase&) { c->HideWindow(); }},
        {"disabled", true,
         [](cKWWin* c, const ControlCase&) { c->SetFlag(cIKWWin::kWinFlagEnabled, false); }},
        {"moved away", true,
         [](cKWWin* c, const ControlCase&) { c->SetArea(cJNRect(160, 160, 190, 190)); }},
        {"given to another parent", true,
         [this](cKWWin* c, const ControlCase&) { other->ChildAdd(c); }},
        {"closed", true,
         [](cKWWin* c, const ControlCase&) {
             if (cIKWWin* parent = c->GetParentWin())
                 parent->ChildDelete(c);
         }},
        {"its owner closed", true,
         [this](cKWWin*, const ControlCase&) {
             if (manager->IsWindowValid(owner))
                 Main()->ChildDelete(owner);
         }},
    };
    for (const ControlCase& k : kControls) {
        for (const Disturbance& d : disturbances) {
            SCOPED_TRACE(std::string(k.name) + ", " + d.name);
            if (!manager->IsWindowValid(owner)) {
                owner = new DisturbingOwner;
                owner->SetArea(cJNRect(0, 0, 200, 200));
                ASSERT_TRUE(Main()->ChildAdd(owner));
            }
            cKWWin* control = k.make(font.get());
            if (control->GetW() == 0)
                control->SetArea(cJNRect(10, 10, 150, 150));
            ASSERT_TRUE(owner->ChildAdd(control));
            manager->Plot();
            bool done = false;
            owner->reports = 0;
            owner->onReport = [&, control] {
                if (d.once && done)
                    return;
                if (!manager->IsWindowValid(control))
                    return;
                done = true;
                d.act(control, k);
            };
            Play(control);
            EXPECT_TRUE(done) << "the control reported something";
            if (manager->IsWindowValid(owner))
                owner->onReport = nullptr;
            InputStillFlows();
            if (manager->IsWindowValid(control) && control->GetParentWin() != nullptr)
                control->GetParentWin()->ChildDelete(control);
            manager->Plot();
        }
    }
}

// A scroll bar's arrow held down repeats as the bar is painted, so its owner hears of the step
// while the screen is being drawn; the owner closes, hides, disables or empties the bar there. The
// picture is finished, the capture does not stay with a bar that went or that no longer repeats,
// and the release and the next press reach where they should.
TEST_F(DisturbedWhileTold, AScrollBarChangedAsItRepeatsInItsPaint) {
    const struct {
        const char* name;
        std::function<void(cKWWinScrollbar*)> act;
    } cases[] = {
        {"closed", [](cKWWinScrollbar* b) { b->GetParentWin()->ChildDelete(b); }},
        {"hidden", [](cKWWinScrollbar* b) { b->HideWindow(); }},
        {"disabled", [](cKWWinScrollbar* b) { b->SetFlag(cIKWWin::kWinFlagEnabled, false); }},
        {"emptied", [](cKWWinScrollbar* b) { b->SetMinMax(0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = new cKWWinScrollbar;
        bar->SetArea(cJNRect(10, 10, 26, 150));
        bar->SetOrientation(cKWWinScrollbar::kDirectionVertical);
        ASSERT_TRUE(owner->ChildAdd(bar));
        bar->SetMinMax(0, 100);
        bar->SetLineAndPageCount(100, 10);
        Route(Mouse(kMouseMove, 15, 145));
        Route(Mouse(kMouseDownL, 15, 145, kFlagLeftButton));
        ASSERT_EQ(bar->GetValue(), 1) << "one step at the press";
        manager->Plot();
        int changes = 0;
        owner->onReport = [&] {
            if (++changes == 1)
                c.act(bar);
        };
        for (int t = 0; t < 6; ++t) {
            clock.Advance(250);
            manager->Plot();
        }
        owner->onReport = nullptr;
        EXPECT_EQ(changes, 1) << "the bar stepped once in its paint, and never again";
        cIKWWin* capture = manager->KWGetCapture();
        EXPECT_TRUE(capture == nullptr || (manager->IsWindowValid(capture) && capture->IsVisible() &&
                                           capture->IsEnabled()));
        Route(Mouse(kMouseUpL, 15, 145));
        InputStillFlows();
        if (manager->IsWindowValid(bar))
            bar->GetParentWin()->ChildDelete(bar);
    }
}

} // namespace
