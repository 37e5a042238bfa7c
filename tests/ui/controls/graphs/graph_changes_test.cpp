// Charts whose data change while they are shown, and pies of awkward shares: values added, taken
// away and all removed between redraws, the window resized, a pie of one slice, a slice of nothing
// between two others, and slices that sum to nothing. Each picture is checked by its colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/graphs/bar_graph.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/graphs/pie_graph.h"
#include "ui/controls/graphs/scatter_graph.h"
#include "ui/fakes/fixed_font.h"

namespace graph_changes {

using namespace ctltest;
constexpr cIKWGraph::Axis X = cIKWGraph::kAxisX;
constexpr uint32 kLast = 0xffffffffu;
constexpr uint32 kWhite = 0xffffffffu, kRed = 0xffd03030u, kBlue = 0xff3050c0u, kGreen = 0xff40a040u,
                 kBlack = 0xff101010u, kGrey = 0xffc8c8c8u, kClear = 0xff00c0c0u;

cJNAutoRefCount<cIKWBuffer> Canvas(uint32 w, uint32 h) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(kWhite, nullptr);
    return b;
}

std::map<uint32, int> Colours(cIKWBuffer* b) {
    std::map<uint32, int> n;
    for (uint32 p : PictureOf(b).pixels)
        ++n[p | 0xff000000u];
    return n;
}

// Writes the picture a failed check got into the test's scratch folder, and says where (called only
// from a failure's message).
std::string Keep(cIKWBuffer* b, const std::string& name) {
    const char* folder = std::getenv("VELDRANE_TEST_TMP");
    const std::string path =
        (folder != nullptr ? std::string(folder) + "/" : ::testing::TempDir()) + name + ".png";
    WritePng(path, PictureOf(b));
    return "picture: " + path;
}

class GraphChanges : public ControlsWorld {
protected:
    GraphChanges() : ControlsWorld(320, 240) {}
    cKWPieGraph* Pie(std::initializer_list<float> values) {
        auto* pie = Add(new cKWPieGraph, cJNRect(0, 0, 200, 200));
        pie->SetGraphArea(cJNRect(20, 20, 180, 180));
        for (float v : values)
            pie->InsertData(v, kLast);
        const uint32 colours[] = {kRed, kBlue, kGreen};
        for (uint32 i = 0; i < values.size() && i < 3; ++i)
            pie->SetSeriesColor(colours[i], i, 0xff000000u);
        return pie;
    }
};

// A slice of nothing has no area: it colours none of its neighbours' pixels.
TEST_F(GraphChanges, APieSliceOfNothingTakesNoPixels) {
    struct Case {
        const char* what;
        std::initializer_list<float> values;
        bool red, blue, green; // which colours may show
    };
    const Case cases[] = {
        {"one slice fills the disk", {5}, true, false, false},
        {"nothing between two halves", {1, 0, 1}, true, false, true},
        {"nothing first", {0, 1, 2}, false, true, true},
        {"nothing last", {1, 2, 0}, true, true, false},
        {"all nothing", {0, 0, 0}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* pie = Pie(c.values);
        auto target = Canvas(200, 200);
        ASSERT_TRUE(pie->CompleteRedraw(target));
        auto n = Colours(target);
        const std::string name = "pie_" + std::to_string(&c - cases);
        EXPECT_EQ(n[kRed] > 1000, c.red) << n[kRed] << " " << Keep(target, name);
        EXPECT_EQ(n[kBlue] > 1000, c.blue) << n[kBlue] << " " << Keep(target, name);
        EXPECT_EQ(n[kGreen] > 1000, c.green) << n[kGreen] << " " << Keep(target, name);
        if (c.red || c.blue || c.green)
            EXPECT_LT(n[0xffeeeeeeu], 200)
                << "the disk's own grey shows only where no slice covers it " << Keep(target, name);
        manager->DestroyWindow(pie);
    }
}

// Two slices wherever their radii fall, and a budget item of nothing or of next to nothing between
// them, in the flat and the 3D view: each slice keeps its own colour (a fill that ran round the end
// of a radius, or started from a slice with no pixels of its own, painted a neighbour over), and
// the item of nothing shows as a line at most.
TEST_F(GraphChanges, EverySliceKeepsItsColourWhereverItsRadiiFall) {
    // The 3D view's masks: a disk with a dark rim round its top face and a neutral shade.
    const int32 w = 160, h = 80, depth = 12;
    auto disk = Canvas(w, h);
    disk->Fill(0xffff00ffu, nullptr);
    cJNAutoRefCount<cIKWBuffer> shade(new cKWBuffer);
    ASSERT_TRUE(shade->Init(w, h + depth, MakeColorType(cKWBufferColorType::kColorType8Bit)));
    shade->Fill(128, nullptr);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            const float dx = (float(x) + 0.5f - 80.0f) / 78.0f, dy = (float(y) + 0.5f - 40.0f) / 38.0f;
            const float ix = (float(x) + 0.5f - 80.0f) / 76.5f, iy = (float(y) + 0.5f - 40.0f) / 36.5f;
            if (dx * dx + dy * dy <= 1.0f)
                disk->SetPixel(x, y, ix * ix + iy * iy <= 1.0f ? 0xffeeeeeeu : 0xff303030u);
        }
    disk->SetTransparency(0xffff00ffu);
    for (bool threeD : {false, true})
        for (float small : {-1.0f, 0.0f, 0.01f})
            for (int k = 1; k < 100; k += 3) {
                SCOPED_TRACE(::testing::Message() << (threeD ? "3D " : "flat ") << k << "% then " << small);
                // -1: no slice between; the last slice is then the second colour's.
                auto* pie =
                    small < 0.0f ? Pie({float(k), float(100 - k)}) : Pie({float(k), small, float(100 - k)});
                if (small < 0.0f)
                    pie->SetSeriesColor(kGreen, 1, 0xff000000u);
                if (threeD)
                    pie->Set3DViewMaskBuffers(shade, disk);
                auto target = Canvas(200, 200);
                ASSERT_TRUE(pie->CompleteRedraw(target));
                auto n = Colours(target);
                const std::string name = std::string("pie_") + (threeD ? "3d_" : "flat_") + std::to_string(k);
                EXPECT_GT(n[kRed], 0) << Keep(target, name);
                EXPECT_GT(n[kGreen], 0) << Keep(target, name);
                EXPECT_LT(n[kBlue], 60) << Keep(target, name);
                manager->DestroyWindow(pie);
            }
}

