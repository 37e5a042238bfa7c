#include "ui/controls/graphs/line_graph.h"

#include <algorithm>
#include <cfloat>

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/graphs/graph_fonts.h"
#include "ui/controls/graphs/graph_series.h"
#include "ui/controls/graphs/graph_symbol.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/base/int32_range.h"

const LineGraphSeriesInfo cKWLineGraph::defaultSeriesInfoArray[8] = {};

cKWLineGraph::cKWLineGraph() {
    mMajorTicks[kAxisX] = false;
    mMajorGrid[kAxisX] = false;
}

cKWLineGraph::~cKWLineGraph() {
    cKWLineGraph::Shutdown();
}

bool cKWLineGraph::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWLineGraphIID) {
        *out = static_cast<cIKWLineGraph*>(this);
        AddRef();
        return true;
    }
    return cKWGraph::QueryInterface(iid, out);
}

bool cKWLineGraph::Shutdown() {
    nKWControls::DropRef(mpSymbolFont);
    return cKWGraph::Shutdown();
}

bool cKWLineGraph::SetGraphOrientation(GraphOrientation orientation) {
    mOrientation = orientation;
    return changed();
}

bool cKWLineGraph::SetSymbolFont(cIKWFont* font, uint32 colour) {
    set_font(mpSymbolFont, mSymbolColor, font, colour);
    return changed();
}

bool cKWLineGraph::SetSeriesCount(uint32 count) {
    nKWGraphs::ResizeSeries(mData, mInfo, count, defaultSeriesInfoArray);
    return changed();
}

bool cKWLineGraph::InsertSeries(uint32 index) {
    nKWGraphs::InsertSeriesAt(mData, mInfo, index, std::vector<float>(), defaultSeriesInfoArray[0]);
    return changed();
}

bool cKWLineGraph::RemoveSeries(uint32 index) {
    nKWGraphs::RemoveSeriesAt(mData, mInfo, index);
    return changed();
}

bool cKWLineGraph::RemoveAllSeries() {
    for (size_t n = mData.size(); n > 0; --n)
        RemoveSeries(kLast);
    return changed();
}

template <class F> bool cKWLineGraph::each_series(uint32 series, F&& set) {
    return nKWGraphs::EachSeries(mInfo, series, set);
}

bool cKWLineGraph::SetSymbolUse(Usage symbols, Usage lines, uint32 series) {
    return changed(each_series(series, [&](LineGraphSeriesInfo& i) {
        i.symbolUse = symbols != 0;
        i.lineUse = lines != 0;
    }));
}
bool cKWLineGraph::SetSymbolCharacter(char c, uint32 series) {
    return changed(each_series(series, [&](LineGraphSeriesInfo& i) { i.symbolCharacter = c; }));
}
bool cKWLineGraph::SetSymbolSize(uint32 size, uint32 series) {
    return changed(each_series(series, [&](LineGraphSeriesInfo& i) { i.symbolSize = size; }));
}
bool cKWLineGraph::SetSeriesColor(uint32 colour, uint32 series) {
    return changed(each_series(series, [&](LineGraphSeriesInfo& i) { i.colour = colour; }));
}
bool cKWLineGraph::SetSeriesName(const cJNString& name, uint32 series) {
    return changed(each_series(series, [&](LineGraphSeriesInfo& i) { i.name = name; }));
}

bool cKWLineGraph::SetSeriesInfo(const LineGraphSeriesInfo& info, uint32 index) {
    return changed(nKWGraphs::ReplaceSeriesInfo(mInfo, info, index));
}

bool cKWLineGraph::InsertSeriesInfo(const LineGraphSeriesInfo& info, uint32 index) {
    nKWGraphs::InsertSeriesInfoAt(mInfo, info, index);
    return changed();
}

bool cKWLineGraph::RemoveSeriesInfo(uint32 index) {
    nKWGraphs::RemoveSeriesInfoAt(mInfo, index);
    return changed();
}

bool cKWLineGraph::InsertCategoryName(const cJNString& name, uint32 index) {
    return changed(nKWGraphs::NameCategory(mNames, name, index));
}

bool cKWLineGraph::RemoveCategoryName(uint32 index) {
    nKWGraphs::BlankCategory(mNames, index);
    return changed();
}

bool cKWLineGraph::RemoveCategoryNames() {
    mNames.clear();
    return changed();
}

std::vector<float>* cKWLineGraph::data_series(uint32 series) {
    return nKWGraphs::SeriesData(mData, series);
}

