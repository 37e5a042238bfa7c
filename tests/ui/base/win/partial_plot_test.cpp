// A screen that keeps its picture is redrawn only around what changed. Whatever a caller does to
// the tree between two plots through the window's own operations (showing and hiding, moving and
// sizing, z-order, private buffers, blending and shading, fills repainted on invalidation, moving a
// window to another parent), the picture left must be the one a whole plot on a cleared screen
// draws (where a buffered window was not invalidated, both show the picture it holds). On a
// difference both pictures are written to the test's scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "gdriver/png_file.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

class PartialPlot : public ToolkitWorld {
protected:
    // Fills its own rectangle in its colour, which may be translucent.
    ProbeWin* Filled(const std::string& name, cJNRect area, uint32 argb, cIKWWin* parent = nullptr) {
        ProbeWin* w = Add(name, area, parent);
        colours[w] = argb;
        w->onPaint = [this](ProbeWin& self) {
            cIKWDrawContext* context = self.GetDrawContext();
            if (context == nullptr)
                return;
            context->SetColor(colours[&self]);
            context->Fill(*self.GetAreaToDrawTo());
        };
        windows.push_back(w);
        return w;
    }
    std::vector<uint32> Snapshot() {
        std::vector<uint32> pixels;
        for (int32 y = 0; y < kScreenHeight; ++y) {
            for (int32 x = 0; x < kScreenWidth; ++x)
                pixels.push_back(screen.Pixel(x, y) | 0xff000000u);
        }
        return pixels;
    }
    static std::string Scratch() {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        return tmp != nullptr ? tmp : "/tmp";
    }

    std::map<cIKWWin*, uint32> colours;
    std::vector<ProbeWin*> windows;
};

// Children are not clipped to their parents: one lying outside its parent appears where it stands
// when it is shown.
TEST_F(PartialPlot, AChildOutsideItsParentAppearsWhereItStands) {
    ProbeWin* strip = Filled("strip", {0, 0, 64, 4}, 0xff404040);
    ProbeWin* menu = Filled("menu", {10, 10, 30, 30}, 0xffe0e0e0, strip);
    menu->HideWindow();
    manager->Plot();
    EXPECT_EQ(screen.Pixel(20, 20), 0xff000000u);
    menu->ShowWindow();
    manager->Plot();
    EXPECT_EQ(screen.Pixel(20, 20), 0xffe0e0e0u);
}

// A buffered panel composed again for one of its children presents its whole picture, which may
// hold changes that did not invalidate it (a child sized inside it).
TEST_F(PartialPlot, APanelComposedAgainForOneChildShowsItsWholePicture) {
    ProbeWin* panel = Filled("panel", {0, 0, 40, 40}, 0xff2040a0);
    ProbeWin* grown = Filled("grown", {2, 2, 6, 6}, 0xff20a040, panel);
    ProbeWin* blinker = Filled("blinker", {30, 30, 34, 34}, 0xffc0c020, panel);
    panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
    manager->Plot();
    grown->SetSize(20, 20); // no invalidation: the panel still holds the small child
    manager->Plot();
    EXPECT_EQ(screen.Pixel(15, 15), 0xff2040a0u);
    colours[blinker] = 0xffff0000u;
    blinker->InvalidateSelfAndParents();
    manager->Plot();
    EXPECT_EQ(screen.Pixel(31, 31), 0xffff0000u);
    EXPECT_EQ(screen.Pixel(15, 15), 0xff20a040u) << "the panel's new picture, as a whole plot shows it";
}

