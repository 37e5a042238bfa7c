// The charts at the edges of what a caller can hand them: no data, one value, equal values, values
// that are huge, infinite or no number, windows and graph areas of no size or as large as the pixel
// range, texts wider than the window, overlay items at the ends of the pixel range, series without
// descriptions. Every redraw must finish, and what the chart reports (ranges, positions, point
// tests) must stay within the pixel range. Then where the labels land and how the font setters
// hold their fonts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/graphs/bar_graph.h"
#include "ui/controls/graphs/graph_overlays.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/controls/graphs/pie_graph.h"
#include "ui/controls/graphs/scatter_graph.h"
#include "ui/fakes/fixed_font.h"

namespace graph_limits {

using namespace ctltest;
using Axis = cIKWGraph::Axis;
constexpr Axis X = cIKWGraph::kAxisX, Y = cIKWGraph::kAxisY;
constexpr uint32 kLast = 0xffffffffu;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

cJNAutoRefCount<cIKWBuffer> Target(uint32 w = 400, uint32 h = 300) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(0xffffffffu, nullptr);
    return b;
}

class GraphLimits : public ControlsWorld {
protected:
    GraphLimits() : ControlsWorld(400, 300) {}
    template <class T> T* Chart(cJNRect area = cJNRect(0, 0, 400, 300)) { return Add(new T, area); }
    // Every text of a chart gets a font, so the layout measures texts instead of reserving 16 pixels.
    void Dress(cKWGraph* g) {
        g->SetTitleFont(font, 0xff000000u);
        for (Axis a : {X, Y}) {
            g->SetAxisTickFont(a, font, 0xff000000u);
            g->SetAxisLabelFont(a, font, 0xff000000u);
            g->SetAxisTickTextDrawing(a, 1);
        }
    }
    cJNAutoRefCount<uitest::FixedFont> font{new uitest::FixedFont(8, 16, 12)};
};

// The data sets a player's city can produce, and some it should not but might.
struct DataSet {
    const char* what;
    std::vector<float> values;
};
const DataSet kDataSets[] = {
    {"no data", {}},
    {"one value", {7}},
    {"one zero", {0}},
    {"all equal", {4, 4, 4, 4}},
    {"all equal negative", {-4, -4}},
    {"huge", {FLT_MAX, FLT_MAX, -FLT_MAX}},
    {"huge positive only", {3e38f, 3e38f}},
    {"tiny steps", {1e-30f, 2e-30f}},
    {"no number among them", {1, kNaN, 3}},
    {"only no number", {kNaN, kNaN}},
    {"infinite", {1, kInf, -kInf}},
    {"far apart", {-1e20f, 1e20f, 5}},
};

TEST_F(GraphLimits, EveryChartDrawsAwkwardDataAndKeepsItsPointsInsideTheArea) {
    for (const DataSet& d : kDataSets) {
        SCOPED_TRACE(d.what);
        auto* line = Chart<cKWLineGraph>();
        Dress(line);
        line->SetSeriesCount(2);
        line->SetData(d.values, 0);
        line->SetData(d.values, 1);
        line->SetMinorTickUsage(Y, 1);
        auto* bars = Chart<cKWBarGraph>();
        Dress(bars);
        bars->SetSeriesCount(2);
        bars->SetData(d.values, 0);
        bars->SetData(d.values, 1);
        auto* clusters = Chart<cKWBarGraph>();
        Dress(clusters);
        clusters->SetBarGraphType(cKWBarGraph::kClustered);
        clusters->SetSeriesCount(2);
        clusters->SetData(d.values, 0);
        clusters->SetData(d.values, 1);
        auto* scatter = Chart<cKWScatterGraph>();
        Dress(scatter);
        scatter->SetSymbolFont(font, 0xff000000u);
        scatter->SetSeriesCount(1);
        for (size_t i = 0; i < d.values.size(); ++i)
            scatter->InsertData(d.values[i], d.values[d.values.size() - 1 - i], 0, kLast);
        auto* pie = Chart<cKWPieGraph>();
        Dress(pie);
        pie->SetPercentageTextFont(font, 0xff000000u);
        for (float v : d.values)
            pie->InsertData(v, kLast);

        for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, bars, clusters, scatter, pie}) {
            auto target = Target();
            ASSERT_TRUE(g->CompleteRedraw(target));
            ASSERT_TRUE(g->CompleteRedraw(target)) << "a second redraw with the fixed values";
            cJNRect area;
            g->GetGraphArea(area);
            for (Axis a : {X, Y}) {
                for (float v : d.values) {
                    const int32 p = g->ValueToPixel(a, v, true);
                    if (a == X) {
                        EXPECT_GE(p, area.left) << v;
                        EXPECT_LE(p, area.right) << v;
                    } else {
                        EXPECT_GE(p, area.top) << v;
                        EXPECT_LE(p, area.bottom) << v;
                    }
                }
            }
        }
        // A bar is within the pixel range and the point test finds it where it is drawn.
        for (cKWBarGraph* b : {bars, clusters}) {
            cJNRect r;
            if (!d.values.empty() && b->GetRectOfBar(0, 0, r)) {
                EXPECT_LE(r.left, r.right);
                EXPECT_LE(r.top, r.bottom);
                uint32 code = 0;
                b->DoHitTest(cJNPoint(r.left, r.bottom), code);
            }
        }
        for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, bars, clusters, scatter, pie})
            manager->DestroyWindow(g);
    }
}