bool cKWLineGraph::InsertData(float value, uint32 series, uint32 position) {
    return changed(nKWGraphs::InsertValue(data_series(series), value, position));
}

bool cKWLineGraph::RemoveData(uint32 position, uint32 series) {
    return changed(nKWGraphs::RemoveValue(data_series(series), position));
}

bool cKWLineGraph::SetData(float value, uint32 position, uint32 series) {
    // Here the series must be named: kLast changes nothing.
    return changed(nKWGraphs::SetValue(series < mData.size() ? &mData[series] : nullptr, value, position));
}

bool cKWLineGraph::SetData(const std::vector<float>& values, uint32 series) {
    return changed(nKWGraphs::ReplaceValues(data_series(series), values));
}

bool cKWLineGraph::AppendData(const std::vector<float>& values, uint32 series) {
    return changed(nKWGraphs::AppendValues(data_series(series), values));
}

float cKWLineGraph::GetHighestAxisValue(Axis) {
    float highest = -FLT_MAX;
    for (const std::vector<float>& s : mData)
        for (float v : s)
            highest = std::max(highest, v);
    return highest;
}

float cKWLineGraph::GetLowestAxisValue(Axis) {
    float lowest = FLT_MAX;
    for (const std::vector<float>& s : mData)
        for (float v : s)
            lowest = std::min(lowest, v);
    return lowest;
}

int32 cKWLineGraph::GetCenterOfDataPoint(uint32 index) {
    const size_t n = mData.empty() ? 2 : mData[0].size();
    const float d = float(std::max<size_t>(n, 2) - 1);
    const cJNRect& g = mGraphArea;
    // Categories past the values lie beyond the area, as far as the pixel range reaches.
    auto offset = [&](Axis a) { return int64(std::clamp(float(index) * float(extent(a)) / d, -4.0e9f, 4.0e9f)); };
    if (mOrientation == kCategoriesAlongX)
        return JNSaturateToInt32(g.left + offset(kAxisX));
    return JNSaturateToInt32(g.bottom - offset(kAxisY));
}

cJNPoint cKWLineGraph::point_of(uint32 category, float value) {
    const int32 c = GetCenterOfDataPoint(category);
    if (mOrientation == kCategoriesAlongX)
        return cJNPoint(c, ValueToPixel(kAxisY, value, true));
    return cJNPoint(ValueToPixel(kAxisX, value, true), c);
}

bool cKWLineGraph::DrawSymbol(cIKWBuffer* buffer, const cJNPoint& point, uint32 series) {
    if (series >= mInfo.size() || mpSymbolFont == nullptr)
        return false;
    return nKWGraphs::DrawSymbolCharacter(mpSymbolFont, buffer, point, mInfo[series].symbolCharacter,
                                          mInfo[series].colour);
}

bool cKWLineGraph::DrawLine(cIKWBuffer* buffer, const cJNRect& ends, uint32 series) {
    if (series >= mInfo.size())
        return false;
    return DrawLine(buffer, ends.left, ends.top, ends.right, ends.bottom, int32(mInfo[series].colour),
                    mInfo[series].lineWidth);
}

bool cKWLineGraph::LoadDefaultFonts() {
    if (mpSymbolFont == nullptr) {
        if (cIKWFont* font = nKWGraphs::AcquireSymbolFont()) {
            SetSymbolFont(font, kUnsetColor);
            font->Release();
        }
    }
    return cKWGraph::LoadDefaultFonts();
}

void cKWLineGraph::DrawGraphData(cIKWBuffer* target) {
    if (mData.empty() || mData[0].empty() || target == nullptr)
        return;
    const size_t series = std::min(mData.size(), mInfo.size());
    if (target->Lock(0x8004)) {
        for (size_t s = 0; s < series; ++s) {
            if (!mInfo[s].lineUse)
                continue;
            const std::vector<float>& values = mData[s];
            for (size_t i = 0; i + 1 < values.size(); ++i) {
                const cJNPoint a = point_of(uint32(i), values[i]), b = point_of(uint32(i + 1), values[i + 1]);
                DrawLine(target, cJNRect(a.x, a.y, b.x, b.y), uint32(s));
            }
        }
        target->Unlock(0x8004);
    }
    if (mpSymbolFont != nullptr && mpSymbolFont->LockSurfaceForFontUse(target)) {
        for (size_t s = 0; s < series; ++s) {
            if (!mInfo[s].symbolUse)
                continue;
            const std::vector<float>& values = mData[s];
            for (size_t i = 0; i < values.size(); ++i)
                DrawSymbol(target, point_of(uint32(i), values[i]), uint32(s));
        }
        mpSymbolFont->UnlockSurfaceForFontUse(target);
    }
}

