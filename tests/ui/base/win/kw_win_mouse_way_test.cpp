// The way a mouse move remembers down the tree: every change that could send a move elsewhere
// (an area, a flag, the child list, the z-order, a window's death, its parent) makes the next move
// look again, a hit test of a window's own is never remembered, and capture, the cursor and
// destruction during a move behave as on a fresh walk. Every move is checked against a second one
// made after the remembered way was dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gfx2d/cursors/cursor_manager.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class MouseWay : public ToolkitWorld {
protected:
    MouseWay() {
        screen.canvas = cJNRect(0, 0, 64, 48);
        Main()->SetArea(0, 0, 64, 48);
    }

    // Moves the mouse to (x, y) and answers the name of the probe that took the move ("" when none
    // did), after checking that a walk that remembers nothing sends the same move to the same
    // window in the same coordinates.
    std::string MoveTo(int32 x, int32 y) {
        const std::string got = Route(x, y);
        cKWWin::HitLayoutChanged();
        EXPECT_EQ(got, Route(x, y)) << "a fresh walk disagrees at " << x << "," << y;
        return got.substr(0, got.find(' '));
    }

    // The journal entry of the move, "" when no probe took it.
    std::string Route(int32 x, int32 y) {
        const size_t before = journal.size();
        cKWMessage m{kMouseMove, Word(x), Word(y), 0};
        manager->ProcessMouseMessage(m);
        std::string got;
        for (size_t i = before; i < journal.size(); ++i) {
            if (journal[i].find(" move ") != std::string::npos) {
                EXPECT_TRUE(got.empty()) << "two windows took one move: " << got << ", " << journal[i];
                got = journal[i];
            }
        }
        return got;
    }
};

// A window whose hit test is its own: it answers from a switch the toolkit does not hear about.
class Shutter : public ProbeWin {
public:
    using ProbeWin::ProbeWin;
    bool IsPointInWindowScreenCoordinates(int32 x, int32 y) override {
        const cJNRect& a = *GetAreaAbsolute();
        return open && x >= a.left && x < a.right && y >= a.top && y < a.bottom;
    }
    bool open = true;
};

