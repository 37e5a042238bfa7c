// A pair of values (x, z) of one element type: tract lists, cell coordinates, curve points (where
// the second value is the output). Two points are equal when both values are.
#pragma once

template <typename T> struct VX9Point {
    T x{};
    T z{};

    VX9Point() = default;
    VX9Point(T px, T pz) : x(px), z(pz) {}
    bool operator==(const VX9Point&) const = default;
};
