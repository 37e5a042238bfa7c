// cKWBarGraph, the bar chart: series of values over a common run of categories, drawn as one stacked
// column per category (positive values stacked up from the zero line, negative ones down) or as
// clusters of side-by-side bars, one per series. Bars are filled, outlined or tiled with a pattern
// per series. Bar widths come from a share of the category axis; the rest is split into equal gaps
// before, between and after the categories. A point test answers the series and category of the bar
// under a point.
//
// With categories along Y (orientation 1) the bars lie along X, positive values to the right of the
// zero line, and GetRectOfBar answers the rectangles drawn, so point tests work in both.
#pragma once

#include <vector>

#include "ui/controls/graphs/graph.h"

inline constexpr uint32 kIKWBarGraphIID = 0x22cf2351;

struct BarGraphSeriesInfo {
    bool outlineUse = true;
    uint32 outlineColour = 0;
    bool fillUse = true;
    uint32 fillColour = 0xffffffffu;
    cIKWBuffer* pattern = nullptr; // one reference held by the chart's record
    cJNString name;
};

class cKWBarGraph : public cKWGraph {
public:
    enum BarGraphType : uint32 { kStacked = 0, kClustered = 1 };
    enum GraphOrientation : uint32 { kCategoriesAlongX = 0, kCategoriesAlongY = 1 };
    static constexpr uint32 kLast = 0xffffffffu;
    static constexpr uint32 kHitBar = 1001;
    static const BarGraphSeriesInfo defaultSeriesInfoArray[8];

    cKWBarGraph();
    ~cKWBarGraph() override;

    bool QueryInterface(uint32 iid, void** out) override;
    bool Shutdown() override;

    bool SetBarGraphType(BarGraphType type);
    bool SetGraphOrientation(GraphOrientation orientation);
    bool SetSeriesCount(uint32 count);
    bool InsertSeries(uint32 index);
    bool RemoveSeries(uint32 index);
    bool SetSeriesName(const cJNString& name, uint32 series);
    bool SetSeriesInfo(const BarGraphSeriesInfo& info, uint32 index);
    bool InsertSeriesInfo(const BarGraphSeriesInfo& info, uint32 index);
    bool RemoveSeriesInfo(uint32 index);
    bool InsertCategoryName(const cJNString& name, uint32 index);
    bool RemoveCategoryName(uint32 index);
    bool SetBarColorUse(Usage outline, Usage fill, uint32 series);
    bool SetBarFillColor(uint32 colour, uint32 series);
    bool SetBarOutlineColor(uint32 colour, uint32 series);
    bool SetBarPattern(cIKWBuffer* pattern, uint32 series);
    bool SetBarWidthPercentage(float share);
    bool InsertData(float value, uint32 series, uint32 position);
    bool RemoveData(uint32 position, uint32 series);
    bool SetData(float value, uint32 position, uint32 series);
    bool SetData(const std::vector<float>& values, uint32 series);
    bool AppendData(const std::vector<float>& values, uint32 series);
    int32 GetLeftOfBar(uint32 category, uint32 series);
    int32 GetRightOfBar(uint32 category, uint32 series);
    int32 GetCenterOfBar(uint32 category, uint32 series);
    bool GetRectOfBar(uint32 category, uint32 series, cJNRect& rect);
    bool GetRectOfBarsInCategory(uint32 category, cJNRect& rect);
    bool DoHitTest(const cJNPoint& point, uint32& code) override;
    bool CompleteRedraw(cIKWBuffer* target) override;
    void DrawAllBars(cIKWBuffer* target);
    void DrawBar(cIKWBuffer* target, const cJNRect& rect, uint32 series, uint32 direction);
    void CalculateBarWidthAndSpacing();
    uint32 CalculateMaximumBarWidth();

    void CommitDefaultValues() override;
    void DrawTicks(cIKWBuffer* target, uint32 mask) override;
    void DrawTickText(cIKWBuffer* target, uint32 mask) override;
    void DrawGraphData(cIKWBuffer* target) override { DrawAllBars(target); }
    float GetHighestAxisValue(Axis axis) override;
    float GetLowestAxisValue(Axis axis) override;

    float BarWidth() const { return mBarWidth; }
    float BarSpacing() const { return mBarSpacing; }
    float BarWidthPercentage() const { return mPercentage; }
    const BarGraphSeriesInfo& Info(uint32 i) const { return mInfo[i]; }

private:
    std::vector<float>* data_series(uint32 series);
    template <class F> bool each_series(uint32 series, F&& set);
    static void assign_record(BarGraphSeriesInfo& to, const BarGraphSeriesInfo& from);
    static void drop_record(BarGraphSeriesInfo& record);
    Axis value_axis() const { return mOrientation == kCategoriesAlongY ? kAxisX : kAxisY; }

    BarGraphType mType = kStacked;
    GraphOrientation mOrientation = kCategoriesAlongX;
    std::vector<std::vector<float>> mData;
    std::vector<BarGraphSeriesInfo> mInfo;
    std::vector<cJNString> mNames;
    float mBarWidth = 1.0f;
    float mBarSpacing = 1.0f;
    float mPercentage = 0.75f;
};

// The chart's own interface, which QueryInterface answers for its id, is the class itself.
using cIKWBarGraph = cKWBarGraph;
