#include "ui/controls/graphs/bar_graph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/controls/graphs/graph_series.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/base/int32_range.h"

const BarGraphSeriesInfo cKWBarGraph::defaultSeriesInfoArray[8] = {};

namespace {

int32 TruncF(float v) {
    if (std::isnan(v))
        return 0;
    return int32(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

// A bar edge moved by a pixel amount. Values far outside a fixed range give amounts near the int32
// limits, and a stack adds them up: the edge stays at the limit instead of wrapping.
int32 MovedEdge(int64 edge, int64 pixels) {
    return JNSaturateToInt32(edge - pixels);
}

} // namespace

cKWBarGraph::cKWBarGraph() {
    mMajorTicks[kAxisX] = false;
    mMajorGrid[kAxisX] = false;
    mTickText[kAxisX] = true;
}

cKWBarGraph::~cKWBarGraph() {
    cKWBarGraph::Shutdown();
    for (BarGraphSeriesInfo& record : mInfo)
        drop_record(record);
}

bool cKWBarGraph::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWBarGraphIID) {
        *out = static_cast<cIKWBarGraph*>(this);
        AddRef();
        return true;
    }
    return cKWGraph::QueryInterface(iid, out);
}

bool cKWBarGraph::Shutdown() {
    // The records' patterns go with the chart's other pictures.
    for (BarGraphSeriesInfo& record : mInfo)
        drop_record(record);
    return cKWGraph::Shutdown();
}

void cKWBarGraph::assign_record(BarGraphSeriesInfo& to, const BarGraphSeriesInfo& from) {
    if (from.pattern != nullptr)
        from.pattern->AddRef();
    cIKWBuffer* old = to.pattern;
    to = from;
    if (old != nullptr)
        old->Release();
}

void cKWBarGraph::drop_record(BarGraphSeriesInfo& record) {
    if (record.pattern != nullptr)
        record.pattern->Release();
    record.pattern = nullptr;
}

bool cKWBarGraph::SetBarGraphType(BarGraphType type) {
    mType = type;
    return changed();
}

bool cKWBarGraph::SetGraphOrientation(GraphOrientation orientation) {
    mOrientation = orientation;
    return changed();
}

bool cKWBarGraph::SetSeriesCount(uint32 count) {
    mData.resize(count);
    for (size_t i = count; i < mInfo.size(); ++i)
        drop_record(mInfo[i]);
    mInfo.resize(count);
    for (uint32 i = 0; i < count; ++i)
        assign_record(mInfo[i], defaultSeriesInfoArray[i % 8]);
    return changed();
}

bool cKWBarGraph::InsertSeries(uint32 index) {
    nKWGraphs::InsertSeriesAt(mData, mInfo, index, std::vector<float>(), BarGraphSeriesInfo());
    return changed();
}

bool cKWBarGraph::RemoveSeries(uint32 index) {
    if (index == kLast) {
        if (!mData.empty())
            mData.pop_back();
        if (!mInfo.empty()) {
            drop_record(mInfo.back());
            mInfo.pop_back();
        }
    } else if (index < mData.size()) {
        mData.erase(mData.begin() + index);
        if (index < mInfo.size()) {
            drop_record(mInfo[index]);
            mInfo.erase(mInfo.begin() + index);
        }
    }
    return changed();
}

template <class F> bool cKWBarGraph::each_series(uint32 series, F&& set) {
    return nKWGraphs::EachSeries(mInfo, series, set);
}

bool cKWBarGraph::SetSeriesName(const cJNString& name, uint32 series) {
    return changed(each_series(series, [&](BarGraphSeriesInfo& i) { i.name = name; }));
}

bool cKWBarGraph::SetSeriesInfo(const BarGraphSeriesInfo& info, uint32 index) {
    if (index >= mInfo.size())
        return false;
    assign_record(mInfo[index], info);
    return changed();
}

bool cKWBarGraph::InsertSeriesInfo(const BarGraphSeriesInfo& info, uint32 index) {
    if (index != kLast && index >= mInfo.size())
        return changed();
    BarGraphSeriesInfo record;
    assign_record(record, info);
    if (index == kLast)
        mInfo.push_back(record);
    else
        mInfo.insert(mInfo.begin() + index, record);
    return changed();
}

