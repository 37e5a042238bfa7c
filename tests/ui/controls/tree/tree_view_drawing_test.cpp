// The tree view drawn through the toolkit's painting into the 32-bit memory screen with the
// starter skin's scroll bar and DejaVu Sans: tree lines, boxes, the default images, a selected
// node, a collapsed node, and the vertical bar of a tree taller than its window; compared pixel
// for pixel with a picture reviewed once by eye.
#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "ground/auto_ref_count.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/interfaces/kw_font_interface.h"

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

// A node's icon is chosen by its state: open and selected, open, selected, or neither. A slot
// without an image falls back to the plainer one, 3 to 2 and 2 and 1 to 0; an unset 0 draws none.
TEST_F(TreeDrawing, AnUnsetIconFallsBackToThePlainerOne) {
    cKWWinTreeView* tree = MakeTree(cJNRect(8, 8, 156, 100));
    const uint32 colours[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u};
    int32 images[4];
    for (int32 i = 0; i < 4; ++i) {
        cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
        ASSERT_TRUE(image->Init(9, 9, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
        image->Fill(colours[i], nullptr);
        images[i] = tree->AddImage(image.get(), cJNRect());
        ASSERT_GE(images[i], 0);
    }
    const int32 node = Insert(tree, 0, "a");
    Insert(tree, node, "b"); // a child, so that the node can be open; it keeps the default images
    const struct {
        bool open, selected;
        std::vector<int32> unset;
        int32 shown; // the slot whose colour is drawn; -1: none
    } cases[] = {
        {true, true, {}, 3},   {true, true, {3}, 2},  {true, true, {3, 2}, 0},
        {true, false, {}, 2},  {true, false, {2}, 0}, {false, true, {}, 1},
        {false, true, {1}, 0}, {false, false, {}, 0}, {false, false, {0}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "open " << c.open << " selected " << c.selected << " shown " << c.shown);
        for (int32 slot = 0; slot < 4; ++slot)
            ASSERT_TRUE(tree->SetNodeIcon(node, slot, images[slot]));
        for (int32 slot : c.unset)
            ASSERT_TRUE(tree->SetNodeIcon(node, slot, -1));
        tree->SetNodeExpanded(node, c.open);
        if (c.selected)
            tree->AddSelection(node, true);
        else
            tree->ClearSelection();
        manager->Plot();
        for (int32 slot = 0; slot < 4; ++slot) {
            bool seen = false;
            for (int32 y = 8; y < 100 && !seen; ++y)
                for (int32 x = 8; x < 156 && !seen; ++x)
                    seen = screen.Pixel(x, y) == colours[slot];
            EXPECT_EQ(seen, slot == c.shown) << "the colour of slot " << slot;
        }
    }
}

// The drawing buffer is as wide as the widest row and a window high, both a script's to make large:
// it takes its part of what the windows' private buffers may hold together. A tree whose buffer
// does not fit paints its background only, and a tree that goes gives its part back.
TEST_F(TreeDrawing, TheDrawingBufferCountsInThePrivateBuffersLimit) {
    auto* drawSystem = dynamic_cast<cKWDrawSystem*>(draw);
    ASSERT_NE(drawSystem, nullptr);
    const uint64 before = drawSystem->GetPrivateBufferBytes();
    cKWWinTreeView* first = MakeTree(cJNRect(8, 8, 156, 100));
    for (int i = 0; i < 3; ++i)
        Insert(first, 0, ("Item " + std::to_string(i + 1)).c_str());
    manager->Plot();
    ASSERT_NE(first->DrawingBuffer(), nullptr);
    const uint64 part = uint64(first->DrawingBuffer()->Width()) * first->DrawingBuffer()->Height() * 4;
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(), before + part);

    // Nothing more fits: a second tree goes without a buffer and leaves its area the background's.
    drawSystem->SetPrivateBufferLimit(before + part);
    cKWWinTreeView* second = MakeTree(cJNRect(164, 8, 312, 100));
    for (int i = 0; i < 3; ++i)
        Insert(second, 0, "Refused");
    manager->Plot();
    EXPECT_EQ(second->DrawingBuffer(), nullptr);
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(), before + part);
    for (int32 y = 8; y < 100; ++y)
        for (int32 x = 164; x < 312; ++x)
            ASSERT_EQ(screen.Pixel(x, y), 0xffffffffu) << x << "," << y;

    // A tree sized again gives its old part back as the new one counts.
    drawSystem->SetPrivateBufferLimit(cKWDrawSystem::kDefaultPrivateBufferLimit);
    Insert(first, 0, "Item 4");
    manager->Plot();
    ASSERT_NE(first->DrawingBuffer(), nullptr);
    const uint64 grown = uint64(first->DrawingBuffer()->Width()) * first->DrawingBuffer()->Height() * 4;
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(), before + grown);

    EXPECT_GT(grown, part);
    backdrop->ChildDelete(first);
    backdrop->ChildDelete(second);
    manager->Plot();
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(), before);
}

// A tree that went without its buffer, the private buffers' memory being taken, asks for it again
// once it changes (a row added, a new size): it draws again when there is room, and not before.
TEST_F(TreeDrawing, ARefusedDrawingBufferIsAskedForAgainWhenTheTreeChanges) {
    auto* drawSystem = dynamic_cast<cKWDrawSystem*>(draw);
    ASSERT_NE(drawSystem, nullptr);
    drawSystem->SetPrivateBufferLimit(drawSystem->GetPrivateBufferBytes());
    cKWWinTreeView* tree = MakeTree(cJNRect(8, 8, 156, 100));
    Insert(tree, 0, "Refused");
    manager->Plot();
    ASSERT_EQ(tree->DrawingBuffer(), nullptr);
    Insert(tree, 0, "Still no room");
    manager->Plot();
    EXPECT_EQ(tree->DrawingBuffer(), nullptr);

    drawSystem->SetPrivateBufferLimit(cKWDrawSystem::kDefaultPrivateBufferLimit);
    const uint64 before = drawSystem->GetPrivateBufferBytes();
    Insert(tree, 0, "Room again");
    manager->Plot();
    ASSERT_NE(tree->DrawingBuffer(), nullptr);
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(),
              before + uint64(tree->DrawingBuffer()->Width()) * tree->DrawingBuffer()->Height() * 4);
    bool drawn = false;
    for (int32 y = 8; y < 100 && !drawn; ++y)
        for (int32 x = 8; x < 156 && !drawn; ++x)
            drawn = screen.Pixel(x, y) != 0xffffffffu;
    EXPECT_TRUE(drawn) << "the rows are drawn again";
    backdrop->ChildDelete(tree);
    manager->Plot();
    EXPECT_EQ(drawSystem->GetPrivateBufferBytes(), before);
}

} // namespace
