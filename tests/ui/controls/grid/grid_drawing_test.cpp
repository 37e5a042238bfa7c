// Pictures of the grid, drawn through the toolkit's painting into the 32-bit memory screen by the
// software draw engine with the starter skin and DejaVu Sans, compared pixel for pixel with pictures
// reviewed once by eye: headings, grid lines, aligned texts, a picture cell, a selected row and the
// scroll bars; then overlapping texts, the text-only highlight and a cell drawn by its owner.
#include <gtest/gtest.h>

#include "../control_pictures.h"
#include "../controls_world.h"
#include "framework/messages/kw_message.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/grid/grid.h"
#include "ui/interfaces/kw_font_interface.h"

namespace {

using namespace ctltest;
using Grid = cIKWWinGrid;

// Draws cell (1, 1) itself as a green block and leaves every other item to the grid.
class OwnerDraw : public cIKWMessageTarget {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++count; }
    uint32 Release() override { return --count; }
    bool DoMessage(cKWMessage& m) override {
        const auto* info = reinterpret_cast<const Grid::OwnerDrawInfo*>(m.data2);
        ++offered;
        if (m.type != Grid::kMsgDrawCell || info->column != 1 || info->row != 1)
            return true;
        cJNRect block = *info->clipRect;
        block.left += 4;
        block.top += 3;
        block.right -= 4;
        block.bottom -= 3;
        info->buffer->Fill(0xff30a050u, block, info->clipRect);
        return false;
    }
    uint32 count = 1;
    int offered = 0;
};

class GridDrawing : public ControlsWorld {
protected:
    GridDrawing() : ControlsWorld(320, 240) {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size()) << "the starter skin of the built data folder";
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
        backdrop = AddProbe("backdrop", cJNRect(0, 0, 320, 240));
        backdrop->onPaint = [](uitest::ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff506070u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
    }
    void Expect(const std::string& name) {
        manager->Plot();
        EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), name), "");
    }
    cKWWinGrid* Add(uint32 flags, cJNRect area) {
        auto* g = new cKWWinGrid(flags);
        g->SetArea(area);
        backdrop->ChildAdd(g);
        return g;
    }
    cJNAutoRefCount<cIKWFont> font;
    uitest::ProbeWin* backdrop = nullptr;
};

TEST_F(GridDrawing, HeadingsLinesTextsAndSelection) {
    cKWWinGrid* g = Add(Grid::kFlagsDefault | Grid::kFlagAutoHeadings, cJNRect(10, 10, 310, 230));
    g->SetFillColor(g->MakeFillColor(236, 232, 220));
    g->SetGridColors(g->MakeFillColor(150, 160, 170), g->MakeFillColor(190, 196, 204));
    g->SetHeaderSizes(20, 56);
    g->SetDefaultColumnWidth(60);
    g->SetColumnWidth(0, 1, 70);
    g->SetColumnWidth(2, 1, 50);
    g->SetColumnWidth(3, 1, 30);
    g->SetCellLimits(6, 30);
    g->SetDefaultTextAlignmentByColumns(1, 2, Grid::kAlignRight);
    const char* names[] = {"Name", "Residents", "Jobs"};
    for (int32 c = 0; c < 3; ++c)
        g->SetColumnHeading(c, cJNString(names[c]));
    const char* rows[][3] = {{"Oakridge", "12,400", "3,100"}, {"Harbour", "8,950", "7,820"},
                             {"Millbrook", "4,210", "990"},   {"Eastgate", "21,030", "15,400"},
                             {"Riverside", "6,600", "2,050"}, {"Old Town", "9,300", "11,700"}};
    for (int32 r = 0; r < 6; ++r)
        for (int32 c = 0; c < 3; ++c)
            g->SetCellTextValue(c, r, rows[r][c], 0, 0, false);
    cJNAutoRefCount<cKWBuffer> icon(new cKWBuffer);
    icon->Init(12, 12, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    icon->Fill(0xffd04030u, nullptr);
    icon->Fill(0xfff0d060u, cJNRect(3, 3, 9, 9), nullptr);
    g->SetCellBitmap(3, 1, icon.get(), 0);
    g->SetCellAlignment(3, 1, Grid::kAlignCenterH, Grid::kAlignCenterV);
    g->SetCellColors(2, 3, 0, g->MakeFillColor(200, 30, 30));
    g->SetSelection(0, 2);
    Expect("grid");
}

TEST_F(GridDrawing, OverlapHighlightOwnerDrawAndDisabled) {
    cKWWinGrid* g = Add(Grid::kFlagColumnGrid | Grid::kFlagRowGrid | Grid::kFlagOpaqueBackground |
                            Grid::kFlagOutline | Grid::kFlagCellOverlap | Grid::kFlagHighlightCellData |
                            Grid::kFlagPastLastRow,
                        cJNRect(10, 10, 310, 120));
    g->SetDefaultColumnWidth(90);
    g->SetFillColor(g->MakeFillColor(236, 232, 220));
    g->SetSelectionRules(2, 4);
    g->SetCellTextValue(0, 0, "A long note runs on over its neighbours", 0, 0, false);
    g->SetCellTextValue(0, 1, "Short", 0, 0, false);
    g->SetCellTextValue(1, 1, "hidden by the owner", 0, 0, false);
    g->SetCellTextValue(2, 1, "Picked", 0, 0, false);
    g->SetCellTextValue(0, 2, "Middle", 0, 0, false);
    g->SetCellAlignment(0, 2, Grid::kAlignCenterH, Grid::kAlignBottom);
    g->AddCellToSelection(2, 1, true);
    OwnerDraw owner;
    g->SetOwnerDrawNotification(&owner);

    cKWWinGrid* off = Add(Grid::kFlagColumnGrid | Grid::kFlagRowGrid | Grid::kFlagOpaqueBackground |
                              Grid::kFlagOutline | Grid::kFlagColumnHeading,
                          cJNRect(10, 130, 310, 230));
    off->SetFillColor(off->MakeFillColor(236, 232, 220));
    off->SetColumnHeading(0, cJNString("Disabled"));
    for (int32 r = 0; r < 3; ++r)
        for (int32 c = 0; c < 2; ++c)
            off->SetCellTextValue(c, r, "grey text", 0, 0, false);
    off->SetFlag(cIKWWin::kWinFlagEnabled, false);
    Expect("grid_overlap_owner_disabled");
    EXPECT_GT(owner.offered, 0);
    g->SetOwnerDrawNotification(nullptr);
    EXPECT_EQ(owner.count, 1u);
}

} // namespace
