// Timing a piece of work against its reference in the same run, in batches taken one after the
// other (which goes first alternating), so that both see the machine as it is at that moment: a
// batch's seconds on the steady clock, and the median of the pairs' ratios (or of any figures).
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchtiming {

template <class Work>
double Seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 0 for no values.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace benchtiming
