// The tree view: handles that stay valid through insertion, transfer and removal; the order the
// insert-after codes give; the selection rules; the geometry of levels, boxes and icons; clicks,
// double clicks, keys and the wheel driven through the window manager; and nodes dragged and
// dropped through the modal drag window, with the owner moving them as the drop message says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/controls/controls_world.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Tree = cIKWWinTreeView;

// The tree's notification target: writes down every tree message as "code:w1:w2:w3" (codes by
// their last hex digit: a selection, b activated, c expanded, d collapsed, e right click, f click
// end, 0 drag request, 1 drop), answers drag requests, and may move the dropped nodes.
class TreeOwner : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        if ((m.type & 0xfffffff0u) == 0x1af5a130u || m.type == 0x1af5a140u || m.type == 0x1af5a141u) {
            static const char* const kNames = "0123456789abcdef";
            std::string entry(1, kNames[m.type & 0xf]);
            if (m.type == Tree::kDragRequest) {
                *reinterpret_cast<uint8*>(m.data2) = allowDrag ? 1 : 0;
                seen.push_back("0");
                return true;
            }
            entry += ":" + std::to_string(int32(intptr_t(m.data1))) + ":" + std::to_string(int32(intptr_t(m.data2))) +
                     ":" + std::to_string(int32(intptr_t(m.data3)));
            seen.push_back(entry);
            if (m.type == Tree::kSelectionChanged && onSelection)
                onSelection();
            if (m.type == Tree::kExpanded && onExpanded)
                onExpanded(int32(intptr_t(m.data2)));
            if (m.type == Tree::kDrop && moveOnDrop && tree != nullptr) {
                std::vector<int32> selected(tree->GetSelectionSize());
                tree->GetSelection(selected.data());
                int32 after = int32(intptr_t(m.data3));
                for (int32 h : selected) {
                    tree->TransferNode(h, int32(intptr_t(m.data2)), after == Tree::kInsertFirst ? -2 : after);
                    after = h;
                }
            }
            return true;
        }
        return cKWWin::DoMessage(m);
    }
    int Count(char code) const {
        int n = 0;
        for (const std::string& s : seen)
            n += s[0] == code ? 1 : 0;
        return n;
    }
    std::vector<std::string> seen;
    bool allowDrag = true;
    bool moveOnDrop = false;
    cKWWinTreeView* tree = nullptr;
    std::function<void()> onSelection;
    std::function<void(int32)> onExpanded;
};

class TreeView : public ControlsWorld {
protected:
    TreeView() {
        cKWWinTreeView::ForgetLastClick();
        owner = new TreeOwner;
        owner->SetArea(cJNRect(0, 0, 320, 240));
        Main()->ChildAdd(owner);
        font = new uitest::FixedFont(8, 16, 12);
        tree = new cKWWinTreeView;
        tree->SetID(77);
        tree->SetDefaultFont(font);
        Add(tree, cJNRect(10, 10, 210, 170), owner);
        owner->tree = tree;
    }
    int32 Insert(int32 parent, const char* text, int32 after = Tree::kInsertLast) {
        return tree->InsertNode(parent, after, cJNString(text), nullptr);
    }
    std::vector<std::string> Texts(int32 parent) {
        std::vector<int32> children(tree->GetNodeChildrenCount(parent));
        tree->GetNodeChildren(parent, children.data());
        std::vector<std::string> out;
        for (int32 h : children)
            out.push_back(tree->GetNodeText(h).ToChar());
        return out;
    }
    std::vector<std::string> RowTexts() {
        tree->RecalculateAll();
        std::vector<std::string> out;
        for (const auto* n : tree->Rows())
            out.push_back(n->text.str());
        return out;
    }
    // Screen points of a row's box, icon and text (the tree at (10, 10), gutters 3, levels 13).
    int32 RowY(int32 row) { return 10 + 3 + 16 * (row - tree->TopRow()) + 8; }
    int32 BoxX(int32 depth) { return 10 + 3 + 1 + 13 * depth + 4; }
    int32 IconX(int32 depth) { return 10 + 3 + 1 + 13 * depth + 12 + 5; }
    int32 TextX(int32 depth) { return 10 + 3 + 1 + 13 * depth + 12 + 11 + 3 + 4; }

    TreeOwner* owner = nullptr;
    cJNAutoRefCount<uitest::FixedFont> font;
    cKWWinTreeView* tree = nullptr;
};

// ---- Handles and order ----

TEST_F(TreeView, HandlesAreGivenOnceAndStayValidThroughTransferAndRemoval) {
    EXPECT_EQ(tree->GetNodeChildrenCount(0), 0u) << "a new tree holds only the root";
    EXPECT_EQ(tree->GetNodeParent(0), -1);
    const int32 a = Insert(0, "a"), b = Insert(0, "b"), a1 = Insert(a, "a1"), a2 = Insert(a, "a2");
    const int32 a1x = Insert(a1, "a1x");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(a1x, 5);

    tree->TransferNode(a1, b, Tree::kInsertLast);
    EXPECT_EQ(tree->GetNodeParent(a1), b) << "the subtree moves with its node";
    EXPECT_EQ(tree->GetNodeParent(a1x), a1);
    EXPECT_EQ(Texts(a), std::vector<std::string>({"a2"}));

    EXPECT_TRUE(tree->RemoveNode(b));
    for (int32 gone : {b, a1, a1x}) {
        EXPECT_EQ(tree->GetNodeParent(gone), -1) << gone;
        EXPECT_FALSE(tree->SetNodeText(gone, cJNString("x"))) << gone;
        EXPECT_STREQ(tree->GetNodeText(gone).ToChar(), "") << gone;
    }
    EXPECT_EQ(tree->GetNodeParent(a2), a) << "nodes outside the removed subtree keep their handles";
    EXPECT_EQ(Insert(0, "c"), 6) << "numbers are never given again";
    EXPECT_FALSE(tree->RemoveNode(b));

    EXPECT_TRUE(tree->RemoveAllNodes());
    EXPECT_EQ(tree->GetNodeChildrenCount(0), 0u);
    EXPECT_EQ(tree->GetNodeParent(a2), -1);
    EXPECT_EQ(Insert(0, "d"), 7);
}

