// A control whose look its owner changes (colours, fonts, sizes, contents) shows the change at the
// next frame without anyone else invalidating it. The screen is plotted only when a window asked
// for a frame, as the game's frame loop plots, and only where windows were invalidated, as a screen
// that keeps its picture is: each setter of the tables must ask for a frame and change the picture.
// One change of each control is also kept as a pair of pictures, before and after, reviewed once
// by eye.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/browser/file_browser.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/graphs/bar_graph.h"
#include "ui/controls/graphs/graph_overlays.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/graphs/pie_graph.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/io/io_test_folder.h"

namespace look_changes_show {

using namespace ctltest;
using Grid = cIKWWinGrid;

struct Change {
    const char* what;
    std::function<void()> make;
    // False for a change that need not alter this picture (a default that only cells to come take),
    // which must still ask for a frame.
    bool shows = true;
};

cJNAutoRefCount<cIKWBuffer> Block(uint32 size, uint32 argb) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(size, size, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(argb, nullptr);
    return b;
}

class LookChanges : public ControlsWorld {
protected:
    LookChanges() : ControlsWorld(320, 240) {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size()) << "the starter skin of the built data folder";
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
        backdrop = AddProbe("backdrop", cJNRect(0, 0, 320, 240));
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff506070u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
    }
    // Plots as the frame loop does: only when a window asked for a frame since the last plot.
    bool PlotIfAsked() {
        if (screen.framesAsked == seen)
            return false;
        seen = screen.framesAsked;
        manager->Plot();
        return true;
    }
    void Settle() {
        manager->Plot();
        for (int i = 0; i < 4 && PlotIfAsked(); ++i) {
        }
    }
    void ExpectEachShows(const std::vector<Change>& changes) {
        for (const Change& change : changes) {
            Settle();
            const Picture before = PictureOf(screen.pixels);
            change.make();
            EXPECT_TRUE(PlotIfAsked()) << change.what << ": no frame asked for";
            if (change.shows)
                EXPECT_NE(PictureOf(screen.pixels), before) << change.what << ": the screen did not change";
        }
    }
    // The screen before and after a change, each compared with its picture.
    void ExpectPair(const std::string& name, const std::function<void()>& make) {
        Settle();
        EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), name + "_before"), "");
        make();
        EXPECT_TRUE(PlotIfAsked()) << name;
        EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), name + "_after"), "");
    }

    cJNAutoRefCount<cIKWFont> font;
    ProbeWin* backdrop = nullptr;
    int seen = -1;
};

TEST_F(LookChanges, Grid) {
    auto* g = Add(new cKWWinGrid(Grid::kFlagsDefault | Grid::kFlagOutline), cJNRect(10, 10, 310, 230), backdrop);
    g->SetFillColor(g->MakeFillColor(236, 232, 220));
    g->SetGridColors(g->MakeFillColor(150, 160, 170), g->MakeFillColor(190, 196, 204));
    g->SetHeaderSizes(20, 40);
    g->SetDefaultColumnWidth(80);
    for (int32 r = 0; r < 6; ++r)
        for (int32 c = 0; c < 3; ++c)
            g->SetCellTextValue(c, r, ("cell " + std::to_string(c) + "," + std::to_string(r)).c_str(), 0, 0, false);
    g->SetColumnHeading(0, cJNString("Name"));
    cJNAutoRefCount<cIKWBuffer> tile = Block(8, 0xff80a0c0u);
    struct Owner : cIKWMessageTarget {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 2; }
        uint32 Release() override { return 1; }
        bool DoMessage(cKWMessage& m) override {
            const auto* info = reinterpret_cast<const Grid::OwnerDrawInfo*>(m.data2);
            if (m.type != Grid::kMsgDrawCell || info->column != 1 || info->row != 1)
                return true;
            info->buffer->Fill(0xff30a050u, *info->clipRect, info->clipRect);
            return false;
        }
    } owner;
    ExpectEachShows({
        {"grid colours", [&] { g->SetGridColors(g->MakeFillColor(200, 40, 40), g->MakeFillColor(40, 40, 200)); }},
        {"font colour", [&] { g->SetDefaultFontColor(g->MakeFillColor(200, 0, 0), 0); }},
        {"font colour of a column", [&] { g->SetDefaultFontColorByColumns(g->MakeFillColor(0, 120, 0), 0, 1, 1); }},
        {"alignment", [&] { g->SetDefaultTextAlignment(Grid::kAlignRight); }, false},
        {"alignment of a column", [&] { g->SetDefaultTextAlignmentByColumns(2, 1, Grid::kAlignCenterH); }},
        {"cell gutters", [&] { g->SetCellGutters(12, 4, 2, 2); }},
        {"outline", [&] { g->SetOutlineUse(true, g->MakeFillColor(255, 255, 0)); }},
        {"background picture", [&] { g->SetBackgroundBitmap(tile.get()); }},
        {"default column width", [&] { g->SetDefaultColumnWidth(50); }, false},
        {"one column's width", [&] { g->SetColumnWidth(0, 1, 110); }},
        {"default row height", [&] { g->SetDefaultRowHeight(30); }},
        {"one row's height", [&] { g->SetRowHeight(2, 1, 44); }},
        {"a heading", [&] { g->SetColumnHeading(1, cJNString("Residents")); }},
        {"headings cleared", [&] { g->ClearAllColumnHeadings(); }},
        {"cell limits", [&] { g->SetCellLimits(2, 3); }},
        {"fixed ranges off", [&] { g->EnableFixedRanges(false, false); }},
        {"an owner that draws", [&] { g->SetOwnerDrawNotification(&owner); }},
        {"the owner gone", [&] { g->SetOwnerDrawNotification(nullptr); }},
    });
    ExpectPair("grid_look", [&] {
        g->SetGridColors(g->MakeFillColor(220, 60, 40), g->MakeFillColor(60, 90, 220));
        g->SetColumnWidth(0, 1, 60);
    });
}