void cKWLineGraph::DrawTicks(cIKWBuffer* target, uint32 mask) {
    const Axis valueAxis = mOrientation == kCategoriesAlongX ? kAxisY : kAxisX;
    const Axis categoryAxis = valueAxis == kAxisY ? kAxisX : kAxisY;
    const uint32 valueBit = valueAxis == kAxisY ? kMaskY : kMaskX;
    const uint32 categoryBit = valueBit == kMaskY ? kMaskX : kMaskY;
    if ((mask & valueBit) != 0)
        cKWGraph::DrawTicks(target, valueBit);
    const bool anyTicks = mMajorTicks[0] || mMajorTicks[1] || mMinorTicks[0] || mMinorTicks[1];
    const int c = categoryAxis;
    if (!anyTicks || mData.empty() || (mask & categoryBit) == 0 || !(mMajorTicks[c] || mMinorTicks[c]))
        return;
    if (!target->Lock(0x8004))
        return;
    const cJNRect& g = mGraphArea;
    const size_t n = mData[0].size();
    const int32 colour = int32(mTickColor);
    auto tick = [&](int32 at, int32 length, bool grid) {
        if (categoryAxis == kAxisX)
            DrawLine(target, at, g.bottom + length, at, grid ? g.top : g.bottom, colour, 1);
        else
            DrawLine(target, g.left - length, at, grid ? g.right : g.left, at, colour, 1);
    };
    for (size_t i = 0; i < n; ++i) {
        const int32 ci = GetCenterOfDataPoint(uint32(i));
        if (mMinorTicks[c]) {
            int32 at = ci;
            if (i == 0)
                at = categoryAxis == kAxisX ? g.left : g.bottom;
            else if (i + 1 == n)
                at = categoryAxis == kAxisX ? g.right : g.top;
            tick(at, mMinorLength[c], mMinorGrid[c]);
        }
        if (mMajorTicks[c] && i + 1 < n)
            tick((ci + GetCenterOfDataPoint(uint32(i + 1))) / 2, mMajorLength[c], mMajorGrid[c]);
    }
    target->Unlock(0x8004);
}

void cKWLineGraph::DrawTickText(cIKWBuffer* target, uint32 mask) {
    const Axis valueAxis = mOrientation == kCategoriesAlongX ? kAxisY : kAxisX;
    const Axis categoryAxis = valueAxis == kAxisY ? kAxisX : kAxisY;
    const uint32 valueBit = valueAxis == kAxisY ? kMaskY : kMaskX;
    if ((mask & valueBit) != 0 && mTickText[valueAxis])
        cKWGraph::DrawTickText(target, valueBit);
    cIKWFont* font = mpTickFont[categoryAxis];
    if (!mTickText[categoryAxis] || mData.empty() || font == nullptr)
        return;
    const cJNRect& g = mGraphArea;
    const int32 h = int32(font->CharHeight(nullptr, 0));
    const int32 gap = GetMaxTickLengthForAxis(categoryAxis);
    const size_t count = std::min(mNames.size(), mData[0].size());
    for (size_t i = 0; i < count; ++i) {
        const cJNString& name = mNames[i];
        if (name.Strlen() == 0)
            continue;
        const int32 w = font->GetStringWidth(name.Data(), name.Strlen());
        const int32 ci = GetCenterOfDataPoint(uint32(i));
        cJNRect box;
        if (categoryAxis == kAxisX) {
            box = cJNRect(ci - w / 2 - 1, g.bottom + gap, ci - w / 2 - 1 + w + 2, g.bottom + gap + h);
            if (box.left < g.left)
                box = cJNRect(g.left, box.top, g.left + box.Width(), box.bottom);
            else if (box.right > g.right)
                box = cJNRect(g.right - box.Width(), box.top, g.right, box.bottom);
        } else {
            box = cJNRect(g.left - gap - w, ci - h / 2, g.left - gap, ci - h / 2 + h + 2);
            if (box.bottom > g.bottom)
                box = cJNRect(box.left, g.bottom - box.Height(), box.right, g.bottom);
            else if (box.top < g.top)
                box = cJNRect(box.left, g.top, box.right, g.top + box.Height());
        }
        draw_text(target, font, box, name, 1, mTickFontColor[categoryAxis]);
    }
}