TEST_F(TreeView, InsertAfterCodesPlaceTheNewNode) {
    const int32 p = Insert(0, "p"), q = Insert(0, "q");
    const int32 beta = Insert(p, "beta", Tree::kInsertSorted);
    Insert(p, "alpha", Tree::kInsertSorted);
    Insert(p, "gamma", Tree::kInsertSorted);
    EXPECT_EQ(Texts(p), std::vector<std::string>({"alpha", "beta", "gamma"}));
    const int32 second = Insert(p, "alpha", Tree::kInsertSorted);
    EXPECT_EQ(tree->GetNodeChildren(p, std::vector<int32>(4).data()), true);
    std::vector<int32> order(4);
    tree->GetNodeChildren(p, order.data());
    EXPECT_EQ(order[0], second) << "a sorted insert goes before an equal text";

    struct Case {
        const char* what;
        int32 after;
        std::vector<std::string> expected;
    };
    const int32 qa = Insert(q, "qa"), qb = Insert(q, "qb");
    const Case cases[] = {
        {"first", Tree::kInsertFirst, {"n", "qa", "qb"}},
        {"last", Tree::kInsertLast, {"qa", "qb", "n"}},
        {"a sibling: before it", qb, {"qa", "n", "qb"}},
        {"a node of another parent: at the end", beta, {"qa", "qb", "n"}},
    };
    for (const Case& c : cases) {
        const int32 n = Insert(q, "n", c.after);
        ASSERT_GT(n, 0) << c.what;
        EXPECT_EQ(Texts(q), c.expected) << c.what;
        EXPECT_EQ(tree->GetNodeInsertAfter(n), c.after) << c.what;
        tree->RemoveNode(n);
    }
    const int32 before = Insert(0, "probe");
    EXPECT_EQ(Insert(q, "n", 999), -1) << "a sibling that does not exist";
    EXPECT_EQ(Insert(999, "n"), -1) << "a parent that does not exist";
    EXPECT_EQ(Texts(q), std::vector<std::string>({"qa", "qb"}));
    EXPECT_EQ(Insert(0, "after"), before + 2) << "the missing sibling took a number, the missing parent none";
    (void)qa;
}

TEST_F(TreeView, TransferPlacesAfterTheSiblingAndRefusesItsOwnSubtree) {
    const int32 p = Insert(0, "p"), x = Insert(p, "x"), y = Insert(p, "y"), z = Insert(p, "z");
    const int32 q = Insert(0, "q"), m = Insert(q, "m");
    struct Case {
        const char* what;
        int32 node, parent, after;
        std::vector<std::string> p, q;
    };
    const Case cases[] = {
        {"after a sibling", x, p, z, {"y", "z", "x"}, {"m"}},
        {"first", x, p, Tree::kInsertFirst, {"x", "y", "z"}, {"m"}},
        {"last under another parent", y, q, Tree::kInsertLast, {"x", "z"}, {"m", "y"}},
        {"a sibling not there: first", z, q, x, {"x"}, {"z", "m", "y"}},
        {"any other code: first", x, q, -7, {}, {"x", "z", "m", "y"}},
        {"into its own subtree: refused", q, m, Tree::kInsertLast, {}, {"x", "z", "m", "y"}},
        {"onto itself: refused", q, q, Tree::kInsertLast, {}, {"x", "z", "m", "y"}},
        {"the root: refused", 0, q, Tree::kInsertLast, {}, {"x", "z", "m", "y"}},
        {"a missing node: nothing", 999, q, Tree::kInsertLast, {}, {"x", "z", "m", "y"}},
    };
    for (const Case& c : cases) {
        tree->TransferNode(c.node, c.parent, c.after);
        EXPECT_EQ(Texts(p), c.p) << c.what;
        EXPECT_EQ(Texts(q), c.q) << c.what;
    }
    EXPECT_EQ(tree->GetNodeParent(q), 0);
}

TEST_F(TreeView, RemovingASelectedSubtreeReportsEachSelectedNodeOnAWholeTree) {
    tree->SetTVFlag(Tree::kMultiSelect, true);
    const int32 a = Insert(0, "a"), a1 = Insert(a, "a1"), a2 = Insert(a, "a2"), b = Insert(0, "b");
    tree->SetNodeExpanded(a, true);
    for (int32 h : {a1, a2, b})
        tree->AddSelection(h, false);
    // A receiver that asks the tree about itself while it is told.
    std::vector<uint32> seenSizes;
    std::vector<std::vector<std::string>> seenRows;
    owner->onSelection = [&] {
        seenSizes.push_back(tree->GetSelectionSize());
        seenRows.push_back(RowTexts());
    };
    owner->seen.clear();
    EXPECT_TRUE(tree->RemoveNode(a));
    EXPECT_EQ(owner->Count('a'), 2) << "one selection message per selected node that went";
    EXPECT_EQ(seenSizes, std::vector<uint32>({1, 1})) << "the tree is whole when the messages arrive";
    EXPECT_EQ(seenRows, std::vector<std::vector<std::string>>(2, {"b"}));
    EXPECT_EQ(RowTexts(), std::vector<std::string>({"b"}));
    EXPECT_EQ(tree->GetSelection(), b);

    tree->AddSelection(0, false);
    owner->seen.clear();
    EXPECT_TRUE(tree->RemoveNode(0));
    EXPECT_FALSE(tree->GetNodeSelected(0)) << "removing everything deselects the root";
    EXPECT_EQ(tree->GetSelectionSize(), 0u);
    EXPECT_EQ(owner->Count('a'), 2);
}

// A branch of two hundred thousand leaves, every one selected by the program and then removed
// with its branch: each is one step on the selection list (searched for each node, selecting them
// and removing them took over a minute in the checking build).
TEST_F(TreeView, ABranchOfManySelectedLeavesIsSelectedAndRemovedInOnePass) {
    constexpr int32 kLeaves = 200000;
    tree->SetTVFlag(Tree::kMultiSelect, true);
    const int32 branch = Insert(0, "branch"), kept = Insert(0, "kept");
    tree->SetNodeExpanded(branch, true);
    std::vector<int32> leaves;
    for (int32 i = 0; i < kLeaves; ++i)
        leaves.push_back(Insert(branch, "leaf"));
    for (int32 h : leaves)
        ASSERT_TRUE(tree->AddSelection(h, false));
    tree->AddSelection(kept, false);
    ASSERT_EQ(tree->GetSelectionSize(), uint32(kLeaves + 1));
    owner->seen.clear();
    EXPECT_TRUE(tree->RemoveNode(branch));
    EXPECT_EQ(owner->Count('a'), kLeaves) << "one selection message per selected node that went";
    EXPECT_EQ(tree->GetSelectionSize(), 1u);
    EXPECT_EQ(tree->GetSelection(), kept);
    EXPECT_EQ(RowTexts(), std::vector<std::string>({"kept"}));
}

// ---- Selection and state ----

