// Small geometry value types shared by the city's subsystems: rectangles, points, colours, clamp.
#pragma once

#include "ground/types.h"
#include "util/base/int32_range.h"

// An integer screen rectangle: left, top, right, bottom. Its sides may lie anywhere in the 32-bit
// range (scripts place windows), so a width or height past the range is held to it.
struct cJNRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    cJNRect() = default;
    cJNRect(int32 l, int32 t, int32 r, int32 b) : left(l), top(t), right(r), bottom(b) {}
    int32 Width() const { return JNSaturateToInt32(int64(right) - left); }
    int32 Height() const { return JNSaturateToInt32(int64(bottom) - top); }
    bool operator==(const cJNRect&) const = default;
};

// A rectangle over any coordinate type; for cells: x min, z min, x max, z max.
template <typename T>
struct VX9Rect {
    T left{};
    T top{};
    T right{};
    T bottom{};

    VX9Rect() = default;
    VX9Rect(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
    T Width() const { return right - left; }
    T Height() const { return bottom - top; }
    void InflateRect(T dx, T dz) {
        left -= dx;
        top -= dz;
        right += dx;
        bottom += dz;
    }
    bool operator==(const VX9Rect&) const = default;
};

struct cJNPoint {
    int32 x;
    int32 y;

    cJNPoint() = default; // left unset, like a plain pair of ints
    cJNPoint(int32 px, int32 py) : x(px), y(py) {}
    bool operator==(const cJNPoint&) const = default;
};

// Width and height.
struct cJNSize {
    int32 width = 0;
    int32 height = 0;
};

// A pair of values of one type: cells of a map (its x and z, held in x and y), tract lists, curve
// points (y the output). Two points are equal when both values are.
template <typename T>
struct VX9Point {
    T x{};
    T y{};

    VX9Point() = default;
    VX9Point(T px, T py) : x(px), y(py) {}
    bool operator==(const VX9Point& o) const { return x == o.x && y == o.y; }
};

// One packed 32-bit colour.
struct cJNColor {
    uint32 value = 0;

    cJNColor() = default;
    explicit cJNColor(uint32 v) : value(v) {}
    bool operator==(const cJNColor&) const = default;
};

// Limits value to [low, high]. With a reversed range (low > high) the upper limit wins for values
// above it and the lower one for values below it: clamp(5, 7, 3) is 3, clamp(1, 7, 3) is 7.
template <typename T>
T clamp(T value, T low, T high) {
    return value > high ? high : value < low ? low : value;
}
