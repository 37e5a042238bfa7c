// cKWLineGraph, the line chart: series of values over a common run of categories (one value a
// month, say), each series drawn as connected segments and optionally a symbol character at every
// value. One axis carries the categories, spread evenly over the graph area with their names as
// labels; the other carries the values with the base's ticks and labels. Every segment goes through
// the virtual DrawLine, so a subclass can change the line style alone.
//
// Series index kLast (0xFFFFFFFF) appends, addresses every series, or removes the last one, as each
// operation says; other indexes at or beyond the count change nothing.
#pragma once

#include <vector>

#include "ui/controls/graphs/graph.h"

inline constexpr uint32 kIKWLineGraphIID = 0x12cf2351;

struct LineGraphSeriesInfo {
    bool symbolUse = true;
    char symbolCharacter = 'A';
    uint32 symbolSize = 12;
    bool lineUse = true;
    uint32 colour = 0;
    uint32 lineWidth = 1;
    cJNString name;
};

class cKWLineGraph : public cKWGraph {
public:
    enum GraphOrientation : uint32 { kCategoriesAlongX = 0, kCategoriesAlongY = 1 };
    static constexpr uint32 kLast = 0xffffffffu;
    static const LineGraphSeriesInfo defaultSeriesInfoArray[8];

    cKWLineGraph();
    ~cKWLineGraph() override;

    bool QueryInterface(uint32 iid, void** out) override;
    bool Shutdown() override;

    bool SetGraphOrientation(GraphOrientation orientation);
    bool SetSymbolFont(cIKWFont* font, uint32 colour);
    bool SetSeriesCount(uint32 count);
    bool InsertSeries(uint32 index);
    bool RemoveSeries(uint32 index);
    bool RemoveAllSeries();
    bool SetSymbolUse(Usage symbols, Usage lines, uint32 series);
    bool SetSymbolCharacter(char c, uint32 series);
    bool SetSymbolSize(uint32 size, uint32 series);
    bool SetSeriesColor(uint32 colour, uint32 series);
    bool SetSeriesName(const cJNString& name, uint32 series);
    bool SetSeriesInfo(const LineGraphSeriesInfo& info, uint32 index);
    bool InsertSeriesInfo(const LineGraphSeriesInfo& info, uint32 index);
    bool RemoveSeriesInfo(uint32 index);
    bool InsertCategoryName(const cJNString& name, uint32 index);
    bool RemoveCategoryName(uint32 index);
    bool RemoveCategoryNames();
    bool InsertData(float value, uint32 series, uint32 position);
    bool RemoveData(uint32 position, uint32 series);
    bool SetData(float value, uint32 position, uint32 series);
    bool SetData(const std::vector<float>& values, uint32 series);
    bool AppendData(const std::vector<float>& values, uint32 series);
    // The pixel of category i along the category axis.
    int32 GetCenterOfDataPoint(uint32 index);
    bool DrawSymbol(cIKWBuffer* buffer, const cJNPoint& point, uint32 series);
    // A segment from (r.left, r.top) to (r.right, r.bottom) in the series' colour and width.
    bool DrawLine(cIKWBuffer* buffer, const cJNRect& ends, uint32 series);
    using cKWGraph::DrawLine;

    bool LoadDefaultFonts() override;
    void DrawTicks(cIKWBuffer* target, uint32 mask) override;
    void DrawTickText(cIKWBuffer* target, uint32 mask) override;
    void DrawGraphData(cIKWBuffer* target) override;
    float GetHighestAxisValue(Axis axis) override;
    float GetLowestAxisValue(Axis axis) override;

    uint32 SeriesCount() const { return uint32(mData.size()); }
    const std::vector<float>& Series(uint32 i) const { return mData[i]; }
    const LineGraphSeriesInfo& Info(uint32 i) const { return mInfo[i]; }
    const std::vector<cJNString>& CategoryNames() const { return mNames; }

private:
    // The series a data operation means: kLast is series 0 when there is exactly one.
    std::vector<float>* data_series(uint32 series);
    template <class F> bool each_series(uint32 series, F&& set);
    cJNPoint point_of(uint32 category, float value);

    GraphOrientation mOrientation = kCategoriesAlongX;
    std::vector<std::vector<float>> mData;
    std::vector<LineGraphSeriesInfo> mInfo;
    std::vector<cJNString> mNames;
    cIKWFont* mpSymbolFont = nullptr;
    uint32 mSymbolColor = kUnsetColor;
};

// The chart's own interface, which QueryInterface answers for its id, is the class itself.
using cIKWLineGraph = cKWLineGraph;
