#include "city/history/vx9_data_history.h"

#include <cfloat>
#include <cmath>

#include "util/system/time/jn_date.h"

void cVX9DataHistory::SetMaxLength(uint32 length) {
    mMaxLength = length;
    if (length >= 1 && mNodes.size() > length)
        mNodes.erase(mNodes.begin(), mNodes.end() - length);
}

void cVX9DataHistory::Store(uint32 day, int32 value) {
    if (mNodes.empty() || day > mNodes.back().day) {
        if (mMaxLength != 0 && mNodes.size() >= mMaxLength)
            mNodes.erase(mNodes.begin());
        mNodes.push_back({day, value});
    } else {
        mNodes.back().value = value;
    }
}

void cVX9DataHistory::Range(uint32 from, uint32 to, bool extend, std::size_t& first, std::size_t& end) const {
    const std::size_t n = mNodes.size();
    first = end = 0;
    if (n == 0)
        return;
    if (extend && from > mNodes.back().day) {
        first = n - 1;
        end = n;
        return;
    }
    if (extend && to < mNodes.front().day) {
        first = 0;
        end = 1;
        return;
    }
    std::size_t i = 0;
    while (i < n && mNodes[i].day < from)
        ++i;
    first = i;
    while (i < n && mNodes[i].day <= to)
        ++i;
    end = i;
    if (!extend)
        return;
    if (end - first == 1) {
        if (first > 0)
            --first;
        if (end < n)
            ++end;
    } else if (end == first) {
        // The points around the gap.
        if (first > 0)
            --first;
        if (end < n)
            ++end;
    }
}

bool cVX9DataHistory::Trend(uint32 from, uint32 to, double& slope, double& intercept, uint32* count) const {
    std::size_t first = 0, end = 0;
    Range(from, to, true, first, end);
    const double n = double(end - first);
    if (count)
        *count = static_cast<uint32>(end - first);
    if (end == first)
        return false;
    double sumX = 0, sumY = 0;
    for (std::size_t i = first; i < end; ++i) {
        sumX += double(int64(mNodes[i].day) - int64(from));
        sumY += double(mNodes[i].value);
    }
    const double meanX = sumX / n, meanY = sumY / n;
    double varX = 0, varY = 0;
    for (std::size_t i = first; i < end; ++i) {
        const double dx = double(int64(mNodes[i].day) - int64(from)) - meanX;
        const double dy = double(mNodes[i].value) - meanY;
        varX += dx * dx;
        varY += dy * dy;
    }
    const double sigmaX = std::sqrt(varX / n), sigmaY = std::sqrt(varY / n);
    if (sigmaX == 0) {
        slope = 0;
        intercept = double(mNodes[first].value);
        return true;
    }
    double r = 0;
    if (sigmaY != 0) {
        for (std::size_t i = first; i < end; ++i) {
            const double dx = double(int64(mNodes[i].day) - int64(from)) - meanX;
            const double dy = double(mNodes[i].value) - meanY;
            r += dx / sigmaX * dy / sigmaY;
        }
        r /= n;
    }
    slope = r * sigmaY / sigmaX;
    intercept = (sumY - slope * sumX) / n;
    return true;
}

bool cVX9DataHistory::Point(uint32 day, double& value) const {
    double slope = 0, intercept = 0;
    if (!Trend(day, day, slope, intercept))
        return false;
    value = intercept;
    return true;
}

bool cVX9DataHistory::MinMaxAverage(uint32 from, uint32 to, float& minimum, float& maximum, float& average) const {
    if (mNodes.empty())
        return false;
    std::size_t first = 0, end = 0;
    Range(from, to, false, first, end);
    float low = FLT_MAX, high = -FLT_MAX;
    double sum = 0;
    uint32 count = 0;
    bool atFrom = false, atTo = false;
    auto take = [&](double v) {
        sum += v;
        ++count;
        low = std::fmin(low, float(v));
        high = std::fmax(high, float(v));
    };
    for (std::size_t i = first; i < end; ++i) {
        take(mNodes[i].value);
        atFrom = atFrom || mNodes[i].day == from;
        atTo = atTo || mNodes[i].day == to;
    }
    double v = 0;
    if (!atFrom && Point(from, v))
        take(v);
    if (!atTo && to != from && Point(to, v))
        take(v);
    minimum = low;
    maximum = high;
    average = count ? float(sum / count) : 0.0f;
    return true;
}

namespace {

// The bucket of a day for a merge mode, and the date the merged bucket gets.
bool Bucket(int32 mode, uint32 day, int64& bucket) {
    const cJNDate date(day);
    switch (mode) {
    case cVX9DataHistory::kMonth:
        bucket = int64(date.Year()) * 12 + date.Month();
        return true;
    case cVX9DataHistory::kHalfYear:
        bucket = int64(date.Year()) * 2 + (date.Month() - 1) / 6;
        return true;
    case cVX9DataHistory::kYear:
        bucket = date.Year();
        return true;
    case cVX9DataHistory::kFiveYears:
        bucket = date.Year() / 5;
        return true;
    default:
        return false;
    }
}

uint32 BucketDay(int32 mode, uint32 firstDay) {
    const cJNDate date(firstDay);
    switch (mode) {
    case cVX9DataHistory::kMonth:
        return cJNDate(date.Month(), 1, date.Year()).DayNumber();
    case cVX9DataHistory::kHalfYear:
        return cJNDate(date.Month() <= 6 ? 1 : 7, 1, date.Year()).DayNumber();
    default:
        return cJNDate(1, 1, date.Year()).DayNumber();
    }
}

} // namespace

bool cVX9DataHistory::Coalesce(uint32 from, uint32 to, int32 mode) {
    std::size_t first = 0, end = 0;
    Range(from, to, false, first, end);
    if (first == end)
        return false;
    int64 probe = 0;
    if (!Bucket(mode, mNodes[first].day, probe))
        return true;
    std::vector<cVX9HistoryNode> merged(mNodes.begin(), mNodes.begin() + first);
    std::size_t bucketStart = first;
    int64 bucket = probe;
    for (std::size_t i = first + 1; i <= end; ++i) {
        int64 next = 0;
        if (i < end)
            Bucket(mode, mNodes[i].day, next);
        if (i == end || next != bucket) {
            if (i == end) {
                // The last bucket of the range stays as it is.
                merged.insert(merged.end(), mNodes.begin() + bucketStart, mNodes.begin() + end);
            } else {
                cVX9HistoryNode node = mNodes[bucketStart];
                node.day = BucketDay(mode, node.day);
                // Keep the days strictly ascending after the points already kept.
                if (!merged.empty() && node.day <= merged.back().day)
                    node.day = merged.back().day + 1;
                merged.push_back(node);
                bucketStart = i;
                bucket = next;
            }
        }
    }
    merged.insert(merged.end(), mNodes.begin() + end, mNodes.end());
    mNodes.swap(merged);
    return true;
}

bool cVX9DataHistory::Dispose(uint32 from, uint32 to) {
    std::size_t first = 0, end = 0;
    Range(from, to, false, first, end);
    if (first == end)
        return false;
    mNodes.erase(mNodes.begin() + first, mNodes.begin() + end - 1);
    return true;
}
