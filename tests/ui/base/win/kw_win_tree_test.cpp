// The window tree: the child list under changes made while it is being walked, z-order and
// sorting, lookups by id, parents and notification targets, and instance ids.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

class WinTree : public ToolkitWorld {
protected:
    // The children's names, front-most first.
    static std::string Order(cIKWWin* parent) {
        std::string names;
        parent->EnumChildren(
            kIKWWinIID,
            [](cIKWWin*, uint32, void* child, void* out) {
                auto& text = *static_cast<std::string*>(out);
                text += (text.empty() ? "" : " ") + ProbeWin::NameOf(static_cast<cIKWWin*>(child));
                return true;
            },
            &names);
        return names;
    }
    static bool Died(const WinJournal& journal, const std::string& name) {
        return std::find(journal.begin(), journal.end(), name + " dies") != journal.end();
    }
};

TEST_F(WinTree, ChildrenChangedDuringAWalkAreVisitedExactlyOnceAndOutliveTheWalk) {
    ProbeWin* c = Add("c", {0, 0, 4, 4});
    ProbeWin* b = Add("b", {0, 0, 4, 4});
    ProbeWin* a = Add("a", {0, 0, 4, 4});
    ASSERT_EQ(Order(Main()), "a b c");

    struct Walk {
        cIKWWin* parent;
        ProbeWin* b;
        ProbeWin* c;
        WinJournal* journal;
        ToolkitWorld* world;
        std::vector<std::string> seen;
        bool bDiedDuringWalk = false;
    } walk{Main(), b, c, &journal, this, {}, false};
    Main()->EnumChildren(
        kIKWWinIID,
        [](cIKWWin*, uint32, void* child, void* data) {
            auto& w = *static_cast<Walk*>(data);
            const std::string name = ProbeWin::NameOf(static_cast<cIKWWin*>(child));
            w.seen.push_back(name);
            if (name == "a") {
                // Remove a later sibling, reorder, and add a new child: the walk goes on over the
                // list it started with.
                w.parent->ChildRemove(w.b);
                w.bDiedDuringWalk = Died(*w.journal, "b");
                w.parent->ChildToFront(static_cast<cIKWWin*>(w.c));
                auto* d = new ProbeWin(*w.journal, "d");
                w.parent->ChildAdd(d);
            }
            return true;
        },
        &walk);
    EXPECT_EQ(walk.seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(walk.bDiedDuringWalk) << "the walk's record keeps the removed child alive";
    EXPECT_TRUE(Died(journal, "b")) << "and lets go of it when the walk ends";
    EXPECT_EQ(Order(Main()), "d c a");
    EXPECT_EQ(Main()->GetChildCount(), 3u);
    EXPECT_FALSE(manager->IsWindowValid(b));
    (void)a;
}

TEST_F(WinTree, NestedWalksShareARecordAndAWriteCopiesItOnce) {
    ProbeWin* b = Add("b", {0, 0, 4, 4});
    Add("a", {0, 0, 4, 4});
    auto* main = static_cast<cKWWin*>(Main());
    cKWWinChildList* outer = main->lock_child_list_read();
    cKWWinChildList* inner = main->lock_child_list_read();
    EXPECT_EQ(outer, inner);
    EXPECT_TRUE(main->ChildRemove(b)) << "readers present: the removal works on a copy";
    cKWWinChildList* current = main->lock_child_list_write();
    EXPECT_NE(current, outer);
    EXPECT_EQ(main->lock_child_list_write(), current) << "the copy has no readers: no second copy";
    EXPECT_EQ(outer->children.size(), 2u);
    EXPECT_EQ(current->children.size(), 1u);
    cKWWin::unlock_child_list_read(inner);
    EXPECT_FALSE(Died(journal, "b"));
    cKWWin::unlock_child_list_read(outer); // the last reader frees the old record and its references
    EXPECT_TRUE(Died(journal, "b"));
}

TEST_F(WinTree, ZOrderMovesOnlySortableChildrenButAlwaysBringsTheBranchForward) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    Add("other", {0, 0, 40, 40});
    ProbeWin* z = Add("z", {0, 0, 4, 4}, panel);
    ProbeWin* y = Add("y", {0, 0, 4, 4}, panel);
    Add("x", {0, 0, 4, 4}, panel);
    ASSERT_EQ(Order(Main()), "other panel");
    ASSERT_EQ(Order(panel), "x y z");

    z->SetFlag(cIKWWin::kWinFlagSortable, false);
    EXPECT_FALSE(panel->ChildToFront(z));
    EXPECT_EQ(Order(panel), "x y z") << "not sortable: stays";
    EXPECT_EQ(Order(Main()), "panel other") << "but the branch came forward";

    EXPECT_TRUE(y->PullToFront());
    EXPECT_EQ(Order(panel), "y x z");
    EXPECT_FALSE(panel->ChildToBack(z));
    EXPECT_TRUE(panel->ChildToBack(y));
    EXPECT_EQ(Order(panel), "x z y");
    EXPECT_TRUE(panel->ChildStepFront(z)); // no sortable test
    EXPECT_EQ(Order(panel), "z x y");
    EXPECT_TRUE(panel->ChildStepBack(z));
    EXPECT_TRUE(panel->ChildStepBack(y)); // already last: stays
    EXPECT_EQ(Order(panel), "x z y");
    EXPECT_TRUE(y->MoveRelativeTo(z, true));
    EXPECT_EQ(Order(panel), "x y z");
    EXPECT_TRUE(panel->ChildMoveRelative(static_cast<cIKWWin*>(y), z, false));
    EXPECT_EQ(Order(panel), "x z y");
    EXPECT_FALSE(panel->ChildToFront(static_cast<cIKWWin*>(Main()))) << "not a child";
}