bool cKWBarGraph::RemoveSeriesInfo(uint32 index) {
    if (index == kLast && !mInfo.empty())
        index = uint32(mInfo.size() - 1);
    if (index < mInfo.size()) {
        drop_record(mInfo[index]);
        mInfo.erase(mInfo.begin() + index);
    }
    return changed();
}

bool cKWBarGraph::InsertCategoryName(const cJNString& name, uint32 index) {
    return changed(nKWGraphs::NameCategory(mNames, name, index));
}

bool cKWBarGraph::RemoveCategoryName(uint32 index) {
    nKWGraphs::BlankCategory(mNames, index);
    return changed();
}

bool cKWBarGraph::SetBarColorUse(Usage outline, Usage fill, uint32 series) {
    return changed(each_series(series, [&](BarGraphSeriesInfo& i) {
        i.outlineUse = outline != 0;
        i.fillUse = fill != 0;
    }));
}
bool cKWBarGraph::SetBarFillColor(uint32 colour, uint32 series) {
    return changed(each_series(series, [&](BarGraphSeriesInfo& i) { i.fillColour = colour; }));
}
bool cKWBarGraph::SetBarOutlineColor(uint32 colour, uint32 series) {
    return changed(each_series(series, [&](BarGraphSeriesInfo& i) { i.outlineColour = colour; }));
}

bool cKWBarGraph::SetBarPattern(cIKWBuffer* pattern, uint32 series) {
    if (series >= mInfo.size())
        return false;
    if (pattern != nullptr)
        pattern->AddRef();
    if (mInfo[series].pattern != nullptr)
        mInfo[series].pattern->Release();
    mInfo[series].pattern = pattern;
    return changed();
}

bool cKWBarGraph::SetBarWidthPercentage(float share) {
    mPercentage = std::isnan(share) ? 0.75f : std::clamp(share, 0.1f, 1.0f);
    return changed();
}

std::vector<float>* cKWBarGraph::data_series(uint32 series) {
    return nKWGraphs::SeriesData(mData, series);
}

bool cKWBarGraph::InsertData(float value, uint32 series, uint32 position) {
    return changed(nKWGraphs::InsertValue(data_series(series), value, position));
}

bool cKWBarGraph::RemoveData(uint32 position, uint32 series) {
    return changed(nKWGraphs::RemoveValue(data_series(series), position));
}

bool cKWBarGraph::SetData(float value, uint32 position, uint32 series) {
    return changed(nKWGraphs::SetValue(data_series(series), value, position));
}

bool cKWBarGraph::SetData(const std::vector<float>& values, uint32 series) {
    return changed(nKWGraphs::ReplaceValues(data_series(series), values));
}

bool cKWBarGraph::AppendData(const std::vector<float>& values, uint32 series) {
    return changed(nKWGraphs::AppendValues(data_series(series), values));
}

// ---- Layout ----

uint32 cKWBarGraph::CalculateMaximumBarWidth() {
    float width = mPercentage * float(extent(kAxisX));
    if (mType == kClustered && !mData.empty())
        width /= float(mData.size());
    return width > 0.0f ? uint32(std::min(width, 4294967040.0f)) : 0;
}

void cKWBarGraph::CalculateBarWidthAndSpacing() {
    if (mType != kStacked && mType != kClustered)
        return;
    const float E = float(extent(mOrientation == kCategoriesAlongY ? kAxisY : kAxisX));
    float n = mData.empty() ? 0.0f : float(mData[0].size());
    const float k = float(mData.size());
    if (n == 0.0f) {
        n = 1.0f;
        mBarWidth = float(CalculateMaximumBarWidth());
    } else {
        mBarWidth = mType == kStacked ? E * mPercentage / n : E * mPercentage / (n * k);
    }
    const float covered = mType == kStacked ? mBarWidth * n : mBarWidth * (mData.empty() ? 1.0f : k) * n;
    mBarSpacing = (E - covered) / (n + 1.0f);
}

void cKWBarGraph::CommitDefaultValues() {
    cKWGraph::CommitDefaultValues();
    // The widths follow the area fixed just now, so the first redraw already shows the bars.
    CalculateBarWidthAndSpacing();
}

