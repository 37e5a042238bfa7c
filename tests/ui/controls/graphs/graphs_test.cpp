// The charts: automatic ranges and ticks on awkward ranges, value and pixel conversions, the
// automatic layout, tick settings, the rotated copy, overlay items, and the data rules of the line,
// bar, scatter and pie charts with the bar chart's point test.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/graphs/bar_graph.h"
#include "ui/controls/graphs/graph_overlays.h"
#include "ui/controls/graphs/graph_symbol.h"
#include "ui/controls/graphs/graph_ticks.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/graphs/pie_graph.h"
#include "ui/controls/graphs/rotate_blt.h"
#include "ui/controls/graphs/scatter_graph.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using Axis = cIKWGraph::Axis;
constexpr Axis X = cIKWGraph::kAxisX, Y = cIKWGraph::kAxisY;
constexpr uint32 kLast = 0xffffffffu;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

cJNAutoRefCount<cIKWBuffer> Buffer32(uint32 w, uint32 h, uint32 colour = 0xffffffffu) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(colour, nullptr);
    return b;
}

// Charts are windows; the world gives them their window manager (no fonts are registered).
class Graphs : public ControlsWorld {
protected:
    Graphs() : ControlsWorld(400, 300) {}
    template <class T> T* Chart(cJNRect area = cJNRect(0, 0, 400, 300)) { return Add(new T, area); }
};

// ---- Ticks ----

TEST(GraphTicks, EveryRangeGivesABoundedRun) {
    struct Case {
        const char* what;
        float min, max, spacing, tolerance;
        size_t count; // SIZE_MAX: only bounded
        float last;
    };
    const Case cases[] = {
        {"eight divisions", 0.0f, 50.0f, 6.25f, 0.0625f, 9, 50.0f},
        {"tolerance takes the end", 0.0f, 1.0f, 0.3f, 0.1f, 4, 0.9f},
        {"equal ends, zero spacing", 5.0f, 5.0f, 0.0f, 0.0f, 0, 0},
        {"negative spacing", 0.0f, 10.0f, -1.0f, 0.0f, 0, 0},
        {"reversed range", 10.0f, 0.0f, 1.0f, 0.01f, 0, 0},
        {"NaN spacing", 0.0f, 10.0f, kNaN, kNaN, 0, 0},
        {"NaN end", kNaN, 10.0f, 1.0f, 0.01f, 0, 0},
        {"infinite end", 0.0f, kInf, 1.0f, 0.01f, 0, 0},
        {"infinite spacing", 0.0f, 10.0f, kInf, kInf, 0, 0},
        {"step below float resolution", 1.0e7f, 1.0e7f + 10.0f, 1.0e-4f, 0.0f, 1, 1.0e7f},
        {"huge range", -3.0e38f, 3.0e38f, 7.5e37f, 7.5e35f, 9, 3.0e38f},
        {"spacing far below the range", 0.0f, 1.0e6f, 1.0f, 0.01f, SIZE_MAX, 0},
    };
    for (const Case& c : cases) {
        const std::vector<float> v = nKWGraphTicks::TickValues(c.min, c.max, c.spacing, c.tolerance);
        EXPECT_LE(v.size(), nKWGraphTicks::kMaxTicks) << c.what;
        if (c.count == SIZE_MAX)
            continue;
        ASSERT_EQ(v.size(), c.count) << c.what;
        if (!v.empty())
            EXPECT_FLOAT_EQ(v.back(), c.last) << c.what;
    }
}

TEST(GraphTicks, LabelsFollowTheDecimalPlaces) {
    EXPECT_EQ(nKWGraphTicks::FormatValue(6.25f, 2), "6.25");
    EXPECT_EQ(nKWGraphTicks::FormatValue(6.25f, 0), "6");
    EXPECT_EQ(nKWGraphTicks::FormatValue(1.5f, 12), "1.500000000") << "at most 9 places";
    EXPECT_EQ(nKWGraphTicks::FormatValue(-3.0f, -4), "-3");
}

// ---- Automatic values ----

TEST(GraphSymbols, BytesPastAsciiAreEncodedOnlyForAUtf8Font) {
    // A symbol is one byte; a UTF-8 font (code page 8, also the default without a font) is given the
    // Latin-1 character it names, any other code page the byte itself.
    struct OtherCodePage : uitest::FixedFont {
        bool GetCodePage(int32& codePage) const override {
            codePage = 1;
            return true;
        }
    };
    cJNAutoRefCount<uitest::FixedFont> utf8(new uitest::FixedFont);
    cJNAutoRefCount<OtherCodePage> other(new OtherCodePage);
    const struct {
        char symbol;
        std::string utf8, other;
    } cases[] = {{'o', "o", "o"},
                 {char(0x7f), "\x7f", "\x7f"},
                 {char(0x80), "\xc2\x80", "\x80"},
                 {char(0xb0), "\xc2\xb0", "\xb0"},
                 {char(0xff), "\xc3\xbf", "\xff"}};
    for (const auto& c : cases) {
        EXPECT_EQ(nKWGraphs::SymbolText(nullptr, c.symbol), c.utf8) << int(uint8(c.symbol));
        EXPECT_EQ(nKWGraphs::SymbolText(utf8, c.symbol), c.utf8) << int(uint8(c.symbol));
        EXPECT_EQ(nKWGraphs::SymbolText(other, c.symbol), c.other) << int(uint8(c.symbol));
    }
}

TEST_F(Graphs, AutomaticRangesForAwkwardData) {
    struct Case {
        const char* what;
        std::vector<float> data;
        float min, max;
        int32 places;
        float major;
    };
    const Case cases[] = {
        {"no data", {}, 0.0f, 1.0f, 1, 0.125f},
        {"3 to 45", {3, 45, 20}, 0.0f, 50.0f, 0, 6.25f},
        {"-9 to 0", {-9, 0}, -10.0f, 0.0f, 0, 1.25f},
        {"equal positives", {5, 5}, 0.0f, 5.0f / 0.9f, 1, 5.0f / 0.9f * 0.125f},
        {"all zero", {0, 0, 0}, 0.0f, 1.0f, 1, 0.125f},
        {"tiny", {0.0005f}, 0.0f, 0.0005f / 0.9f, 4, 0.0005f / 0.9f * 0.125f},
        {"huge", {3.0e38f, -3.0e38f}, -3.0e38f / 0.9f, 3.0e38f / 0.9f, 0, kNaN},
    };
    for (const Case& c : cases) {
        auto* g = Chart<cKWLineGraph>();
        g->SetSeriesCount(1);
        g->SetData(c.data, 0);
        auto target = Buffer32(400, 300);
        EXPECT_TRUE(g->CompleteRedraw(target)) << c.what;
        EXPECT_FLOAT_EQ(g->AxisMin(Y), c.min) << c.what;
        EXPECT_FLOAT_EQ(g->AxisMax(Y), c.max) << c.what;
        EXPECT_EQ(g->DecimalPlaces(Y), c.places) << c.what;
        if (!std::isnan(c.major)) {
            EXPECT_FLOAT_EQ(g->MajorSpacing(Y), c.major) << c.what;
            EXPECT_FLOAT_EQ(g->MinorSpacing(Y), c.major * 0.5f) << c.what;
        }
        manager->DestroyWindow(g);
    }
}

