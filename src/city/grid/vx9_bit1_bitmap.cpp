#include "city/grid/vx9_bit1_bitmap.h"

#include <algorithm>
#include <cassert>

namespace {

inline uint32 Bit1LeftMask(int32 left) { return 0xFFFFFFFFu << (static_cast<uint32>(left) & 31u); }
inline uint32 Bit1RightMask(int32 right) {
    const uint32 bit = static_cast<uint32>(right) & 31u;
    return bit == 31 ? 0xFFFFFFFFu : (2u << bit) - 1u;
}

// Runs `apply(wordIndex, mask)` over every word the rectangle touches, row by row; stops early when
// `apply` returns true. True when it stopped early.
template <typename F> bool Bit1ForRect(int32 size, const cJNRect& rect, F&& apply) {
    assert(rect.left <= rect.right);
    const uint32 leftMask = Bit1LeftMask(rect.left);
    const uint32 rightMask = Bit1RightMask(rect.right);
    for (int32 y = rect.top; y <= rect.bottom; ++y) {
        assert(y >= 0 && y < size && rect.left >= 0 && rect.right < size);
        const int64 row = static_cast<int64>(y) * size;
        const int64 first = (row + rect.left) / 32;
        const int64 last = (row + rect.right) / 32;
        if (first == last) {
            if (apply(first, leftMask & rightMask))
                return true;
            continue;
        }
        if (apply(first, leftMask))
            return true;
        for (int64 w = first + 1; w < last; ++w)
            if (apply(w, 0xFFFFFFFFu))
                return true;
        if (apply(last, rightMask))
            return true;
    }
    return false;
}

inline void Bit1Widen(int32& lo, int32& hi, int32 changedLo, int32 changedHi) {
    if (changedLo < changedHi) {
        lo = std::min(lo, changedLo);
        hi = std::max(hi, changedHi);
    }
}

} // namespace

void Bit1_PixelSet(uint32* bits, int32 size, int32 x, int32 y) {
    assert(x >= 0 && x < size && y >= 0 && y < size);
    const int64 index = static_cast<int64>(y) * size + x;
    bits[index / 32] |= 1u << (index % 32);
}

int32 Bit1_PixelTest(const uint32* bits, int32 size, int32 x, int32 y) {
    assert(x >= 0 && x < size && y >= 0 && y < size);
    const int64 index = static_cast<int64>(y) * size + x;
    return static_cast<int32>((bits[index / 32] >> (index % 32)) & 1u);
}

void Bit1_Clear(uint32* bits, int32 size) {
    std::fill(bits, bits + static_cast<int64>(size) * size / 32, 0u);
}

void Bit1_Xor(uint32* bits, const uint32* src, int32 size) {
    const int64 words = static_cast<int64>(size) * size / 32;
    for (int64 i = 0; i < words; ++i)
        bits[i] ^= src[i];
}

void Bit1_RectSet(uint32* bits, int32 size, const cJNRect& rect) {
    Bit1ForRect(size, rect, [bits](int64 w, uint32 m) {
        bits[w] |= m;
        return false;
    });
}

void Bit1_RectClear(uint32* bits, int32 size, const cJNRect& rect) {
    Bit1ForRect(size, rect, [bits](int64 w, uint32 m) {
        bits[w] &= ~m;
        return false;
    });
}

bool Bit1_RectTestAny(const uint32* bits, int32 size, const cJNRect& rect) {
    return Bit1ForRect(size, rect, [bits](int64 w, uint32 m) { return (bits[w] & m) != 0; });
}

void Bit1_RectOr(uint32* bits, const uint32* src, int32 size, const cJNRect& rect) {
    Bit1ForRect(size, rect, [bits, src](int64 w, uint32 m) {
        bits[w] |= src[w] & m;
        return false;
    });
}

bool Bit1_SelectionGrowHoriz(uint32* sel, const uint32* mask, int32 size, int32* rowLo, int32* rowHi) {
    const int32 wordsPerRow = size / 32;
    int32 changedLo = size, changedHi = 0;
    const int32 lo = std::max(*rowLo, 0), hi = std::min(*rowHi, size);
    for (int32 r = lo; r < hi; ++r) {
        uint32* row = sel + static_cast<int64>(r) * wordsPerRow;
        const uint32* maskRow = mask + static_cast<int64>(r) * wordsPerRow;
        uint32 left = 0; // the old value of the word to the left
        for (int32 k = 0; k < wordsPerRow; ++k) {
            const uint32 w = row[k];
            uint32 grown = w | (w << 1) | (w >> 1);
            if (k > 0)
                grown |= left >> 31;
            if (k + 1 < wordsPerRow)
                grown |= row[k + 1] << 31;
            const uint32 fresh = grown & maskRow[k];
            left = w;
            if (fresh != w) {
                changedLo = std::min(changedLo, r);
                changedHi = std::max(changedHi, r + 1);
                row[k] = w | fresh;
            }
        }
    }
    *rowLo = changedLo;
    *rowHi = changedHi;
    return changedLo < changedHi;
}

bool Bit1_SelectionGrowVert(uint32* sel, const uint32* mask, int32 size, int32* rowLo, int32* rowHi) {
    const int32 wordsPerRow = size / 32;
    int32 changedLo = size, changedHi = 0;
    const int32 lo = std::max(*rowLo, 0);
    // The range counts as at least two rows.
    const int32 last = std::min(std::max(lo + 1, *rowHi - 1), size - 1);
    if (lo < size && lo < last) {
        for (int32 k = 0; k < wordsPerRow; ++k) {
            const auto at = [&](int32 r) -> uint32& { return sel[static_cast<int64>(r) * wordsPerRow + k]; };
            uint32 above = 0; // the old value of the row above
            for (int32 r = lo; r <= last; ++r) {
                const uint32 w = at(r);
                uint32 grown = w;
                if (r > lo)
                    grown |= above;
                if (r < last)
                    grown |= at(r + 1);
                const uint32 fresh = grown & mask[static_cast<int64>(r) * wordsPerRow + k];
                above = w;
                if (fresh != w) {
                    changedLo = std::min(changedLo, r);
                    changedHi = std::max(changedHi, r + 1);
                    at(r) = w | fresh;
                }
            }
        }
    }
    *rowLo = changedLo;
    *rowHi = changedHi;
    return changedLo < changedHi;
}

int32 Bit1_SelectionGrow(uint32* sel, const uint32* mask, int32 size, int32 maxSteps, int32* rowLo, int32* rowHi) {
    const auto widened = [size](int32 lo, int32 hi, int32& vLo, int32& vHi) {
        vLo = lo > 0 ? lo - 1 : lo;
        vHi = hi < size ? hi + 1 : hi;
    };
    int32 hLo = *rowLo, hHi = *rowHi, vLo = 0, vHi = 0;
    widened(hLo, hHi, vLo, vHi);
    int32 steps = 0;
    bool changed = true;
    while (steps < maxSteps && changed) {
        ++steps;
        int32 a = hLo, b = hHi;
        const bool horiz = Bit1_SelectionGrowHoriz(sel, mask, size, &a, &b);
        int32 c = vLo, d = vHi;
        const bool vert = Bit1_SelectionGrowVert(sel, mask, size, &c, &d);
        int32 uLo = std::min(a, c), uHi = std::max(b, d);
        Bit1Widen(*rowLo, *rowHi, uLo, uHi);
        hLo = uLo;
        hHi = uHi;
        widened(uLo, uHi, vLo, vHi);
        changed = horiz || vert;
    }
    return steps;
}