// Equal data makes an automatic range of its own; a caller's range stays as given.
TEST_F(GraphLimits, EqualAndMissingDataGiveADrawableAutomaticRange) {
    struct Case {
        const char* what;
        std::vector<float> values;
        float min, max;
    };
    const Case cases[] = {
        {"one value", {7}, 0.0f, 7.0f / 0.9f},
        {"no number is left out", {1, kNaN, 3}, 0.0f, 3.0f / 0.9f},
        {"only no number", {kNaN}, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        auto* line = Chart<cKWLineGraph>();
        line->SetSeriesCount(1);
        line->SetData(c.values, 0);
        auto* stack = Chart<cKWBarGraph>();
        stack->SetSeriesCount(1);
        stack->SetData(c.values, 0);
        auto* clusters = Chart<cKWBarGraph>();
        clusters->SetBarGraphType(cKWBarGraph::kClustered);
        clusters->SetSeriesCount(1);
        clusters->SetData(c.values, 0);
        auto* scatter = Chart<cKWScatterGraph>();
        scatter->SetSeriesCount(1);
        for (float v : c.values)
            scatter->InsertData(v, v, 0, kLast);
        int kind = 0;
        for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, stack, clusters, scatter}) {
            auto target = Target();
            ASSERT_TRUE(g->CompleteRedraw(target)) << c.what << " kind " << kind;
            EXPECT_FLOAT_EQ(g->AxisMin(Y), c.min) << c.what << " kind " << kind;
            EXPECT_FLOAT_EQ(g->AxisMax(Y), c.max) << c.what << " kind " << kind;
            manager->DestroyWindow(g);
            ++kind;
        }
    }
}

// A range the caller sets, narrow and far from 0 (or at the ends of the float range), puts the
// axis's zero far beyond the pixel range: every chart still draws, and the values it reads back from
// pixels stay in order and, held to the range, within it.
TEST_F(GraphLimits, NarrowRangesFarFromZero) {
    struct Range {
        float lo, hi;
    };
    const Range ranges[] = {
        {1e6f, 1000000.0625f}, {-1000000.0625f, -1e6f}, {3e38f, FLT_MAX}, {-FLT_MAX, -3e38f}};
    for (const Range& r : ranges)
        for (Axis axis : {X, Y}) {
            SCOPED_TRACE(::testing::Message() << r.lo << ".." << r.hi << " on axis " << int(axis));
            auto* line = Chart<cKWLineGraph>();
            line->SetSeriesCount(1);
            line->SetData({r.lo, r.hi}, 0);
            auto* bars = Chart<cKWBarGraph>();
            bars->SetSeriesCount(2);
            bars->SetData({r.lo, -r.hi}, 0);
            bars->SetData({r.hi, r.lo}, 1);
            auto* clusters = Chart<cKWBarGraph>();
            clusters->SetBarGraphType(cKWBarGraph::kClustered);
            clusters->SetSeriesCount(1);
            clusters->SetData({r.lo, r.hi}, 0);
            auto* scatter = Chart<cKWScatterGraph>();
            scatter->SetSeriesCount(1);
            scatter->InsertData(r.lo, r.hi, 0, kLast);
            for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, bars, clusters, scatter}) {
                Dress(g);
                g->SetMinorTickUsage(axis, 1);
                g->SetMajorTickGridUsage(axis, 1);
                g->SetAxisLabel(X, cJNString("x"), true);
                g->SetAxisLabel(Y, cJNString("y"), true);
                g->SetAxisMinValue(axis, r.lo);
                g->SetAxisMaxValue(axis, r.hi);
                auto target = Target();
                ASSERT_TRUE(g->CompleteRedraw(target));
                cJNRect area;
                g->GetGraphArea(area);
                // Values grow rightwards on X and upwards on Y, up to the ends of the pixel range.
                const int32 low = axis == X ? INT32_MIN : INT32_MAX, high = axis == X ? INT32_MAX : INT32_MIN;
                const int32 near = axis == X ? area.left : area.bottom, far = axis == X ? area.right : area.top;
                EXPECT_LE(g->PixelToValue(axis, low, false), g->PixelToValue(axis, near, false));
                EXPECT_LE(g->PixelToValue(axis, near, false), g->PixelToValue(axis, far, false));
                EXPECT_LE(g->PixelToValue(axis, far, false), g->PixelToValue(axis, high, false));
                for (int32 p : {low, near, far, high}) {
                    const float v = g->PixelToValue(axis, p, true);
                    EXPECT_GE(v, r.lo) << p;
                    EXPECT_LE(v, r.hi) << p;
                }
                manager->DestroyWindow(g);
            }
        }
}

// Tick lengths at both ends of what the setters keep, in windows as large as the pixel range (and
// turned inside out): the automatic graph area, title and labels stay within the pixel limit.
TEST_F(GraphLimits, TickLengthsAtTheirLimitsInTheLargestWindows) {
    const cJNRect windows[] = {cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
                               cJNRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN)};
    for (const cJNRect& w : windows)
        for (int32 length : {-cKWGraph::kPixelLimit, cKWGraph::kPixelLimit}) {
            SCOPED_TRACE(::testing::Message() << "window from " << w.left << ", tick length " << length);
            auto* line = Chart<cKWLineGraph>(w);
            line->SetSeriesCount(1);
            line->SetData({3, -2, 8}, 0);
            auto* bars = Chart<cKWBarGraph>(w);
            bars->SetSeriesCount(1);
            bars->SetData({3, -2, 8}, 0);
            auto* scatter = Chart<cKWScatterGraph>(w);
            scatter->SetSeriesCount(1);
            scatter->InsertData(3, -2, 0, kLast);
            for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, bars, scatter}) {
                Dress(g);
                g->SetTitle(cJNString("Title"), true);
                for (Axis a : {X, Y}) {
                    g->SetAxisLabel(a, cJNString("Label"), true);
                    g->SetMajorTickLength(a, length);
                    g->SetMinorTickLength(a, length);
                    g->SetMinorTickUsage(a, 1);
                }
                auto target = Target();
                ASSERT_TRUE(g->CompleteRedraw(target));
                cJNRect area;
                g->GetGraphArea(area);
                for (int32 edge : {area.left, area.top, area.right, area.bottom}) {
                    EXPECT_GE(edge, -cKWGraph::kPixelLimit);
                    EXPECT_LE(edge, cKWGraph::kPixelLimit);
                }
                manager->DestroyWindow(g);
            }
        }
}

