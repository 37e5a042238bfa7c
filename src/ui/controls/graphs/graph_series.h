// The series lists every chart keeps: a list of data per series beside a list of series
// descriptions (colour, name, symbol), addressed by index. The index 0xFFFFFFFF (each chart's kLast)
// means "append", "every series" or "the last one" as each call says. The charts differ only in what
// a series holds, so the list handling lives here once as templates over the data and description
// types; each chart keeps the calls whose rules are its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "ground/types.h"

namespace nKWGraphs {

inline constexpr uint32 kLastSeries = 0xffffffffu;

// Inserts an empty series with the first default description before index, or appends it at
// kLastSeries; an index past the end changes nothing.
template <class Data, class Info>
void InsertSeriesAt(std::vector<Data>& data, std::vector<Info>& info, uint32 index, const Data& fresh,
                    const Info& description) {
    if (index == kLastSeries) {
        data.push_back(fresh);
        info.push_back(description);
    } else if (index < data.size()) {
        data.insert(data.begin() + index, fresh);
        info.insert(info.begin() + std::min<size_t>(index, info.size()), description);
    }
}

// Removes a series and its description, or the last of each at kLastSeries.
template <class Data, class Info>
void RemoveSeriesAt(std::vector<Data>& data, std::vector<Info>& info, uint32 index) {
    if (index == kLastSeries) {
        if (!data.empty())
            data.pop_back();
        if (!info.empty())
            info.pop_back();
    } else if (index < data.size()) {
        data.erase(data.begin() + index);
        if (index < info.size())
            info.erase(info.begin() + index);
    }
}

// Sizes both lists to count series, each taking the default descriptions in turn.
template <class Data, class Info, size_t N>
void ResizeSeries(std::vector<Data>& data, std::vector<Info>& info, uint32 count, const Info (&defaults)[N]) {
    data.resize(count);
    info.resize(count);
    for (uint32 i = 0; i < count; ++i)
        info[i] = defaults[i % N];
}

// Applies set to one description, or to every one at kLastSeries; an unknown index changes nothing.
template <class Info, class F> bool EachSeries(std::vector<Info>& info, uint32 series, F&& set) {
    if (series == kLastSeries) {
        for (Info& one : info)
            set(one);
    } else if (series < info.size()) {
        set(info[series]);
    }
    return true;
}

template <class Info> bool ReplaceSeriesInfo(std::vector<Info>& info, const Info& description, uint32 index) {
    if (index >= info.size())
        return false;
    info[index] = description;
    return true;
}

template <class Info>
void InsertSeriesInfoAt(std::vector<Info>& info, const Info& description, uint32 index) {
    if (index == kLastSeries)
        info.push_back(description);
    else if (index < info.size())
        info.insert(info.begin() + index, description);
}

template <class Info> void RemoveSeriesInfoAt(std::vector<Info>& info, uint32 index) {
    if (index == kLastSeries) {
        if (!info.empty())
            info.pop_back();
    } else if (index < info.size()) {
        info.erase(info.begin() + index);
    }
}

// Category names, one per position along the category axis. Naming a position past the end grows the
// list to reach it (kLastSeries names a new last position); removing a name blanks it in place, so
// the names after it keep their positions (kLastSeries blanks the last one).
// A chart has at most kMaxCategories positions: naming one far past the end would otherwise grow
// the list by billions of names.
inline constexpr size_t kMaxCategories = 65536;

template <class Name> bool NameCategory(std::vector<Name>& names, const Name& name, uint32 index) {
    const size_t p = index == kLastSeries ? names.size() : index;
    if (p >= kMaxCategories)
        return false;
    if (p >= names.size())
        names.resize(p + 1);
    names[p] = name;
    return true;
}

template <class Name> void BlankCategory(std::vector<Name>& names, uint32 index) {
    if (names.empty())
        return;
    const size_t p = index == kLastSeries ? names.size() - 1 : index;
    if (p < names.size())
        names[p] = Name();
}

// The series a data operation means: kLastSeries is series 0 when there is exactly one.
template <class T> std::vector<T>* SeriesData(std::vector<std::vector<T>>& data, uint32 series) {
    if (series == kLastSeries)
        return data.size() == 1 ? &data[0] : nullptr;
    return series < data.size() ? &data[series] : nullptr;
}

// The data calls on one series' values; a null series is an unknown one and fails. A position of
// kLastSeries appends.
template <class T> bool InsertValue(std::vector<T>* values, const T& value, uint32 position) {
    if (values == nullptr)
        return false;
    if (position == kLastSeries)
        values->push_back(value);
    else if (position <= values->size())
        values->insert(values->begin() + position, value);
    return true;
}

template <class T> bool RemoveValue(std::vector<T>* values, uint32 position) {
    if (values == nullptr || position >= values->size())
        return false;
    values->erase(values->begin() + position);
    return true;
}

template <class T> bool SetValue(std::vector<T>* values, const T& value, uint32 position) {
    if (values == nullptr)
        return false;
    if (position == kLastSeries)
        values->push_back(value);
    else if (position < values->size())
        (*values)[position] = value;
    return true;
}

template <class T> bool ReplaceValues(std::vector<T>* target, const std::vector<T>& values) {
    if (target == nullptr)
        return false;
    if (target != &values)
        *target = values;
    return true;
}

template <class T> bool AppendValues(std::vector<T>* target, const std::vector<T>& values) {
    if (target == nullptr)
        return false;
    const std::vector<T> copy = values; // the list may be the series itself
    target->insert(target->end(), copy.begin(), copy.end());
    return true;
}

} // namespace nKWGraphs
