// The polygon clipper: triangles inside, outside and across the box in both modes, the seven-vertex
// bound, colour interpolation, flat, huge and broken triangles, primitive lists, the 16-bit output
// bound and the one-spare pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "render/views/vx9_polygon_clipper.h"

namespace {

using Clipper = cVX9PolygonClipper<sVF_V3F_T2F>;
using ColourClipper = cVX9PolygonClipper<sVF_V3F_C4UB_T2F>;

sVF_V3F_T2F V(float x, float y, float z, float u = 0, float v = 0) {
    return {x, y, z, u, v};
}

// A clipper over the box [0, 10] x [0, 10] x [0, 10] and the vertices, one triangle list of them all.
struct Clip {
    Clip(const std::vector<sVF_V3F_T2F>& verts, bool yMode) : vertices(verts) {
        clipper = Clipper::Allocate();
        clipper->SetBounds(cY3DVector3(0, 0, 0), cY3DVector3(10, 10, 10), yMode);
        clipper->SetVerts(vertices.data(), sizeof(sVF_V3F_T2F), static_cast<uint32>(vertices.size()));
        clipper->AddPrimitive(nullptr, 0, static_cast<uint32>(vertices.size()));
    }
    ~Clip() { Clipper::Free(clipper); }
    size_t Vertices() const { return clipper->OutputVertexCount(); }
    size_t Triangles() const { return clipper->OutputIndices().size() / 3; }
    // Every output vertex lies in the box (within rounding) along the clipped axes.
    bool AllInside(bool y, bool xz) const {
        for (const sVF_V3F_T2F& v : clipper->OutputVertices()) {
            if (y && (v.y < -1e-4f || v.y > 10.0001f))
                return false;
            if (xz && (v.x < -1e-4f || v.x > 10.0001f || v.z < -1e-4f || v.z > 10.0001f))
                return false;
        }
        return true;
    }
    std::vector<sVF_V3F_T2F> vertices;
    Clipper* clipper;
};

} // namespace

TEST(PolygonClipper, TrianglesInsideAndOutside) {
    // Two triangles inside, drawn without an index list: each of the six entries is a source vertex
    // of its own, so all six are copied although two pairs share a position.
    {
        std::vector<sVF_V3F_T2F> v = {V(1, 1, 1), V(2, 1, 1), V(1, 1, 2), V(2, 1, 1), V(1, 1, 2), V(2, 1, 2)};
        Clip c(v, false);
        EXPECT_EQ(c.Triangles(), 2u);
        EXPECT_EQ(c.Vertices(), 6u);
    }
    // Indexed, the second triangle shares two source vertices and adds only one.
    std::vector<sVF_V3F_T2F> shared = {V(1, 1, 1), V(2, 1, 1), V(1, 1, 2), V(2, 1, 2)};
    Clipper* clipper = Clipper::Allocate();
    clipper->SetBounds(cY3DVector3(0, 0, 0), cY3DVector3(10, 10, 10), false);
    clipper->SetVerts(shared.data(), sizeof(sVF_V3F_T2F), 4);
    const uint16 indices[6] = {0, 1, 2, 1, 3, 2};
    clipper->AddPrimitive(indices, 0, 3);
    EXPECT_EQ(clipper->OutputVertexCount(), 3u);
    clipper->AddPrimitive(indices, 3, 3);
    EXPECT_EQ(clipper->OutputVertexCount(), 4u); // only the one new vertex
    EXPECT_EQ(clipper->OutputIndices(), (std::vector<uint16>{0, 1, 2, 1, 3, 2}));
    Clipper::Free(clipper);

    // Wholly below the lowest y: dropped in both modes.
    for (bool yMode : {true, false}) {
        Clip c({V(1, -5, 1), V(9, -1, 1), V(5, -3, 9)}, yMode);
        EXPECT_EQ(c.Triangles(), 0u) << yMode;
        EXPECT_EQ(c.Vertices(), 0u) << yMode;
    }
    // In Y mode a triangle across the lowest x but within the y range stays whole.
    Clip across({V(-5, 5, 1), V(5, 5, 1), V(0, 5, 5)}, true);
    EXPECT_EQ(across.Triangles(), 1u);
    EXPECT_EQ(across.clipper->OutputVertices()[0].x, -5.0f);
}