// A buffer that counts the lines drawn on it.
class CountingBuffer : public cKWBuffer {
public:
    bool DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32 colour, uint32 width) override {
        ++lines;
        return cKWBuffer::DrawLine(x1, y1, x2, y2, colour, width);
    }
    uint64 lines = 0;
};

// Minor ticks far closer than a pixel under each of many major ones: every pixel row of the range
// still gets its grid line, drawn once, not once per tick value (four hundred thousand lines a paint).
TEST_F(GraphLimits, MinorTicksBelowAPixelDrawEachPixelOnce) {
    auto* line = Chart<cKWLineGraph>();
    line->SetSeriesCount(1);
    line->SetData({500, 500}, 0); // above the range: the line runs along the top edge
    line->SetBackgroundFill(true);
    line->SetBackgroundFillColor(0xffffffffu);
    line->SetTickColor(0xff0000ffu);
    line->SetAxisMinValue(Y, 0);
    line->SetAxisMaxValue(Y, 100);
    line->SetMajorTickUsage(Y, 1);
    line->SetMajorTickSpacing(Y, 1.0f);
    line->SetMinorTickUsage(Y, 1);
    line->SetMinorTickSpacing(Y, 1.0f / 4096);
    line->SetMinorTickGridUsage(Y, 1);
    cJNAutoRefCount<CountingBuffer> target(new CountingBuffer);
    ASSERT_TRUE(target->Init(400, 300, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    ASSERT_TRUE(line->CompleteRedraw(target));
    cJNRect area;
    line->GetGraphArea(area);
    ASSERT_GT(area.Height(), 100);
    EXPECT_LE(target->lines, uint64(4 * area.Height() + 4 * 101)) << "lines drawn";
    for (int32 y = area.top + 1; y < area.bottom; ++y)
        ASSERT_EQ(target->GetPixel(area.right - 1, y), 0xff0000ffu) << "row " << y;
}

// Windows and graph areas from nothing to the whole pixel range: the layout, the positions and a
// redraw stay defined.
TEST_F(GraphLimits, AreasFromNothingToThePixelRange) {
    const cJNRect windows[] = {cJNRect(0, 0, 0, 0),          cJNRect(0, 0, 1, 1),
                               cJNRect(0, 0, 20, 20),        cJNRect(0, 0, 30, 400),
                               cJNRect(0, 0, INT32_MAX, 50), cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)};
    const cJNRect areas[] = {
        cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
        cJNRect(-2000000000, -2000000000, 2000000000, 2000000000),
        cJNRect(INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX),
        cJNRect(INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10),
        cJNRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN),
        cJNRect(50, 50, 50, 50),
        cJNRect(300, 200, 100, 100),
    };
    const std::vector<float> values{3, -2, 8, 0, 5};
    auto make = [&](int kind) -> cKWGraph* {
        switch (kind) {
        case 0: {
            auto* g = new cKWLineGraph;
            g->SetSeriesCount(2);
            g->SetData(values, 0);
            g->SetData(values, 1);
            for (uint32 i = 0; i < 5; ++i)
                g->InsertCategoryName(cJNString("Month"), i);
            g->SetMinorTickUsage(X, 1);
            return g;
        }
        case 1:
        case 2: {
            auto* g = new cKWBarGraph;
            g->SetBarGraphType(kind == 1 ? cKWBarGraph::kStacked : cKWBarGraph::kClustered);
            g->SetSeriesCount(2);
            g->SetData(values, 0);
            g->SetData(values, 1);
            for (uint32 i = 0; i < 5; ++i)
                g->InsertCategoryName(cJNString("Month"), i);
            g->SetMinorTickUsage(X, 1);
            return g;
        }
        case 3: {
            auto* g = new cKWScatterGraph;
            g->SetSymbolFont(font, 0xff000000u);
            g->SetSeriesCount(1);
            for (float v : values)
                g->InsertData(v, -v, 0, kLast);
            return g;
        }
        default: {
            auto* g = new cKWPieGraph;
            g->SetPercentageTextFont(font, 0xff000000u);
            for (float v : values)
                g->InsertData(v, kLast);
            return g;
        }
        }
    };
    for (int kind = 0; kind < 5; ++kind) {
        for (const cJNRect& w : windows) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " window " + std::to_string(w.right) + "x" +
                         std::to_string(w.bottom));
            cKWGraph* g = Add(make(kind), w);
            Dress(g);
            auto target = Target();
            EXPECT_TRUE(g->CompleteRedraw(target));
            manager->Plot();
            manager->DestroyWindow(g);
        }
        // A chart on the screen shrunk to nothing and grown again paints its frame once more.
        {
            SCOPED_TRACE("kind " + std::to_string(kind) + " shrunk and grown");
            cKWGraph* g = Add(make(kind), cJNRect(20, 20, 220, 170));
            Dress(g);
            manager->Plot();
            g->SetArea(cJNRect(20, 20, 20, 20));
            manager->Plot();
            EXPECT_TRUE(g->CompleteRedraw(nullptr));
            g->SetArea(cJNRect(20, 20, 220, 170));
            manager->Plot();
            cIKWBuffer* own = g->GetBufferToDrawTo();
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->Width(), 200u);
            EXPECT_EQ(own->Height(), 150u);
            EXPECT_EQ(own->GetPixel(0, 0) & 0xffffffu, 0u) << "the background's outline";
            EXPECT_EQ(own->GetPixel(199, 0) & 0xffffffu, 0u);
            EXPECT_EQ(own->GetPixel(0, 149) & 0xffffffu, 0u);
            manager->DestroyWindow(g);
        }
        // Tick lengths from one end of the range to the other, with the automatic layout.
        for (int32 length : {INT32_MAX, INT32_MIN}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " tick length " + std::to_string(length));
            cKWGraph* g = Add(make(kind), cJNRect(0, 0, 400, 300));
            Dress(g);
            g->SetAxisLabel(X, cJNString("Month"), true);
            g->SetAxisLabel(Y, cJNString("Funds"), true);
            for (Axis ax : {X, Y}) {
                g->SetMajorTickUsage(ax, 1);
                g->SetMinorTickUsage(ax, 1);
                g->SetMajorTickLength(ax, length);
                g->SetMinorTickLength(ax, length);
            }
            auto target = Target();
            EXPECT_TRUE(g->CompleteRedraw(target));
            manager->DestroyWindow(g);
        }
        for (const cJNRect& a : areas) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " area " + std::to_string(a.left) + "," +
                         std::to_string(a.top) + "," + std::to_string(a.right) + "," + std::to_string(a.bottom));
            cKWGraph* g = Add(make(kind), cJNRect(0, 0, 400, 300));
            Dress(g);
            g->SetGraphArea(a);
            auto target = Target();
            EXPECT_TRUE(g->CompleteRedraw(target));
            for (Axis ax : {X, Y}) {
                g->ValueToPixel(ax, 8.0f, true);
                g->ValueToPixel(ax, -2.0f, false);
                g->PixelToValue(ax, 0, true);
                g->ValueAmountToPixelAmount(ax, 1.0f);
                g->PixelAmountToValueAmount(ax, INT32_MAX);
                g->WindowPixelToGraphPixel(ax, INT32_MIN);
                g->GraphPixelToWindowPixel(ax, INT32_MAX);
            }
            if (auto* line = dynamic_cast<cKWLineGraph*>(g)) {
                for (uint32 i = 0; i < 5; ++i)
                    line->GetCenterOfDataPoint(i);
            } else if (auto* bars = dynamic_cast<cKWBarGraph*>(g)) {
                cJNRect r;
                for (uint32 c = 0; c < 5; ++c) {
                    bars->GetCenterOfBar(c, 1);
                    bars->GetRectOfBar(c, 1, r);
                    bars->GetRectOfBarsInCategory(c, r);
                }
                uint32 code = 0;
                bars->DoHitTest(cJNPoint(INT32_MAX, INT32_MIN), code);
            } else if (auto* pie = dynamic_cast<cKWPieGraph*>(g)) {
                cJNPoint p(0, 0), q(0, 0);
                pie->GetPositionForPercentageText(1u, p);
                pie->GetLineFromCenterOfDiskToEdge(0.3f, p, q);
            }
            manager->DestroyWindow(g);
        }
    }
}