TEST_F(TreeView, SelectionRules) {
    const int32 a = Insert(0, "a"), b = Insert(0, "b"), c = Insert(0, "c");
    struct Case {
        bool multi;
        std::vector<int32> before;
        int32 handle;
        bool replace;
        std::vector<int32> after;
        int messages;
    };
    const Case cases[] = {
        {false, {a}, b, false, {b}, 1},        // single select: adding replaces
        {true, {a}, b, false, {a, b}, 1},      // multi-select: adding keeps the others
        {true, {a, b}, c, true, {c}, 1},       // replace always leaves one
        {true, {a, b}, a, true, {a}, 1},       // replace with a selected node drops the others
        {false, {a}, a, false, {a}, 0},        // the only selected node again: nothing
        {true, {a}, a, true, {a}, 0},          // nor with replace
        {true, {}, 999, true, {}, 0},          // a missing node
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        tree->SetTVFlag(Tree::kMultiSelect, true);
        tree->ClearSelection();
        for (int32 h : k.before)
            tree->AddSelection(h, false);
        tree->SetTVFlag(Tree::kMultiSelect, k.multi);
        owner->seen.clear();
        EXPECT_EQ(tree->AddSelection(k.handle, k.replace), k.handle != 999) << i;
        std::vector<int32> now(tree->GetSelectionSize());
        tree->GetSelection(now.data());
        EXPECT_EQ(now, k.after) << i;
        EXPECT_EQ(owner->Count('a'), k.messages) << i;
    }
    tree->ClearSelection();
    owner->seen.clear();
    EXPECT_TRUE(tree->ClearSelection());
    EXPECT_TRUE(owner->seen.empty()) << "clearing an empty selection sends nothing";
    EXPECT_EQ(tree->GetSelection(), -1);
    EXPECT_FALSE(tree->RemoveSelection(a));
}

TEST_F(TreeView, FieldsAndTheirFailureValues) {
    const int32 a = Insert(0, "a");
    owner->seen.clear();
    EXPECT_TRUE(tree->SetNodeExpanded(a, false)) << "already collapsed";
    EXPECT_TRUE(owner->seen.empty());
    EXPECT_TRUE(tree->SetNodeExpanded(a, true));
    EXPECT_EQ(owner->seen, std::vector<std::string>({"c:77:" + std::to_string(a) + ":0"}));
    tree->SetMinMaxBoxSize(20);
    EXPECT_EQ(tree->GetMinMaxBoxSize(), 11u);
    EXPECT_EQ(tree->GetNodeIcon(a, 4), -1);
    EXPECT_FALSE(tree->SetNodeIcon(a, -1, 3));
    EXPECT_EQ(tree->GetNodeIcon(a, 2), 2) << "the text insert gives icons 0 to 3";
    EXPECT_EQ(tree->GetNodeTextColor(999, 0), 0u);
    EXPECT_FALSE(tree->SetNodeTextColor(a, 4, 1));
    EXPECT_EQ(tree->GetNodeUserData(999), nullptr);
    EXPECT_EQ(tree->GetNodeFont(a), font.get());
    EXPECT_FALSE(tree->GetNodeChildren(a, nullptr));

    Tree::TV_NodeInfo info;
    ASSERT_TRUE(tree->GetNodeInfo(a, info));
    EXPECT_STREQ(info.text->ToChar(), "a");
    EXPECT_TRUE(info.expanded);
    *info.text = cJNString("renamed");
    info.selected = true;
    ASSERT_TRUE(tree->SetNodeInfo(a, info));
    EXPECT_STREQ(tree->GetNodeText(a).ToChar(), "renamed");
    EXPECT_TRUE(tree->GetNodeSelected(a));
    EXPECT_FALSE(tree->GetNodeInfo(999, info));

    // The record's fields are told one by one; a receiver may remove the node meanwhile.
    const int32 b = Insert(0, "b");
    owner->onSelection = [&] {
        owner->onSelection = nullptr;
        tree->RemoveNode(b);
    };
    info.selected = true;
    *info.text = cJNString("gone");
    EXPECT_TRUE(tree->SetNodeInfo(b, info));
    EXPECT_STREQ(tree->GetNodeText(b).ToChar(), "") << "removed while it was told, and left alone";
}

// ---- Geometry ----