TEST_F(WinTree, SortChildrenSortsTheUnsortableAndUsesTheSortableAsFixedNeighbours) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    // Front to back after adding: n5 n1 s3 n4 n2 (s3 keeps the sortable flag).
    for (auto [name, id] : {std::pair{"n2", 2u}, {"n4", 4u}, {"s3", 3u}, {"n1", 1u}, {"n5", 5u}})
        Add(name, {0, 0, 4, 4}, panel, id);
    for (const char* name : {"n1", "n2", "n4", "n5"})
        panel->GetChildWindowFromID(uint32(name[1] - '0'))->SetFlag(cIKWWin::kWinFlagSortable, false);
    ASSERT_EQ(Order(panel), "n5 n1 s3 n4 n2");

    EXPECT_TRUE(panel->SortChildren(nullptr, nullptr, false));
    EXPECT_EQ(Order(panel), "n1 n2 n5 s3 n4") << "s3 stays; n4 is not less than its neighbour s3";

    // Descending, every child.
    EXPECT_TRUE(panel->SortChildren([](cIKWWin* a, cIKWWin* b, void*) { return a->GetID() > b->GetID(); },
                                    nullptr, true));
    EXPECT_EQ(Order(panel), "n5 n4 s3 n2 n1");

    // A comparator that is no order at all ends instead of moving children for ever.
    EXPECT_TRUE(panel->SortChildren([](cIKWWin*, cIKWWin*, void*) { return true; }, nullptr, true));
    EXPECT_EQ(panel->GetChildCount(), 5u);

    ProbeWin* lone = Add("lone", {0, 0, 4, 4});
    EXPECT_FALSE(lone->SortChildren(nullptr, nullptr, true)) << "fewer than two children";
}

TEST_F(WinTree, IdLookupsAnswerTheFrontMostAndPreferDescendantsToTheWindowItself) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40}, nullptr, 7);
    ProbeWin* back = Add("back", {0, 0, 4, 4}, panel, 9);
    ProbeWin* front = Add("front", {0, 0, 4, 4}, panel, 9);
    ProbeWin* deep = Add("deep", {0, 0, 4, 4}, back, 7);
    EXPECT_EQ(panel->GetChildWindowFromID(9), front);
    EXPECT_TRUE(panel->ChildExists(9u));
    EXPECT_FALSE(panel->ChildExists(7u)) << "direct children only";
    EXPECT_EQ(panel->GetChildWindowFromIDRecursive(7), deep);
    EXPECT_EQ(panel->GetChildWindowFromIDRecursive(9), front);
    EXPECT_EQ(panel->GetChildWindowFromIDRecursive(8), nullptr);
    void* out = nullptr;
    ASSERT_TRUE(panel->GetChildAsRecursive(7, kIKWMessageTargetIID, &out));
    static_cast<cIKWMessageTarget*>(out)->Release();
    EXPECT_FALSE(panel->GetChildAs(7, kIKWWinIID, &out));
    EXPECT_TRUE(deep->IsWinInParentChain(panel));
    EXPECT_TRUE(panel->IsWinInChildChain(deep));
    EXPECT_FALSE(deep->IsWinInChildChain(panel));
    front->SetKeyEquivalent(front->MakeKeyEquivalent('Q', 2));
    EXPECT_EQ(panel->IsChildKeyEquivalent('Q', 2), front);
    EXPECT_TRUE(front->CheckKeyEquivalent('Q', 2));
    EXPECT_EQ(front->GetKeyEquivalent(), 0x20051u);
}