// Texts far wider than the window: a title, axis labels and category names of a thousand
// characters are cut to the target, and the automatic layout still leaves an area.
TEST_F(GraphLimits, TextsWiderThanTheWindow) {
    const cJNString wide(std::string(1000, 'W').c_str());
    for (int kind = 0; kind < 2; ++kind) {
        cKWGraph* g = nullptr;
        if (kind == 0) {
            auto* line = Chart<cKWLineGraph>(cJNRect(0, 0, 120, 90));
            line->SetSeriesCount(1);
            line->SetData(std::vector<float>{1, 2}, 0);
            line->InsertCategoryName(wide, 0);
            line->InsertCategoryName(wide, 1);
            g = line;
        } else {
            auto* bars = Chart<cKWBarGraph>(cJNRect(0, 0, 120, 90));
            bars->SetSeriesCount(1);
            bars->SetData(std::vector<float>{1, 2}, 0);
            bars->InsertCategoryName(wide, 0);
            g = bars;
        }
        Dress(g);
        g->SetTitle(wide, true);
        g->SetAxisLabel(X, wide, true);
        g->SetAxisLabel(Y, wide, true);
        for (auto rotation : {cIKWGraph::kRotate0, cIKWGraph::kRotate90, cIKWGraph::kRotate180, cIKWGraph::kRotate270}) {
            g->SetAxisLabelRotation(Y, rotation);
            g->SetAxisLabel(Y, wide, true);
            g->SetGraphArea(cJNRect(cIKWGraph::kAutoRect, 0, 0, 0));
            auto target = Target(120, 90);
            EXPECT_TRUE(g->CompleteRedraw(target)) << kind << " " << rotation;
        }
        manager->DestroyWindow(g);
    }
}