int32 cKWBarGraph::GetLeftOfBar(uint32 category, uint32 series) {
    if (mData.empty() || (mType != kStacked && mType != kClustered))
        return TruncF(mBarSpacing);
    const float origin = float(mOrientation == kCategoriesAlongY ? mGraphArea.top : mGraphArea.left);
    const float c = float(category);
    if (mType == kStacked)
        return TruncF(origin + (c + 1.0f) * mBarSpacing + c * mBarWidth);
    return TruncF(origin + (c + 1.0f) * mBarSpacing + c * float(mData.size()) * mBarWidth + float(series) * mBarWidth);
}

int32 cKWBarGraph::GetRightOfBar(uint32 category, uint32 series) {
    return TruncF(float(GetLeftOfBar(category, series)) + mBarWidth);
}

int32 cKWBarGraph::GetCenterOfBar(uint32 category, uint32 series) {
    return TruncF(float(GetLeftOfBar(category, series)) + mBarWidth * 0.5f);
}

bool cKWBarGraph::GetRectOfBar(uint32 category, uint32 series, cJNRect& rect) {
    rect = cJNRect(0, 0, 0, 0);
    if (series >= mData.size() || category >= mData[series].size())
        return false;
    const Axis va = value_axis();
    const int32 zero = mZero[va];
    const int32 l = GetLeftOfBar(category, series);
    const int32 r = TruncF(float(l) + mBarWidth);
    // The value extent in the "up" sense: [top, bottom] with top = zero - pixels for positive values.
    int32 top = zero, bottom = zero;
    if (mType == kClustered) {
        const float v = mData[series][category];
        const int32 px = ValueAmountToPixelAmount(va, v);
        if (v > 0.0f) {
            top = MovedEdge(zero, px);
        } else {
            bottom = MovedEdge(zero, px);
        }
    } else if (mType == kStacked) {
        int32 up = zero, down = zero;
        for (uint32 j = 0; j <= series; ++j) {
            if (category >= mData[j].size())
                continue;
            const float v = mData[j][category];
            const int32 px = ValueAmountToPixelAmount(va, v);
            if (v > 0.0f) {
                top = MovedEdge(up, px);
                bottom = up;
                up = top;
            } else if (v < 0.0f) {
                top = down;
                bottom = MovedEdge(down, px);
                down = bottom;
            }
        }
    }
    if (mOrientation == kCategoriesAlongY)
        rect = cJNRect(MovedEdge(2 * int64(zero), bottom), l, MovedEdge(2 * int64(zero), top), r);
    else
        rect = cJNRect(l, top, r, bottom);
    return true;
}

bool cKWBarGraph::GetRectOfBarsInCategory(uint32 category, cJNRect& rect) {
    rect = cJNRect(0, 0, 0, 0);
    if (mData.empty() || category >= mData[0].size())
        return false;
    bool any = false;
    for (uint32 s = 0; s < mData.size(); ++s) {
        cJNRect bar;
        if (!GetRectOfBar(category, s, bar))
            continue;
        if (!any)
            rect = bar;
        else
            rect = cJNRect(std::min(rect.left, bar.left), std::min(rect.top, bar.top), std::max(rect.right, bar.right),
                           std::max(rect.bottom, bar.bottom));
        any = true;
    }
    return any;
}

bool cKWBarGraph::DoHitTest(const cJNPoint& point, uint32& code) {
    for (uint32 s = 0; s < mData.size(); ++s) {
        for (uint32 c = 0; c < mData[s].size(); ++c) {
            cJNRect bar;
            if (!GetRectOfBar(c, s, bar))
                continue;
            if (point.x >= bar.left && point.x <= bar.right && point.y >= bar.top && point.y <= bar.bottom) {
                AllocateHitTestData(12);
                std::memcpy(GetHitTestResultData() + 4, &s, 4);
                std::memcpy(GetHitTestResultData() + 8, &c, 4);
                code = kHitBar;
                return true;
            }
        }
    }
    return cKWGraph::DoHitTest(point, code);
}