TEST_F(TreeView, LevelsAreWiderByTheCentringOfWideIcons) {
    EXPECT_EQ(tree->IconWidth(), 11u) << "the default images";
    const int32 a = Insert(0, "a"), a1 = Insert(a, "a1"), b = Insert(0, "bb");
    tree->SetNodeExpanded(a, true);
    manager->Plot();
    const auto* n = tree->FindNode(a1);
    ASSERT_TRUE(n->iconDrawn);
    // c = (11 - 9) / 2 = 1; a level is c + B + G = 13; the icon sits B + G right of the box.
    EXPECT_EQ(n->iconRect.left, 1 + 13 + 12);
    EXPECT_EQ(n->textRect.left, 1 + 13 + 12 + 11 + 3);
    EXPECT_EQ(n->textRect.right, n->textRect.left + 2 * 8 + 3) << "the text's width and 3";
    EXPECT_TRUE(tree->FindNode(a)->boxDrawn);
    EXPECT_EQ(tree->FindNode(a)->box, cJNRect(1, 3, 10, 12));
    EXPECT_FALSE(tree->FindNode(b)->boxDrawn) << "a leaf has no box";

    tree->SetTVFlag(Tree::kDisplayNodeIcons, false);
    manager->Plot();
    EXPECT_EQ(tree->FindNode(a1)->textRect.left, 12 + 12 + 11 + 3) << "no centring: a level is 12";
    EXPECT_FALSE(tree->FindNode(a1)->iconDrawn);

    cJNAutoRefCount<cIKWBuffer> tall;
    cIKWBuffer* made = nullptr;
    ASSERT_TRUE(nKWWinHost::Graphics().CreateBuffer(&made));
    tall = made;
    made->Release();
    ASSERT_TRUE(tall->Init(8, 20, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    EXPECT_EQ(tree->AddImage(tall.get(), cJNRect()), 4);
    EXPECT_EQ(tree->GetRowHeight(), 22u) << "a taller image raises the row to its height and 2";
    EXPECT_EQ(tree->AddImage(nullptr, cJNRect()), -1);
}

// ---- Input ----

TEST_F(TreeView, ClicksOnBoxesIconsAndTexts) {
    const int32 a = Insert(0, "a"), a1 = Insert(a, "a1"), b = Insert(0, "b");
    tree->SetNodeExpanded(a, true);
    manager->Plot();
    const std::string A = std::to_string(a);
    owner->seen.clear();
    Click(BoxX(0), RowY(0));
    EXPECT_EQ(owner->seen, std::vector<std::string>({"d:77:" + A + ":0", "f:" + A + ":0:0"}))
        << "the box collapses without selecting";
    EXPECT_EQ(RowTexts(), std::vector<std::string>({"a", "b"}));

    tree->SetNodeExpanded(a, true);
    tree->AddSelection(a1, true);
    manager->Plot();
    Click(BoxX(0), RowY(0));
    EXPECT_FALSE(tree->GetNodeSelected(a1)) << "the flag goes at once, the list at the next paint";
    EXPECT_EQ(tree->GetSelectionSize(), 1u);
    owner->seen.clear();
    manager->Plot();
    EXPECT_EQ(tree->GetSelectionSize(), 0u);
    EXPECT_EQ(owner->Count('a'), 1) << "collapsing deselects the descendants";

    manager->Plot();
    owner->seen.clear();
    clock.Advance(1000);
    Click(TextX(0), RowY(1));
    clock.Advance(100);
    Click(TextX(0), RowY(1));
    EXPECT_EQ(owner->Count('b'), 1) << "two clicks on one text: activated";
    EXPECT_TRUE(tree->GetNodeSelected(b));

    clock.Advance(1000);
    owner->seen.clear();
    Click(TextX(0), RowY(0));
    clock.Advance(100);
    Click(IconX(0), RowY(0));
    EXPECT_EQ(owner->Count('b'), 0) << "a text then an icon is no double click";
    clock.Advance(100);
    Click(IconX(0), RowY(0));
    EXPECT_EQ(owner->Count('b'), 1);
    EXPECT_TRUE(tree->GetNodeExpanded(a)) << "activating a node with a box toggles it";

    // A third quick click starts a new pair: a triple click opens a folder once, and a fourth
    // click closes it again.
    clock.Advance(1000);
    owner->seen.clear();
    const bool expanded = tree->GetNodeExpanded(a);
    for (int n = 0; n < 3; ++n) {
        Click(IconX(0), RowY(0));
        clock.Advance(100);
    }
    EXPECT_EQ(owner->Count('b'), 1) << "three clicks, one double click";
    EXPECT_NE(tree->GetNodeExpanded(a), expanded);
    Click(IconX(0), RowY(0));
    EXPECT_EQ(owner->Count('b'), 2);
    EXPECT_EQ(tree->GetNodeExpanded(a), expanded);
}

// Two quick clicks on two trees are a click on each, not a double click, even on nodes that have
// the same handle and place in their trees.
TEST_F(TreeView, AClickOnEachOfTwoTreesIsNoDoubleClick) {
    auto* other = new cKWWinTreeView;
    other->SetID(78);
    other->SetDefaultFont(font);
    Add(other, cJNRect(215, 10, 315, 170), owner); // beside the first, 205 pixels to the right
    const int32 a = Insert(0, "a");
    const int32 x = other->InsertNode(0, Tree::kInsertLast, cJNString("x"), nullptr);
    ASSERT_EQ(a, x) << "the trees number their nodes alike";
    manager->Plot();
    owner->seen.clear();
    Click(TextX(0), RowY(0));
    clock.Advance(100);
    Click(TextX(0) + 205, RowY(0));
    EXPECT_EQ(owner->Count('b'), 0) << "activated by a click on each tree: " << ::testing::PrintToString(owner->seen);
    EXPECT_TRUE(tree->GetNodeSelected(a));
    EXPECT_TRUE(other->GetNodeSelected(x));
    clock.Advance(100);
    Click(TextX(0) + 205, RowY(0));
    EXPECT_EQ(owner->Count('b'), 1) << "a second click on the same tree is";
}

// A collapse takes the flags of the hidden nodes at once and their list entries at the next paint;
// a node removed or chosen again in between must not leave a stale entry behind.
TEST_F(TreeView, NodesDeselectedByACollapseCanGoOrComeBackBeforeThePaint) {
    tree->SetTVFlag(Tree::kMultiSelect, true);
    const int32 a = Insert(0, "a"), a1 = Insert(a, "a1"), a2 = Insert(a, "a2"), b = Insert(0, "b");
    tree->SetNodeExpanded(a, true);
    tree->AddSelection(a1, false);
    tree->AddSelection(a2, false);
    tree->AddSelection(b, false);
    manager->Plot();
    Click(BoxX(0), RowY(0));
    ASSERT_FALSE(tree->GetNodeSelected(a1));
    EXPECT_TRUE(tree->RemoveNode(a1)) << "the node goes while its list entry waits for the paint";
    EXPECT_TRUE(tree->AddSelection(a2, false)) << "and this one is chosen again";
    owner->seen.clear();
    manager->Plot();
    std::vector<int32> now(tree->GetSelectionSize());
    tree->GetSelection(now.data());
    EXPECT_EQ(now, std::vector<int32>({b, a2})) << "each selected node once, the removed one gone";
    tree->RemoveSelection(a2);
    EXPECT_FALSE(tree->GetNodeSelected(a2));
    EXPECT_EQ(tree->GetSelectionSize(), 1u);
    EXPECT_TRUE(tree->RemoveNode(a));
    tree->ClearSelection();
    EXPECT_EQ(tree->GetSelectionSize(), 0u);
}

TEST_F(TreeView, RightClicksSelectAndWideTreesScrollSideways) {
    const int32 a = Insert(0, "a"), b = Insert(0, "b");
    tree->AddSelection(a, true);
    manager->Plot();
    owner->seen.clear();
    Route(Mouse(kMouseDownR, TextX(0), RowY(1), kFlagRightButton));
    const std::string B = std::to_string(b);
    EXPECT_EQ(owner->seen, std::vector<std::string>({"a:77:0:0", "e:" + B + ":0:0", "f:" + B + ":0:0"}));
    EXPECT_EQ(tree->GetSelection(), b);
    owner->seen.clear();
    Route(Mouse(kMouseDownR, 200, RowY(1), kFlagRightButton));
    EXPECT_TRUE(owner->seen.empty()) << "beside the text: nothing";

    // A text wider than the window: a horizontal bar, and the picture moves by its value.
    tree->SetNodeText(a, cJNString(std::string(40, 'w').c_str()));
    manager->Plot();
    cIKWWin* bar = tree->GetChildWindowFromID(cKWWinTreeView::kHorizontalBarID);
    ASSERT_NE(bar, nullptr);
    void* face = nullptr;
    ASSERT_TRUE(bar->QueryInterface(nKWControlIDs::kIScrollbar, &face));
    auto* scroll = static_cast<cIKWWinScrollbarControl*>(face);
    int32 low = 0, high = 0;
    scroll->GetMinMax(low, high);
    EXPECT_EQ(high, 2 * 3 + int32(tree->DrawingBuffer()->Width()) - 200) << "gutters and buffer past the window";
    EXPECT_EQ(tree->VerticalBar(), nullptr) << "two rows need no vertical bar";
    scroll->SetValue(30);
    scroll->Release();
    owner->seen.clear();
    Click(TextX(0) - 30, RowY(1));
    EXPECT_EQ(tree->GetSelection(), b) << "clicks follow the scrolled picture";
    EXPECT_EQ(owner->Count('f'), 1);
}

// An owner that removes the node it is told was selected by a right click: no right click is then
// reported for it, since a menu opened for that handle would act on a node that is gone.
TEST_F(TreeView, ARightClickOnANodeItsOwnerRemovesAsItIsSelectedReportsNoRightClick) {
    Insert(0, "a");
    const int32 b = Insert(0, "b");
    manager->Plot();
    owner->onSelection = [&] {
        owner->onSelection = nullptr;
        tree->RemoveNode(b);
    };
    owner->seen.clear();
    Route(Mouse(kMouseDownR, TextX(0), RowY(1), kFlagRightButton));
    EXPECT_EQ(owner->Count('e'), 0) << "no right click on a removed node";
    EXPECT_EQ(tree->GetSelectionSize(), 0u);
    EXPECT_EQ(tree->GetNodeChildrenCount(0), 1u);
}

TEST_F(TreeView, ControlClickTogglesWithMultiSelect) {
    const int32 a = Insert(0, "a"), b = Insert(0, "b");
    tree->SetTVFlag(Tree::kMultiSelect, true);
    manager->Plot();
    Click(TextX(0), RowY(0));
    clock.Advance(1000);
    Click(TextX(0), RowY(1), kFlagControl);
    EXPECT_EQ(tree->GetSelectionSize(), 2u);
    clock.Advance(1000);
    Click(TextX(0), RowY(1), kFlagControl);
    EXPECT_FALSE(tree->GetNodeSelected(b));
    EXPECT_TRUE(tree->GetNodeSelected(a));
    clock.Advance(1000);
    Click(TextX(0), RowY(1));
    EXPECT_EQ(tree->GetSelection(), b);
    EXPECT_EQ(tree->GetSelectionSize(), 1u) << "a plain click replaces";
}

TEST_F(TreeView, KeysMoveTheSelectionAndTheWheelScrolls) {
    std::vector<int32> h;
    for (int i = 0; i < 20; ++i)
        h.push_back(Insert(0, ("n" + std::to_string(i)).c_str()));
    const int32 parent = h[1];
    const int32 child = Insert(parent, "child");
    manager->Plot();
    ASSERT_NE(tree->VerticalBar(), nullptr) << "20 rows of 16 do not fit in 160";
    tree->SetFocus();
    struct Step {
        uint32 key;
        int32 selected;
    };
    const Step steps[] = {
        {0x28, h[0]},      // Down from nothing: row 0 then clamped... starts at 0, +1
        {0x24, h[0]},      // Home
        {0x28, h[1]},      // Down
        {0x27, h[1]},      // Right expands in place
        {0x27, child},     // Right on an expanded node moves down
        {0x25, h[1]},      // Left on a leaf goes to its parent
        {0x25, h[1]},      // Left collapses
        {0x23, h[19]},     // End
        {0x28, h[19]},     // Down at the last row stays
        {0x21, h[10]},     // Page Up by the whole visible rows (9)
    };
    // The first Down starts from row 0 with nothing selected.
    for (size_t i = 0; i < std::size(steps); ++i) {
        Press(steps[i].key);
        EXPECT_EQ(tree->GetSelection(), i == 0 ? h[1] : steps[i].selected) << i;
    }
    EXPECT_FALSE(tree->GetNodeExpanded(parent));
    Press(0x1b);
    EXPECT_EQ(tree->GetSelection(), -1) << "Escape clears";

    tree->VerticalBar()->SetValue(0);
    Route(Mouse(kMouseWheel, 50, 50, 0, 120));
    EXPECT_EQ(tree->TopRow(), 0) << "a step up at the top does nothing";
    Route(Mouse(kMouseWheel, 50, 50, 0, -120));
    EXPECT_EQ(tree->TopRow(), 1);
}

TEST_F(TreeView, PagesAndLinesDownAndUpAndReturnActivatesTheSelection) {
    std::vector<int32> h;
    for (int i = 0; i < 20; ++i)
        h.push_back(Insert(0, ("n" + std::to_string(i)).c_str()));
    Insert(h[3], "child");
    manager->Plot();
    tree->SetFocus();
    struct Step {
        uint32 key;
        int32 selected;
    };
    const Step steps[] = {
        {0x26, h[0]},  // Up from nothing: row 0 less one, held at row 0
        {0x22, h[9]},  // Page Down by the visible rows (9)
        {0x26, h[8]},  // Up
        {0x22, h[17]}, // Page Down
        {0x22, h[19]}, // Page Down held at the last row
        {'A', h[19]},  // other keys do nothing
    };
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(tree->GetSelection(), s.selected) << s.key;
    }
    // Return activates every selected node in selection order; a node with a box is also expanded.
    tree->SetTVFlag(Tree::kMultiSelect, true);
    tree->AddSelection(h[5], true);
    tree->AddSelection(h[3], false);
    owner->seen.clear();
    Press(0x0d);
    const std::string H5 = std::to_string(h[5]), H3 = std::to_string(h[3]);
    EXPECT_EQ(owner->seen, std::vector<std::string>({"b:77:" + H5 + ":0", "b:77:" + H3 + ":0", "c:77:" + H3 + ":0"}));
    EXPECT_TRUE(tree->GetNodeExpanded(h[3]));
    EXPECT_FALSE(tree->GetNodeExpanded(h[5]));
}

// ---- Drag and drop ----

class TreeDrag : public TreeView {
protected:
    TreeDrag() {
        a = Insert(0, "a");
        a1 = Insert(a, "a1");
        a2 = Insert(a, "a2");
        b = Insert(0, "b");
        c = Insert(0, "c");
        tree->SetNodeExpanded(a, true); // rows: a a1 a2 b c
        manager->Plot();
        clock.Advance(1000);
        Click(TextX(0), RowY(4)); // c
        owner->seen.clear();
    }
    // The left button goes down on the tree below its rows, a press of the tree's that selects
    // nothing, so that what a test selected is what a drag takes.
    void PressBelowTheRows() { Route(Mouse(kMouseDownL, TextX(0), RowY(7), kFlagLeftButton)); }
    // The left button, pressed below the rows, is held from the move that starts the drag, over
    // `from`, through the moves, until it comes up at the last point.
    void Drag(int32 fromRow, std::vector<std::pair<int32, int32>> points) {
        PressBelowTheRows();
        const auto last = points.back();
        queue.Then([this, points] {
            for (const auto& [x, y] : points)
                Route(Mouse(kMouseMove, x, y, kFlagLeftButton));
        });
        queue.Then([this, last] { Route(Mouse(kMouseUpL, last.first, last.second)); });
        Route(Mouse(kMouseMove, TextX(0), RowY(fromRow), kFlagLeftButton));
    }
    // A point of row `row` (screen), `dy` below its top.
    int32 Y(int32 row, int32 dy) { return 10 + 3 + 16 * row + dy; }
    int32 a = 0, a1 = 0, a2 = 0, b = 0, c = 0;
};

// The left button pressed beside the tree, on its panel, and swept over it: the press was not the
// tree's, so no node is dragged and nothing is dropped where the button comes up.
TEST_F(TreeDrag, AButtonPressedOutsideTheTreeDragsNothing) {
    owner->moveOnDrop = true;
    Route(Mouse(kMouseMove, 260, 100));
    Route(Mouse(kMouseDownL, 260, 100, kFlagLeftButton)); // the owner's own area
    for (int32 y : {RowY(1), Y(3, 8)})
        Route(Mouse(kMouseMove, TextX(0), y, kFlagLeftButton));
    Route(Mouse(kMouseUpL, TextX(0), Y(3, 8)));
    EXPECT_EQ(owner->Count('0'), 0) << "no drag asked for";
    EXPECT_EQ(manager->GetModalNestCount(), 0u);
    EXPECT_EQ(RowTexts(), std::vector<std::string>({"a", "a1", "a2", "b", "c"}));
    EXPECT_EQ(tree->GetSelection(), c);
    // Nor does a press on the tree that the pointer carried out of it, released elsewhere.
    Route(Mouse(kMouseMove, TextX(0), RowY(4)));
    Route(Mouse(kMouseDownL, TextX(0), RowY(4), kFlagLeftButton));
    Route(Mouse(kMouseMove, 260, 100, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 260, 100));
    Route(Mouse(kMouseDownL, 260, 100, kFlagLeftButton));
    Route(Mouse(kMouseMove, TextX(0), RowY(1), kFlagLeftButton));
    Route(Mouse(kMouseUpL, TextX(0), RowY(1)));
    EXPECT_EQ(owner->Count('0'), 0);
    EXPECT_EQ(RowTexts(), std::vector<std::string>({"a", "a1", "a2", "b", "c"}));

    // Pressed on the selected node and carried off it, inside the tree: that is a drag.
    queue.Then([this] { Route(Mouse(kMouseMove, TextX(0), Y(3, 8), kFlagLeftButton)); });
    queue.Then([this] { Route(Mouse(kMouseUpL, TextX(0), Y(3, 8))); });
    Route(Mouse(kMouseMove, TextX(0), RowY(4)));
    Route(Mouse(kMouseDownL, TextX(0), RowY(4), kFlagLeftButton));
    Route(Mouse(kMouseMove, TextX(0), RowY(2), kFlagLeftButton));
    EXPECT_EQ(owner->Count('1'), 1);
    EXPECT_EQ(tree->GetNodeParent(c), b);
}

TEST_F(TreeDrag, DroppedIntoTheMiddleOfARowTheOwnerMovesItUnder) {
    owner->moveOnDrop = true;
    Drag(1, {{TextX(0), Y(3, 4)}, {TextX(0), Y(3, 8)}});
    ASSERT_GE(owner->Count('1'), 1);
    EXPECT_EQ(owner->seen.front(), "0") << "the owner was asked first";
    EXPECT_EQ(owner->seen.back(), "1:77:" + std::to_string(b) + ":-2") << "into b, first";
    EXPECT_EQ(RowTexts(), std::vector<std::string>({"a", "a1", "a2", "b"}));
    EXPECT_EQ(tree->GetNodeParent(c), b);
    EXPECT_EQ(tree->GetSelection(), c) << "the dragged nodes are selected again";
    EXPECT_FALSE(tree->DropBetween());
    EXPECT_EQ(manager->GetModalNestCount(), 0u);
}

TEST_F(TreeDrag, DroppedNearARowBoundaryGoesBeforeThatRow) {
    owner->moveOnDrop = true;
    // The upper quarter of a2's row (row 2): before a2, after a1 under a.
    Drag(1, {{TextX(0), Y(2, 2)}});
    EXPECT_EQ(owner->seen.back(), "1:77:" + std::to_string(a) + ":" + std::to_string(a1));
    EXPECT_EQ(Texts(a), std::vector<std::string>({"a1", "c", "a2"}));
    // The lower quarter of row 0 (a) reports before a1 (row 1), the first child: -2.
    tree->ClearSelection();
    tree->AddSelection(b, true);
    manager->Plot();
    Drag(1, {{TextX(0), Y(0, 14)}});
    EXPECT_EQ(owner->seen.back(), "1:77:" + std::to_string(a) + ":-2");
    EXPECT_EQ(Texts(a), std::vector<std::string>({"b", "a1", "c", "a2"}));
}

TEST_F(TreeDrag, ADropOnADraggedNodeOrItsDescendantsSendsNothing) {
    tree->AddSelection(a, true);
    manager->Plot();
    owner->seen.clear();
    Drag(4, {{TextX(0), Y(1, 8)}});
    EXPECT_EQ(owner->Count('1'), 0) << "a1 lies under the dragged a";
    EXPECT_EQ(tree->GetSelectionSize(), 0u) << "the dragged nodes stay deselected";
    EXPECT_EQ(RowTexts(), std::vector<std::string>({"a", "a1", "a2", "b", "c"}));

    owner->allowDrag = false;
    tree->AddSelection(c, true);
    owner->seen.clear();
    PressBelowTheRows();
    Route(Mouse(kMouseMove, TextX(0), RowY(0), kFlagLeftButton));
    EXPECT_EQ(owner->seen, std::vector<std::string>({"0"})) << "refused: no drag window, nothing changes";
    EXPECT_EQ(tree->GetSelection(), c);
}

TEST_F(TreeDrag, ANodeRemovedDuringTheDragIsLeftOut) {
    tree->SetTVFlag(Tree::kMultiSelect, true);
    tree->AddSelection(a2, false); // c and a2 dragged
    manager->Plot();
    owner->seen.clear();
    queue.Then([this] { tree->RemoveNode(a2); }); // rows now: a a1 b c
    Drag(1, {{TextX(0), Y(2, 8)}});
    EXPECT_EQ(owner->Count('1'), 1);
    EXPECT_EQ(tree->GetSelection(), c);
    EXPECT_EQ(tree->GetSelectionSize(), 1u);
}

// The tree's notification target need not be one of its parents: one that is closed while the
// player drags (a timer, a posted close) hears nothing of the drop, and the next drag asks nobody.
TEST_F(TreeDrag, ANotificationTargetThatGoesLeavesDragsWithNobodyToAsk) {
    auto* listener = new TreeOwner;
    listener->SetArea(cJNRect(300, 0, 310, 10));
    ASSERT_TRUE(Main()->ChildAdd(listener));
    tree->SetNotificationTarget(listener);
    queue.Then([this, listener] { Main()->ChildDelete(listener); });
    Drag(1, {{TextX(0), Y(3, 8)}});
    EXPECT_EQ(manager->GetModalNestCount(), 0u);
    EXPECT_EQ(tree->GetSelection(), c) << "dropped, with nobody told";
    EXPECT_EQ(owner->Count('1'), 0);

    owner->seen.clear();
    PressBelowTheRows();
    Route(Mouse(kMouseMove, TextX(0), RowY(0), kFlagLeftButton));
    EXPECT_EQ(manager->GetModalNestCount(), 0u);
    EXPECT_EQ(tree->GetSelection(), c) << "no drag without a target to allow it";
    EXPECT_TRUE(owner->seen.empty());
}

TEST_F(TreeView, MadeByClassIdAndReadFromAScriptFace) {
    void* made = nullptr;
    ASSERT_TRUE(GetKWWinCOMDllDirector()->GetClassObject(kKWWinTreeViewClassID, kIKWWinTreeViewIID, &made));
    auto* face = static_cast<cIKWWinTreeView*>(made);
    EXPECT_EQ(face->InsertNode(0, Tree::kInsertLast, cJNString("x"), nullptr), 1) << "the first insert initialises";
    EXPECT_NE(face->AsIKWWin(), nullptr);
    face->Release();
}

} // namespace