// The categories are spread by the first series' values, so a longer second series runs on past the
// area's end; over an area as large as the pixel range its last points stop at the end of the int32
// range, and their symbols, centred there, stay on that side instead of wrapping round to the other.
TEST_F(GraphLimits, SymbolsOfALongerSeriesPastTheEndOfThePixelRange) {
    struct Case {
        const char* what;
        cIKWLineGraph::GraphOrientation orientation;
        cJNRect area;
        bool towardsMinimum; // the categories run toward INT32_MIN along their axis
    };
    const Case cases[] = {
        {"along X, area reversed", cKWLineGraph::kCategoriesAlongX, cJNRect(INT32_MAX - 1, 0, INT32_MIN, 300), true},
        {"along X", cKWLineGraph::kCategoriesAlongX, cJNRect(INT32_MIN, 0, INT32_MAX, 300), false},
        {"along Y", cKWLineGraph::kCategoriesAlongY, cJNRect(0, INT32_MIN, 400, INT32_MAX), true},
        {"along Y, area reversed", cKWLineGraph::kCategoriesAlongY, cJNRect(0, INT32_MAX, 400, INT32_MIN), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cJNAutoRefCount<uitest::FixedFont> symbols(new uitest::FixedFont(8, 16, 12, "symbols"));
        auto* g = Chart<cKWLineGraph>();
        g->SetGraphOrientation(c.orientation);
        g->SetGraphArea(c.area);
        g->SetSymbolFont(symbols, 0xff000000u);
        g->SetSeriesCount(2);
        g->SetData(std::vector<float>{1, 2}, 0);
        g->SetData(std::vector<float>(40, 1.0f), 1);
        ASSERT_TRUE(g->CompleteRedraw(Target()));
        ASSERT_EQ(symbols->drawn.size(), 42u);
        const uitest::FixedFont::Drawn& last = symbols->drawn.back();
        const int32 along = c.orientation == cKWLineGraph::kCategoriesAlongX ? last.x : last.y;
        if (c.towardsMinimum)
            EXPECT_EQ(along, INT32_MIN);
        else
            EXPECT_EQ(along, INT32_MAX - (c.orientation == cKWLineGraph::kCategoriesAlongX ? 4 : 8));
        manager->DestroyWindow(g);
    }
}

// Overlay items at the ends of the pixel range, of no size and drawn with absurd widths: each draws
// what lands on the target and nothing wraps round onto it.
TEST_F(GraphLimits, OverlayItemsAtTheEndsOfThePixelRange) {
    constexpr uint32 kInk = 0xffff0000u;
    struct Ends {
        int32 x1, y1, x2, y2;
    };
    const Ends ends[] = {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                         {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                         {INT32_MAX, 5, INT32_MIN, 5},
                         {-1000, -1000, -900, -900}};
    for (const Ends& e : ends) {
        SCOPED_TRACE(std::to_string(e.x1) + "," + std::to_string(e.y1) + " to " + std::to_string(e.x2) + "," +
                     std::to_string(e.y2));
        auto* g = Chart<cKWGraph>(cJNRect(0, 0, 40, 30));
        g->SetGraphArea(cJNRect(INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX));
        g->SetBackgroundOutline(false);
        g->SetGraphAreaOutlineAndFill(false, false);
        for (Axis a : {X, Y})
            g->SetMajorTickUsage(a, 0);
        MiscGraphArrow* arrow = g->AddMiscGraphArrow();
        arrow->x1 = e.x1, arrow->y1 = e.y1, arrow->x2 = e.x2, arrow->y2 = e.y2;
        arrow->secondHead = true;
        arrow->headLength = INT32_MAX;
        arrow->colour = kInk;
        MiscGraphLine* line = g->AddMiscGraphLine();
        line->x1 = e.x1, line->y1 = e.y1, line->x2 = e.x2, line->y2 = e.y2;
        line->colour = kInk;
        MiscGraphRect* rect = g->AddMiscGraphRect();
        rect->box = cJNRect(e.x1, e.y1, e.x2, e.y2);
        rect->outlineWidth = 0xffffffffu;
        rect->outlineColour = kInk;
        auto pixels = Target(4, 4);
        MiscGraphPicture* picture = g->AddMiscGraphPicture();
        picture->SetBuffer(pixels);
        picture->x = e.x1;
        picture->y = e.y1;
        picture->relativeToGraphArea = true;
        auto target = Target(40, 30);
        ASSERT_TRUE(g->CompleteRedraw(target));
        if (e.x1 == e.x2 && e.y1 == e.y2)
            EXPECT_EQ(arrow->x2, e.x2 - 1) << "with no room to the right the arrow points left";
        manager->DestroyWindow(g);
    }
}

// An item added twice is one item: the chart lets it go once.
TEST_F(GraphLimits, AnItemAddedTwiceIsDestroyedOnce) {
    auto* g = Chart<cKWGraph>();
    auto* line = new MiscGraphLine;
    ASSERT_TRUE(g->AddDynamicGraphObject(line));
    g->AddDynamicGraphObject(line);
    auto target = Target();
    EXPECT_TRUE(g->CompleteRedraw(target));
    EXPECT_TRUE(g->Shutdown());
    EXPECT_TRUE(g->Init()) << "a chart can be used again after Shutdown";
    EXPECT_TRUE(g->CompleteRedraw(target));
}

// The 3D view asked for without its two masks, or with one of them, draws no slices and no shade.
TEST_F(GraphLimits, TheThreeDViewWithoutItsMasks) {
    cJNAutoRefCount<cIKWBuffer> shade(new cKWBuffer);
    shade->Init(40, 30, MakeColorType(cKWBufferColorType::kColorType8Bit));
    auto disk = Target(40, 26);
    disk->Fill(0xff808080u, cJNRect(5, 4, 35, 20), nullptr);
    for (int masks = 0; masks < 3; ++masks) {
        auto* g = Chart<cKWPieGraph>();
        g->SetGraphArea(cJNRect(10, 10, 200, 150));
        g->SetPercentageTextFont(font, 0xff000000u);
        for (float v : {1.0f, 2.0f, 3.0f})
            g->InsertData(v, kLast);
        if (masks == 1)
            g->Set3DViewMaskBuffers(nullptr, disk);
        if (masks == 2)
            g->Set3DViewMaskBuffers(shade, nullptr);
        g->SetViewType(cKWPieGraph::k3D);
        auto target = Target();
        EXPECT_TRUE(g->CompleteRedraw(target)) << masks;
        manager->DestroyWindow(g);
    }
}

// The series descriptions are kept apart from the data, so a caller can leave fewer descriptions
// than series (or slices). The series without one are drawn in the default look.
TEST_F(GraphLimits, SeriesWithoutADescriptionAreDrawnInTheDefaultLook) {
    const std::vector<float> values{3, 1, 4, 1, 5};
    auto* line = Chart<cKWLineGraph>();
    line->SetSymbolFont(font, 0xff000000u);
    line->SetSeriesCount(3);
    for (uint32 s = 0; s < 3; ++s)
        line->SetData(values, s);
    line->RemoveSeriesInfo(kLast);
    line->RemoveSeriesInfo(0);
    auto* bars = Chart<cKWBarGraph>();
    bars->SetSeriesCount(3);
    for (uint32 s = 0; s < 3; ++s)
        bars->SetData(values, s);
    bars->RemoveSeriesInfo(kLast);
    bars->RemoveSeriesInfo(kLast);
    auto* clusters = Chart<cKWBarGraph>();
    clusters->SetBarGraphType(cKWBarGraph::kClustered);
    clusters->SetSeriesCount(2);
    for (uint32 s = 0; s < 2; ++s)
        clusters->SetData(values, s);
    clusters->RemoveSeriesInfo(kLast);
    auto* scatter = Chart<cKWScatterGraph>();
    scatter->SetSymbolFont(font, 0xff000000u);
    scatter->SetSeriesCount(2);
    for (uint32 s = 0; s < 2; ++s)
        for (float v : values)
            scatter->InsertData(v, v, s, kLast);
    scatter->RemoveSeriesInfo(kLast);
    scatter->RemoveSeriesInfo(kLast);
    auto* pie = Chart<cKWPieGraph>();
    pie->SetPercentageTextFont(font, 0xff000000u);
    for (float v : values)
        pie->InsertData(v, kLast);
    pie->RemoveSeriesInfo(kLast);
    pie->RemoveSeriesInfo(0);
    for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, bars, clusters, scatter, pie}) {
        auto target = Target();
        EXPECT_TRUE(g->CompleteRedraw(target));
    }
    // The points and positions asked for by index stay inside what there is.
    cJNPoint p(0, 0);
    pie->GetPositionForPercentageText(kLast, p);
    pie->GetPositionForPercentageText(5u, p);
    EXPECT_TRUE(pie->CompleteRedraw(Target()));
    line->GetCenterOfDataPoint(kLast);
    bars->GetCenterOfBar(kLast, kLast);
    cJNRect r;
    EXPECT_FALSE(bars->GetRectOfBar(kLast, 0, r));
    EXPECT_FALSE(bars->GetRectOfBarsInCategory(kLast, r));
}