TEST_F(LookChanges, TreeView) {
    auto* tree = Add(new cKWWinTreeView, cJNRect(10, 10, 200, 200), backdrop);
    const int32 city = tree->InsertNode(0, cIKWWinTreeView::kInsertLast, cJNString("Cities"), nullptr);
    for (const char* name : {"Northfield", "Southby", "Eastwick"})
        tree->InsertNode(city, cIKWWinTreeView::kInsertLast, cJNString(name), nullptr);
    tree->SetNodeExpanded(city, true);
    cJNAutoRefCount<cIKWBuffer> red = Block(9, 0xffd03030u), green = Block(9, 0xff30d030u);
    ExpectEachShows({
        {"lines", [&] { tree->SetLineProperties(0xffff0000u, 2); }},
        {"a default image", [&] { tree->AddDefaultImage(cIKWWinTreeView::TV_DefaultImageHandle(0), red.get(), cJNRect()); }},
        {"a taller image", [&] { tree->AddImage(Block(20, 0xff3030d0u).get(), cJNRect()); }},
        {"the default image gone", [&] { tree->AddDefaultImage(cIKWWinTreeView::TV_DefaultImageHandle(0), nullptr, cJNRect()); }},
    });
    const int32 image = tree->AddImage(green.get(), cJNRect());
    for (int32 slot = 0; slot < 4; ++slot)
        tree->SetNodeIcon(city, slot, image);
    ExpectEachShows({{"the image list cleared", [&] { tree->ClearImageList(); }}});
    ExpectPair("tree_look", [&] { tree->SetLineProperties(0xff2060ffu, 1); });
}

TEST_F(LookChanges, FileBrowser) {
    TestFolder root;
    root.MakeFolder("Saved/Old towns");
    root.WriteFile("Saved/Harbour.cty", "x");
    auto* browser = new cKWWinFileBrowser;
    browser->SetRootFolders({root / "Saved"});
    browser->SetBackgroundColor(browser->MakeFillColor(124, 144, 255));
    Add(browser, cJNRect(2, 2, 318, 238), backdrop);
    ExpectEachShows({
        {"the folder icon", [&] { browser->SetIconBuffer(cKWWinFileBrowser::kIconFolder, Block(12, 0xffff00ffu).get()); }},
        {"no background", [&] { browser->SetBackgroundTransparent(true); }},
    });
    ExpectPair("file_browser_look", [&] { browser->SetIconBuffer(cKWWinFileBrowser::kIconFile, Block(12, 0xff00c0c0u).get()); });
}

TEST_F(LookChanges, Charts) {
    auto* line = Add(new cKWLineGraph, cJNRect(0, 0, 160, 120), backdrop);
    line->SetSeriesCount(1);
    line->SetData(std::vector<float>{1, 4, 2, 6}, 0);
    auto* bar = Add(new cKWBarGraph, cJNRect(160, 0, 320, 120), backdrop);
    bar->SetSeriesCount(1);
    bar->SetData(std::vector<float>{3, 1, 4}, 0);
    auto* pie = Add(new cKWPieGraph, cJNRect(0, 120, 160, 240), backdrop);
    for (float v : {3.0f, 5.0f, 2.0f})
        pie->InsertData(v, 0xffffffffu);
    ExpectEachShows({
        {"background colour", [&] { line->SetBackgroundFillColor(line->MakeFillColor(255, 240, 200)); }},
        {"title", [&] {
             line->SetTitleFont(font, 0xff000000u);
             line->SetTitle("Jobs", true);
         }},
        {"graph area fill", [&] {
             line->SetGraphAreaOutlineAndFill(true, true);
             line->SetGraphAreaFillColor(0xff2040a0u);
         }},
        {"series colour", [&] { line->SetSeriesColor(0xffff0000u, 0); }},
        {"data", [&] { line->SetData(std::vector<float>{6, 1, 5, 0}, 0); }},
        {"axis maximum", [&] { line->SetAxisMaxValue(cIKWGraph::kAxisY, 20.0f); }},
        {"an overlay line", [&] {
             MiscGraphLine* item = line->AddMiscGraphLine();
             item->x1 = 5;
             item->y1 = 5;
             item->x2 = 150;
             item->y2 = 110;
             item->colour = 0xff00ff00u;
         }},
        {"bar colour", [&] { bar->SetBarFillColor(0xff00a0ffu, 0); }},
        {"bar data", [&] { bar->SetData(std::vector<float>{1, 5, 2}, 0); }},
        {"slice colour", [&] { pie->SetSeriesColor(0xffff8000u, 1, 0xff000000u); }},
        {"slice data", [&] { pie->SetData(9.0f, 2); }},
    });
    ExpectPair("charts_look", [&] {
        bar->SetBarFillColor(0xffd03030u, 0);
        pie->SetSeriesColor(0xff30d030u, 0, 0xff000000u);
    });
}

} // namespace look_changes_show
