// Walks the triangles of one primitive of a mesh, whatever its primitive type and whether or not it
// is indexed, for picking and normal generation. Points and lines come out as degenerate triangles
// (a point repeated, a line with its first end twice).
//
// Triangle counts per type of n indices (or vertices): lists n / 3, strips and fans n - 2, points n,
// lines n / 2, line strips n - 1, quads two per whole quad, quad strips two per whole step of two;
// nothing for any other type. A primitive whose range runs past its index (or vertex) array, and an
// index that names a vertex the array does not have, end the walk: the iterator never reads outside
// the mesh's arrays, however a model file filled them.
#pragma once

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/math/y3d_vector.h"

class cY3DMesh;

class cY3DTriangleIterator {
public:
    cY3DTriangleIterator() = default;
    virtual ~cY3DTriangleIterator() = default;

    // Starts on primitive `primitive` of the mesh and returns its triangle count (0 for a mesh
    // without vertices or primitives, or a primitive out of range).
    uint32 Init(const cY3DMesh& mesh, uint32 primitive);
    // The positions (or the mesh's vertex numbers) of the next triangle; false when none remain.
    // Without an index array the numbers count from the mesh's first vertex, not the primitive's.
    bool GetNextTrianglePoints(cY3DVector3 points[3]);
    bool GetNextTriangleIndices(uint32 indices[3]);

    uint32 GetTriangleCount() const { return mTriangleCount; }

    static uint32 GetTriangleCountFromPrimitiveType(uint32 type, uint32 count);
    // The positions within the primitive of its triangle `triangle`, before the index lookup.
    static void GetTriangleIndices(uint32 type, uint32 triangle, uint32 out[3]);
    // The three positions through the index data (indices of element type `type`; floats go
    // through FloorToSint32); false when an index is negative.
    static bool GetIndicesFromIndexData(const void* indexData, eGDType type, const uint32 positions[3],
                                        uint32 out[3]);

private:
    bool GetPointsFromVertexData(const uint32 indices[3], cY3DVector3 points[3]) const;

    uint32 mType = 0;
    uint32 mCount = 0;
    eGDVertexFormat mFormat = kGDVertexFormatNone;
    uint32 mStride = 0;
    const uint8* mVertices = nullptr;
    uint32 mVertexCount = 0;
    uint32 mFirstVertex = 0; // the primitive's first vertex, without indices
    eGDType mIndexType = kGDTypeUnsignedShort;
    const void* mIndices = nullptr;
    uint32 mTriangleCount = 0;
    uint32 mCurrent = 0;
};