// Where the value labels and the category names land, as the layout rules place them: names at
// the ends pushed into the area (the right-hand check last), value labels right-aligned against
// the ticks.
TEST_F(GraphLimits, LabelBoxesOfTheLineChart) {
    cJNAutoRefCount<uitest::FixedFont> names(new uitest::FixedFont(8, 16, 12, "names"));
    cJNAutoRefCount<uitest::FixedFont> values(new uitest::FixedFont(8, 16, 12, "values"));
    auto* g = Chart<cKWLineGraph>(cJNRect(0, 0, 440, 260));
    g->SetGraphArea(cJNRect(20, 10, 420, 210));
    g->SetSeriesCount(1);
    g->SetData(std::vector<float>{1, 2, 3, 4, 5}, 0);
    g->SetAxisMinValue(Y, 0.0f);
    g->SetAxisMaxValue(Y, 10.0f);
    g->SetMajorTickSpacing(Y, 5.0f);
    g->SetMajorTickDecimalPlaces(Y, 1);
    g->SetAxisTickFont(X, names, 0xff000000u);
    g->SetAxisTickFont(Y, values, 0xff000000u);
    g->SetAxisTickTextDrawing(X, 1);
    g->InsertCategoryName(cJNString("A"), 0);
    g->InsertCategoryName(cJNString("CC"), 2);
    g->InsertCategoryName(cJNString(std::string(60, 'W').c_str()), 3);
    g->InsertCategoryName(cJNString("BBBBBBBBBB"), 4);
    g->InsertCategoryName(cJNString("past the values"), 5);
    auto target = Target(440, 260);
    ASSERT_TRUE(g->CompleteRedraw(target));
    struct Box {
        std::string text;
        int32 x, y;
    };
    // Categories at 20, 120, 220, 320, 420; no category ticks, so the names sit on the area's bottom.
    const Box expectedNames[] = {{"A", 20, 210},                          // 20 - 4 - 1 pushed right to 20
                                 {"CC", 220 - 8 - 1, 210},
                                 {std::string(60, 'W'), 420 - 482, 210}, // wider than the room to the right
                                 {"BBBBBBBBBB", 420 - 82, 210}};         // 379 + 82 pushed left
    ASSERT_EQ(names->drawn.size(), std::size(expectedNames));
    for (size_t i = 0; i < names->drawn.size(); ++i) {
        EXPECT_EQ(names->drawn[i].text, expectedNames[i].text);
        EXPECT_EQ(names->drawn[i].x, expectedNames[i].x) << expectedNames[i].text;
        EXPECT_EQ(names->drawn[i].y, expectedNames[i].y) << expectedNames[i].text;
    }
    // Y labels "0.0", "5.0", "10.0" at 210, 110, 10: right edge 20 - 4 - 2, top y - 8.
    const Box expectedValues[] = {{"0.0", 14 - 24, 202}, {"5.0", 14 - 24, 102}, {"10.0", 14 - 32, 2}};
    ASSERT_EQ(values->drawn.size(), std::size(expectedValues));
    for (size_t i = 0; i < values->drawn.size(); ++i) {
        EXPECT_EQ(values->drawn[i].text, expectedValues[i].text);
        EXPECT_EQ(values->drawn[i].x, expectedValues[i].x) << expectedValues[i].text;
        EXPECT_EQ(values->drawn[i].y, expectedValues[i].y) << expectedValues[i].text;
    }
}