TEST_F(MouseWay, AnyChangeThatCouldSendTheMoveElsewhereIsSeenByTheNextMove) {
    struct Case {
        const char* change;
        std::string expected; // the window that takes a move at (21, 21) after the change
    };
    const Case cases[] = {
        {"the target moves away", "left"},
        {"the target is hidden", "left"},
        {"the target is destroyed", "left"},
        {"the target is given another parent", "left"},
        {"the target ignores the mouse", "left"},
        {"the target's parent moves", "left"},
        {"a sibling of an ancestor comes to the front", "right"},
        {"a hidden window in front is shown", "veil"},
        {"a window in front grows over the point", "speck"},
        {"the target gets a child under the point", "dot"},
        {"nothing changes", "leaf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // panel (10,10)-(50,40) holds right and, in front of it, left, which holds leaf at
        // (15,15)-(25,25); in front of panel, veil (hidden) and speck (a corner nowhere near).
        ProbeWin* panel = Add("panel", {10, 10, 50, 40});
        ProbeWin* right = Add("right", {8, 0, 40, 30}, panel);
        ProbeWin* left = Add("left", {0, 0, 20, 30}, panel);
        ProbeWin* leaf = Add("leaf", {5, 5, 15, 15}, left);
        ProbeWin* veil = Add("veil", {12, 12, 28, 28});
        veil->HideWindow();
        ProbeWin* speck = Add("speck", {0, 0, 4, 4});

        EXPECT_EQ(MoveTo(20, 20), "leaf");
        EXPECT_EQ(MoveTo(21, 21), "leaf");
        const std::string change = c.change;
        if (change == "the target moves away") {
            leaf->KWWinMoveTo(0, 0);
        } else if (change == "the target is hidden") {
            leaf->HideWindow();
        } else if (change == "the target is destroyed") {
            manager->DestroyWindow(leaf);
        } else if (change == "the target is given another parent") {
            leaf->AddRef();
            left->ChildRemove(leaf);
            right->ChildAdd(leaf);
            leaf->Release();
        } else if (change == "the target ignores the mouse") {
            leaf->SetFlag(cIKWWin::kWinFlagIgnoreMouse, true);
        } else if (change == "the target's parent moves") {
            left->KWWinOffset(-5, 0);
        } else if (change == "a sibling of an ancestor comes to the front") {
            panel->ChildMoveRelative(right, left, true);
        } else if (change == "a hidden window in front is shown") {
            veil->ShowWindow();
        } else if (change == "a window in front grows over the point") {
            speck->SetArea(0, 0, 30, 30);
        } else if (change == "the target gets a child under the point") {
            Add("dot", {5, 5, 7, 7}, leaf);
        }
        EXPECT_EQ(MoveTo(21, 21), c.expected);

        manager->DestroyWindow(panel);
        manager->DestroyWindow(veil);
        manager->DestroyWindow(speck);
    }
}

// Random trees changed at random between moves at random points (often the same or a neighbour):
// every move reaches the window a fresh search finds, in its coordinates.
TEST_F(MouseWay, RandomChangesBetweenMovesNeverMisleadAMove) {
    std::mt19937 random(53);
    const auto pick = [&](int32 below) { return int32(random() % uint32(below)); };
    std::vector<ProbeWin*> windows;
    int made = 0;
    const auto make = [&]() {
        cIKWWin* parent =
            windows.empty() || pick(3) == 0 ? Main() : windows[size_t(pick(int32(windows.size())))];
        const int32 l = pick(50);
        const int32 t = pick(40);
        windows.push_back(
            Add("w" + std::to_string(made++), {l, t, l + 1 + pick(30), t + 1 + pick(30)}, parent));
    };
    for (int i = 0; i < 12; ++i)
        make();
    int32 x = 20;
    int32 y = 20;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Moves: mostly near the last point, where the remembered way is tried.
        if (pick(3) == 0) {
            x = pick(64);
            y = pick(48);
        } else {
            x = std::clamp(x + pick(5) - 2, 0, 63);
            y = std::clamp(y + pick(5) - 2, 0, 47);
        }
        MoveTo(x, y);
        if (pick(4) != 0 || windows.empty())
            continue;
        ProbeWin* w = windows[size_t(pick(int32(windows.size())))];
        switch (pick(9)) {
        case 0: {
            const int32 l = pick(50);
            const int32 t = pick(40);
            w->SetArea(l, t, l + 1 + pick(30), t + 1 + pick(30));
            break;
        }
        case 1:
            w->IsVisible() ? w->HideWindow() : w->ShowWindow();
            break;
        case 2:
            w->SetFlag(cIKWWin::kWinFlagIgnoreMouse, !w->GetFlag(cIKWWin::kWinFlagIgnoreMouse));
            break;
        case 3:
            w->SetFlag(cIKWWin::kWinFlagEnabled, !w->IsEnabled());
            break;
        case 4:
            w->GetParentWin()->ChildStepBack(w);
            break;
        case 5:
            w->GetParentWin()->ChildToFront(w);
            break;
        case 6: {
            ProbeWin* other = windows[size_t(pick(int32(windows.size())))];
            if (other == w || other->IsWinInParentChain(w))
                break;
            w->AddRef();
            w->GetParentWin()->ChildRemove(w);
            other->ChildAdd(w);
            w->Release();
            break;
        }
        case 7: {
            // The window and everything inside it go.
            manager->DestroyWindow(w);
            std::erase_if(windows, [&](ProbeWin* p) { return !manager->IsWindowValid(p); });
            break;
        }
        default:
            make();
            break;
        }
    }
}

TEST_F(MouseWay, AHitTestOfTheWindowsOwnIsAskedOnEveryMove) {
    Add("under", {0, 0, 40, 40});
    auto* shutter = new Shutter(journal, "shutter");
    shutter->SetArea(10, 10, 30, 30);
    Main()->ChildAdd(shutter);
    EXPECT_EQ(MoveTo(20, 20), "shutter");
    EXPECT_EQ(MoveTo(21, 21), "shutter");
    shutter->open = false; // nothing tells the toolkit
    EXPECT_EQ(MoveTo(21, 21), "under");
    EXPECT_EQ(MoveTo(22, 22), "under");
    shutter->open = true;
    EXPECT_EQ(MoveTo(22, 22), "shutter");
}

TEST_F(MouseWay, CaptureTakenOnTheRememberedWayTakesTheNextMovesAndGivesThemBack) {
    ProbeWin* panel = Add("panel", {10, 10, 50, 40});
    Add("right", {20, 0, 40, 30}, panel);
    ProbeWin* leaf = Add("leaf", {0, 0, 20, 20}, panel);
    EXPECT_EQ(MoveTo(15, 15), "leaf");
    leaf->onMessage = [](ProbeWin& self) {
        if (self.mJournal.back().find(" move ") != std::string::npos)
            self.KWSetCapture();
    };
    EXPECT_EQ(MoveTo(16, 16), "leaf");
    leaf->onMessage = nullptr;
    ASSERT_EQ(manager->KWGetCapture(), leaf);
    ClearJournal();
    cKWMessage m{kMouseMove, Word(45), Word(20), 0};
    EXPECT_TRUE(manager->ProcessMouseMessage(m));
    EXPECT_EQ(journal, (WinJournal{"leaf move 35,10"})) << "outside it, in its coordinates";
    leaf->KWReleaseCapture();
    EXPECT_EQ(MoveTo(16, 16), "leaf");
    EXPECT_EQ(MoveTo(45, 20), "right");
}