// Point lookups go front to back through the visible children; the cursor's lookup also passes
// over windows that ignore the mouse.
TEST_F(WinTree, PointLookupsAnswerTheFrontMostVisibleWindowAndTheCursorsSkipThoseIgnoringTheMouse) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 40});
    ProbeWin* back = Add("back", {0, 0, 20, 20}, panel);
    ProbeWin* front = Add("front", {0, 0, 20, 20}, panel);
    EXPECT_EQ(panel->GetChildWindowFromPoint(5, 5), front);
    EXPECT_EQ(panel->GetWindowFromPoint(5, 5), front) << "asked of the manager, from the main window";
    EXPECT_EQ(panel->GetChildWindowFromPoint(30, 30), panel);
    EXPECT_EQ(panel->GetChildWindowFromPoint(50, 50), nullptr);
    front->SetFlag(cIKWWin::kWinFlagIgnoreMouse, true);
    EXPECT_EQ(panel->GetChildWindowFromPoint(5, 5), front);
    EXPECT_EQ(panel->GetChildWindowFromCursorPoint(5, 5), back);
    EXPECT_EQ(panel->GetChildWindowFromCursorPoint(30, 30), panel);
    EXPECT_EQ(panel->GetChildWindowFromCursorPoint(50, 50), nullptr);
    front->SetFlag(cIKWWin::kWinFlagIgnoreMouse, false);
    front->HideWindow();
    EXPECT_EQ(panel->GetChildWindowFromPoint(5, 5), back);
    EXPECT_EQ(panel->GetChildWindowFromCursorPoint(5, 5), back);
}

TEST_F(WinTree, MovingAWindowMovesItsNotificationTargetOnlyWhenItWasTheOldParent) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {0, 0, 10, 10});
    ProbeWin* child = Add("child", {0, 0, 4, 4}, a);
    EXPECT_EQ(child->GetNotificationTarget(), a);
    EXPECT_TRUE(b->ChildAdd(child)) << "a window that has a parent moves to the new one";
    EXPECT_EQ(child->GetParentWin(), b);
    EXPECT_FALSE(a->ChildExists(static_cast<cIKWWin*>(child)));
    EXPECT_EQ(child->GetNotificationTarget(), b);

    ProbeWin* listener = Add("listener", {0, 0, 1, 1});
    child->SetNotificationTarget(listener);
    EXPECT_TRUE(a->ChildAdd(child));
    EXPECT_EQ(child->GetNotificationTarget(), listener);
    EXPECT_TRUE(child->SetParentWin(nullptr) && child->GetNotificationTarget() == listener)
        << "a null parent keeps the target";
    child->SetParentWin(a); // back, so the tree owns it again
}

TEST_F(WinTree, InstanceIdsAreFreshAndKeptWhenAWindowIsRegisteredAgain) {
    // The main window was the manager's first.
    EXPECT_EQ(Main()->GetInstanceID(), 1u);
    ProbeWin* a = Add("a", {0, 0, 1, 1});
    ProbeWin* b = Add("b", {0, 0, 1, 1});
    EXPECT_EQ(a->GetInstanceID(), 2u);
    EXPECT_EQ(b->GetInstanceID(), 3u);
    EXPECT_TRUE(manager->RemoveWindowFromValidList(a));
    EXPECT_FALSE(manager->IsWindowValid(a));
    EXPECT_TRUE(manager->AddWindowToValidList(a));
    EXPECT_FALSE(manager->AddWindowToValidList(a));
    EXPECT_EQ(a->GetInstanceID(), 2u);
    Main()->ChildDelete(b);
    EXPECT_EQ(Add("c", {0, 0, 1, 1})->GetInstanceID(), 4u) << "never reused";
}