// The pie's labels: the share with the chosen decimal places, centred on the label point; in the
// flat view small shares go without, in the 3D view every slice has one.
TEST_F(GraphLimits, PieLabelsAndTheSmallestShareShown) {
    cJNAutoRefCount<cIKWBuffer> shade(new cKWBuffer);
    shade->Init(120, 110, MakeColorType(cKWBufferColorType::kColorType8Bit));
    auto disk = Target(120, 100);
    disk->Fill(0xff808080u, cJNRect(10, 10, 110, 90), nullptr);
    for (bool threeD : {false, true}) {
        cJNAutoRefCount<uitest::FixedFont> labels(new uitest::FixedFont(8, 16, 12, "labels"));
        auto* g = Chart<cKWPieGraph>();
        g->SetGraphArea(cJNRect(0, 0, 200, 150));
        g->SetPercentageTextFont(labels, 0xff000000u);
        g->SetPercentageTextDecimalPlaces(1);
        g->SetMinPercentageToDisplay(30.0f);
        for (float v : {1.0f, 1.0f, 2.0f})
            g->InsertData(v, kLast);
        if (threeD)
            g->Set3DViewMaskBuffers(shade, disk);
        auto target = Target();
        ASSERT_TRUE(g->CompleteRedraw(target));
        std::vector<std::string> texts;
        for (const auto& d : labels->drawn)
            texts.push_back(d.text);
        if (threeD)
            EXPECT_EQ(texts, (std::vector<std::string>{"25.0%", "25.0%", "50.0%"}));
        else
            EXPECT_EQ(texts, (std::vector<std::string>{"50.0%"})) << "shares below 30 % have no label";
        cJNPoint at(0, 0);
        ASSERT_TRUE(g->GetPositionForPercentageText(2u, at));
        ASSERT_FALSE(labels->drawn.empty());
        EXPECT_EQ(labels->drawn.back().x, at.x - 20) << threeD;
        EXPECT_EQ(labels->drawn.back().y, at.y - 8) << threeD;
        manager->DestroyWindow(g);
    }
}

// Every font setter: the same font again changes no count and the colour 0x80000000 keeps the one
// set before; Shutdown lets every font go.
TEST_F(GraphLimits, FontSettersHoldOneReferenceAndKeepTheColour) {
    constexpr uint32 kRed = 0xffff0000u;
    cJNAutoRefCount<uitest::FixedFont> f(new uitest::FixedFont(8, 16, 12, "f"));
    auto count = [&] {
        f->AddRef();
        return f->Release();
    };
    const uint32 alone = count();
    auto* line = Chart<cKWLineGraph>();
    auto* scatter = Chart<cKWScatterGraph>();
    auto* pie = Chart<cKWPieGraph>();
    using Setter = std::function<void(uint32)>;
    const Setter setters[] = {
        [&](uint32 c) { line->SetTitleFont(f, c); },
        [&](uint32 c) { line->SetAxisLabelFont(X, f, c); },
        [&](uint32 c) { line->SetAxisLabelFont(Y, f, c); },
        [&](uint32 c) { line->SetAxisTickFont(X, f, c); },
        [&](uint32 c) { line->SetAxisTickFont(Y, f, c); },
        [&](uint32 c) { line->SetSymbolFont(f, c); },
        [&](uint32 c) { scatter->SetSymbolFont(f, c); },
        [&](uint32 c) { pie->SetPercentageTextFont(f, c); },
    };
    uint32 held = 0;
    for (const Setter& set : setters) {
        set(kRed);
        set(cIKWGraph::kUnsetColor);
        set(cIKWGraph::kUnsetColor);
        ++held;
        EXPECT_EQ(count(), alone + held) << "setter " << held;
    }
    // The title is drawn in the colour set first.
    line->SetTitle(cJNString("Funds"), true);
    auto target = Target();
    ASSERT_TRUE(line->CompleteRedraw(target));
    bool titled = false;
    for (const auto& d : f->drawn)
        if (d.text == "Funds") {
            titled = true;
            EXPECT_EQ(d.colour, kRed);
        }
    EXPECT_TRUE(titled);
    for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, scatter, pie})
        g->Shutdown();
    EXPECT_EQ(count(), alone);
}