float cKWBarGraph::GetHighestAxisValue(Axis) {
    if (mType == kStacked) {
        if (mData.empty())
            return 100.0f;
        float highest = -FLT_MAX;
        size_t categories = 0;
        for (const auto& s : mData)
            categories = std::max(categories, s.size());
        for (size_t c = 0; c < categories; ++c) {
            float sum = 0.0f;
            for (const auto& s : mData)
                if (c < s.size() && s[c] > 0.0f)
                    sum += s[c];
            highest = std::max(highest, sum);
        }
        return highest;
    }
    float highest = -FLT_MAX;
    for (const auto& s : mData)
        for (float v : s)
            highest = std::max(highest, v);
    return highest;
}

float cKWBarGraph::GetLowestAxisValue(Axis) {
    if (mType == kStacked) {
        if (mData.empty())
            return 100.0f;
        float lowest = FLT_MAX;
        size_t categories = 0;
        for (const auto& s : mData)
            categories = std::max(categories, s.size());
        for (size_t c = 0; c < categories; ++c) {
            float sum = 0.0f;
            for (const auto& s : mData)
                if (c < s.size() && s[c] < 0.0f)
                    sum += s[c];
            lowest = std::min(lowest, sum);
        }
        return lowest;
    }
    float lowest = FLT_MAX;
    for (const auto& s : mData)
        for (float v : s)
            lowest = std::min(lowest, v);
    return lowest;
}

// ---- Drawing ----

bool cKWBarGraph::CompleteRedraw(cIKWBuffer* target) {
    if (target == nullptr)
        target = GetBufferToDrawTo();
    if (target == nullptr)
        return false;
    CalculateBarWidthAndSpacing();
    return cKWGraph::CompleteRedraw(target);
}

void cKWBarGraph::DrawBar(cIKWBuffer* target, const cJNRect& rect, uint32 series, uint32) {
    if (series >= mInfo.size())
        return;
    const BarGraphSeriesInfo& info = mInfo[series];
    if (info.pattern != nullptr) {
        if (target->Lock(0x8010)) {
            gfx2d::JNDrawBltTiled(target, info.pattern,
                                  cJNRect(0, 0, int32(info.pattern->Width()), int32(info.pattern->Height())), rect, 0, 0,
                                  nullptr);
            target->Unlock(0x8010);
        }
        return;
    }
    if (info.fillUse && target->Lock(0x8001)) {
        target->Fill(info.fillColour, rect, nullptr);
        target->Unlock(0x8001);
    }
    if (info.outlineUse && target->Lock(0x8008)) {
        gfx2d::DrawRectangleOutline(target, rect, info.outlineColour, 1);
        target->Unlock(0x8008);
    }
}

void cKWBarGraph::DrawAllBars(cIKWBuffer* target) {
    if (mData.empty() || target == nullptr)
        return;
    if (mOrientation == kCategoriesAlongY) {
        // Bars along X from the zero line, placed as GetRectOfBar places them.
        for (uint32 s = 0; s < mData.size(); ++s)
            for (uint32 c = 0; c < mData[s].size(); ++c) {
                cJNRect bar;
                if (mData[s][c] != 0.0f && GetRectOfBar(c, s, bar))
                    DrawBar(target, bar, s, mData[s][c] > 0.0f ? 0 : 1);
            }
        return;
    }
    const int32 zero = mZero[kAxisY];
    float x = float(mGraphArea.left) + mBarSpacing;
    if (mType == kStacked) {
        size_t m = 0;
        for (const auto& s : mData)
            m = std::max(m, s.size());
        for (size_t c = 0; c < m; ++c) {
            const int32 start = TruncF(x), end = TruncF(x + mBarWidth);
            int32 up = zero, down = zero;
            for (uint32 s = 0; s < mData.size(); ++s) {
                if (c >= mData[s].size() || mData[s][c] == 0.0f)
                    continue;
                const float v = mData[s][c];
                const int32 px = ValueAmountToPixelAmount(kAxisY, v);
                if (v > 0.0f) {
                    DrawBar(target, cJNRect(start, MovedEdge(up, px), end, up), s, 0);
                    up = MovedEdge(up, px);
                } else {
                    DrawBar(target, cJNRect(start, down, end, MovedEdge(down, px)), s, 1);
                    down = MovedEdge(down, px);
                }
            }
            x += mBarWidth + mBarSpacing;
        }
    } else if (mType == kClustered) {
        const size_t n = mData[0].size();
        for (size_t c = 0; c < n; ++c) {
            for (uint32 s = 0; s < mData.size(); ++s) {
                if (c < mData[s].size() && mData[s][c] != 0.0f) {
                    const float v = mData[s][c];
                    const int32 p = ValueToPixel(kAxisY, v, true);
                    const cJNRect bar = v > 0.0f ? cJNRect(TruncF(x), p, TruncF(x + mBarWidth), zero)
                                                 : cJNRect(TruncF(x), zero, TruncF(x + mBarWidth), p);
                    DrawBar(target, bar, s, v > 0.0f ? 0 : 1);
                }
                x += mBarWidth;
            }
            x += mBarSpacing;
        }
    }
}

