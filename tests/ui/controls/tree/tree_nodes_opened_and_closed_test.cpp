// A node of a scrolled tree view opened and closed again leaves the view as it was, and the scroll
// bar keeps standing for the rows shown: one line down from the bar after the node opened shows
// the rows one line down from where the view stood. Seeded trees taller than their window,
// scrolled anywhere, with a node below the first row shown opened and closed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "ui/controls/backdrop_world.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/interfaces/kw_font_interface.h"

namespace treenodes {

using namespace ctltest;

class TreeNodesOpenedAndClosed : public BackdropWorld {
protected:
    TreeNodesOpenedAndClosed() : BackdropWorld(160, 120) {}
};

TEST_F(TreeNodesOpenedAndClosed, ANodeOpenedAndClosedLeavesTheViewAndItsBarInStep) {
    std::mt19937 rng(25218);
    int compared = 0;
    for (int i = 0; i < 100; ++i) {
        const uint32 seed = rng();
        const int32 height = 40 + int32(rng() % 70);
        // The same tree again for each way through: its top-level nodes (one row each while all are
        // closed), some with children.
        std::vector<int32> rows, handles;
        auto build = [&]() {
            std::mt19937 shape(seed);
            auto* tree = new cKWWinTreeView;
            Add(tree, cJNRect(10, 10, 140, 10 + height), backdrop);
            rows.clear();
            handles.clear();
            const int32 count = 6 + int32(shape() % 20);
            for (int32 n = 0; n < count; ++n) {
                const int32 node =
                    tree->InsertNode(0, cIKWWinTreeView::kInsertLast,
                                     cJNString(("Tract " + std::to_string(n)).c_str()), nullptr);
                if (shape() % 3 == 0) {
                    for (uint32 c = 1 + shape() % 6; c > 0; --c)
                        tree->InsertNode(node, cIKWWinTreeView::kInsertLast, cJNString("Lot"), nullptr);
                    rows.push_back(n);
                    handles.push_back(node);
                }
            }
            Painted();
            return tree;
        };
        cKWWinTreeView* tree = build();
        cIKWWinScrollbarControl* bar = tree->VerticalBar();
        int32 lo = 0, hi = 0;
        if (bar != nullptr)
            bar->GetMinMax(lo, hi);
        // A node below the row shown second, with a line left to scroll down.
        const int32 scrolled = hi > 1 ? int32(rng() % uint32(hi - 1)) : 0;
        size_t which = handles.size();
        for (size_t k = 0; k < handles.size(); ++k)
            if (rows[k] > scrolled + 1 && (which == handles.size() || rng() % 2 == 0))
                which = k;
        if (bar == nullptr || hi < 2 || which == handles.size()) {
            backdrop->ChildDelete(tree);
            continue;
        }
        ++compared;
        SCOPED_TRACE(testing::Message() << "case " << i << ": scrolled to " << scrolled << " of " << hi
                                        << ", node on row " << rows[which]);
        // Opened and closed again: the view as it was.
        bar->SetValue(scrolled);
        const Picture before = Painted();
        tree->SetNodeExpanded(handles[which], true);
        Painted();
        tree->SetNodeExpanded(handles[which], false);
        const Picture closed = Painted();
        if (closed != before) {
            Keep(before, "tree_before_" + std::to_string(i));
            Keep(closed, "tree_closed_" + std::to_string(i));
            ADD_FAILURE() << "opened and closed: the picture differs";
        }
        // Opened, then a line down with the bar's arrow; and the other way round: the same view.
        tree->SetNodeExpanded(handles[which], true);
        Painted();
        static_cast<cKWWinScrollbar*>(bar)->MoveLineNext();
        const Picture openedThenDown = Painted();
        backdrop->ChildDelete(tree);
        tree = build();
        tree->VerticalBar()->SetValue(scrolled + 1);
        Painted();
        tree->SetNodeExpanded(handles[which], true);
        const Picture downThenOpened = Painted();
        if (openedThenDown != downThenOpened) {
            Keep(openedThenDown, "tree_opened_then_down_" + std::to_string(i));
            Keep(downThenOpened, "tree_down_then_opened_" + std::to_string(i));
            ADD_FAILURE()
                << "a line down after opening the node shows another view than opening it a line down";
        }
        backdrop->ChildDelete(tree);
    }
    EXPECT_GT(compared, 40);
}

} // namespace treenodes
