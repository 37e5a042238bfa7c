// Each control's painter keeps to the clip it is given. The screen (or the window's own buffer) is
// filled with a colour no control draws, the control is painted as the window manager paints it
// (its draw context placed at the window and clipped to the window and to a rectangle smaller than
// it), and not one pixel outside that rectangle may change: a painter writing past its clip (text
// blended straight into the buffer with the control's own clip, a turned label copied into the
// buffer's pixels) would make the window manager redraw the whole window for any change inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/controls/browser/file_browser.h"
#include "ui/controls/graphs/bar_graph.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/graphs/pie_graph.h"
#include "ui/controls/graphs/scatter_graph.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/io/io_test_folder.h"

namespace painters_keep_to_clip {

using namespace ctltest;
constexpr uint32 kSentinel = 0xff13579bu;

class PaintersKeepToClip : public ControlsWorld {
protected:
    PaintersKeepToClip() : ControlsWorld(320, 240) {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size()) << "the starter skin of the built data folder";
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
    }

    // Paints the window alone into the buffer it draws to, filled with the sentinel first, with the
    // draw context set as the window manager sets it and clipped to `clip` too (in the window's
    // own coordinates); the number of pixels outside `clip` that changed, and the picture.
    int64 PixelsOutside(cIKWWin* window, cJNRect clip, Picture* painted = nullptr) {
        manager->Plot(); // lays the control out as a first paint does
        cIKWBuffer* target = window->GetBufferToDrawTo();
        cIKWDrawContext* context = window->GetDrawContext();
        EXPECT_NE(target, nullptr);
        EXPECT_NE(context, nullptr);
        if (target == nullptr || context == nullptr)
            return -1;
        const bool own = window->GetPrivateBuffer() != nullptr;
        const cJNRect at = own ? cJNRect(0, 0, window->GetW(), window->GetH()) : *window->GetAreaAbsolute();
        const cJNRect clipAt(at.left + clip.left, at.top + clip.top, at.left + clip.right, at.top + clip.bottom);
        target->Fill(target->ConvertRGBValueToNative(0x13, 0x57, 0x9b), nullptr);
        context->PushTransform();
        context->OffsetAbsolute(cJNPoint(at.left, at.top));
        context->ClipReset();
        context->ClipAbsolute(at);
        context->ClipAbsolute(clipAt);
        context->PushState();
        context->ResetToDefaultState();
        context->SetAlphaBlend(0);
        context->SetBltModulate(false);
        context->SetColor(0xffffffffu);
        context->Resume();
        window->KWPaint();
        context->Suspend();
        context->PopState();
        context->PopTransform();
        const Picture picture = PictureOf(target);
        int64 outside = 0, inside = 0;
        for (uint32 y = 0; y < picture.height; ++y) {
            for (uint32 x = 0; x < picture.width; ++x) {
                const bool changed = (picture.pixels[y * picture.width + x] | 0xff000000u) != kSentinel;
                const bool in = int32(x) >= clipAt.left && int32(x) < clipAt.right && int32(y) >= clipAt.top &&
                                int32(y) < clipAt.bottom;
                (in ? inside : outside) += changed ? 1 : 0;
            }
        }
        EXPECT_GT(inside, 0) << "the painter drew nothing inside the clip, so the test shows nothing";
        if (painted != nullptr)
            *painted = picture;
        return outside;
    }
    // Three clips that cut the window through its middle, its top left and its bottom right: nothing
    // changes outside them, and inside each the picture is the one the whole window's paint draws.
    void ExpectKeptToClips(cIKWWin* window, const std::string& what) {
        const int32 w = window->GetW(), h = window->GetH();
        Picture whole;
        PixelsOutside(window, cJNRect(0, 0, w, h), &whole);
        const bool own = window->GetPrivateBuffer() != nullptr;
        const cJNRect at = own ? cJNRect(0, 0, w, h) : *window->GetAreaAbsolute();
        const cJNRect clips[] = {{w / 4, h / 4, w * 3 / 4, h * 3 / 4}, {0, 0, w / 2, h / 3}, {w / 3, h / 2, w, h}};
        for (const cJNRect& clip : clips) {
            const std::string where = what + " clipped to " + std::to_string(clip.left) + "," +
                                      std::to_string(clip.top) + " - " + std::to_string(clip.right) + "," +
                                      std::to_string(clip.bottom);
            Picture part;
            EXPECT_EQ(PixelsOutside(window, clip, &part), 0) << where;
            int64 differing = 0;
            const int32 bottom = std::min(at.top + clip.bottom, int32(whole.height));
            const int32 right = std::min(at.left + clip.right, int32(whole.width));
            for (int32 y = at.top + clip.top; y < bottom; ++y)
                for (int32 x = at.left + clip.left; x < right; ++x)
                    differing += (part.pixels[size_t(y) * part.width + size_t(x)] | 0xff000000u) !=
                                 (whole.pixels[size_t(y) * whole.width + size_t(x)] | 0xff000000u);
            EXPECT_EQ(differing, 0) << where << ": pixels inside that differ from the whole window's paint";
        }
    }

