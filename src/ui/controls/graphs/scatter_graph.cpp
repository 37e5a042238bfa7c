#include "ui/controls/graphs/scatter_graph.h"

#include <algorithm>
#include <cfloat>

#include "ui/controls/control_refs.h"
#include "ui/controls/graphs/graph_fonts.h"
#include "ui/controls/graphs/graph_series.h"
#include "ui/controls/graphs/graph_symbol.h"
#include "ui/interfaces/kw_font_interface.h"

const ScatterGraphSeriesInfo cKWScatterGraph::defaultSeriesInfoArray[8] = {};

cKWScatterGraph::cKWScatterGraph() {
    mTickText[kAxisX] = true;
}

cKWScatterGraph::~cKWScatterGraph() {
    cKWScatterGraph::Shutdown();
}

bool cKWScatterGraph::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWScatterGraphIID) {
        *out = static_cast<cIKWScatterGraph*>(this);
        AddRef();
        return true;
    }
    return cKWGraph::QueryInterface(iid, out);
}

bool cKWScatterGraph::Shutdown() {
    nKWControls::DropRef(mpSymbolFont);
    return cKWGraph::Shutdown();
}

bool cKWScatterGraph::SetSymbolFont(cIKWFont* font, uint32 colour) {
    set_font(mpSymbolFont, mSymbolColor, font, colour);
    return changed();
}

bool cKWScatterGraph::SetSeriesCount(uint32 count) {
    nKWGraphs::ResizeSeries(mData, mInfo, count, defaultSeriesInfoArray);
    return changed();
}

bool cKWScatterGraph::InsertSeries(uint32 index) {
    nKWGraphs::InsertSeriesAt(mData, mInfo, index, std::vector<cJN2DPointFloat32>(),
                              defaultSeriesInfoArray[0]);
    return changed();
}

bool cKWScatterGraph::RemoveSeries(uint32 index) {
    nKWGraphs::RemoveSeriesAt(mData, mInfo, index);
    return changed();
}

template <class F> bool cKWScatterGraph::each_series(uint32 series, F&& set) {
    return nKWGraphs::EachSeries(mInfo, series, set);
}

bool cKWScatterGraph::SetSymbolCharacter(char c, uint32 series) {
    return changed(each_series(series, [&](ScatterGraphSeriesInfo& i) { i.symbolCharacter = c; }));
}
bool cKWScatterGraph::SetSymbolSize(uint32 size, uint32 series) {
    return changed(each_series(series, [&](ScatterGraphSeriesInfo& i) { i.symbolSize = size; }));
}
bool cKWScatterGraph::SetSeriesColor(uint32 colour, uint32 series) {
    return changed(each_series(series, [&](ScatterGraphSeriesInfo& i) { i.colour = colour; }));
}
bool cKWScatterGraph::SetSeriesName(const cJNString& name, uint32 series) {
    return changed(each_series(series, [&](ScatterGraphSeriesInfo& i) { i.name = name; }));
}
bool cKWScatterGraph::SetSeriesLineDrawing(bool on, uint32 series) {
    return changed(each_series(series, [&](ScatterGraphSeriesInfo& i) { i.lineDrawing = on; }));
}

bool cKWScatterGraph::SetSeriesInfo(const ScatterGraphSeriesInfo& info, uint32 index) {
    return changed(nKWGraphs::ReplaceSeriesInfo(mInfo, info, index));
}

bool cKWScatterGraph::InsertSeriesInfo(const ScatterGraphSeriesInfo& info, uint32 index) {
    nKWGraphs::InsertSeriesInfoAt(mInfo, info, index);
    return changed();
}

bool cKWScatterGraph::RemoveSeriesInfo(uint32 index) {
    nKWGraphs::RemoveSeriesInfoAt(mInfo, index);
    return changed();
}

std::vector<cJN2DPointFloat32>* cKWScatterGraph::data_series(uint32 series) {
    return nKWGraphs::SeriesData(mData, series);
}

bool cKWScatterGraph::InsertData(const cJN2DPointFloat32& point, uint32 series, uint32 position) {
    return changed(nKWGraphs::InsertValue(data_series(series), point, position));
}

bool cKWScatterGraph::RemoveData(uint32 position, uint32 series) {
    return changed(nKWGraphs::RemoveValue(data_series(series), position));
}

