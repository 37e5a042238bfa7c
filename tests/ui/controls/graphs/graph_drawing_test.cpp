// Drawing tests of the charts: each kind drawn from fixed data with DejaVu Sans into a 32-bit
// buffer (the line chart through its window's own buffer and the toolkit's painting) and compared
// pixel for pixel with pictures reviewed once by eye. Lines, fills, flood fills and glyph blends
// are fixed arithmetic, so the comparison is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/graphs/bar_graph.h"
#include "ui/controls/graphs/graph_overlays.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/graphs/pie_graph.h"
#include "ui/controls/graphs/rotate_blt.h"
#include "ui/controls/graphs/scatter_graph.h"
#include "ui/interfaces/kw_font_interface.h"

namespace graph_drawing {

using namespace ctltest;
constexpr cIKWGraph::Axis X = cIKWGraph::kAxisX, Y = cIKWGraph::kAxisY;
constexpr uint32 kLast = 0xffffffffu;
constexpr uint32 kBlack = 0xff000000u, kGrid = 0xffc8c8c8u, kRed = 0xffd03030u, kBlue = 0xff3050c0u,
                 kGreen = 0xff40a040u, kGold = 0xffe0b020u;

cJNAutoRefCount<cIKWBuffer> Canvas(uint32 w, uint32 h) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(0xffffffffu, nullptr);
    return b;
}

class GraphDrawing : public ControlsWorld {
protected:
    GraphDrawing() : ControlsWorld(320, 240) {}
    // Fonts and colours every picture shares.
    void Dress(cKWGraph* g, const char* title) {
        g->SetTitleFont(title_font, kBlack);
        g->SetTitle(title, true);
        for (cIKWGraph::Axis a : {X, Y}) {
            g->SetAxisTickFont(a, tick_font, kBlack);
            g->SetAxisLabelFont(a, label_font, kBlack);
        }
        g->SetTickColor(kGrid);
        g->SetBackgroundOutlineColor(kBlack);
        g->SetGraphAreaOutlineColor(kBlack);
    }
    void Expect(cIKWBuffer* picture, const std::string& name) {
        EXPECT_EQ(CompareWithExpected(PictureOf(picture), name), "");
    }
    cJNAutoRefCount<cIKWFont> title_font = SansFont(14);
    cJNAutoRefCount<cIKWFont> label_font = SansFont(11);
    cJNAutoRefCount<cIKWFont> tick_font = SansFont(9);
    cJNAutoRefCount<cIKWFont> symbol_font = SansFont(11);
};

TEST_F(GraphDrawing, LineGraphThroughItsWindow) {
    auto* g = new cKWLineGraph;
    g->SetArea(cJNRect(0, 0, 320, 240));
    ASSERT_TRUE(Main()->ChildAdd(g));
    Dress(g, "Population");
    g->SetAxisLabel(X, "Month", true);
    g->SetAxisLabel(Y, "People", true);
    g->SetAxisLabelRotation(Y, cIKWGraph::kRotate90);
    g->SetMinorTickUsage(X, 1);
    g->SetAxisTickTextDrawing(X, 1); // the month names
    g->SetSymbolFont(symbol_font, cIKWGraph::kUnsetColor);
    g->SetSeriesCount(2);
    g->SetSeriesColor(kRed, 0);
    g->SetSeriesColor(kBlue, 1);
    g->SetSymbolCharacter('o', 0);
    g->SetSymbolCharacter('x', 1);
    g->SetData(std::vector<float>{120, 180, 260, 240, 310, 400}, 0);
    g->SetData(std::vector<float>{60, 90, 80, 150, 170, 165}, 1);
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    for (uint32 i = 0; i < 6; ++i)
        g->InsertCategoryName(months[i], i);
    MiscGraphLine* target = g->AddMiscGraphLine();
    cJNRect area;
    manager->Plot();
    g->GetGraphArea(area);
    const int32 y = g->ValueToPixel(Y, 300.0f, false);
    target->x1 = area.left;
    target->x2 = area.right;
    target->y1 = target->y2 = y;
    target->colour = kGreen;
    g->InvalidateSelfAndParents();
    manager->Plot();
    Expect(screen.pixels, "graph_line");
}

