// The charts: automatic ranges and ticks on awkward ranges, value and pixel conversions, the
// automatic layout, tick settings, the rotated copy, overlay items, and the data rules of the line,
// bar, scatter and pie charts with the bar chart's point test.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/graphs/bar_graph.h"
#include "ui/controls/graphs/graph_overlays.h"
#include "ui/controls/graphs/graph_ticks.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/graphs/pie_graph.h"
#include "ui/controls/graphs/rotate_blt.h"
#include "ui/controls/graphs/scatter_graph.h"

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

} // namespace