namespace {

// An owner that takes a node away when it is activated (opens it elsewhere, say): the tree goes on
// with what is left and uses nothing of the node that went.
TEST_F(TreeView, AnOwnerThatRemovesTheActivatedNode) {
    tree->SetTVFlag(Tree::kMultiSelect, true);
    const int32 a = Insert(0, "a");
    Insert(a, "a1");
    const int32 b = Insert(0, "b");
    Insert(b, "b1");
    const int32 c = Insert(0, "c");
    manager->Plot();
    std::function<void(cKWMessage&)> onActivated;
    struct Remover : cKWWin {
        std::function<void(cKWMessage&)>* hook = nullptr;
        bool DoMessage(cKWMessage& m) override {
            if (m.type == Tree::kActivated && *hook)
                (*hook)(m);
            return cKWWin::DoMessage(m);
        }
    };
    onActivated = [&](cKWMessage& m) { tree->RemoveNode(int32(intptr_t(m.data2))); };
    auto* remover = new Remover;
    remover->hook = &onActivated;
    Main()->ChildAdd(remover);
    tree->SetNotificationTarget(remover);

    // Return over two selected nodes with boxes, each removed as it is activated.
    tree->AddSelection(a, true);
    tree->AddSelection(b, false);
    tree->SetFocus();
    Press(0x0d);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"c"}));

    // Return where the first activation empties the whole tree.
    const int32 d = Insert(0, "d");
    tree->AddSelection(c, true);
    tree->AddSelection(d, false);
    onActivated = [&](cKWMessage&) { tree->RemoveAllNodes(); };
    Press(0x0d);
    EXPECT_TRUE(RowTexts().empty());

    // A double click on the text of a node with children.
    const int32 e = Insert(0, "e");
    Insert(e, "e1");
    manager->Plot();
    onActivated = [&](cKWMessage& m) { tree->RemoveNode(int32(intptr_t(m.data2))); };
    Click(TextX(0), RowY(0));
    Click(TextX(0), RowY(0));
    EXPECT_TRUE(RowTexts().empty());
    EXPECT_EQ(tree->GetSelectionSize(), 0);
    manager->Plot();
}