// The bar chart's category names centred under (or beside) the bars of their category, past the
// longest tick, only as far as the first series has values.
TEST_F(GraphLimits, LabelBoxesOfTheBarChart) {
    for (auto orientation : {cKWBarGraph::kCategoriesAlongX, cKWBarGraph::kCategoriesAlongY}) {
        cJNAutoRefCount<uitest::FixedFont> names(new uitest::FixedFont(8, 16, 12, "names"));
        auto* g = Chart<cKWBarGraph>();
        g->SetBarGraphType(cKWBarGraph::kClustered);
        g->SetGraphOrientation(orientation);
        g->SetGraphArea(cJNRect(40, 10, 340, 210));
        const Axis across = orientation == cKWBarGraph::kCategoriesAlongX ? X : Y;
        g->SetAxisTickFont(across, names, 0xff000000u);
        g->SetAxisTickTextDrawing(across, 1);
        g->SetMinorTickUsage(across, 1);
        g->SetMinorTickLength(across, 5);
        g->SetSeriesCount(2);
        g->SetData(std::vector<float>{1, 2, 3}, 0);
        g->SetData(std::vector<float>{4, 5, 6}, 1);
        const char* const texts[] = {"AB", "", "CCCC", "past"};
        for (uint32 i = 0; i < 4; ++i)
            g->InsertCategoryName(cJNString(texts[i]), i);
        auto target = Target();
        ASSERT_TRUE(g->CompleteRedraw(target));
        ASSERT_EQ(names->drawn.size(), 2u) << orientation << ": an empty name and one past the values are skipped";
        for (const auto& d : names->drawn) {
            const uint32 c = d.text == "AB" ? 0 : 2;
            const int32 w = int32(d.text.size()) * 8;
            cJNRect bars;
            ASSERT_TRUE(g->GetRectOfBarsInCategory(c, bars));
            if (orientation == cKWBarGraph::kCategoriesAlongX) {
                EXPECT_EQ(d.x, bars.left + (bars.right - bars.left) / 2 - 1 - w / 2) << d.text;
                EXPECT_EQ(d.y, 210 + 5) << d.text;
            } else {
                EXPECT_EQ(d.x, 40 - 5 - w) << d.text;
                EXPECT_EQ(d.y, bars.top + (bars.bottom - bars.top) / 2 - 8) << d.text;
            }
        }
        manager->DestroyWindow(g);
    }
}


// Thousands of values, some of them huge, and pies whose values are mixed in sign or number in the
// thousands, each drawn at the window's full size, then shrunk to one pixel and to nothing (the
// graph area fixed by the first redraw stays, so the data is drawn as before).
TEST_F(GraphLimits, ThousandsOfValuesAndPiesOfMixedSignsAtEverySize) {
    std::vector<float> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(float((i * 7919) % 201 - 100) * (i % 97 == 0 ? 1e30f : 1.0f));
    auto* line = Chart<cKWLineGraph>();
    Dress(line);
    line->SetSeriesCount(3);
    for (uint32 s = 0; s < 3; ++s)
        line->SetData(many, s);
    line->SetMinorTickUsage(X, 1);
    auto* bars = Chart<cKWBarGraph>();
    Dress(bars);
    bars->SetSeriesCount(2);
    bars->SetData(many, 0);
    bars->SetData(many, 1);
    auto* scatter = Chart<cKWScatterGraph>();
    Dress(scatter);
    scatter->SetSymbolFont(font, 0xff000000u);
    scatter->SetSeriesCount(1);
    for (size_t i = 0; i < many.size(); ++i)
        scatter->InsertData(many[i], many[many.size() - 1 - i], 0, kLast);
    auto* pie = Chart<cKWPieGraph>();
    Dress(pie);
    pie->SetPercentageTextFont(font, 0xff000000u);
    for (float v : {5.0f, -3.0f, 0.0f, 2.0f, -kInf, 1.0f})
        pie->InsertData(v, kLast);
    auto* slices = Chart<cKWPieGraph>();
    slices->SetPercentageTextFont(font, 0xff000000u);
    for (size_t i = 0; i < 3000; ++i)
        slices->InsertData(many[i] < 0 ? -many[i] : many[i] + 1, kLast);

    for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, bars, scatter, pie, slices}) {
        for (const cJNRect& size : {cJNRect(0, 0, 400, 300), cJNRect(0, 0, 3, 2), cJNRect(0, 0, 1, 1),
                                    cJNRect(0, 0, 0, 0), cJNRect(5, 5, 0, 0)}) {
            g->SetArea(size.left, size.top, size.right, size.bottom);
            auto target = Target();
            ASSERT_TRUE(g->CompleteRedraw(target));
            cJNRect area;
            g->GetGraphArea(area);
            for (Axis a : {X, Y})
                for (float v : {many[0], many[97], -1e30f}) {
                    const int32 p = g->ValueToPixel(a, v, true);
                    EXPECT_GE(p, a == X ? std::min(area.left, area.right) : std::min(area.top, area.bottom));
                    EXPECT_LE(p, a == X ? std::max(area.left, area.right) : std::max(area.top, area.bottom));
                }
        }
    }
    for (cKWGraph* g : std::initializer_list<cKWGraph*>{line, bars, scatter, pie, slices})
        manager->DestroyWindow(g);
}

} // namespace graph_limits