TEST_F(Graphs, CallerRangesThatCannotBeDrawnStillFinishTheRedraw) {
    // Equal ends, a reversed range, NaN and infinite ends: no ticks, no hang, no division by zero.
    struct Range {
        float lo, hi;
        bool mapsToZeroLine; // no usable scale: every value lies on the zero line
    };
    const Range ranges[] = {{5.0f, 5.0f, true}, {10.0f, -10.0f, false}, {kNaN, 1.0f, true}, {0.0f, kInf, true},
                            {-FLT_MAX, FLT_MAX, true}};
    for (auto [lo, hi, flat] : ranges) {
        auto* g = Chart<cKWLineGraph>();
        g->SetSeriesCount(1);
        g->SetData(std::vector<float>{1, 2, 3}, 0);
        g->SetAxisMinValue(Y, lo);
        g->SetAxisMaxValue(Y, hi);
        g->SetMinorTickUsage(Y, 1);
        auto target = Buffer32(400, 300);
        EXPECT_TRUE(g->CompleteRedraw(target)) << lo << ".." << hi;
        if (flat) {
            EXPECT_EQ(g->ValueAmountToPixelAmount(Y, 1.0f), 0) << lo << ".." << hi;
            EXPECT_EQ(g->ValueToPixel(Y, 3.0f, false), g->ZeroPosition(Y)) << lo << ".." << hi;
        } else {
            EXPECT_LT(g->ValueAmountToPixelAmount(Y, 1.0f), 0) << "a reversed range turns the axis";
        }
        manager->DestroyWindow(g);
    }
}

TEST_F(Graphs, TheDefaultLayoutWithoutFonts) {
    auto* g = Chart<cKWGraph>();
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    cJNRect area;
    g->GetGraphArea(area);
    EXPECT_EQ(area, cJNRect(24, 36, 384, 292));
    EXPECT_EQ(g->TitleRect(), cJNRect(4, 4, 396, 36));
    EXPECT_EQ(g->ZeroPosition(X), 24);
    EXPECT_EQ(g->ZeroPosition(Y), 292);
    // The base's data: 0 to 90, so the range is 0 to 100.
    EXPECT_FLOAT_EQ(g->AxisMax(Y), 100.0f);
    EXPECT_EQ(g->ValueToPixel(Y, 50.0f, false), 292 - 128);
    EXPECT_EQ(g->ValueToPixel(Y, 500.0f, true), 36) << "clamped to the area";
    EXPECT_FLOAT_EQ(g->PixelToValue(Y, 164, false), 50.0f);
    EXPECT_EQ(g->WindowPixelToGraphPixel(X, 30), 6);
    EXPECT_EQ(g->GraphPixelToWindowPixel(Y, 4), 40);
}

// A pixel reads back as (pixel - zero) x range / extent: the ends of the area are the ends of the
// range and its middle the middle, on every extent. Taken as pixels x (range / extent), the rounded
// quotient put the top of a 180-pixel area over 0..100 at 100.000008 and its middle at 50.0000038.
TEST_F(Graphs, PixelsOfTheAreaReadBackAsTheValuesTheyStandFor) {
    for (int32 extent : {149, 170, 171, 180, 194, 256, 360}) {
        auto* g = Chart<cKWGraph>(); // the base's data, 0 to 90: both ranges are 0 to 100
        g->SetGraphArea(cJNRect(10, 10, 10 + extent, 10 + extent));
        auto target = Buffer32(400, 400);
        g->CompleteRedraw(target);
        ASSERT_EQ(g->AxisMax(X), 100.0f);
        ASSERT_EQ(g->ZeroPosition(X), 10);
        ASSERT_EQ(g->ZeroPosition(Y), 10 + extent);
        EXPECT_EQ(g->PixelToValue(X, 10 + extent, false), 100.0f) << extent;
        EXPECT_EQ(g->PixelToValue(Y, 10, false), 100.0f) << extent;
        if (extent % 2 == 0) {
            EXPECT_EQ(g->PixelToValue(X, 10 + extent / 2, false), 50.0f) << extent;
            EXPECT_EQ(g->PixelToValue(Y, 10 + extent / 2, false), 50.0f) << extent;
        }
        EXPECT_EQ(g->PixelToValue(X, 10, false), 0.0f) << extent;
        manager->DestroyWindow(g);
    }
}

TEST_F(Graphs, APressOnAChartHoldsTheMouseUntilTheRelease) {
    auto* g = Chart<cKWLineGraph>();
    EXPECT_TRUE(g->KWOnMouseDownL(10, 10, 0));
    EXPECT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(g));
    EXPECT_TRUE(g->KWOnMouseMove(20, 20, 0)) << "moves are taken";
    EXPECT_TRUE(g->KWOnMouseUpL(20, 20, 0));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_TRUE(g->KWOnMouseUpL(20, 20, 0)) << "a release without the capture changes nothing";
}

// Asks a chart for its own interface by id; the pointer is the chart itself, and the shared graph
// is reached from it.
template <class Face>
static Face* OwnInterface(Face* chart, uint32 iid) {
    void* face = nullptr;
    EXPECT_TRUE(chart->QueryInterface(iid, &face));
    auto* own = static_cast<Face*>(face);
    EXPECT_EQ(own, chart);
    if (own != nullptr)
        EXPECT_EQ(own->AsIKWGraph()->AsIKWWin(), static_cast<cIKWWin*>(chart));
    return own;
}

TEST_F(Graphs, EachChartAnswersItsOwnInterfaceForItsId) {
    cIKWLineGraph* line = OwnInterface<cIKWLineGraph>(Chart<cKWLineGraph>(), kIKWLineGraphIID);
    EXPECT_TRUE(line->SetGraphOrientation(cIKWLineGraph::kCategoriesAlongY));
    line->Release();
    cIKWBarGraph* bar = OwnInterface<cIKWBarGraph>(Chart<cKWBarGraph>(), kIKWBarGraphIID);
    EXPECT_TRUE(bar->SetBarGraphType(cIKWBarGraph::kClustered));
    bar->Release();
    cIKWScatterGraph* scatter = OwnInterface<cIKWScatterGraph>(Chart<cKWScatterGraph>(), kIKWScatterGraphIID);
    scatter->Release();
    cIKWPieGraph* pie = OwnInterface<cIKWPieGraph>(Chart<cKWPieGraph>(), kIKWPieGraphIID);
    EXPECT_TRUE(pie->SetViewType(cIKWPieGraph::k3D));
    pie->Release();
}

TEST_F(Graphs, AxisLabelsWithoutAFontReserveSixteenPixels) {
    struct Case {
        cIKWGraph::GraphRotation rotation;
        cJNRect yLabel;
    };
    // Area (40, 36, 384, 276): the labels take 16 pixels each; without a font a label is as wide as
    // the area (344) and 16 high, turned upright for rotations 1 and 3.
    const Case cases[] = {{cIKWGraph::kRotate0, cJNRect(20 - 344, 156 - 8, 20, 156 + 9)},
                          {cIKWGraph::kRotate90, cJNRect(20 - 16, 156 - 172, 20, 156 + 173)},
                          {cIKWGraph::kRotate180, cJNRect(20 - 344, 156 - 8, 20, 156 + 9)},
                          {cIKWGraph::kRotate270, cJNRect(20 - 16, 156 - 172, 20, 156 + 173)}};
    for (const Case& c : cases) {
        auto* g = Chart<cKWGraph>();
        g->SetAxisLabel(X, cJNString("Days"), true);
        g->SetAxisLabel(Y, cJNString("Count"), true);
        g->SetAxisLabelRotation(Y, c.rotation);
        auto target = Buffer32(400, 300);
        ASSERT_TRUE(g->CompleteRedraw(target));
        cJNRect area;
        g->GetGraphArea(area);
        EXPECT_EQ(area, cJNRect(40, 36, 384, 276)) << c.rotation;
        EXPECT_EQ(g->AxisLabelRect(X), cJNRect(212 - 172, 280, 212 + 173, 296)) << c.rotation;
        EXPECT_EQ(g->AxisLabelRect(Y), c.yLabel) << c.rotation;
        manager->DestroyWindow(g);
    }
}