// A receiver that changes the tree while it is told of a removal's selection change: it removes
// more, empties the tree or adds under the node on its way out.
TEST_F(TreeView, AReceiverThatChangesTheTreeWhileARemovalIsReported) {
    tree->SetTVFlag(Tree::kMultiSelect, true);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        tree->RemoveAllNodes();
        const int32 a = Insert(0, "a"), a1 = Insert(a, "a1"), a2 = Insert(a, "a2"), b = Insert(0, "b");
        const int32 c = Insert(b, "c");
        tree->SetNodeExpanded(a, true);
        for (int32 h : {a1, a2, c})
            tree->AddSelection(h, false);
        bool once = false;
        int32 late = -1;
        owner->onSelection = [&] {
            if (once)
                return;
            once = true;
            if (round == 0)
                tree->RemoveNode(b);
            else if (round == 1)
                tree->RemoveAllNodes();
            else
                late = Insert(a, "late");
        };
        EXPECT_TRUE(tree->RemoveNode(a));
        owner->onSelection = nullptr;
        EXPECT_EQ(tree->GetNodeText(a).Strlen(), 0u) << "a is gone";
        manager->Plot();
        const std::vector<std::string> rows = RowTexts();
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "late"), 0);
        EXPECT_EQ(tree->GetSelectionSize(), round == 2 ? 1u : 0u);
        if (late != -1) {
            EXPECT_EQ(tree->GetNodeParent(late), -1) << "went with a, or was never added";
            EXPECT_FALSE(tree->SetNodeText(late, cJNString("x")));
            tree->TransferNode(late, 0, Tree::kInsertLast);
            EXPECT_EQ(tree->GetNodeChildrenCount(0), 1u);
        }
    }
}