TEST(PolygonClipper, YModeCutsAtBothHeights) {
    // One corner below the box, one above: a polygon of five corners, a fan of three triangles.
    Clip c({V(0, -10, 0, 0, 0), V(4, 20, 0, 1, 0), V(4, 5, 4, 0, 1)}, true);
    EXPECT_EQ(c.Vertices(), 5u);
    EXPECT_EQ(c.Triangles(), 3u);
    EXPECT_TRUE(c.AllInside(true, false));
    // Texture coordinates follow the cut: the corner at y = 0 on the first edge lies a third of the way.
    bool found = false;
    for (const sVF_V3F_T2F& v : c.clipper->OutputVertices())
        found = found || (std::abs(v.y) < 1e-5f && std::abs(v.u - 1.0f / 3.0f) < 1e-5f);
    EXPECT_TRUE(found);
}

TEST(PolygonClipper, XZModeStaysWithinSevenVertices) {
    // A triangle around the box whose every edge and every face cut it: seven corners.
    Clip c({V(11, 5, 14), V(7, 5, -5), V(-1, 5, 6)}, false);
    EXPECT_EQ(c.Vertices(), 7u);
    EXPECT_EQ(c.Triangles(), 5u);
    EXPECT_TRUE(c.AllInside(false, true));
    // A triangle that only crosses the heights stays whole in XZ mode.
    Clip tall({V(1, -50, 1), V(9, 50, 1), V(5, 5, 9)}, false);
    EXPECT_EQ(tall.Triangles(), 1u);
    EXPECT_EQ(tall.Vertices(), 3u);
}

TEST(PolygonClipper, ColoursInterpolateTruncated) {
    sVF_V3F_C4UB_T2F v[3] = {};
    const uint8 black[4] = {0, 0, 0, 255}, white[4] = {255, 255, 255, 255};
    v[0] = {-10, 5, 5, 0, 0, 0};
    v[1] = {10, 5, 5, 0, 0, 0};
    v[2] = {10, 5, 9, 0, 0, 0};
    std::memcpy(&v[0].color, black, 4);
    std::memcpy(&v[1].color, white, 4);
    std::memcpy(&v[2].color, white, 4);
    ColourClipper* c = ColourClipper::Allocate();
    c->SetBounds(cY3DVector3(0, 0, 0), cY3DVector3(10, 10, 10), false);
    c->SetVerts(v, sizeof(sVF_V3F_C4UB_T2F), 3);
    c->AddPrimitive(nullptr, 0, 3);
    std::set<int> reds;
    for (const sVF_V3F_C4UB_T2F& o : c->OutputVertices()) {
        uint8 bytes[4];
        std::memcpy(bytes, &o.color, 4);
        reds.insert(bytes[0]);
        EXPECT_EQ(bytes[3], 255);
    }
    // The cut at x = 0 lies halfway along the first edge: 127.5 truncated.
    EXPECT_TRUE(reds.count(127)) << *reds.begin();
    ColourClipper::Free(c);
}

