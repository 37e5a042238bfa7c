// A two-dimensional bit map of cells, and a rectangular cell region built on it.
#pragma once

#include <cassert>
#include <utility>
#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

template <typename T>
class cJNCellMap;

// Cell (a, b) is bit (b mod 32) of word (b / 32) of line a, least significant bit first.
// Indices are the caller's to keep in range; debug builds check them.
template <>
class cJNCellMap<bool> {
public:
    cJNCellMap() = default;
    cJNCellMap(uint32 first, uint32 second, bool initial)
        : mFirst(first), mSecond(second), mWordsPerLine((second + 31) / 32),
          mLines(first, std::vector<uint32>(mWordsPerLine, initial ? 0xFFFFFFFFu : 0u)) {}
    virtual ~cJNCellMap() = default;

    void SetValue(uint32 a, uint32 b, bool value) {
        assert(a < mFirst && b < mSecond);
        uint32& word = mLines[a][b / 32];
        const uint32 bit = 1u << (b % 32);
        word = value ? (word | bit) : (word & ~bit);
    }
    void GetValue(uint32 a, uint32 b, bool& out) const {
        assert(a < mFirst && b < mSecond);
        out = (mLines[a][b / 32] >> (b % 32)) & 1u;
    }
    bool GetValue(uint32 a, uint32 b) const {
        bool out;
        GetValue(a, b, out);
        return out;
    }
    void Swap(cJNCellMap& other) {
        std::swap(mFirst, other.mFirst);
        std::swap(mSecond, other.mSecond);
        std::swap(mWordsPerLine, other.mWordsPerLine);
        mLines.swap(other.mLines);
    }

    uint32 FirstSize() const { return mFirst; }
    uint32 SecondSize() const { return mSecond; }
    uint32 WordsPerLine() const { return mWordsPerLine; }
    uint32 Word(uint32 a, uint32 w) const { return mLines[a][w]; }

private:
    uint32 mFirst = 0;
    uint32 mSecond = 0;
    uint32 mWordsPerLine = 0;
    std::vector<std::vector<uint32>> mLines;
};

// A rectangle of cells and the map of which of its cells belong to the region.
template <typename T>
struct VX9CellRegion {
    VX9Rect<T> rect;
    cJNCellMap<bool> cells;

    VX9CellRegion() = default;
    VX9CellRegion(const VX9Rect<T>& r, bool initial)
        : rect(r), cells(static_cast<uint32>(r.right - r.left + 1), static_cast<uint32>(r.bottom - r.top + 1),
                         initial) {}
};