// A window cannot become its own child or a child of one of its descendants, whether it is added
// to one or given one as its parent: the tree would become a ring, and every walk up the parents
// would run for ever.
TEST_F(WinTree, AWindowIsRefusedAsAChildOfItselfOrOfItsDescendants) {
    ProbeWin* dialog = Add("dialog", {10, 10, 40, 40});
    ProbeWin* box = Add("box", {2, 2, 20, 20}, dialog);
    ProbeWin* button = Add("button", {1, 1, 5, 5}, box);
    EXPECT_FALSE(dialog->ChildAdd(dialog));
    EXPECT_FALSE(box->ChildAdd(dialog));
    EXPECT_FALSE(button->ChildAdd(dialog));
    EXPECT_FALSE(Main()->ChildAdd(Main()));
    EXPECT_FALSE(dialog->SetParentWin(dialog));
    EXPECT_FALSE(dialog->SetParentWin(button));
    EXPECT_FALSE(box->SetParentWin(button));
    EXPECT_FALSE(dialog->IsWinInParentChain(button));
    dialog->CalcAbsoluteArea();
    EXPECT_EQ(dialog->GetParentWin(), Main());
    EXPECT_EQ(Order(Main()), "dialog");
    EXPECT_EQ(Order(dialog), "box");
    EXPECT_EQ(button->GetAreaAbsolute()->left, 13);
}

// A window deletes only windows of its own branch: a delete request that reaches another window
// (posted to it, or handed on by a window that passes its messages up) leaves the window alone.
TEST_F(WinTree, ADeleteOfAWindowOutsideTheBranchIsRefused) {
    ProbeWin* a = Add("a", {0, 0, 10, 10});
    ProbeWin* b = Add("b", {0, 0, 10, 10});
    ProbeWin* inner = Add("inner", {0, 0, 4, 4}, b);
    ProbeWin* deep = Add("deep", {0, 0, 2, 2}, inner);
    EXPECT_FALSE(a->ChildDelete(b));
    EXPECT_FALSE(a->ChildDelete(Main()));
    EXPECT_FALSE(inner->ChildDelete(inner)) << "nor itself";
    EXPECT_TRUE(a->PostMsg(a, nKWWinMsg::kChildDelete, nKWWinMsg::Word(static_cast<cIKWWin*>(inner)), 0, 0));
    manager->ProcessPostedMessages();
    EXPECT_TRUE(manager->IsWindowValid(b) && manager->IsWindowValid(inner) && manager->IsWindowValid(Main()));
    EXPECT_EQ(Order(b), "inner");
    EXPECT_FALSE(Died(journal, "b") || Died(journal, "inner"));

    EXPECT_TRUE(b->ChildDelete(deep)) << "a window further down the branch";
    EXPECT_TRUE(Died(journal, "deep"));
    EXPECT_TRUE(b->ChildDelete(inner));
    EXPECT_TRUE(Died(journal, "inner"));
}

TEST_F(WinTree, AChildWhoseInitFailsIsShutDownAndDetached) {
    struct Refusing : ProbeWin {
        using ProbeWin::ProbeWin;
        bool Init() override { return false; }
    };
    auto* w = new Refusing(journal, "refusing");
    w->AddRef();
    EXPECT_FALSE(Main()->ChildAdd(w));
    EXPECT_EQ(w->GetParentWin(), nullptr);
    EXPECT_EQ(Main()->GetChildCount(), 0u);
    EXPECT_FALSE(Main()->ChildAdd(w)) << "still refusing";
    w->Release();
    EXPECT_TRUE(Died(journal, "refusing"));
}

TEST_F(WinTree, GeometryFollowsTheParentsAndFitsRectangles) {
    ProbeWin* panel = Add("panel", {10, 20, 50, 45});
    ProbeWin* child = Add("child", {3, 4, 13, 9}, panel);
    EXPECT_EQ(*child->GetAreaAbsolute(), cJNRect(13, 24, 23, 29));
    panel->KWWinOffset(1, 1);
    EXPECT_EQ(*child->GetAreaAbsolute(), cJNRect(14, 25, 24, 30));
    int32 x = 0, y = 0;
    child->WindowToScreenCoordinates(x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(14, 25));
    EXPECT_TRUE(child->WindowToWindowCoordinates(panel, x = 1, y = 1));
    EXPECT_EQ(std::pair(x, y), std::pair(4, 5));
    EXPECT_TRUE(child->IsPointInWindowScreenCoordinates(14, 25));
    EXPECT_FALSE(child->IsPointInWindowScreenCoordinates(24, 25)) << "right edge excluded";
    EXPECT_TRUE(child->IsPointInWindowParentCoordinates(3, 4));

    child->CenterWindowInRect(cJNRect(0, 0, 21, 21));
    EXPECT_EQ(*child->GetArea(), cJNRect(5, 8, 15, 13));
    cJNRect r(-5, 2, 6, 30); // too low and starting left of the panel (40 x 25)
    EXPECT_FALSE(panel->FitRectToWindow(r, 2));
    EXPECT_EQ(r, cJNRect(2, -5, 6, 23));
    cJNRect wide(30, 0, 45, 5);
    EXPECT_TRUE(panel->FitRectToWindow(wide, 1));
    EXPECT_EQ(wide, cJNRect(24, 0, 39, 5));
}

