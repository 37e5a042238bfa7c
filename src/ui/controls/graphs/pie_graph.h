// cKWPieGraph, the pie chart: one value per slice, flat (a disk with black borders, each slice
// flood-filled in its colour) or in a 3D look built from two mask pictures the caller supplies: a
// disk picture stacked downward to form the side, and an 8-bit shade picture that lightens and
// darkens the result (128 neutral). Each slice shows its share as a percentage label. Slices run
// counter-clockwise from the top of the disk. The pie keeps the base's background, title, overlay
// items and graph area and uses no axes.
#pragma once

#include <vector>

#include "ui/controls/graphs/graph.h"

inline constexpr uint32 kIKWPieGraphIID = 0x42cf2351;

struct PieGraphSeriesInfo {
    uint32 sliceColour = 0;
    uint32 labelColour = 0x80000000u;
    cJNString name;
};

namespace nKWGraphs {
// Lightens (mask 132..255) or darkens (mask 0..124) the target's pixels under an 8-bit mask placed
// at `at`, clipped to the target and `clip`. Targets of 16 and 32 bits per pixel; false for others,
// for a mask that is not 8-bit, or when nothing is left after clipping.
bool SaturationMaskBlt(cIKWBuffer* target, cIKWBuffer* mask, const cJNRect& maskRect, const cJNPoint& at,
                       const cJNRect* clip);
} // namespace nKWGraphs

class cKWPieGraph : public cKWGraph {
public:
    enum ViewType : uint32 { kFlat = 0, k3D = 1 };
    static constexpr uint32 kLast = 0xffffffffu;
    static const PieGraphSeriesInfo defaultSeriesInfoArray[8];

    cKWPieGraph();
    ~cKWPieGraph() override;

    bool QueryInterface(uint32 iid, void** out) override;
    bool Shutdown() override;

    bool SetViewType(ViewType type);
    bool SetPercentageTextDecimalPlaces(uint32 places);
    bool SetPercentageTextFont(cIKWFont* font, uint32 colour);
    bool SetMinPercentageToDisplay(float share);
    bool Set3DViewMaskBuffers(cIKWBuffer* shade, cIKWBuffer* disk);
    bool GetLineFromCenterOfDiskToEdge(float fraction, cJNPoint& centre, cJNPoint& edge);
    bool GetPositionForPercentageText(uint32 slice, cJNPoint& point);
    bool GetPositionForPercentageText(float start, float end, cJNPoint& point);
    static void MakeNormalizedDataArray(const std::vector<float>& values, std::vector<float>& out);
    bool SetSeriesCount(uint32 count);
    bool InsertSeries(uint32 index);
    bool RemoveSeries(uint32 index);
    bool RemoveAllSeries();
    bool SetSeriesColor(uint32 sliceColour, uint32 index, uint32 labelColour);
    bool SetSeriesName(const cJNString& name, uint32 index);
    bool SetSeriesInfo(const PieGraphSeriesInfo& info, uint32 index);
    bool InsertSeriesInfo(const PieGraphSeriesInfo& info, uint32 index);
    bool RemoveSeriesInfo(uint32 index);
    bool InsertData(float value, uint32 index);
    bool RemoveData(uint32 index);
    bool SetData(float value, uint32 index);

    bool SetGraphArea(const cJNRect& area) override;
    bool LoadDefaultFonts() override;
    void DrawGraphData(cIKWBuffer* target) override;

    float MinPercentage() const { return mMinPercentage; }
    const cJNRect& DiskRect() const { return mDiskRect; }
    int32 Depth() const { return mDepth; }
    ViewType GetViewType() const { return mViewType; }
    const std::vector<float>& Values() const { return mValues; }

private:
    void draw_label(cIKWBuffer* target, uint32 slice, float share, const cJNPoint& at);
    void draw_flat(cIKWBuffer* target, const std::vector<float>& shares);
    void draw_3d(cIKWBuffer* target, const std::vector<float>& shares);
    bool seed_in_slice(const cJNPoint& seed, float start, float end) const;
    cJNPoint rim_point(float fraction) const;

    ViewType mViewType = kFlat;
    bool mPercentageLabels = true;
    std::vector<float> mValues;
    uint32 mDecimalPlaces = 0;
    std::vector<PieGraphSeriesInfo> mInfo;
    float mMinPercentage = 0.0f;
    cIKWFont* mpPercentageFont = nullptr;
    uint32 mPercentageColor = kUnsetColor;
    cIKWBuffer* mpShadeMask = nullptr;
    cIKWBuffer* mpDiskMask = nullptr;
    cJNRect mDiskRect{0x7fffffff, 0x7fffffff, INT32_MIN, INT32_MIN};
    cJNRect mDiskBounds{0, 0, 0, 0};
    int32 mDepth = 0;
};

// The chart's own interface, which QueryInterface answers for its id, is the class itself.
using cIKWPieGraph = cKWPieGraph;