TEST_F(Graphs, ATurnedAxisLabelPlacedAtTheEndsOfTheRangeDrawsOnlyWhatFits) {
    // The label's rectangle is the caller's: one as wide as the int32 range, one starting at its
    // end. Drawn turned, neither reaches the target, and nothing wraps on the way.
    cJNAutoRefCount<uitest::FixedFont> font(new uitest::FixedFont(8, 16, 12));
    const cJNRect rects[] = {cJNRect(INT32_MIN, 0, INT32_MAX, 4),
                             cJNRect(INT32_MAX - 8, INT32_MAX - 8, INT32_MAX, INT32_MAX)};
    for (const cJNRect& rect : rects)
        for (auto rotation : {cIKWGraph::kRotate90, cIKWGraph::kRotate270}) {
            auto* g = Chart<cKWGraph>();
            g->SetAxisLabelFont(Y, font, 0xff000000u);
            g->SetAxisLabelRotation(Y, rotation);
            g->SetAxisLabelPosition(Y, rect);
            auto without = Buffer32(40, 30);
            ASSERT_TRUE(g->CompleteRedraw(without));
            g->SetAxisLabel(Y, cJNString("Count"), false);
            auto with = Buffer32(40, 30);
            ASSERT_TRUE(g->CompleteRedraw(with)) << rect.left << " " << rotation;
            for (int32 y = 0; y < 30; ++y)
                for (int32 x = 0; x < 40; ++x)
                    ASSERT_EQ(with->GetPixel(x, y), without->GetPixel(x, y)) << rect.left << " " << rotation;
            manager->DestroyWindow(g);
        }
}

TEST_F(Graphs, ZeroLineForNegativeData) {
    auto* g = Chart<cKWLineGraph>();
    g->SetSeriesCount(1);
    g->SetData(std::vector<float>{-9, -1, 0}, 0);
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    cJNRect area;
    g->GetGraphArea(area);
    EXPECT_EQ(g->ZeroPosition(Y), area.top);
}

TEST_F(Graphs, TickSettings) {
    auto* g = Chart<cKWGraph>();
    g->SetMajorTickDecimalPlaces(X, 12);
    g->SetMajorTickDecimalPlaces(Y, -3);
    g->SetGraphArea(cJNRect(0, 0, 300, 150));
    g->SetAxisMinValue(Y, 0.0f);
    g->SetAxisMaxValue(Y, 10.0f);
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    EXPECT_EQ(g->DecimalPlaces(X), 9);
    EXPECT_EQ(g->DecimalPlaces(Y), 0);
    // 100 divisions of 150 pixels would be 1 pixel each: raised to 4 pixels' worth.
    g->SetMajorTickDivisions(Y, 100, true);
    EXPECT_NEAR(g->MajorSpacing(Y), 4.0f * 10.0f / 150.0f, 1e-5f);
    // A major spacing of 3 pixels: minor ticks of 2 pixels would be more than half of it.
    g->SetMajorTickSpacing(Y, 3.0f * 10.0f / 150.0f);
    g->SetMinorTickUsage(Y, 1);
    g->SetMinorTickDivisions(Y, 4, true);
    EXPECT_FALSE(g->MinorTicksOn(Y));
    g->SetMajorTickSpacing(Y, 5.0f);
    g->SetMinorTickUsage(Y, 1);
    g->SetMinorTickDivisions(Y, 1, true);
    EXPECT_TRUE(g->MinorTicksOn(Y));
    EXPECT_FLOAT_EQ(g->MinorSpacing(Y), 5.0f);
    EXPECT_FALSE(g->SetMajorTickDivisions(Y, 0, false)) << "no division by zero";
    g->SetMinorTickUsage(X, 2);
    EXPECT_FALSE(g->MinorTicksOn(X)) << "only the value 1 switches minor ticks on";
}

TEST_F(Graphs, MinorTicksAndGridLinesLandOnTheirPixels) {
    // One pixel per unit on both axes; X has minor ticks without a grid, Y minor ticks with one.
    auto* g = Chart<cKWGraph>(cJNRect(0, 0, 300, 140));
    g->SetGraphArea(cJNRect(20, 20, 220, 120));
    g->SetAxisMinValue(X, 0.0f);
    g->SetAxisMaxValue(X, 200.0f);
    g->SetMajorTickSpacing(X, 100.0f);
    g->SetMinorTickSpacing(X, 25.0f);
    g->SetMinorTickUsage(X, 1);
    g->SetAxisMinValue(Y, 0.0f);
    g->SetAxisMaxValue(Y, 100.0f);
    g->SetMajorTickSpacing(Y, 50.0f);
    g->SetMinorTickSpacing(Y, 10.0f);
    g->SetMinorTickUsage(Y, 1);
    g->SetMinorTickGridUsage(Y, 1);
    g->SetMajorTickGridUsage(Y, 0);
    g->SetMajorTickLength(Y, 6);
    g->SetMinorTickLength(Y, 3);
    constexpr uint32 kTick = 0xffff0000u, kPaper = 0xffffffffu;
    g->SetTickColor(kTick);
    auto target = Buffer32(300, 140);
    ASSERT_TRUE(g->CompleteRedraw(target));
    struct Spot {
        const char* what;
        int32 x, y;
        uint32 colour;
    };
    const Spot spots[] = {
        {"X major grid line", 120, 65, kTick},
        {"X major tick below the area", 120, 123, kTick},
        {"X minor tick below the area", 45, 121, kTick},
        {"X minor tick is 2 pixels long", 45, 124, kPaper},
        {"no X minor grid", 45, 65, kPaper},
        {"X minor tick after the last major one", 245, 121, kTick},
        {"Y minor grid line", 100, 110, kTick},
        {"no Y major grid", 100, 70, kPaper},
        {"Y major tick left of the area", 15, 70, kTick},
        {"Y minor tick is 3 pixels long", 16, 110, kPaper},
        {"Y minor tick left of the area", 18, 110, kTick},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(target->GetPixel(s.x, s.y), s.colour) << s.what;
    EXPECT_EQ(g->GetMaxTickLengthForAxis(Y), 6);
    EXPECT_FLOAT_EQ(g->PixelToValue(Y, 0, true), 100.0f) << "clamped to the range";
    EXPECT_FLOAT_EQ(g->PixelToValue(Y, 0, false), 120.0f);
}

TEST_F(Graphs, PatternsReplaceFillAndOutline) {
    constexpr uint32 kWindow = 0xff102030u, kArea = 0xff405060u, kPaper = 0xffffffffu;
    auto* g = Chart<cKWGraph>(cJNRect(0, 0, 100, 100));
    g->SetGraphArea(cJNRect(40, 40, 90, 90));
    g->SetGraphAreaOutlineAndFill(false, true);
    g->SetGraphAreaFillColor(kArea);
    g->SetBackgroundFillColor(kWindow);
    g->SetBackgroundOutline(false);
    g->SetMajorTickUsage(X, 0);
    g->SetMajorTickUsage(Y, 0);
    {
        auto target = Buffer32(100, 100, 0);
        g->CompleteRedraw(target);
        EXPECT_EQ(target->GetPixel(5, 5), kWindow);
        EXPECT_EQ(target->GetPixel(40, 40), kArea) << "the area's fill without an outline";
        EXPECT_EQ(target->GetPixel(89, 89), kArea);
    }
    // Patterns are copied once at the top-left corner, not tiled, and take a reference.
    auto windowPattern = Buffer32(10, 10, 0xff00ff00u);
    auto areaPattern = Buffer32(4, 4, 0xff0000ffu);
    g->SetBackgroundPattern(windowPattern);
    g->SetGraphBackgroundPattern(areaPattern);
    {
        auto target = Buffer32(100, 100, kPaper);
        g->CompleteRedraw(target);
        EXPECT_EQ(target->GetPixel(9, 9), 0xff00ff00u);
        EXPECT_EQ(target->GetPixel(20, 20), kPaper) << "no fill under a pattern";
        EXPECT_EQ(target->GetPixel(43, 43), 0xff0000ffu);
        EXPECT_EQ(target->GetPixel(60, 60), kPaper) << "no area fill under a pattern";
    }
    EXPECT_EQ(areaPattern->AddRef(), 3u);
    areaPattern->Release();
    g->SetGraphBackgroundPattern(nullptr);
    g->SetBackgroundPattern(nullptr);
    EXPECT_EQ(areaPattern->AddRef(), 2u) << "cleared patterns are let go";
    areaPattern->Release();
    EXPECT_EQ(windowPattern->AddRef(), 2u);
    windowPattern->Release();
}

// ---- Rotated copy ----

TEST(RotateBlt, EachAngleAndTheClipAtTheTargetEdge) {
    // A 3 x 2 source: pixels numbered 1..6 row by row; 9 is the colour key.
    auto source = Buffer32(3, 2, 0);
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 3; ++x)
            source->SetPixel(x, y, uint32(1 + x + 3 * y));
    struct Case {
        uint32 degrees;
        std::vector<std::vector<uint32>> rows; // target rows from (0, 0)
    };
    const Case cases[] = {
        {0, {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}},
        {90, {{3, 6, 0}, {2, 5, 0}, {1, 4, 0}}},
        {180, {{6, 5, 4}, {3, 2, 1}, {0, 0, 0}}},
        {270, {{4, 1, 0}, {5, 2, 0}, {6, 3, 0}}},
        {450, {{3, 6, 0}, {2, 5, 0}, {1, 4, 0}}},
    };
    for (const Case& c : cases) {
        auto target = Buffer32(3, 3, 0);
        ASSERT_TRUE(nKWGraphs::RotateBltSimple(target, source, cJNRect(0, 0, 3, 2), cJNPoint(0, 0), c.degrees, nullptr));
        for (int32 y = 0; y < 3; ++y)
            for (int32 x = 0; x < 3; ++x)
                EXPECT_EQ(target->GetPixel(x, y), c.rows[y][x]) << c.degrees << " at " << x << "," << y;
    }
    // Keyed pixels are skipped; a rectangle hanging over every edge writes only what fits.
    source->SetPixel(1, 0, 9);
    source->SetTransparency(9);
    auto target = Buffer32(2, 2, 0);
    ASSERT_TRUE(nKWGraphs::RotateBltSimple(target, source, cJNRect(0, 0, 3, 2), cJNPoint(-1, -1), 0, nullptr));
    EXPECT_EQ(target->GetPixel(0, 0), 5u);
    EXPECT_EQ(target->GetPixel(1, 0), 6u);
    EXPECT_EQ(target->GetPixel(0, 1), 0u);
    ASSERT_TRUE(nKWGraphs::RotateBltSimple(target, source, cJNRect(0, 0, 3, 2), cJNPoint(1, 1), 90, nullptr));
    EXPECT_EQ(target->GetPixel(1, 1), 3u);
    // Placed at the ends of the int32 range, every angle lands wholly outside: nothing is written.
    for (const cJNPoint at : {cJNPoint(INT32_MAX, INT32_MAX), cJNPoint(INT32_MAX - 1, 0),
                              cJNPoint(0, INT32_MAX - 1), cJNPoint(INT32_MIN, INT32_MIN)})
        for (uint32 degrees : {0u, 90u, 180u, 270u}) {
            target->Fill(0, nullptr);
            ASSERT_TRUE(
                nKWGraphs::RotateBltSimple(target, source, cJNRect(0, 0, 3, 2), at, degrees, nullptr));
            for (int32 y = 0; y < 2; ++y)
                for (int32 x = 0; x < 2; ++x)
                    EXPECT_EQ(target->GetPixel(x, y), 0u) << at.x << "," << at.y << " " << degrees;
        }
    // Different pixel sizes copy nothing.
    cJNAutoRefCount<cIKWBuffer> small(new cKWBuffer);
    small->Init(3, 3, MakeColorType(cKWBufferColorType::kColorTypeRGB565));
    EXPECT_FALSE(nKWGraphs::RotateBltSimple(small, source, cJNRect(0, 0, 3, 2), cJNPoint(0, 0), 0, nullptr));
}