TEST(PolygonClipper, PrimitiveListsAndThePool) {
    std::vector<sVF_V3F_T2F> v = {V(1, 1, 1), V(2, 1, 1), V(1, 1, 2),      // inside
                                  V(50, 1, 1), V(60, 1, 1), V(50, 1, 2),   // outside
                                  V(3, 1, 3), V(4, 1, 3), V(3, 1, 4)};     // inside
    const uint16 indices[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // The second record starts after a gap that the first does not cover.
    cY3DPrimitiveData primitives[3] = {{kGDPrimTriangleList, 0, 3}, {kGDPrimTriangleList, 3, 3},
                                       {kGDPrimTriangleList, 6, 3}};
    Clipper* a = Clipper::Allocate();
    Clipper* b = Clipper::Allocate();
    EXPECT_NE(a, b);
    a->SetBounds(cY3DVector3(0, 0, 0), cY3DVector3(10, 10, 10), false);
    a->SetVerts(v.data(), sizeof(sVF_V3F_T2F), static_cast<uint32>(v.size()));
    EXPECT_EQ(a->AddPrimitives(primitives, indices, 3), 2u);
    EXPECT_EQ(primitives[0], (cY3DPrimitiveData{kGDPrimTriangleList, 0, 3}));
    EXPECT_EQ(primitives[1], (cY3DPrimitiveData{kGDPrimTriangleList, 3, 3}));
    std::vector<uint8> bytes;
    std::vector<uint16> out = {42};
    EXPECT_EQ(a->MoveTo(bytes, out), 6u);
    EXPECT_EQ(bytes.size(), 6 * sizeof(sVF_V3F_T2F));
    EXPECT_EQ(out, (std::vector<uint16>{0, 1, 2, 3, 4, 5}));
    // A triangle naming a vertex the caller does not have is dropped.
    const uint16 bad[3] = {0, 1, 99};
    const size_t before = a->OutputIndices().size();
    a->AddPrimitive(bad, 0, 3);
    EXPECT_EQ(a->OutputIndices().size(), before);
    Clipper::Free(a);
    Clipper::Free(b); // one spare is kept, the other destroyed
    Clipper* again = Clipper::Allocate();
    EXPECT_TRUE(again == a || again == b);
    EXPECT_EQ(again->OutputVertexCount(), 0u);
    Clipper::Free(again);
}

TEST(PolygonClipper, TheOutputStopsAt65535Vertices) {
    // 22,000 separate triangles inside the box: 66,000 vertices would be needed.
    std::vector<sVF_V3F_T2F> v;
    for (int i = 0; i < 22000; ++i) {
        const float y = 1.0f + 8.0f * (float(i) / 22000.0f);
        v.push_back(V(1, y, 1));
        v.push_back(V(2, y, 1));
        v.push_back(V(1, y, 2));
    }
    Clip c(v, true);
    EXPECT_TRUE(c.clipper->Overflowed());
    EXPECT_LE(c.Vertices(), 65535u);
    EXPECT_EQ(c.Triangles(), 21845u); // every kept triangle whole, none with a wrapped index
    for (uint16 i : c.clipper->OutputIndices())
        EXPECT_LT(i, c.Vertices());
}

TEST(PolygonClipper, FlatHugeAndBrokenTriangles) {
    auto finiteInside = [](const Clip& c, bool yMode) {
        for (const sVF_V3F_T2F& v : c.clipper->OutputVertices())
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return false;
        return c.AllInside(yMode, !yMode);
    };
    for (bool yMode : {true, false}) {
        SCOPED_TRACE(yMode ? "y mode" : "xz mode");
        // Lying exactly on a face of the box (the lowest y, the highest x): inside, kept whole.
        for (const std::vector<sVF_V3F_T2F>& flat : {std::vector<sVF_V3F_T2F>{V(0, 0, 0), V(10, 0, 0), V(10, 0, 10)},
                                                     std::vector<sVF_V3F_T2F>{V(10, 0, 0), V(10, 10, 0), V(10, 5, 10)}}) {
            Clip c(flat, yMode);
            EXPECT_EQ(c.Triangles(), 1u);
            EXPECT_EQ(c.Vertices(), 3u);
        }
        // Collinear corners through the box: whatever is kept lies in it.
        Clip line({V(-5, -5, -5), V(5, 5, 5), V(15, 15, 15)}, yMode);
        EXPECT_TRUE(finiteInside(line, yMode));
        // Corners near the float range, so that an edge's length overflows: the cuts still lie on
        // the box's faces, where they came out as no number at all.
        Clip huge({V(-3e38f, -3e38f, -3e38f), V(3e38f, 3e38f, 3e38f), V(3e38f, -3e38f, 5)}, yMode);
        EXPECT_GT(huge.Triangles(), 0u);
        EXPECT_TRUE(finiteInside(huge, yMode));
        // A corner of no number or an infinite one leaves no part of its triangle in the box; the
        // triangle beside it is kept.
        for (float broken : {NAN, INFINITY, -INFINITY}) {
            Clip c({V(broken, 5, 5), V(20, 5, 5), V(20, 5, 8), V(1, 1, 1), V(2, 1, 1), V(1, 1, 2)}, yMode);
            EXPECT_EQ(c.Triangles(), 1u) << broken;
            EXPECT_TRUE(finiteInside(c, yMode)) << broken;
        }
    }
}