TEST_F(MouseWay, AWindowThatDestroysOrDetachesItsOwnParentOnAMoveLivesUntilTheMoveIsOver) {
    ProbeWin* panel = Add("panel", {10, 10, 50, 40});
    ProbeWin* box = Add("box", {0, 0, 30, 30}, panel);
    ProbeWin* leaf = Add("leaf", {0, 0, 20, 20}, box);
    EXPECT_EQ(MoveTo(15, 15), "leaf");
    // On the remembered way, the handler takes the box out of the panel: box and leaf stay alive
    // until the move is over, then go with the last reference.
    bool done = false;
    leaf->onMessage = [&](ProbeWin& self) {
        if (done || self.mJournal.back().find(" move ") == std::string::npos)
            return;
        done = true;
        panel->ChildRemove(box);
        self.mJournal.push_back("handler done");
    };
    ClearJournal();
    cKWMessage m{kMouseMove, Word(16), Word(16), 0};
    manager->ProcessMouseMessage(m);
    // The leaf taken out from under the pointer hears that the pointer left it.
    EXPECT_EQ(journal,
              (WinJournal{"leaf move 6,6", "leaf exit to none", "handler done", "box dies", "leaf dies"}));
    EXPECT_EQ(MoveTo(16, 16), "panel");

    // A window that asks for its parent's destruction on the way: condemned, destroyed after it.
    ProbeWin* box2 = Add("box2", {0, 0, 30, 30}, panel);
    ProbeWin* leaf2 = Add("leaf2", {0, 0, 20, 20}, box2);
    EXPECT_EQ(MoveTo(15, 15), "leaf2");
    bool done2 = false;
    leaf2->onMessage = [&](ProbeWin& self) {
        if (done2 || self.mJournal.back().find(" move ") == std::string::npos)
            return;
        done2 = true;
        manager->DestroyWindow(box2);
        self.mJournal.push_back("handler done");
    };
    ClearJournal();
    cKWMessage m2{kMouseMove, Word(16), Word(16), 0};
    manager->ProcessMouseMessage(m2);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0], "leaf2 move 6,6");
    EXPECT_EQ(journal[1], "handler done") << "nothing dies while the handler runs";
    EXPECT_FALSE(manager->IsWindowValid(box2));
    EXPECT_FALSE(manager->IsWindowValid(leaf2));
    EXPECT_EQ(MoveTo(16, 16), "panel");

    // A move sent from inside a move down the same way, whose handler takes the branch out of the
    // tree: both deliveries end on live windows, and the branch goes once the outer one is over.
    ProbeWin* box3 = Add("box3", {0, 0, 30, 30}, panel);
    ProbeWin* leaf3 = Add("leaf3", {0, 0, 20, 20}, box3);
    EXPECT_EQ(MoveTo(15, 15), "leaf3");
    int moves = 0;
    leaf3->onMessage = [&](ProbeWin& self) {
        if (self.mJournal.back().find(" move ") == std::string::npos)
            return;
        if (++moves == 1) {
            cKWMessage inner{kMouseMove, Word(17), Word(17), 0};
            manager->ProcessMouseMessage(inner);
            self.mJournal.push_back("outer handler done");
        } else if (moves == 2) {
            panel->ChildRemove(box3);
            self.mJournal.push_back("inner handler done");
        }
    };
    ClearJournal();
    cKWMessage m3{kMouseMove, Word(16), Word(16), 0};
    manager->ProcessMouseMessage(m3);
    EXPECT_EQ(journal, (WinJournal{"leaf3 move 6,6", "leaf3 move 7,7", "leaf3 exit to none",
                                   "inner handler done", "outer handler done", "box3 dies", "leaf3 dies"}));
    EXPECT_EQ(MoveTo(16, 16), "panel");
}

TEST_F(MouseWay, TheCursorIsShownAgainWhenSomethingElseChangedIt) {
    cIKWCursorManager* cursors = manager->GetCursorManager();
    ASSERT_NE(cursors, nullptr);
    cIKWCursor* arrow = cursors->GetCursor(cIKWCursor::kArrow);
    cIKWCursor* beam = cursors->GetCursor(cIKWCursor::kIBeam);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(beam, nullptr);
    ProbeWin* field = Add("field", {0, 0, 20, 20});
    field->SetCursor(beam, false);
    EXPECT_EQ(MoveTo(5, 5), "field");
    EXPECT_EQ(cursors->GetCursor(), beam);
    cursors->SetCursor(arrow); // someone else, between two moves over the same window
    EXPECT_EQ(MoveTo(6, 6), "field");
    EXPECT_EQ(cursors->GetCursor(), beam);
    field->SetCursor(arrow, false); // the window's own cursor changes, not yet shown
    EXPECT_EQ(MoveTo(7, 7), "field");
    EXPECT_EQ(cursors->GetCursor(), arrow);
}

} // namespace
