// cKWScatterGraph, the scatter chart: series of (x, y) points, each marked with a symbol character
// and, per series, optionally joined to the previous point by a line. Both axes are value axes. By
// default both share one automatic range and the automatic graph area is square, so a unit has the
// same length on both axes. A new series draws its joining lines (the default record's line flag is
// on).
#pragma once

#include <vector>

#include "ui/controls/graphs/graph.h"

inline constexpr uint32 kIKWScatterGraphIID = 0x32cf2351;

struct cJN2DPointFloat32 {
    float x = 0.0f;
    float y = 0.0f;
};

struct ScatterGraphSeriesInfo {
    char symbolCharacter = 'A';
    uint32 symbolSize = 12;
    uint32 colour = 0;
    cJNString name;
    bool lineDrawing = true;
};

class cKWScatterGraph : public cKWGraph {
public:
    static constexpr uint32 kLast = 0xffffffffu;
    static const ScatterGraphSeriesInfo defaultSeriesInfoArray[8];

    cKWScatterGraph();
    ~cKWScatterGraph() override;

    bool QueryInterface(uint32 iid, void** out) override;
    bool Shutdown() override;

    bool SetSymbolFont(cIKWFont* font, uint32 colour);
    bool SetSeriesCount(uint32 count);
    bool InsertSeries(uint32 index);
    bool RemoveSeries(uint32 index);
    bool SetSymbolCharacter(char c, uint32 series);
    bool SetSymbolSize(uint32 size, uint32 series);
    bool SetSeriesColor(uint32 colour, uint32 series);
    bool SetSeriesName(const cJNString& name, uint32 series);
    bool SetSeriesLineDrawing(bool on, uint32 series);
    bool SetSeriesInfo(const ScatterGraphSeriesInfo& info, uint32 index);
    bool InsertSeriesInfo(const ScatterGraphSeriesInfo& info, uint32 index);
    bool RemoveSeriesInfo(uint32 index);
    bool InsertData(const cJN2DPointFloat32& point, uint32 series, uint32 position);
    bool InsertData(float x, float y, uint32 series, uint32 position) { return InsertData({x, y}, series, position); }
    bool RemoveData(uint32 position, uint32 series);
    bool SetData(const cJN2DPointFloat32& point, uint32 position, uint32 series);
    bool SetData(float x, float y, uint32 position, uint32 series) { return SetData({x, y}, position, series); }
    bool SetData(const std::vector<cJN2DPointFloat32>& points, uint32 series);
    bool AppendData(const std::vector<cJN2DPointFloat32>& points, uint32 series);
    bool DrawSymbol(cIKWBuffer* buffer, const cJNPoint& point, uint32 series);

    cJNRect GetAutomaticGraphAreaRect() override;
    float GetAutomaticAxisMinValue(Axis axis) override;
    float GetAutomaticAxisMaxValue(Axis axis) override;
    float GetHighestAxisValue(Axis axis) override;
    float GetLowestAxisValue(Axis axis) override;
    bool LoadDefaultFonts() override;
    void DrawGraphData(cIKWBuffer* target) override;

    const std::vector<cJN2DPointFloat32>& Series(uint32 i) const { return mData[i]; }

private:
    std::vector<cJN2DPointFloat32>* data_series(uint32 series);
    template <class F> bool each_series(uint32 series, F&& set);

    bool mSharedRange = true;
    std::vector<std::vector<cJN2DPointFloat32>> mData;
    std::vector<ScatterGraphSeriesInfo> mInfo;
    cIKWFont* mpSymbolFont = nullptr;
    uint32 mSymbolColor = kUnsetColor;
};

// The chart's own interface, which QueryInterface answers for its id, is the class itself.
using cIKWScatterGraph = cKWScatterGraph;