bool cKWScatterGraph::SetData(const cJN2DPointFloat32& point, uint32 position, uint32 series) {
    // Here the series must be named: kLast changes nothing.
    return changed(nKWGraphs::SetValue(series < mData.size() ? &mData[series] : nullptr, point, position));
}

bool cKWScatterGraph::SetData(const std::vector<cJN2DPointFloat32>& points, uint32 series) {
    return changed(nKWGraphs::ReplaceValues(data_series(series), points));
}

bool cKWScatterGraph::AppendData(const std::vector<cJN2DPointFloat32>& points, uint32 series) {
    return changed(nKWGraphs::AppendValues(data_series(series), points));
}

float cKWScatterGraph::GetHighestAxisValue(Axis axis) {
    float highest = -FLT_MAX;
    if (axis != kAxisX && axis != kAxisY)
        return highest;
    for (const auto& s : mData)
        for (const cJN2DPointFloat32& p : s)
            highest = std::max(highest, axis == kAxisX ? p.x : p.y);
    return highest;
}

float cKWScatterGraph::GetLowestAxisValue(Axis axis) {
    float lowest = FLT_MAX;
    if (axis != kAxisX && axis != kAxisY)
        return lowest;
    for (const auto& s : mData)
        for (const cJN2DPointFloat32& p : s)
            lowest = std::min(lowest, axis == kAxisX ? p.x : p.y);
    return lowest;
}

float cKWScatterGraph::GetAutomaticAxisMinValue(Axis axis) {
    if (!mSharedRange)
        return cKWGraph::GetAutomaticAxisMinValue(axis);
    const float x = std::min(GetLowestAxisValue(kAxisX), 0.0f), y = std::min(GetLowestAxisValue(kAxisY), 0.0f);
    return std::min(x, y) / 0.9f;
}

float cKWScatterGraph::GetAutomaticAxisMaxValue(Axis axis) {
    if (!mSharedRange)
        return cKWGraph::GetAutomaticAxisMaxValue(axis);
    const float x = std::max(GetHighestAxisValue(kAxisX), 0.0f), y = std::max(GetHighestAxisValue(kAxisY), 0.0f);
    return std::max(x, y) / 0.9f;
}

cJNRect cKWScatterGraph::GetAutomaticGraphAreaRect() {
    cJNRect r = cKWGraph::GetAutomaticGraphAreaRect();
    if (r.Width() > r.Height())
        r.right = r.left + r.Height();
    else
        r.bottom = r.top + r.Width();
    return r;
}

bool cKWScatterGraph::LoadDefaultFonts() {
    if (mpSymbolFont == nullptr) {
        if (cIKWFont* font = nKWGraphs::AcquireSymbolFont()) {
            SetSymbolFont(font, kUnsetColor);
            font->Release();
        }
    }
    return cKWGraph::LoadDefaultFonts();
}

bool cKWScatterGraph::DrawSymbol(cIKWBuffer* buffer, const cJNPoint& point, uint32 series) {
    if (series >= mInfo.size() || mpSymbolFont == nullptr)
        return false;
    return nKWGraphs::DrawSymbolCharacter(mpSymbolFont, buffer, point, mInfo[series].symbolCharacter,
                                          mInfo[series].colour);
}

void cKWScatterGraph::DrawGraphData(cIKWBuffer* target) {
    if (mData.empty() || mData[0].empty() || mpSymbolFont == nullptr || !mpSymbolFont->LockSurfaceForFontUse(target))
        return;
    const size_t series = std::min(mData.size(), mInfo.size());
    for (size_t s = 0; s < series; ++s) {
        cJNPoint previous(0, 0);
        for (size_t j = 0; j < mData[s].size(); ++j) {
            const cJNPoint p(ValueToPixel(kAxisX, mData[s][j].x, true), ValueToPixel(kAxisY, mData[s][j].y, true));
            if (mInfo[s].lineDrawing && j > 0)
                DrawLine(target, previous.x, previous.y, p.x, p.y, int32(mInfo[s].colour), 1);
            DrawSymbol(target, p, uint32(s));
            previous = p;
        }
    }
    mpSymbolFont->UnlockSurfaceForFontUse(target);
}