// A line chart in the game's graphs window: shown, then its values grow, are cut back and all go,
// and the window is made smaller and larger again; each paint shows what the data hold now and
// draws nothing outside the window.
TEST_F(GraphChanges, ALineChartWhoseDataChangeWhileShown) {
    auto* g = Add(new cKWLineGraph, cJNRect(10, 10, 310, 230));
    // Lines in colours other than the toolkit's transparent black, which would show what lay beneath.
    g->SetTickColor(kGrey);
    g->SetBackgroundOutlineColor(kBlack);
    g->SetGraphAreaOutlineColor(kBlack);
    g->SetMinorTickUsage(X, 1);
    g->SetAxisTickTextDrawing(X, 1);
    g->SetSeriesCount(2);
    g->SetSeriesColor(kRed, 0);
    g->SetSeriesColor(kBlue, 1);
    g->SetData(std::vector<float>{120, 180, 260, 240}, 0);
    g->SetData(std::vector<float>{60, 90, 80, 150}, 1);
    for (uint32 i = 0; i < 4; ++i)
        g->InsertCategoryName("m", i);
    manager->Plot();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool red, blue, green;
    };
    const Step steps[] = {
        {"a value more in each",
         [&] {
             g->InsertData(300, 0, kLast);
             g->InsertData(100, 1, kLast);
         },
         true, true, false},
        {"the second series gone", [&] { g->RemoveSeries(1); }, true, false, false},
        {"all but one value gone",
         [&] {
             while (g->Series(0).size() > 1)
                 g->RemoveData(0, 0);
         },
         false, false, false},
        {"every series gone", [&] { g->RemoveAllSeries(); }, false, false, false},
        {"a new series of two",
         [&] {
             g->SetSeriesCount(1);
             g->SetSeriesColor(kGreen, 0);
             g->SetData(std::vector<float>{10, 20}, 0);
         },
         false, false, true},
        // The automatic area stays as the first paint fixed it: the low line lies below a window
        // 80 pixels high.
        {"the window made smaller", [&] { g->SetArea(cJNRect(10, 10, 110, 90)); }, false, false, false},
        {"and larger again", [&] { g->SetArea(cJNRect(0, 0, 320, 240)); }, false, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        g->InvalidateSelfAndParents();
        screen.Clear(kClear);
        manager->Plot();
        auto n = Colours(screen.pixels);
        const cJNRect a = *g->GetArea();
        for (int32 y = 0; y < 240; ++y)
            for (int32 x = 0; x < 320; ++x)
                if (x < a.left || x >= a.right || y < a.top || y >= a.bottom)
                    ASSERT_EQ(screen.Pixel(x, y), kClear)
                        << x << "," << y << " " << Keep(screen.pixels, "line");
        const std::string name = "line_" + std::to_string(&s - steps);
        EXPECT_EQ(n[kRed] > 0, s.red) << Keep(screen.pixels, name);
        EXPECT_EQ(n[kBlue] > 0, s.blue) << Keep(screen.pixels, name);
        EXPECT_EQ(n[kGreen] > 0, s.green) << Keep(screen.pixels, name);
    }
}