// Bringing a node in a closed branch into view opens each closed node above it and tells the owner,
// who may answer by emptying the tree, removing the branch or moving the node: what is gone is no
// longer touched, and the node is reported listed only when it still is.
TEST_F(TreeView, AnOwnerThatChangesTheTreeWhileABranchOpensForANodeBroughtIntoView) {
    struct Case {
        const char* answer;
        bool listed;
    };
    for (const Case& c : {Case{"empty", false}, Case{"remove top", false}, Case{"remove middle", false},
                          Case{"move node", true}, Case{"nothing", true}}) {
        SCOPED_TRACE(c.answer);
        for (const bool bySelection : {false, true}) {
            tree->RemoveAllNodes();
            const int32 top = Insert(0, "top"), middle = Insert(top, "middle"), node = Insert(middle, "node");
            const std::string answer = c.answer;
            std::vector<int32> told;
            owner->onExpanded = [&](int32 h) {
                told.push_back(h);
                if (told.size() > 1)
                    return;
                if (answer == "empty")
                    tree->RemoveAllNodes();
                else if (answer == "remove top")
                    tree->RemoveNode(top);
                else if (answer == "remove middle")
                    tree->RemoveNode(middle);
                else if (answer == "move node")
                    tree->TransferNode(node, 0, Tree::kInsertLast);
            };
            if (bySelection)
                tree->AddSelection(node, true);
            else
                EXPECT_EQ(tree->SetNodeVisible(node), c.listed);
            owner->onExpanded = nullptr;
            EXPECT_EQ(tree->GetNodeVisible(node), c.listed);
            EXPECT_EQ(told.front(), middle) << "the nearest first";
            if (answer != "move node")
                EXPECT_EQ(told.size(), answer == "nothing" ? 2u : 1u) << "nothing opened once the node went";
            manager->Plot();
        }
    }
}

