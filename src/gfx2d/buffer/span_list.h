// A list of horizontal pixel spans, at most one per row in increasing row order: the scan
// conversion of convex polygons and ellipses that the buffer helpers fill and that the draw
// context turns into its own span words.
//
// A pixel is inside when its centre is: polygon corners are shifted by half a pixel, and each
// edge's 16.16 x is rounded up to the first pixel column whose centre lies on or right of it.
// Rows can be limited to a window (usually the target's or the clip's rows): rows above it are
// stepped over in one go, so a huge polygon costs no more than its visible rows.
#pragma once

#include <vector>

#include "ground/types.h"

class cIKWBuffer;

class cJNSpanList {
public:
    struct Span {
        int32 y;
        int16 xBegin;
        int16 xEnd; // exclusive

        bool operator==(const Span&) const = default;
    };

    // A polygon corner shifted by half a pixel, with its first row.
    struct sPolygonPoint {
        float x;
        float y;
        int32 iy;
    };

    // Spans of the ellipse inscribed in the box (x1, y1)-(x2, y2).
    void SetEllipse(float x1, float y1, float x2, float y2);
    // Spans of a convex polygon of n (x, y) points, clockwise or anticlockwise; fewer than 3
    // points give none.
    void SetPolygonSimple(const float* points, int32 n);
    // The scan conversion behind SetPolygonSimple: p[0] is the top corner.
    void RasterizeSimplePolygon(const sPolygonPoint* p, int32 n);
    // Fills the spans with a native colour, clipped to b's area.
    void Draw(cIKWBuffer* b, uint32 color) const;

    // Only rows in [top, bottom) are made by the Set calls from now on.
    void SetRowWindow(int32 top, int32 bottom) {
        mTop = top;
        mBottom = bottom;
    }

    const std::vector<Span>& Spans() const { return mSpans; }
    void Clear() { mSpans.clear(); }

private:
    std::vector<Span> mSpans;
    int32 mTop = INT32_MIN;
    int32 mBottom = INT32_MAX;
};