// Bars, scatter points and pie slices emptied while shown, the window then shrunk to nothing and
// grown again, and new data given: each redraw stays inside the window and shows exactly the data
// it has at that moment.
TEST_F(GraphChanges, ChartsEmptiedShrunkToNothingAndGrownAgain) {
    auto* bars = Add(new cKWBarGraph, cJNRect(0, 0, 320, 240));
    bars->SetSeriesCount(1);
    BarGraphSeriesInfo info;
    info.fillColour = kRed;
    info.outlineColour = kRed;
    bars->SetSeriesInfo(info, 0);
    bars->SetData(std::vector<float>{3, 5, 2}, 0);
    auto* scatter = Add(new cKWScatterGraph, cJNRect(0, 0, 320, 240));
    cJNAutoRefCount<uitest::FixedFont> symbols(new uitest::FixedFont);
    scatter->SetSymbolFont(symbols.get(), 0xff000000u);
    scatter->SetSeriesCount(1);
    scatter->SetSeriesColor(kRed, 0);
    scatter->SetSeriesLineDrawing(true, 0);
    for (float v : {1.0f, 4.0f, 2.0f, 6.0f})
        scatter->InsertData(v, v * v, 0, kLast);
    auto* pie = Pie({3, 1});
    pie->SetArea(cJNRect(0, 0, 320, 240));
    pie->SetGraphArea(cJNRect(20, 20, 220, 220));

    struct Chart {
        const char* name;
        cKWGraph* graph;
        std::function<void()> empty, refill;
    };
    const Chart charts[] = {
        {"bars", bars, [&] { bars->RemoveSeries(0); },
         [&] {
             bars->SetSeriesCount(1);
             bars->SetSeriesInfo(info, 0);
             bars->SetData(std::vector<float>{1, 9}, 0);
         }},
        {"scatter", scatter, [&] { scatter->RemoveSeries(0); },
         [&] {
             scatter->SetSeriesCount(1);
             scatter->SetSeriesColor(kRed, 0);
             scatter->SetSeriesLineDrawing(true, 0);
             scatter->InsertData(0, 0, 0, kLast);
             scatter->InsertData(10, 10, 0, kLast);
         }},
        {"pie", pie, [&] { pie->RemoveAllSeries(); },
         [&] {
             pie->InsertData(2, kLast);
             pie->SetSeriesColor(kRed, 0, 0xff000000u);
         }},
    };
    for (const Chart& c : charts) {
        for (const Chart& other : charts)
            if (&other != &c)
                other.graph->HideWindow();
        c.graph->ShowWindow();
        const cJNRect full = *c.graph->GetArea();
        struct Step {
            const char* what;
            std::function<void()> change;
            bool red;
        };
        const Step steps[] = {
            {"as given", [] {}, true},
            {"emptied", c.empty, false},
            {"shrunk to nothing", [&] { c.graph->SetArea(cJNRect(0, 0, 0, 0)); }, false},
            {"grown again", [&] { c.graph->SetArea(full); }, false},
            {"given new data", c.refill, true},
            {"shrunk to a pixel with its data", [&] { c.graph->SetArea(cJNRect(5, 5, 6, 6)); }, false},
            {"and grown again", [&] { c.graph->SetArea(full); }, true},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(c.name) + ": " + s.what);
            s.change();
            c.graph->InvalidateSelfAndParents();
            screen.Clear(kClear);
            manager->Plot();
            const cJNRect a = *c.graph->GetArea();
            for (int32 y = 0; y < 240; ++y)
                for (int32 x = 0; x < 320; ++x)
                    if (x < a.left || x >= a.right || y < a.top || y >= a.bottom)
                        ASSERT_EQ(screen.Pixel(x, y), kClear)
                            << x << "," << y << " " << Keep(screen.pixels, c.name);
            const std::string name = std::string(c.name) + "_" + std::to_string(&s - steps);
            if (a.Width() > 1)
                EXPECT_EQ(Colours(screen.pixels)[kRed] > 0, s.red) << Keep(screen.pixels, name);
        }
    }
}

} // namespace graph_changes