// Every key on a tree without rows, with the root hidden and shown, does nothing.
TEST_F(TreeView, KeysOnATreeWithoutRows) {
    for (const bool showRoot : {false, true}) {
        tree->SetTVFlag(Tree::kDisplayRoot, showRoot);
        manager->Plot();
        tree->SetFocus();
        for (uint32 key : {0x0du, 0x1bu, 0x21u, 0x22u, 0x23u, 0x24u, 0x25u, 0x26u, 0x27u, 0x28u}) {
            EXPECT_TRUE(Press(key)) << key;
            EXPECT_EQ(tree->GetSelectionSize(), showRoot && key != 0x1b && key != 0x0d ? 1 : 0) << key;
            tree->ClearSelection();
        }
        Route(Mouse(kMouseWheel, 50, 50, 0, -120));
        Click(50, 100);
        manager->Plot();
    }
}

// A chain thousands of levels deep and thousands of rows long: laid out, drawn, walked by keys and
// removed without running out of stack.
TEST_F(TreeView, AChainThousandsDeep) {
    int32 parent = 0;
    for (int i = 0; i < 20000; ++i)
        parent = tree->InsertNode(parent, Tree::kInsertLast, cJNString("n"), 0, 1, 2, 3);
    // Insert-built nodes are collapsed: open the whole chain.
    for (int32 h = 1; h <= parent; ++h)
        tree->SetNodeExpanded(h, true);
    manager->Plot();
    tree->SetFocus();
    Press(0x23);
    EXPECT_EQ(tree->GetSelection(), parent);
    Press(0x25);
    manager->Plot();
    EXPECT_TRUE(tree->RemoveNode(1));
    EXPECT_TRUE(RowTexts().empty());
    manager->Plot();
}

} // namespace

namespace {

// The game losing the focus mid-drag takes the capture from the drag window: the release then goes
// elsewhere. The drag ends there and drops nothing, and the player is not left in a drag that only
// a click on the drag image would end.
TEST_F(TreeDrag, ADragCutOffByALostCaptureEndsWithoutADrop) {
    owner->moveOnDrop = true;
    queue.Then([this] {
        Route(Mouse(kMouseMove, TextX(0), Y(3, 8), kFlagLeftButton));
        manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
    });
    queue.Then([this] {
        Route(Mouse(kMouseMove, 250, 200));
        Route(Mouse(kMouseDownL, 250, 200, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 250, 200));
    });
    PressBelowTheRows();
    Route(Mouse(kMouseMove, TextX(0), RowY(1), kFlagLeftButton));
    EXPECT_EQ(manager->GetModalNestCount(), 0u);
    EXPECT_EQ(owner->Count('1'), 0) << "no drop";
    EXPECT_EQ(RowTexts(), std::vector<std::string>({"a", "a1", "a2", "b", "c"}));
    EXPECT_FALSE(tree->DropBetween());
    EXPECT_EQ(queue.Pending(), 0u);
}

// The panel holding the tree closed while a modal window runs (a menu opened from elsewhere): the
// tree is shut down, and the keyboard does not come back to it when the run ends. A tree still held
// by someone (here the test) then has no rows, and the player's keys, clicks and wheel reach
// nothing of it; handed to it directly, they find no rows.
TEST_F(TreeView, KeysForATreeClosedWhileAModalWindowRan) {
    for (int i = 0; i < 12; ++i)
        Insert(0, ("n" + std::to_string(i)).c_str());
    manager->Plot();
    manager->KWSetFocus(tree);
    const cJNAutoRefCount<cKWWinTreeView> held(tree);
    Press(0x28);
    ASSERT_EQ(tree->GetSelectionSize(), 1u);
    auto* menu = new cKWWinPieMenu;
    menu->SetFont(font);
    Add(menu, cJNRect(0, 0, 10, 10));
    menu->InsertString(cJNString("a"), nullptr);
    queue.Then([&] { Main()->ChildDelete(owner); });
    queue.Then([&] { Press(27); });
    menu->Popup(160, 120, false, 1);
    manager->ProcessPostedMessages();
    EXPECT_NE(manager->KWGetFocus(), static_cast<cIKWWin*>(tree)) << "the keyboard went elsewhere";
    EXPECT_TRUE(tree->Rows().empty());
    for (uint32 key : {0x28u, 0x26u, 0x23u, 0x24u, 0x21u, 0x22u, 0x25u, 0x27u, 0x0du, 0x1bu})
        Press(key);
    Click(TextX(0), RowY(1));
    Route(Mouse(kMouseWheel, 50, 50, 0, -120));
    // Handed to the tree itself all the same, by a window that holds it.
    for (uint32 key : {0x28u, 0x26u, 0x23u, 0x24u, 0x21u, 0x22u, 0x25u, 0x27u, 0x0du, 0x1bu}) {
        cKWMessage down = Key(kKeyDown, key), up = Key(kKeyUp, key);
        tree->DoMessage(down);
        tree->DoMessage(up);
    }
    for (cKWMessage m : {Mouse(kMouseDownL, TextX(0), RowY(1), kFlagLeftButton),
                         Mouse(kMouseUpL, TextX(0), RowY(1)), Mouse(kMouseWheel, 50, 50, 0, -120)})
        tree->DoMessage(m);
    EXPECT_EQ(tree->TopRow(), 0);
    manager->Plot();
    EXPECT_TRUE(tree->Rows().empty());
    EXPECT_EQ(tree->GetSelectionSize(), 0u);
}

// The panel holding the tree closed while the player drags one of its nodes (by a timer, a posted
// close): the drag goes on over nothing and ends without a drop.
TEST_F(TreeDrag, ThePanelClosedWhileANodeIsDragged) {
    queue.Then([this] {
        Route(Mouse(kMouseMove, TextX(0), Y(2, 8), kFlagLeftButton));
        Main()->ChildDelete(owner);
    });
    queue.Then([this] {
        Route(Mouse(kMouseMove, TextX(0), Y(3, 8), kFlagLeftButton));
        Route(Mouse(kMouseMove, TextX(0), Y(0, 2), kFlagLeftButton));
        Route(Mouse(kMouseUpL, TextX(0), Y(0, 2)));
    });
    PressBelowTheRows();
    Route(Mouse(kMouseMove, TextX(0), RowY(1), kFlagLeftButton));
    manager->ProcessPostedMessages();
    EXPECT_EQ(manager->GetModalNestCount(), 0u);
    EXPECT_EQ(queue.Pending(), 0u);
}

} // namespace