TEST_F(PartialPlot, EveryChangeBetweenPlotsLeavesThePictureAWholePlotDraws) {
    // An opaque backdrop behind everything, as the game always has one: translucent windows are
    // then drawn over the same picture in both plots.
    ProbeWin* backdrop = Filled("backdrop", {0, 0, kScreenWidth, kScreenHeight}, 0xff101010);
    backdrop->SetFlag(cIKWWin::kWinFlagSortable, false);
    windows.clear();
    ProbeWin* panel = Filled("panel", {4, 4, 44, 36}, 0xff2040a0);
    Filled("button", {2, 2, 14, 10}, 0xffc0c020, panel);
    ProbeWin* list = Filled("list", {16, 6, 36, 28}, 0xff20a040, panel);
    Filled("row", {1, 1, 18, 6}, 0x80ff0000, list);
    ProbeWin* tip = Filled("tip", {30, 20, 60, 44}, 0xa0ffffff);
    Filled("icon", {3, 3, 9, 9}, 0xff8000ff, tip);
    Filled("corner", {50, 2, 62, 14}, 0xff00c0c0);
    panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
    tip->SetFlag(cIKWWin::kWinFlagAlphaBlend, true);
    manager->Plot();

    std::mt19937 random;
    auto pick = [&](size_t n) { return size_t(random() % n); };
    std::string done;
    for (int step = 0; step < 4000; ++step) {
        if (step % 500 == 0)
            random.seed(uint32(step / 500 + 1)); // eight short runs from fixed seeds

        ProbeWin* w = windows[pick(windows.size())];
        const int op = int(pick(12));
        if (step % 500 == 0)
            done.clear();
        done += std::to_string(step) + ":" + w->name + " op" + std::to_string(op) + "\n";
        switch (op) {
        case 0: w->IsVisible() ? w->HideWindow() : w->ShowWindow(); break;
        case 1: w->KWWinOffset(int32(pick(9)) - 4, int32(pick(9)) - 4); break;
        case 2: w->SetSize(int32(pick(24)) + 1, int32(pick(20)) + 1); break;
        case 3: w->PullToFront(); break;
        case 4: w->SendToBack(); break;
        case 5:
            colours[w] = (colours[w] & 0xff000000u) | (uint32(random()) & 0x00ffffffu);
            w->InvalidateSelfAndParents();
            break;
        case 6: w->SetFlag(cIKWWin::kWinFlagPBuff, !w->GetFlag(cIKWWin::kWinFlagPBuff)); break;
        case 7:
            w->SetFlag(cIKWWin::kWinFlagAlphaBlend, !w->GetFlag(cIKWWin::kWinFlagAlphaBlend));
            w->InvalidateSelfAndParents();
            break;
        case 8:
            w->SetShadeColor(cJNColor(0xff000000u | (uint32(random()) & 0x00ffffffu)));
            w->SetFlag(cIKWWin::kWinFlagShade, true);
            w->InvalidateSelfAndParents();
            break;
        case 9: {
            // To another parent: the main window or a window outside its own branch.
            cIKWWin* to = Main();
            ProbeWin* other = windows[pick(windows.size())];
            if (other != w && !other->IsWinInParentChain(w))
                to = other;
            cIKWWin* from = w->GetParentWin();
            if (to == from)
                break;
            w->AddRef();
            from->ChildRemove(w);
            EXPECT_TRUE(to->ChildAdd(w)) << done;
            w->Release();
            break;
        }
        case 10: w->MoveRelativeTo(windows[pick(windows.size())], pick(2) == 0); break;
        default: {
            cKWMessage move{nKWWinMsg::kMouseMove, nKWWinMsg::Word(int32(pick(64))),
                            nKWWinMsg::Word(int32(pick(48))), 0};
            manager->ProcessMouseMessage(move);
            break;
        }
        }
        manager->Plot();
        const std::vector<uint32> partial = Snapshot();

        // A whole plot: the screen cleared and drawn again entire, buffered windows that were not
        // invalidated presenting the pictures they hold.
        screen.keepsPicture = false;
        screen.Clear(0xff000000u);
        manager->Plot();
        screen.keepsPicture = true;
        const std::vector<uint32> whole = Snapshot();
        if (partial != whole) {
            size_t first = 0, count = 0;
            for (size_t i = partial.size(); i-- > 0;) {
                if (partial[i] != whole[i]) {
                    first = i;
                    ++count;
                }
            }
            char at[96];
            std::snprintf(at, sizeof at, "%zu pixels, the first at (%zu, %zu): %08x drawn, %08x whole", count,
                          first % kScreenWidth, first / kScreenWidth, partial[first], whole[first]);
            const std::string base = Scratch() + "/partial_plot_step" + std::to_string(step);
            WriteOpaquePNG(base + ".partial.png", kScreenWidth, kScreenHeight, partial);
            WriteOpaquePNG(base + ".whole.png", kScreenWidth, kScreenHeight, whole);
            FAIL() << "the picture differs from a whole plot after step " << step << " in " << at << " (written to " << base
                   << ".*.png); the steps:\n"
                   << done;
        }
    }
}

} // namespace