// The part of a source that a turn would place inside the bounds: exactly the pixels RotateBltSimple
// writes, for rectangles as large as the int32 range too.
TEST(RotateBlt, ThePartShownIsWhatLandsInsideTheBounds) {
    const cJNRect bounds(0, 0, 4, 3);
    auto source = Buffer32(5, 6, 0);
    for (int32 y = 0; y < 6; ++y)
        for (int32 x = 0; x < 5; ++x)
            source->SetPixel(x, y, uint32(1 + y * 5 + x));
    for (const cJNPoint at : {cJNPoint(-2, -3), cJNPoint(1, 1), cJNPoint(0, 0), cJNPoint(3, -5), cJNPoint(9, 0)})
        for (uint32 degrees : {0u, 90u, 180u, 270u}) {
            auto target = Buffer32(4, 3, 0);
            ASSERT_TRUE(nKWGraphs::RotateBltSimple(target, source, cJNRect(0, 0, 5, 6), at, degrees, nullptr));
            uint32 lo = UINT32_MAX, hi = 0;
            for (int32 y = 0; y < 3; ++y)
                for (int32 x = 0; x < 4; ++x)
                    if (const uint32 v = target->GetPixel(x, y); v != 0)
                        lo = std::min(lo, v), hi = std::max(hi, v);
            const cJNRect shown = nKWGraphs::RotateBltSourceShown(cJNRect(0, 0, 5, 6), at, degrees, bounds);
            if (hi == 0) {
                EXPECT_TRUE(shown.Width() == 0 || shown.Height() == 0) << at.x << "," << at.y << " " << degrees;
                continue;
            }
            // The first and last written source pixels are the shown part's corners.
            EXPECT_EQ(lo, uint32(1 + shown.top * 5 + shown.left)) << at.x << "," << at.y << " " << degrees;
            EXPECT_EQ(hi, uint32(shown.bottom * 5 + shown.right - 5)) << at.x << "," << at.y << " " << degrees;
        }
    const cJNRect all(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    for (uint32 degrees : {0u, 90u, 180u, 270u}) {
        const cJNRect shown = nKWGraphs::RotateBltSourceShown(all, cJNPoint(INT32_MIN, INT32_MIN), degrees, bounds);
        EXPECT_EQ(int64(shown.Width()) * shown.Height(), 12) << degrees;
        // Turned and drawn, it writes exactly the pixels of the shown part that the source has.
        auto target = Buffer32(4, 3, 0);
        ASSERT_TRUE(nKWGraphs::RotateBltSimple(target, source, all, cJNPoint(INT32_MIN, INT32_MIN), degrees, nullptr));
        const cJNRect has(std::max(shown.left, 0), std::max(shown.top, 0), std::min(shown.right, 5),
                          std::min(shown.bottom, 6));
        int64 written = 0;
        for (int32 y = 0; y < 3; ++y)
            for (int32 x = 0; x < 4; ++x)
                if (const uint32 v = target->GetPixel(x, y); v != 0) {
                    ++written;
                    const int32 sx = int32(v - 1) % 5, sy = int32(v - 1) / 5;
                    EXPECT_TRUE(sx >= has.left && sx < has.right && sy >= has.top && sy < has.bottom)
                        << degrees << " wrote " << v;
                }
        EXPECT_EQ(written, std::max(has.Width(), 0) * int64(std::max(has.Height(), 0))) << degrees;
    }
}

// ---- Overlay items ----

TEST_F(Graphs, OverlayItemsDrawInOrderAndTheChartOwnsThem) {
    auto* g = Chart<cKWGraph>(cJNRect(0, 0, 400, 300));
    g->SetGraphArea(cJNRect(24, 36, 384, 292));
    MiscGraphRect* first = g->AddMiscGraphRect();
    first->box = cJNRect(100, 100, 140, 140);
    first->fill = true;
    first->fillColour = 0xffff0000u;
    MiscGraphRect* second = g->AddMiscGraphRect();
    second->box = cJNRect(120, 120, 160, 160);
    second->fill = true;
    second->fillColour = 0xff0000ffu;
    second->outline = false;
    MiscGraphTextInfo* text = g->AddMiscGraphTextInfo();
    text->box = cJNRect(200, 200, 240, 220);
    text->fill = true;
    text->fillColour = 0xff00ff00u;
    text->text = "no font";
    auto picture = Buffer32(4, 4, 0xff123456u);
    MiscGraphPicture* pic = g->AddMiscGraphPicture();
    pic->SetBuffer(picture);
    pic->relativeToGraphArea = true;
    MiscGraphArrow* arrow = g->AddMiscGraphArrow();
    arrow->x1 = arrow->x2 = 10;
    arrow->y1 = arrow->y2 = 10;
    arrow->colour = 0xff000000u;

    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    EXPECT_EQ(target->GetPixel(130, 130), 0xff0000ffu) << "the later item covers the earlier";
    EXPECT_EQ(target->GetPixel(105, 105), 0xffff0000u);
    EXPECT_EQ(target->GetPixel(220, 210), 0xff00ff00u) << "a text item without a font draws its box";
    EXPECT_EQ(target->GetPixel(24, 36), 0xff123456u) << "relative to the graph area";
    EXPECT_EQ(target->GetPixel(27, 39), 0xff123456u);
    EXPECT_EQ(arrow->x2, 11) << "a headed arrow of no length is given a direction";

    EXPECT_TRUE(g->RemoveDynamicGraphObject(second));
    delete second; // handed back
    g->Shutdown();
    EXPECT_EQ(picture->AddRef(), 2u) << "the picture item let its buffer go";
    picture->Release();
}

TEST(GraphOverlays, TextItemFontColour) {
    MiscGraphTextInfo item;
    EXPECT_FALSE(item.Init()) << "no font system";
    item.SetFont(nullptr, 0x80000000u);
    EXPECT_EQ(item.fontColour, 0x80000000u);
    item.SetFont(nullptr, 0xff00ff00u);
    EXPECT_EQ(item.fontColour, 0xff00ff00u);
}

// ---- Line graph ----

TEST_F(Graphs, LineCategoriesSpreadOverTheArea) {
    auto* g = Chart<cKWLineGraph>();
    g->SetGraphArea(cJNRect(20, 10, 420, 210));
    g->SetSeriesCount(1);
    g->SetData(std::vector<float>{1, 2, 3, 4, 5}, 0);
    std::vector<int32> at;
    for (uint32 i = 0; i < 5; ++i)
        at.push_back(g->GetCenterOfDataPoint(i));
    EXPECT_EQ(at, (std::vector<int32>{20, 120, 220, 320, 420}));
    g->SetGraphOrientation(cKWLineGraph::kCategoriesAlongY);
    EXPECT_EQ(g->GetCenterOfDataPoint(4), 10);
    g->SetData(std::vector<float>{7}, 0);
    g->SetGraphOrientation(cKWLineGraph::kCategoriesAlongX);
    EXPECT_EQ(g->GetCenterOfDataPoint(0), 20) << "one value stands on the first edge";
}

// With the categories along Y the values run along X: category 0 on the bottom edge, the last on
// the top edge, each value at its pixel of the X range.
TEST_F(Graphs, LineCategoriesAlongYPutTheValuesAcross) {
    auto* g = Chart<cKWLineGraph>();
    g->SetGraphOrientation(cKWLineGraph::kCategoriesAlongY);
    g->SetGraphArea(cJNRect(20, 20, 380, 280));
    g->SetGraphAreaOutlineAndFill(false, false);
    g->SetBackgroundOutline(false);
    g->SetMajorTickUsage(Y, 0);
    g->SetSeriesCount(1);
    g->SetSeriesColor(0xffff0000u, 0);
    g->SetData(std::vector<float>{0, 10, 5}, 0);
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    EXPECT_FLOAT_EQ(g->AxisMax(X), 10.0f / 0.9f) << "the values' range is on X";
    const int32 x0 = g->ValueToPixel(X, 0.0f, true), x1 = g->ValueToPixel(X, 10.0f, true);
    const int32 x2 = g->ValueToPixel(X, 5.0f, true);
    EXPECT_EQ(g->GetCenterOfDataPoint(0), 280);
    EXPECT_EQ(g->GetCenterOfDataPoint(1), 150);
    EXPECT_EQ(g->GetCenterOfDataPoint(2), 20);
    EXPECT_EQ(target->GetPixel(x0, 280), 0xffff0000u);
    EXPECT_EQ(target->GetPixel(x1, 150), 0xffff0000u);
    EXPECT_EQ(target->GetPixel(x2, 20), 0xffff0000u);
    EXPECT_EQ(target->GetPixel((x0 + x1) / 2, 215), 0xffff0000u) << "half way along the first line";
}

TEST_F(Graphs, LineSeriesAndCategoryRules) {
    auto* g = Chart<cKWLineGraph>();
    g->SetSeriesCount(2);
    g->SetSeriesColor(0xff0000ffu, kLast);
    g->SetSeriesName("sales", 1);
    g->SetSeriesCount(3);
    for (uint32 i = 0; i < 3; ++i) {
        EXPECT_EQ(g->Info(i).colour, 0u) << "reset to the defaults";
        EXPECT_EQ(g->Info(i).name.Strlen(), 0u);
    }
    g->InsertCategoryName("June", 5);
    ASSERT_EQ(g->CategoryNames().size(), 6u);
    EXPECT_EQ(g->CategoryNames()[0].Strlen(), 0u);
    g->RemoveCategoryName(kLast);
    EXPECT_EQ(g->CategoryNames().size(), 6u) << "the list keeps its length";
    EXPECT_EQ(g->CategoryNames()[5].Strlen(), 0u);

    EXPECT_FALSE(g->InsertData(1.0f, kLast, kLast)) << "three series: which one?";
    g->SetSeriesCount(1);
    EXPECT_TRUE(g->InsertData(1.0f, kLast, kLast));
    EXPECT_TRUE(g->InsertData(0.5f, kLast, 0));
    EXPECT_EQ(g->Series(0), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_FALSE(g->SetData(9.0f, 0, kLast)) << "this one needs the series named";
    g->AppendData(g->Series(0), 0);
    EXPECT_EQ(g->Series(0), (std::vector<float>{0.5f, 1.0f, 0.5f, 1.0f})) << "appending a series to itself";
    g->RemoveData(1, 0);
    EXPECT_EQ(g->Series(0).size(), 3u);
    g->RemoveAllSeries();
    EXPECT_EQ(g->SeriesCount(), 0u);
}

TEST_F(Graphs, LineWithoutValuesInTheFirstSeriesDrawsNothingAndEmptyDataGivesZeroToOne) {
    auto* g = Chart<cKWLineGraph>();
    g->SetGraphArea(cJNRect(20, 20, 380, 280));
    g->SetGraphAreaOutlineAndFill(false, false);
    g->SetBackgroundOutline(false);
    g->SetMajorTickUsage(Y, 0);
    g->SetSeriesCount(2);
    g->SetSeriesColor(0xffff0000u, 1);
    g->SetData(std::vector<float>{1, 5, 3}, 1);
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    for (int32 y = 0; y < 300; y += 3)
        for (int32 x = 0; x < 400; x += 3)
            ASSERT_EQ(target->GetPixel(x, y), 0xffffffffu) << x << "," << y;
}

// ---- Bar graph ----

class BarGraphs : public Graphs {
protected:
    cKWBarGraph* Bars(uint32 type, std::vector<std::vector<float>> data, cJNRect area = cJNRect(0, 0, 300, 200)) {
        auto* g = Chart<cKWBarGraph>();
        g->SetBarGraphType(cKWBarGraph::BarGraphType(type));
        g->SetGraphArea(area);
        g->SetSeriesCount(uint32(data.size()));
        for (uint32 s = 0; s < data.size(); ++s)
            g->SetData(data[s], s);
        auto target = Buffer32(400, 300);
        g->CompleteRedraw(target);
        return g;
    }
};

TEST_F(BarGraphs, WidthsSpacingsAndPositions) {
    cKWBarGraph* clusters = Bars(cKWBarGraph::kClustered, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_FLOAT_EQ(clusters->BarWidth(), 37.5f);
    EXPECT_FLOAT_EQ(clusters->BarSpacing(), 18.75f);
    EXPECT_EQ(clusters->GetLeftOfBar(1, 1), 150);
    EXPECT_EQ(clusters->GetRightOfBar(1, 1), 187);
    EXPECT_EQ(clusters->GetCenterOfBar(1, 1), 168);
    cKWBarGraph* stack = Bars(cKWBarGraph::kStacked, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_FLOAT_EQ(stack->BarWidth(), 75.0f);
    EXPECT_FLOAT_EQ(stack->BarSpacing(), 18.75f);
    EXPECT_EQ(stack->GetLeftOfBar(2, 0), 206);
    stack->SetBarWidthPercentage(0.0f);
    EXPECT_FLOAT_EQ(stack->BarWidthPercentage(), 0.1f);
    stack->SetBarWidthPercentage(5.0f);
    EXPECT_FLOAT_EQ(stack->BarWidthPercentage(), 1.0f);
}

TEST_F(BarGraphs, StackedRectanglesGoUpAndDownFromTheZeroLine) {
    // One category, values 3, -2, 4 in series 0, 1, 2; the range is fixed to 10 units over 200 pixels.
    auto* g = Chart<cKWBarGraph>();
    g->SetGraphArea(cJNRect(0, 0, 300, 200));
    g->SetAxisMinValue(Y, -5.0f);
    g->SetAxisMaxValue(Y, 5.0f);
    g->SetSeriesCount(3);
    g->SetData(std::vector<float>{3}, 0);
    g->SetData(std::vector<float>{-2}, 1);
    g->SetData(std::vector<float>{4}, 2);
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    ASSERT_EQ(g->ZeroPosition(Y), 100);
    cJNRect r;
    ASSERT_TRUE(g->GetRectOfBar(0, 0, r));
    EXPECT_EQ(cJNRect(r.left, r.top, r.right, r.bottom), cJNRect(r.left, 40, r.right, 100));
    ASSERT_TRUE(g->GetRectOfBar(0, 1, r));
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.bottom, 140);
    ASSERT_TRUE(g->GetRectOfBar(0, 2, r));
    EXPECT_EQ(r.top, -40);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_FALSE(g->GetRectOfBar(1, 0, r)) << "no value there";
    EXPECT_EQ(r, cJNRect(0, 0, 0, 0));
    cJNRect all;
    ASSERT_TRUE(g->GetRectOfBarsInCategory(0, all));
    EXPECT_EQ(all.top, -40);
    EXPECT_EQ(all.bottom, 140);
}

TEST_F(BarGraphs, StacksFarBeyondAFixedRangeStopAtThePixelLimits) {
    // Each value is worth more than the int32 pixel range; three of them stacked stay at the limit.
    for (auto orientation : {cKWBarGraph::kCategoriesAlongX, cKWBarGraph::kCategoriesAlongY}) {
        auto* g = Chart<cKWBarGraph>();
        g->SetGraphOrientation(orientation);
        g->SetGraphArea(cJNRect(0, 0, 300, 200));
        for (Axis a : {X, Y}) {
            g->SetAxisMinValue(a, -5.0f);
            g->SetAxisMaxValue(a, 5.0f);
        }
        g->SetSeriesCount(3);
        for (uint32 s = 0; s < 3; ++s)
            g->SetData(std::vector<float>{1e12f, -1e12f}, s);
        auto target = Buffer32(400, 300);
        EXPECT_TRUE(g->CompleteRedraw(target));
        cJNRect up, down;
        ASSERT_TRUE(g->GetRectOfBar(0, 2, up));
        ASSERT_TRUE(g->GetRectOfBar(1, 2, down));
        if (orientation == cKWBarGraph::kCategoriesAlongX) {
            EXPECT_EQ(up.top, INT32_MIN);
            EXPECT_EQ(down.bottom, INT32_MAX);
        } else {
            // Turned about the zero line: the far edges lie as far out as the pixel range lets them.
            EXPECT_EQ(up.right, INT32_MAX);
            EXPECT_LT(down.left, -2000000000);
        }
        cJNPoint p(10, 10);
        uint32 code = 0;
        g->DoHitTest(p, code);
        manager->DestroyWindow(g);
    }
}

TEST_F(BarGraphs, PointTests) {
    // Clustered, fixed range 0..10 over 200 pixels: zero at 200, a unit is 20 pixels.
    auto* g = Chart<cKWBarGraph>();
    g->SetBarGraphType(cKWBarGraph::kClustered);
    g->SetGraphArea(cJNRect(0, 0, 300, 200));
    g->SetAxisMinValue(Y, 0.0f);
    g->SetAxisMaxValue(Y, 10.0f);
    g->SetSeriesCount(2);
    g->SetData(std::vector<float>{5, 2, 0}, 0);
    g->SetData(std::vector<float>{7, 9, 1}, 1);
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    // Bars: width 37.5, spacing 18.75. Category 0: series 0 at 18..55, series 1 at 56..93.
    struct Case {
        cJNPoint p;
        bool hit;
        uint32 series, category;
    };
    const Case cases[] = {
        {{30, 150}, true, 0, 0},  {{55, 150}, true, 0, 0},  // the right edge counts
        {{56, 150}, true, 1, 0},  {{60, 70}, true, 1, 0},   {{30, 70}, false, 0, 0},
        {{10, 190}, false, 0, 0}, {{170, 100}, true, 1, 1}, {{130, 199}, true, 0, 1},
        {{230, 200}, true, 0, 2}, // a zero value is a bar of no height on the zero line
        {{280, 190}, true, 1, 2}, {{290, 190}, false, 0, 0},
    };
    for (const Case& c : cases) {
        uint32 code = 0;
        cJNPoint p = c.p;
        ASSERT_EQ(g->DoHitTest(p, code), c.hit) << p.x << "," << p.y;
        if (!c.hit)
            continue;
        EXPECT_EQ(code, 1001u);
        uint32 words[3];
        std::memcpy(words, g->GetHitTestResultData(), 12);
        EXPECT_EQ(words[1], c.series) << p.x << "," << p.y;
        EXPECT_EQ(words[2], c.category) << p.x << "," << p.y;
    }
    // Overlapping bars (a stack of two at the same place): the lower series wins.
    g->SetBarGraphType(cKWBarGraph::kStacked);
    g->SetData(std::vector<float>{0, 0, 0}, 1);
    g->CompleteRedraw(target);
    uint32 code = 0;
    ASSERT_TRUE(g->DoHitTest(cJNPoint(40, 200), code));
    uint32 words[3];
    std::memcpy(words, g->GetHitTestResultData(), 12);
    EXPECT_EQ(words[1], 0u);
}

TEST_F(BarGraphs, NoDataGivesAHundredAndTheFirstRedrawShowsTheBars) {
    cKWBarGraph* empty = Bars(cKWBarGraph::kStacked, {});
    EXPECT_FLOAT_EQ(empty->AxisMax(Y), 100.0f / 0.9f);
    EXPECT_FLOAT_EQ(empty->AxisMin(Y), 0.0f);

    // An automatic graph area: the first redraw already knows the widths.
    auto* g = Chart<cKWBarGraph>();
    g->SetSeriesCount(1);
    g->SetData(std::vector<float>{4, 8}, 0);
    g->SetBarFillColor(0xffff0000u, kLast);
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    EXPECT_GT(g->BarWidth(), 10.0f);
    cJNRect bar;
    ASSERT_TRUE(g->GetRectOfBar(1, 0, bar));
    EXPECT_EQ(target->GetPixel(bar.left + 3, bar.bottom - 3), 0xffff0000u);
}

TEST_F(BarGraphs, PatternsAreHeldAndLetGo) {
    auto pattern = Buffer32(4, 4, 0xff00ff00u);
    auto* g = Chart<cKWBarGraph>();
    g->SetSeriesCount(2);
    EXPECT_TRUE(g->SetBarPattern(pattern, 1));
    EXPECT_FALSE(g->SetBarPattern(pattern, kLast)) << "one series at a time";
    BarGraphSeriesInfo copy = g->Info(1);
    g->SetSeriesInfo(copy, 0);
    EXPECT_EQ(pattern->AddRef(), 4u);
    pattern->Release();
    g->RemoveSeries(0);
    g->Shutdown();
    EXPECT_EQ(pattern->AddRef(), 2u) << "only the test's own reference is left";
    pattern->Release();
}

TEST_F(BarGraphs, APatternIsTiledOverTheBarAndColourUseSwitchesFillAndOutline) {
    // One bar: columns 37 to 262, from 20 down to the zero line at 200.
    cKWBarGraph* g = Bars(cKWBarGraph::kStacked, {{10}});
    constexpr uint32 kA = 0xff112233u, kB = 0xff445566u, kRed = 0xffff0000u, kPaper = 0xffffffffu;
    auto pattern = Buffer32(2, 2, kA);
    pattern->SetPixel(1, 0, kB);
    pattern->SetPixel(0, 1, kB);
    ASSERT_TRUE(g->SetBarPattern(pattern, 0));
    g->SetMajorTickUsage(Y, 0);
    {
        auto target = Buffer32(400, 300);
        g->CompleteRedraw(target);
        cJNRect bar;
        ASSERT_TRUE(g->GetRectOfBar(0, 0, bar));
        EXPECT_EQ(target->GetPixel(bar.left, bar.top), kA) << "the tiles start at the bar's corner";
        EXPECT_EQ(target->GetPixel(bar.left + 1, bar.top), kB);
        EXPECT_EQ(target->GetPixel(bar.left + 63, bar.top + 81), kA);
        EXPECT_EQ(target->GetPixel(bar.left + 63, bar.top + 80), kB);
        EXPECT_EQ(target->GetPixel(bar.left, bar.bottom - 1), (bar.Height() - 1) % 2 == 0 ? kA : kB)
            << "no outline over a pattern";
        EXPECT_EQ(target->GetPixel(bar.left - 1, bar.top), kPaper);
    }
    g->SetBarPattern(nullptr, 0);
    EXPECT_EQ(pattern->AddRef(), 2u) << "the pattern was let go";
    pattern->Release();
    g->SetBarFillColor(kRed, kLast);
    struct Case {
        uint32 outline, fill;
        uint32 edge, inside;
    };
    for (const Case& c : {Case{0, 1, kRed, kRed}, Case{1, 0, 0u, kPaper}, Case{2, 3, 0u, kRed}}) {
        g->SetBarColorUse(c.outline, c.fill, kLast);
        auto target = Buffer32(400, 300);
        g->CompleteRedraw(target);
        EXPECT_EQ(target->GetPixel(37, 100), c.edge) << c.outline << c.fill;
        EXPECT_EQ(target->GetPixel(100, 100), c.inside) << c.outline << c.fill;
    }
}

TEST_F(BarGraphs, SeriesRecordsApartFromTheData) {
    auto* g = Chart<cKWBarGraph>();
    g->SetSeriesCount(2);
    g->SetSeriesName(cJNString("first"), 0);
    g->SetSeriesName(cJNString("second"), 1);
    g->InsertSeries(0);
    EXPECT_EQ(g->Info(0).name.Strlen(), 0u) << "a default record before the first";
    EXPECT_EQ(g->Info(1).name.str(), "first");
    auto pattern = Buffer32(2, 2);
    BarGraphSeriesInfo info;
    info.name = "extra";
    info.pattern = pattern;
    g->InsertSeriesInfo(info, kLast);
    EXPECT_EQ(g->Info(3).name.str(), "extra") << "a record of its own, the data untouched";
    EXPECT_EQ(pattern->AddRef(), 3u) << "the record holds the pattern";
    pattern->Release();
    g->InsertSeriesInfo(info, 9);
    EXPECT_EQ(pattern->AddRef(), 3u) << "an index past the records inserts nothing";
    pattern->Release();
    g->RemoveSeriesInfo(kLast);
    EXPECT_EQ(pattern->AddRef(), 2u) << "and lets it go when removed";
    pattern->Release();
    g->RemoveSeriesInfo(0);
    EXPECT_EQ(g->Info(0).name.str(), "first");
    g->SetSeriesName(cJNString("all"), kLast);
    EXPECT_EQ(g->Info(1).name.str(), "all");
    info.pattern = nullptr;
}

// ---- Scatter graph ----

TEST_F(Graphs, ScatterSharesOneRangeAndASquareArea) {
    auto* g = Chart<cKWScatterGraph>();
    g->SetSeriesCount(1);
    g->InsertData(1.0f, 2.0f, kLast, kLast);
    g->InsertData(3.0f, -4.0f, 0, kLast);
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    for (Axis a : {X, Y}) {
        EXPECT_FLOAT_EQ(g->AxisMin(a), -4.0f / 0.9f);
        EXPECT_FLOAT_EQ(g->AxisMax(a), 3.0f / 0.9f);
    }
    cJNRect area;
    g->GetGraphArea(area);
    EXPECT_EQ(area.Width(), area.Height());
    EXPECT_LT(area.Width(), 300);

    EXPECT_TRUE(g->SetData(cJN2DPointFloat32{5, 5}, kLast, 0));
    EXPECT_EQ(g->Series(0).size(), 3u) << "position -1 appends";
    EXPECT_FALSE(g->SetData(cJN2DPointFloat32{6, 6}, 0, kLast)) << "no -1 rule for the series here";
    EXPECT_EQ(g->Series(0)[0].x, 1.0f);
}

// ---- Pie graph ----

TEST_F(Graphs, PieSharesAnglesAndLabelPositions) {
    auto* g = Chart<cKWPieGraph>();
    g->SetGraphArea(cJNRect(0, 0, 200, 150));
    for (float v : {1.0f, 1.0f, 2.0f})
        g->InsertData(v, kLast);
    std::vector<float> shares;
    cKWPieGraph::MakeNormalizedDataArray(g->Values(), shares);
    EXPECT_EQ(shares, (std::vector<float>{0.25f, 0.25f, 0.5f}));
    auto target = Buffer32(400, 300);
    g->CompleteRedraw(target);
    EXPECT_EQ(g->DiskRect(), cJNRect(1, 1, 149, 149));
    cJNPoint centre(0, 0), edge(0, 0);
    g->GetLineFromCenterOfDiskToEdge(0.0f, centre, edge);
    EXPECT_EQ(centre, cJNPoint(75, 75));
    EXPECT_EQ(edge, cJNPoint(75, 1)) << "fraction 0 points up";
    g->GetLineFromCenterOfDiskToEdge(0.25f, centre, edge);
    EXPECT_EQ(edge, cJNPoint(1, 75)) << "a quarter turn is to the left";
    cJNPoint label(0, 0);
    g->GetPositionForPercentageText(0u, label);
    // Middle of slice 0 (0.125 of a turn, up and left), at 60 % of the radius.
    EXPECT_EQ(label, cJNPoint(75 + int32(0.6f * float(int32(std::cos(0.125f * 6.2831855f + 1.5707964f) * 74.0f))),
                              75 + int32(0.6f * float(-int32(std::sin(0.125f * 6.2831855f + 1.5707964f) * 74.0f)))));
    g->GetPositionForPercentageText(0.0f, 0.05f, label);
    g->GetLineFromCenterOfDiskToEdge(0.025f, centre, edge);
    EXPECT_EQ(label.y, 75 + int32(0.8f * float(edge.y - 75))) << "small slices are labelled further out";

    std::vector<float> negative;
    cKWPieGraph::MakeNormalizedDataArray({-3.0f, 1.0f}, negative);
    EXPECT_EQ(negative, (std::vector<float>{0.75f, 0.25f}));
    std::vector<float> zeros;
    cKWPieGraph::MakeNormalizedDataArray({0.0f, 0.0f}, zeros);
    EXPECT_EQ(zeros, (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(Graphs, PieValuesThatAreNoNumberHaveNoShare) {
    std::vector<float> shares;
    cKWPieGraph::MakeNormalizedDataArray({1.0f, kNaN, 3.0f, kInf, -kInf}, shares);
    EXPECT_EQ(shares, (std::vector<float>{0.25f, 0.0f, 0.75f, 0.0f, 0.0f}));
    shares.clear();
    cKWPieGraph::MakeNormalizedDataArray({FLT_MAX, -FLT_MAX}, shares);
    EXPECT_EQ(shares, (std::vector<float>{0.5f, 0.5f})) << "the total of two huge values does not overflow";

    for (auto view : {cKWPieGraph::kFlat, cKWPieGraph::k3D}) {
        auto* g = Chart<cKWPieGraph>();
        g->SetViewType(view);
        for (float v : {1.0f, kNaN, 1.0f, kInf})
            g->InsertData(v, kLast);
        cJNPoint label(0, 0), centre(0, 0), edge(0, 0);
        // Before the first redraw the disk has no place yet; asking for points still gives an answer.
        EXPECT_TRUE(g->GetPositionForPercentageText(0u, label));
        EXPECT_TRUE(g->GetLineFromCenterOfDiskToEdge(kNaN, centre, edge));
        g->SetGraphArea(cJNRect(0, 0, 200, 150));
        auto target = Buffer32(400, 300);
        EXPECT_TRUE(g->CompleteRedraw(target));
        g->GetLineFromCenterOfDiskToEdge(kNaN, centre, edge);
        cJNPoint up(0, 0);
        g->GetLineFromCenterOfDiskToEdge(0.0f, centre, up);
        EXPECT_EQ(edge, up) << "no fraction is taken as the top";
        manager->DestroyWindow(g);
    }
}

TEST_F(Graphs, PieSettings) {
    auto* g = Chart<cKWPieGraph>();
    struct Case {
        float in, stored;
    };
    for (const Case& c : {Case{0.5f, 0.5f}, Case{50.0f, 0.5f}, Case{500.0f, 1.0f}, Case{-2.0f, 0.0f}, Case{kNaN, 0.0f}}) {
        g->SetMinPercentageToDisplay(c.in);
        EXPECT_FLOAT_EQ(g->MinPercentage(), c.stored) << c.in;
    }
    EXPECT_TRUE(g->InsertData(4.0f, kLast));
    EXPECT_TRUE(g->SetData(2.0f, kLast)) << "-1 is slice 0 when there is one";
    EXPECT_EQ(g->Values(), (std::vector<float>{2.0f}));
    EXPECT_TRUE(g->InsertData(3.0f, 0)) << "an existing index is replaced, not inserted";
    EXPECT_EQ(g->Values(), (std::vector<float>{3.0f}));
    EXPECT_FALSE(g->SetData(1.0f, 5));
}

TEST(PieShading, SaturationMaskLightensAndDarkens) {
    struct Case {
        uint8 mask, channel, result;
    };
    const Case cases[] = {{192, 64, 159}, {64, 200, 100}, {128, 77, 77}, {125, 77, 77}, {131, 77, 77},
                          {255, 0, 253}, {0, 200, 0},     {132, 100, 104}};
    for (const Case& c : cases) {
        auto target = Buffer32(2, 1, 0xff000000u | (uint32(c.channel) << 16) | (uint32(c.channel) << 8) | c.channel);
        cJNAutoRefCount<cIKWBuffer> mask(new cKWBuffer);
        ASSERT_TRUE(mask->Init(1, 1, MakeColorType(cKWBufferColorType::kColorType8Bit)));
        mask->SetPixel(0, 0, c.mask);
        ASSERT_TRUE(nKWGraphs::SaturationMaskBlt(target, mask, cJNRect(0, 0, 1, 1), cJNPoint(1, 0), nullptr));
        EXPECT_EQ(target->GetPixel(1, 0) & 0xff, c.result) << int(c.mask) << " on " << int(c.channel);
        EXPECT_EQ(target->GetPixel(0, 0) & 0xff, c.channel) << "outside the mask";
        EXPECT_FALSE(nKWGraphs::SaturationMaskBlt(target, mask, cJNRect(0, 0, 1, 1), cJNPoint(5, 5), nullptr))
            << "nothing left after clipping";
    }
}

// Mask rectangles and points at the ends of the int32 range: the part of the mask that lands on the
// target is shaded, in its place, and one landing wholly beyond it shades nothing.
TEST(PieShading, MaskRectanglesAndPointsAtTheEndsOfTheRange) {
    struct Case {
        const char* what;
        cJNRect maskRect;
        cJNPoint at;
        bool shades;
        int32 first; // the target column shaded by the mask's column 0
    };
    const Case cases[] = {
        {"a rectangle reaching both ends of the range", cJNRect(INT32_MIN, 0, INT32_MAX, 1), cJNPoint(INT32_MIN, 0),
         true, 0},
        {"a rectangle from the range's start put at its end", cJNRect(INT32_MIN, 0, 4, 1), cJNPoint(INT32_MAX, 0),
         false, 0},
        {"a point at the range's start", cJNRect(0, 0, 4, 1), cJNPoint(INT32_MIN, 0), false, 0},
        {"a point at the range's end", cJNRect(0, 0, 4, 1), cJNPoint(INT32_MAX, 0), false, 0},
        {"a rectangle starting before the mask", cJNRect(-2, 0, 4, 1), cJNPoint(1, 0), true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = Buffer32(6, 1, 0xff404040u);
        cJNAutoRefCount<cIKWBuffer> mask(new cKWBuffer);
        ASSERT_TRUE(mask->Init(4, 1, MakeColorType(cKWBufferColorType::kColorType8Bit)));
        mask->Fill(0, nullptr);
        EXPECT_EQ(nKWGraphs::SaturationMaskBlt(target, mask, c.maskRect, c.at, nullptr), c.shades);
        for (int32 x = 0; x < 6; ++x) {
            const bool under = c.shades && x >= c.first && x < c.first + 4;
            EXPECT_EQ(target->GetPixel(x, 0), under ? 0xff000000u : 0xff404040u) << x;
        }
    }
}

TEST_F(Graphs, PieMasksGiveTheDiskAndTheDepth) {
    auto* g = Chart<cKWPieGraph>();
    g->SetGraphArea(cJNRect(10, 20, 110, 120));
    auto disk = Buffer32(40, 30, 0xffff00ffu);
    disk->Fill(0xff808080u, cJNRect(5, 4, 35, 20), nullptr);
    cJNAutoRefCount<cIKWBuffer> shade(new cKWBuffer);
    shade->Init(40, 26, MakeColorType(cKWBufferColorType::kColorType8Bit));
    g->Set3DViewMaskBuffers(shade, disk);
    EXPECT_EQ(g->GetViewType(), cKWPieGraph::k3D);
    EXPECT_EQ(g->DiskRect(), cJNRect(15, 24, 45, 40));
    EXPECT_EQ(g->Depth(), 6);
    auto blank = Buffer32(8, 8, 0xff000000u);
    g->Set3DViewMaskBuffers(shade, blank);
    EXPECT_EQ(g->DiskRect(), cJNRect(0, 0, 8, 8));
    EXPECT_EQ(g->Depth(), 0);
}

} // namespace