TEST_F(GraphDrawing, BarGraphsStackedAndClustered) {
    for (uint32 type : {cKWBarGraph::kStacked, cKWBarGraph::kClustered}) {
        auto* g = new cKWBarGraph;
        g->SetArea(cJNRect(0, 0, 320, 200));
        ASSERT_TRUE(Main()->ChildAdd(g));
        Dress(g, type == cKWBarGraph::kStacked ? "Budget (stacked)" : "Budget (clustered)");
        g->SetBarGraphType(cKWBarGraph::BarGraphType(type));
        g->SetSeriesCount(3);
        g->SetData(std::vector<float>{30, 45, -10, 25}, 0);
        g->SetData(std::vector<float>{20, -15, 35, 10}, 1);
        g->SetData(std::vector<float>{10, 20, 15, -20}, 2);
        g->SetBarFillColor(kRed, 0);
        g->SetBarFillColor(kBlue, 1);
        g->SetBarFillColor(kGold, 2);
        g->SetBarOutlineColor(kBlack, kLast);
        g->SetMinorTickUsage(X, 1);
        const char* quarters[] = {"Q1", "Q2", "Q3", "Q4"};
        for (uint32 i = 0; i < 4; ++i)
            g->InsertCategoryName(quarters[i], i);
        auto picture = Canvas(320, 200);
        ASSERT_TRUE(g->CompleteRedraw(picture));
        Expect(picture, type == cKWBarGraph::kStacked ? "graph_bar_stacked" : "graph_bar_clustered");
    }
}

TEST_F(GraphDrawing, ScatterGraph) {
    auto* g = new cKWScatterGraph;
    g->SetArea(cJNRect(0, 0, 260, 240));
    ASSERT_TRUE(Main()->ChildAdd(g));
    Dress(g, "Scatter");
    g->SetSymbolFont(symbol_font, cIKWGraph::kUnsetColor);
    g->SetSeriesCount(2);
    g->SetSeriesColor(kRed, 0);
    g->SetSeriesColor(kBlue, 1);
    g->SetSymbolCharacter('+', 0);
    g->SetSymbolCharacter('o', 1);
    g->SetSeriesLineDrawing(false, 1);
    for (int i = 0; i < 8; ++i)
        g->InsertData(float(i) - 2.0f, float(i * i) * 0.25f - 3.0f, 0, kLast);
    for (int i = 0; i < 6; ++i)
        g->InsertData(4.0f - float(i) * 1.3f, float(i % 3) * 2.0f - 1.0f, 1, kLast);
    auto picture = Canvas(260, 240);
    ASSERT_TRUE(g->CompleteRedraw(picture));
    Expect(picture, "graph_scatter");
}

TEST_F(GraphDrawing, PieFlatAndThreeD) {
    // Flat.
    auto* flat = new cKWPieGraph;
    flat->SetArea(cJNRect(0, 0, 200, 200));
    ASSERT_TRUE(Main()->ChildAdd(flat));
    Dress(flat, "Zones");
    flat->SetPercentageTextFont(tick_font, kBlack);
    flat->SetPercentageTextDecimalPlaces(1);
    for (float v : {5.0f, 3.0f, 1.5f, 0.5f})
        flat->InsertData(v, kLast);
    flat->SetSeriesColor(kRed, 0, cIKWGraph::kUnsetColor);
    flat->SetSeriesColor(kBlue, 1, 0xffffffffu);
    flat->SetSeriesColor(kGold, 2, cIKWGraph::kUnsetColor);
    flat->SetSeriesColor(kGreen, 3, cIKWGraph::kUnsetColor);
    flat->SetMinPercentageToDisplay(10.0f);
    auto picture = Canvas(200, 200);
    ASSERT_TRUE(flat->CompleteRedraw(picture));
    Expect(picture, "graph_pie_flat");

    // 3D: an elliptic disk mask with a rim, and a shade that lightens the top and darkens the side's bottom.
    auto* pie = new cKWPieGraph;
    pie->SetArea(cJNRect(0, 0, 200, 160));
    ASSERT_TRUE(Main()->ChildAdd(pie));
    Dress(pie, "Zones 3D");
    pie->SetGraphArea(cJNRect(20, 30, 180, 150));
    pie->SetPercentageTextFont(tick_font, kBlack);
    const int32 w = 160, h = 80, depth = 16;
    auto disk = Canvas(w, h);
    disk->Fill(0xffff00ffu, nullptr);
    cJNAutoRefCount<cIKWBuffer> shade(new cKWBuffer);
    ASSERT_TRUE(shade->Init(w, h + depth, MakeColorType(cKWBufferColorType::kColorType8Bit)));
    shade->Fill(128, nullptr);
    for (int32 y = 0; y < h + depth; ++y)
        for (int32 x = 0; x < w; ++x) {
            const float dx = (float(x) + 0.5f - 80.0f) / 78.0f, dy = (float(y) + 0.5f - 40.0f) / 38.0f;
            if (dx * dx + dy * dy <= 1.0f && y < h) {
                // A dark rim closes the top face, so each slice's fill stays on it.
                const float ix = (float(x) + 0.5f - 80.0f) / 76.5f, iy = (float(y) + 0.5f - 40.0f) / 36.5f;
                disk->SetPixel(x, y, ix * ix + iy * iy <= 1.0f ? 0xffeeeeeeu : 0xff303030u);
                shade->SetPixel(x, y, uint32(150 - int32(dx * 20.0f)));
            } else if (y >= 40 && std::fabs(dx) <= 1.0f && y < h + depth) {
                const float edge = 40.0f + 38.0f * std::sqrt(std::max(0.0f, 1.0f - dx * dx));
                if (float(y) <= edge + float(depth))
                    shade->SetPixel(x, y, uint32(90 - int32(std::fabs(dx) * 30.0f)));
            }
        }
    disk->SetTransparency(0xffff00ffu);
    pie->Set3DViewMaskBuffers(shade, disk);
    for (float v : {5.0f, 3.0f, 1.5f, 0.5f})
        pie->InsertData(v, kLast);
    pie->SetSeriesColor(kRed, 0, cIKWGraph::kUnsetColor);
    pie->SetSeriesColor(kBlue, 1, 0xffffffffu);
    pie->SetSeriesColor(kGold, 2, cIKWGraph::kUnsetColor);
    pie->SetSeriesColor(kGreen, 3, cIKWGraph::kUnsetColor);
    auto picture3d = Canvas(200, 160);
    ASSERT_TRUE(pie->CompleteRedraw(picture3d));
    Expect(picture3d, "graph_pie_3d");
}

