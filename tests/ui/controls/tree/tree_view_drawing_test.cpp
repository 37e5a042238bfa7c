// The tree view drawn through the toolkit's painting into the 32-bit memory screen with the
// starter skin's scroll bar and DejaVu Sans: tree lines, boxes, the default images, a selected
// node, a collapsed node, and the vertical bar of a tree taller than its window; compared pixel
// for pixel with a picture reviewed once by eye.
#include <gtest/gtest.h>

#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/fonts/kw_font_interface.h"

namespace {

using namespace ctltest;

class TreeDrawing : public ControlsWorld {
protected:
    TreeDrawing() : ControlsWorld(320, 240) {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size()) << "the starter skin of the built data folder";
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
        backdrop = AddProbe("backdrop", cJNRect(0, 0, 320, 240));
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff506070u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
    }
    cKWWinTreeView* MakeTree(cJNRect area) {
        auto* tree = new cKWWinTreeView;
        Add(tree, area, backdrop);
        return tree;
    }
    int32 Insert(cKWWinTreeView* tree, int32 parent, const char* text) {
        return tree->InsertNode(parent, cIKWWinTreeView::kInsertLast, cJNString(text), nullptr);
    }
    cJNAutoRefCount<cIKWFont> font;
    ProbeWin* backdrop = nullptr;
};

TEST_F(TreeDrawing, LinesBoxesIconsAndASelection) {
    // A whole small tree, hidden root, every level shown.
    cKWWinTreeView* left = MakeTree(cJNRect(8, 8, 156, 232));
    const int32 city = Insert(left, 0, "Cities");
    const int32 north = Insert(left, city, "Northfield");
    Insert(left, north, "Old Town");
    Insert(left, north, "Harbour");
    const int32 south = Insert(left, city, "Southby");
    Insert(left, south, "Mill End");
    Insert(left, city, "Eastwick");
    const int32 regions = Insert(left, 0, "Regions");
    Insert(left, regions, "Valley");
    Insert(left, 0, "Notes");
    for (int32 h : {city, north, regions})
        left->SetNodeExpanded(h, true);
    left->AddSelection(north, true);

    // The root shown, a bar for rows that do not fit, no icons.
    cKWWinTreeView* right = MakeTree(cJNRect(164, 8, 312, 120));
    right->SetTVFlag(cIKWWinTreeView::kDisplayRoot, true);
    right->SetTVFlag(cIKWWinTreeView::kDisplayNodeIcons, false);
    right->SetNodeText(0, cJNString("Root"));
    for (int i = 0; i < 8; ++i)
        Insert(right, 0, ("Item " + std::to_string(i + 1)).c_str());
    manager->Plot();
    EXPECT_NE(right->VerticalBar(), nullptr);
    EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), "tree_view"), "");
}

} // namespace
