// One statistic over time: points (day number, value) in strictly ascending day order, and a maximum
// length (0: unlimited; only unlimited series are thinned). Ranges over it, the statistics of a
// range and the merging of its old points live here; the warehouse keeps one per history key.
#pragma once

#include <vector>

#include "ground/types.h"

struct cVX9HistoryNode {
    uint32 day = 0;
    int32 value = 0;
};

class cVX9DataHistory {
public:
    enum eCoalesce : int32 { kMonth = 0, kHalfYear = 1, kYear = 2, kFiveYears = 3 };

    std::vector<cVX9HistoryNode>& Nodes() { return mNodes; }
    const std::vector<cVX9HistoryNode>& Nodes() const { return mNodes; }
    uint32 GetMaxLength() const { return mMaxLength; }
    // Stores the length and drops the oldest points beyond it.
    void SetMaxLength(uint32 length);

    // Appends the value for the day, or overwrites the last value when the day is not after it.
    void Store(uint32 day, int32 value);

    // The half-open run [first, end) of points of the range [from, to]. With extend, a range holding
    // one point is widened by a point on each side, an empty one becomes the points around the gap,
    // and ranges beyond the ends give the end point.
    void Range(uint32 from, uint32 to, bool extend, std::size_t& first, std::size_t& end) const;

    // Least-squares line through the extended range, x in days from `from`; false for an empty range.
    bool Trend(uint32 from, uint32 to, double& slope, double& intercept, uint32* count = nullptr) const;
    // The line of the extended range [day, day], at day.
    bool Point(uint32 day, double& value) const;
    // Minimum, maximum and average over [from, to], counting the line's values at `from` and `to`
    // when no point lies exactly there. The average of nothing is 0.
    bool MinMaxAverage(uint32 from, uint32 to, float& minimum, float& maximum, float& average) const;
    // Merges the points of [from, to] into one per bucket (the last bucket stays as it is); false when
    // the range is empty.
    bool Coalesce(uint32 from, uint32 to, int32 mode);
    // Removes the points of [from, to] except the last of them; false when the range is empty.
    bool Dispose(uint32 from, uint32 to);

private:
    std::vector<cVX9HistoryNode> mNodes;
    uint32 mMaxLength = 0;
};
