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

namespace {

// Windows as wide or tall as the coordinate range, or lying at its ends on every side, shown (plain,
// buffered, blended or plotted late, in the main window or in a panel), repainted, then destroyed
// while shown or after being hidden: each step leaves the picture a whole plot draws, and a window
// changed afterwards is drawn again where the wide one lay.
TEST_F(PartialPlot, WindowsAtTheEndsOfTheCoordinateRangeLeaveLaterPlotsWhole) {
    const cJNRect areas[] = {
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {-1, 0, INT32_MAX, 20},   // 2^31 wide
        {0, -1, 20, INT32_MAX},   // 2^31 tall
        {INT32_MIN, 0, 10, 20},   // from the left end
        {0, INT32_MIN, 20, 10},   // from the top end
        {0, 0, INT32_MAX, 20},    // to the right end
        {0, 0, 20, INT32_MAX},    // to the bottom end
        {INT32_MAX - 5, 0, INT32_MAX, 20},
        {0, INT32_MAX - 5, 20, INT32_MAX},
        {INT32_MIN, INT32_MIN, -1, -1},
    };
    ProbeWin* backdrop = Filled("backdrop", {0, 0, kScreenWidth, kScreenHeight}, 0xff101010);
    backdrop->SetFlag(cIKWWin::kWinFlagSortable, false);
    ProbeWin* dot = Filled("dot", {4, 4, 8, 8}, 0xff00ff00);
    ProbeWin* panel = Filled("panel", {10, 10, 60, 40}, 0xff404040);
    manager->Plot();

    // The picture a plot leaves against the one a whole plot on a cleared screen draws: the first
    // pixel that differs, or nothing.
    auto differs = [&]() -> std::string {
        manager->Plot();
        const std::vector<uint32> partial = Snapshot();
        screen.keepsPicture = false;
        screen.Clear(0xff000000u);
        manager->Plot();
        screen.keepsPicture = true;
        const std::vector<uint32> whole = Snapshot();
        for (size_t i = 0; i < partial.size(); ++i) {
            if (partial[i] != whole[i])
                return "(" + std::to_string(i % kScreenWidth) + ", " + std::to_string(i / kScreenWidth) + ")";
        }
        return "";
    };
    const uint32 flags[] = {0, cIKWWin::kWinFlagPBuff, cIKWWin::kWinFlagAlphaBlend, cIKWWin::kWinFlagDelayedPlot};
    for (const cJNRect& area : areas) {
        for (uint32 flag : flags) {
            for (int way = 0; way < 4; ++way) {
                const bool inPanel = (way & 1) != 0, hiddenFirst = (way & 2) != 0;
                const std::string what = std::to_string(area.left) + "," + std::to_string(area.top) + "," +
                                         std::to_string(area.right) + "," + std::to_string(area.bottom) +
                                         " flag " + std::to_string(flag) + " way " + std::to_string(way);
                ProbeWin* wide = Filled("wide", area, 0xff0000ff, inPanel ? panel : nullptr);
                if (flag != 0) {
                    wide->SetFlag(flag, true);
                    wide->InvalidateSelfAndParents();
                }
                // Each step with a small change elsewhere, as the game has while a window opens or
                // closes: the plot redraws only around what changed.
                auto blink = [&](ProbeWin* w) {
                    colours[w] ^= 0x00ffff00u;
                    w->InvalidateSelfAndParents();
                };
                blink(dot);
                EXPECT_EQ(differs(), "") << what << " shown";
                // Repainted where it lies: the damage is its own area, joined to the dot's.
                blink(wide);
                blink(dot);
                EXPECT_EQ(differs(), "") << what << " repainted";
                if (hiddenFirst) {
                    wide->HideWindow();
                    blink(dot);
                    EXPECT_EQ(differs(), "") << what << " hidden";
                }
                windows.pop_back();
                colours.erase(wide);
                manager->DestroyWindow(wide);
                manager->ProcessPostedMessages();
                blink(dot);
                EXPECT_EQ(differs(), "") << what << " destroyed";
                blink(dot);
                blink(panel);
                manager->Plot();
                EXPECT_EQ(screen.Pixel(5, 5), colours[dot]) << what;
                EXPECT_EQ(screen.Pixel(30, 30), colours[panel]) << what;
                EXPECT_EQ(differs(), "") << what << " later";
            }
        }
    }
}

} // namespace