// Areas come from UI scripts and may lie anywhere in the 32-bit range: sums of offsets and sizes
// are held to it rather than wrapping.
TEST_F(WinTree, GeometryAtTheEndsOfThe32BitRangeIsHeldToIt) {
    constexpr int32 kMax = INT32_MAX;
    constexpr int32 kMin = INT32_MIN;
    // Offsets of parents summed past the range.
    ProbeWin* far = Add("far", {2000000000, -2000000000, 2100000000, -1900000000});
    ProbeWin* inner = Add("inner", {500000000, -500000000, 600000000, -400000000}, far);
    EXPECT_EQ(*inner->GetAreaAbsolute(), cJNRect(kMax, kMin, kMax, kMin));
    int32 x = 10, y = -10;
    inner->WindowToScreenCoordinates(x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(kMax, kMin));
    inner->ScreenToWindowCoordinates(x = kMin, y = kMax);
    EXPECT_EQ(std::pair(x, y), std::pair(kMin, kMax));
    EXPECT_TRUE(inner->WindowToWindowCoordinates(far, x = kMax, y = kMin));
    EXPECT_EQ(std::pair(x, y), std::pair(147483647, -147483648));

    // A window as wide and tall as the whole range, and a mouse message into it.
    ProbeWin* wide = Add("wide", {kMin, kMin, kMax, kMax});
    EXPECT_EQ(std::pair(wide->GetW(), wide->GetH()), std::pair(kMax, kMax));
    EXPECT_TRUE(wide->IsPointInWindowWindowCoordinates(kMax - 1, 0));
    ClearJournal();
    cKWMessage wheel{nKWWinMsg::kMouseWheel, nKWWinMsg::Word(kMax - 1), nKWWinMsg::Word(0), 0};
    EXPECT_TRUE(manager->ProcessMouseMessage(wheel));
    EXPECT_EQ(journal, (WinJournal{"wide enter from none", "wide wheel 2147483647,2147483647 0 0"}));
    cKWMessage toParent{nKWWinMsg::kMouseWheel, nKWWinMsg::Word(kMax), nKWWinMsg::Word(kMin), 0};
    nKWWinMsg::MoveMouseToParent(toParent, cJNRect(10, -10, 20, 0));
    EXPECT_EQ(std::pair(int32(toParent.data1), int32(toParent.data2)), std::pair(kMax, kMin));

    // Centring a small window in it, and the wide window in a small rectangle; moving it.
    ProbeWin* small = Add("small", {0, 0, 10, 10});
    small->CenterWindowInRect(cJNRect(kMin, kMin, kMax, kMax));
    EXPECT_EQ(*small->GetArea(), cJNRect(-6, -6, 4, 4));
    wide->CenterWindowInRect(cJNRect(0, 0, 10, 10));
    EXPECT_EQ(*wide->GetArea(), cJNRect(-2147483642, -2147483642, kMax, kMax));
    wide->KWWinMoveTo(5, kMin);
    EXPECT_EQ(*wide->GetArea(), cJNRect(5, kMin, kMax, kMax - 6));

    // Sizes and offsets whose far edges lie past the range.
    small->SetArea(100, -100, 200, 0);
    small->SetW(kMax);
    small->SetH(kMin);
    EXPECT_EQ(*small->GetArea(), cJNRect(100, -100, kMax, kMin));
    small->KWWinOffset(kMax, kMin);
    EXPECT_EQ(*small->GetArea(), cJNRect(kMax, kMin, kMax, kMin));

    // Fitting rectangles whose size, or whose edge less the margin, passes the range.
    cJNRect r(0, 0, kMax, 5);
    EXPECT_FALSE(far->FitRectToWindow(r, 2));
    EXPECT_EQ(r, cJNRect(100000000 - 2 - kMax, 0, 100000000 - 2, 5));
    cJNRect low(0, -20, 5, kMax);
    EXPECT_FALSE(far->FitRectToWindow(low, kMin));
    EXPECT_EQ(low, cJNRect(0, kMin + 100000001, 5, kMax));
}

} // namespace