    cJNAutoRefCount<cIKWFont> font;
};

TEST_F(PaintersKeepToClip, GridTreeAndListBox) {
    auto* grid = Add(new cKWWinGrid(cIKWWinGrid::kFlagsDefault | cIKWWinGrid::kFlagAutoHeadings |
                                    cIKWWinGrid::kFlagOutline | cIKWWinGrid::kFlagGridOutline),
                     cJNRect(10, 10, 250, 170));
    grid->SetFillColor(grid->MakeFillColor(236, 232, 220));
    grid->SetGridColors(grid->MakeFillColor(150, 160, 170), grid->MakeFillColor(190, 196, 204));
    grid->SetHeaderSizes(20, 56);
    grid->SetDefaultColumnWidth(70);
    grid->SetCellLimits(6, 20);
    for (int32 r = 0; r < 20; ++r)
        for (int32 c = 0; c < 6; ++c)
            grid->SetCellTextValue(c, r, "Harbourside 12,400", 0, 0, false);
    cJNAutoRefCount<cKWBuffer> icon(new cKWBuffer);
    icon->Init(40, 40, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    icon->Fill(0xffd04030u, nullptr);
    grid->SetCellBitmap(1, 1, icon.get(), 0);
    grid->SetSelection(0, 2);
    ExpectKeptToClips(grid, "grid");

    auto* overlap = Add(new cKWWinGrid(cIKWWinGrid::kFlagColumnGrid | cIKWWinGrid::kFlagRowGrid |
                                       cIKWWinGrid::kFlagOpaqueBackground | cIKWWinGrid::kFlagCellOverlap |
                                       cIKWWinGrid::kFlagHighlightCellData | cIKWWinGrid::kFlagPastLastRow),
                        cJNRect(10, 180, 250, 235));
    overlap->SetFillColor(overlap->MakeFillColor(236, 232, 220));
    overlap->SetCellTextValue(0, 0, "A long note runs on over its neighbours and on", 0, 0, false);
    overlap->SetCellTextValue(0, 1, "Picked, highlighted text only", 0, 0, false);
    overlap->AddCellToSelection(0, 1, true);
    ExpectKeptToClips(overlap, "overlapping grid");

    auto* tree = Add(new cKWWinTreeView, cJNRect(20, 20, 200, 200));
    tree->SetTVFlag(cIKWWinTreeView::kDisplayRoot, true);
    tree->SetNodeText(0, cJNString("Cities of the valley"));
    for (int i = 0; i < 14; ++i) {
        const int32 node = tree->InsertNode(0, cIKWWinTreeView::kInsertLast,
                                            cJNString(("Northfield " + std::to_string(i)).c_str()), nullptr);
        tree->InsertNode(node, cIKWWinTreeView::kInsertLast, cJNString("Old Town"), nullptr);
        tree->SetNodeExpanded(node, i % 2 == 0);
    }
    tree->SetNodeExpanded(0, true);
    tree->AddSelection(1, true);
    ExpectKeptToClips(tree, "tree");

    auto* box = Add(new cKWWinListBox, cJNRect(30, 30, 200, 210));
    box->SetFont(font);
    for (int i = 0; i < 30; ++i)
        box->InsertString(cJNString(("Eastgate residents " + std::to_string(i)).c_str()), -2, uint32(i));
    box->SetSelection(2, false);
    ExpectKeptToClips(box, "list box");
}

TEST_F(PaintersKeepToClip, FileBrowserAndItsLists) {
    TestFolder root;
    root.MakeFolder("Saved cities/Old towns");
    for (const char* file : {"Harbour.cty", "Millbrook.cty", "A rather long city name for a small list.cty"})
        root.WriteFile(std::string("Saved cities/") + file, "x");
    auto* browser = new cKWWinFileBrowser;
    browser->SetRootFolders({root / "Saved cities"});
    browser->SetBackgroundColor(browser->MakeFillColor(124, 144, 255));
    Add(browser, cJNRect(2, 2, 318, 238));
    manager->Plot();
    ExpectKeptToClips(browser, "file browser");
    cIKWWin* list = browser->GetChildControl(cKWWinFileBrowser::kFileListID);
    ASSERT_NE(list, nullptr);
    ExpectKeptToClips(list, "file list");
}

TEST_F(PaintersKeepToClip, Charts) {
    cJNAutoRefCount<cIKWFont> title = SansFont(14);
    const auto dress = [&](cKWGraph* g) {
        g->SetTitleFont(title, 0xff000000u);
        g->SetTitle("Population by month", true);
        for (cIKWGraph::Axis a : {cIKWGraph::kAxisX, cIKWGraph::kAxisY}) {
            g->SetAxisTickFont(a, font, 0xff000000u);
            g->SetAxisLabelFont(a, font, 0xff000000u);
        }
        g->SetAxisLabel(cIKWGraph::kAxisX, "Month", true);
        g->SetAxisLabel(cIKWGraph::kAxisY, "People", true);
        g->SetAxisLabelRotation(cIKWGraph::kAxisY, cIKWGraph::kRotate90);
        g->SetBackgroundOutlineColor(0xff000000u);
    };
    auto* line = Add(new cKWLineGraph, cJNRect(0, 0, 300, 220));
    dress(line);
    line->SetSeriesCount(1);
    line->SetData(std::vector<float>{120, 180, 260, 240, 310, 400}, 0);
    ExpectKeptToClips(line, "line chart");
    line->HideWindow();

    auto* bar = Add(new cKWBarGraph, cJNRect(0, 0, 300, 220));
    dress(bar);
    bar->SetSeriesCount(2);
    bar->SetData(std::vector<float>{3, 5, 2, 7}, 0);
    bar->SetData(std::vector<float>{4, 1, 6, 2}, 1);
    ExpectKeptToClips(bar, "bar chart");
    bar->HideWindow();

    auto* scatter = Add(new cKWScatterGraph, cJNRect(0, 0, 300, 220));
    dress(scatter);
    scatter->SetSeriesCount(1);
    scatter->SetData(std::vector<cJN2DPointFloat32>{{1, 2}, {3, 5}, {4, 1}, {6, 7}}, 0);
    ExpectKeptToClips(scatter, "scatter chart");
    scatter->HideWindow();

    auto* pie = Add(new cKWPieGraph, cJNRect(0, 0, 300, 220));
    dress(pie);
    for (float v : {3.0f, 5.0f, 2.0f, 7.0f})
        pie->InsertData(v, 0xffffffffu);
    ExpectKeptToClips(pie, "pie chart");
}

} // namespace painters_keep_to_clip