// A turned axis label whose box reaches far past the window: only what lands on the target is drawn
// upright, so the buffer made for it is no larger than the target, and the pixels that show are the
// ones the whole label turned into place gives.
TEST_F(GraphDrawing, TurnedLabelLargerThanTheWindowDrawsOnlyWhatShows) {
    constexpr int32 kW = 160, kH = 120;
    // Long enough to wrap into lines that fill every box below.
    std::string words;
    for (int i = 0; i < 80; ++i)
        words += "Residents of every district, counted each month of the year ";
    const cJNString text(words.c_str());
    const cJNRect boxes[] = {
        cJNRect(-300, -200, 60, 400),  // past the left, top and bottom
        cJNRect(100, 30, 400, 500),    // past the right and bottom
        cJNRect(10, 10, 40, 110),      // wholly inside
    };
    for (auto rotation : {cIKWGraph::kRotate90, cIKWGraph::kRotate180, cIKWGraph::kRotate270}) {
        for (const cJNRect& box : boxes) {
            SCOPED_TRACE(testing::Message() << rotation << " " << box.left << "," << box.top);
            auto* g = new cKWLineGraph;
            g->SetArea(cJNRect(0, 0, kW, kH));
            ASSERT_TRUE(Main()->ChildAdd(g));
            Dress(g, "");
            g->SetGraphArea(cJNRect(50, 10, 150, 100));
            g->SetAxisLabelRotation(Y, rotation);
            // The chart without its label, and the label turned whole onto a copy of that.
            auto expected = Canvas(kW, kH), bare = Canvas(kW, kH);
            ASSERT_TRUE(g->CompleteRedraw(expected));
            ASSERT_TRUE(g->CompleteRedraw(bare));
            const int32 w = rotation == cIKWGraph::kRotate180 ? box.Width() + 4 : box.Height() + 4;
            const int32 h = rotation == cIKWGraph::kRotate180 ? box.Height() + 4 : box.Width() + 4;
            cJNAutoRefCount<cIKWBuffer> upright(new cKWBuffer);
            ASSERT_TRUE(upright->Init(uint32(w), uint32(h), expected->GetColorType()));
            upright->Fill(0xffffffffu, nullptr); // the chart's background, its key
            label_font->DrawTextParagraph(upright, cJNRect(0, 0, w, h), text.Data(), text.Strlen(), 0, kBlack,
                                          cIKWGraph::kFontOwnColor, nullptr, nullptr);
            upright->SetTransparency(0xffffffffu);
            ASSERT_TRUE(nKWGraphs::RotateBltSimple(expected, upright, cJNRect(0, 0, w, h), cJNPoint(box.left, box.top),
                                                   uint32(rotation) * 90, nullptr));

            g->SetAxisLabel(Y, text, false);
            g->SetAxisLabelPosition(Y, box);
            auto drawn = Canvas(kW, kH);
            screen.keepMade = true;
            ASSERT_TRUE(g->CompleteRedraw(drawn));
            screen.keepMade = false;
            ASSERT_FALSE(screen.made.empty()) << "the label is drawn through a buffer of its own";
            for (const auto& made : screen.made)
                EXPECT_LE(uint64(made->Width()) * made->Height(), uint64(kW) * kH);
            screen.made.clear();
            uint32 differing = 0, ofLabel = 0;
            for (int32 y = 0; y < kH; ++y)
                for (int32 x = 0; x < kW; ++x) {
                    differing += drawn->GetPixel(x, y) != expected->GetPixel(x, y);
                    ofLabel += expected->GetPixel(x, y) != bare->GetPixel(x, y);
                }
            EXPECT_EQ(differing, 0u);
            EXPECT_GT(ofLabel, 20u) << "some of the label shows";
            manager->DestroyWindow(g);
        }
    }
}

} // namespace graph_drawing
