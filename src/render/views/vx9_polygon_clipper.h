// The polygon clipper: cuts indexed triangle lists against an axis-aligned box and produces a new,
// self-contained vertex list and index list holding only the parts of the triangles inside it.
// Network pieces clip their meshes with it when a piece must show only inside a box.
//
// In Y mode triangles are cut only at the box's lowest and highest y; otherwise only at its x and z
// faces. A triangle wholly beyond any one face is dropped in either mode; one that only crosses a
// face of the other mode stays whole. Every source vertex is copied to the output at most once,
// however many triangles share it; a clipped triangle yields at most seven vertices, split into a
// fan. A triangle with a corner of no finite position is dropped.
//
// Output indices are 16-bit: a mesh that would need more than 65,535 output vertices keeps what fit,
// drops the triangles that did not, and says so (Overflowed).
//
// Clippers are pooled, one spare per vertex type: Allocate takes the spare (or makes a clipper),
// Free returns it, so that its arrays keep their capacity from one mesh to the next. The spare is
// released by the application's shutdown callbacks (or when the program ends).
//
// Calling order for one mesh: Allocate, SetBounds, SetVerts, AddPrimitives, shrink the caller's
// primitive list to the returned count, MoveTo, Free. Main thread only.
#pragma once

#include <unordered_map>
#include <vector>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/math/y3d_vector.h"
#include "model3d/mesh/y3d_mesh_arrays.h"

template <class V> class cVX9PolygonClipper {
public:
    cVX9PolygonClipper() = default;
    cVX9PolygonClipper(const cVX9PolygonClipper&) = delete;
    cVX9PolygonClipper& operator=(const cVX9PolygonClipper&) = delete;

    static cVX9PolygonClipper* Allocate();
    static void Free(cVX9PolygonClipper* clipper);
    static bool StaticShutdown(void*);

    void SetBounds(const cY3DVector3& minimum, const cY3DVector3& maximum, bool yMode);
    // Triangles naming a vertex at or beyond `count` are dropped.
    void SetVerts(const void* vertices, int32 stride, uint32 count);
    // Clips `count` primitive records (triangle lists) in place: each kept record's start and count
    // then refer to the output indices; records clipped away entirely are removed and the others
    // move up in their order. Returns the number of records kept. Null indices read start, start+1...
    uint32 AddPrimitives(cY3DPrimitiveData* primitives, const uint16* indices, uint32 count);
    void AddPrimitive(const uint16* indices, uint32 start, uint32 count);
    // Hands the results over: the vertex bytes into `vertexBytes`, the indices swapped with
    // `indices`. Returns the output vertex count.
    uint32 MoveTo(std::vector<uint8>& vertexBytes, std::vector<uint16>& indices);
    void Reset();

    uint32 OutputVertexCount() const { return static_cast<uint32>(mVertices.size()); }
    const std::vector<V>& OutputVertices() const { return mVertices; }
    const std::vector<uint16>& OutputIndices() const { return mIndices; }
    bool Overflowed() const { return mOverflowed; }

    // Outcode bits.
    enum : uint32 {
        kBelowMinX = 1,
        kBelowMinZ = 2,
        kAboveMaxX = 4,
        kAboveMaxZ = 8,
        kBelowMinY = 16,
        kAboveMaxY = 32,
        kYBits = kBelowMinY | kAboveMaxY,
        kXBits = kBelowMinX | kAboveMaxX,
        kZBits = kBelowMinZ | kAboveMaxZ,
    };
    uint32 Outcode(const V& v) const;

private:
    // A polygon corner: the vertex, its outcode and its source index (-1 for a new vertex).
    struct sCorner {
        V vertex;
        uint32 outcode;
        int32 source;
    };

    const V& Source(uint32 index) const;
    // The output index of a source vertex; false when the output is full.
    bool Translate(uint32 source, uint16& out);
    // Appends a new vertex; false when the output is full.
    bool Append(const V& v, uint16& out);
    V Intersection(const V& a, const V& b, uint32 faces) const;
    static V Lerp(const V& a, const V& b, double t);
    // One pass of the polygon against the faces of `bits`; emits the corners of the clipped polygon.
    void ClipPass(const sCorner* in, uint32 n, uint32 bits, std::vector<sCorner>& out) const;
    void EmitFan(const std::vector<sCorner>& polygon);

    cY3DVector3 mMin;
    cY3DVector3 mMax;
    const uint8* mSource = nullptr;
    int32 mStride = 0;
    uint32 mSourceCount = 0;
    std::vector<V> mVertices;
    std::vector<uint16> mIndices;
    std::unordered_map<uint32, uint16> mIndexMap;
    bool mYMode = false;
    bool mOverflowed = false;
    std::vector<sCorner> mPassA, mPassB;
};

extern template class cVX9PolygonClipper<sVF_V3F_T2F>;
extern template class cVX9PolygonClipper<sVF_V3F_C4UB_T2F>;