void cKWBarGraph::DrawTicks(cIKWBuffer* target, uint32 mask) {
    const Axis va = value_axis();
    const Axis ca = va == kAxisY ? kAxisX : kAxisY;
    const uint32 valueBit = va == kAxisY ? kMaskY : kMaskX, categoryBit = valueBit == kMaskY ? kMaskX : kMaskY;
    if ((mask & valueBit) != 0)
        cKWGraph::DrawTicks(target, valueBit);
    const bool anyTicks = mMajorTicks[0] || mMajorTicks[1] || mMinorTicks[0] || mMinorTicks[1];
    if (!anyTicks || mData.empty() || (mask & categoryBit) == 0 || !(mMajorTicks[ca] || mMinorTicks[ca]))
        return;
    if (!target->Lock(0x8004))
        return;
    const cJNRect& g = mGraphArea;
    const int32 colour = int32(mTickColor);
    auto tick = [&](int32 at, int32 length, bool grid) {
        if (ca == kAxisX)
            DrawLine(target, at, g.bottom + length, at, grid ? g.top : g.bottom, colour, 1);
        else
            DrawLine(target, g.left - length, at, grid ? g.right : g.left, at, colour, 1);
    };
    const float k = float(mData.size());
    for (uint32 c = 0; c < mData[0].size(); ++c) {
        const float l = float(GetLeftOfBar(c, 0));
        if (mMajorTicks[ca])
            tick(TruncF(l - mBarSpacing * 0.5f), mMajorLength[ca], mMajorGrid[ca]);
        if (mMinorTicks[ca]) {
            const float centre = mType == kStacked || mData.size() == 1 ? l + mBarWidth * 0.5f : l + k * mBarWidth * 0.5f;
            tick(TruncF(centre), mMinorLength[ca], mMinorGrid[ca]);
        }
    }
    target->Unlock(0x8004);
}

void cKWBarGraph::DrawTickText(cIKWBuffer* target, uint32 mask) {
    const Axis va = value_axis();
    const Axis ca = va == kAxisY ? kAxisX : kAxisY;
    const uint32 valueBit = va == kAxisY ? kMaskY : kMaskX;
    if ((mask & valueBit) != 0)
        cKWGraph::DrawTickText(target, valueBit);
    cIKWFont* font = mpTickFont[ca];
    if (!mTickText[ca] || mData.empty() || font == nullptr)
        return;
    const cJNRect& g = mGraphArea;
    const int32 h = int32(font->CharHeight(nullptr, 0));
    const int32 gap = GetMaxTickLengthForAxis(ca);
    const size_t count = std::min(mNames.size(), mData[0].size());
    for (size_t c = 0; c < count; ++c) {
        const cJNString& name = mNames[c];
        if (name.Strlen() == 0)
            continue;
        const int32 w = font->GetStringWidth(name.Data(), name.Strlen());
        cJNRect bars;
        GetRectOfBarsInCategory(uint32(c), bars);
        cJNRect box;
        if (ca == kAxisX) {
            const int32 left = bars.left + (bars.right - bars.left) / 2 - 1 - w / 2;
            box = cJNRect(left, g.bottom + gap, left + w + 2, g.bottom + gap + h);
        } else {
            const int32 top = bars.top + (bars.bottom - bars.top) / 2 - h / 2;
            box = cJNRect(g.left - gap - w, top, g.left - gap, top + h + 1);
        }
        draw_text(target, font, box, name, 1, mTickFontColor[ca]);
    }
}
