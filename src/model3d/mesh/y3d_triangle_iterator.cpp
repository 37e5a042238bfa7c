#include "model3d/mesh/y3d_triangle_iterator.h"

#include <cstring>

#include "model3d/math/y3d_scalar.h"
#include "model3d/mesh/y3d_mesh.h"

namespace {

// The index at position p of an array of T (read byte by byte: the array need not be aligned).
template <typename T> T IndexAt(const uint8* bytes, size_t p) {
    T value;
    std::memcpy(&value, bytes + p * sizeof(T), sizeof(T));
    return value;
}

} // namespace

uint32 cY3DTriangleIterator::GetTriangleCountFromPrimitiveType(uint32 type, uint32 n) {
    switch (type) {
    case kGDPrimTriangleList:
        return n / 3;
    case kGDPrimTriangleStrip:
    case kGDPrimTriangleFan:
        return n >= 2 ? n - 2 : 0;
    case kGDPrimPoints:
        return n;
    case kGDPrimLines:
        return n / 2;
    case kGDPrimLineStrip:
        return n >= 1 ? n - 1 : 0;
    case kGDPrimQuads:
        // Two per whole quad: a trailing part-quad would name vertices past the primitive.
        return (n / 4) * 2;
    case kGDPrimQuadStrip:
        return n >= 2 ? ((n - 2) / 2) * 2 : 0;
    default:
        return 0;
    }
}

void cY3DTriangleIterator::GetTriangleIndices(uint32 type, uint32 i, uint32 out[3]) {
    switch (type) {
    case kGDPrimTriangleList:
        out[0] = 3 * i, out[1] = 3 * i + 1, out[2] = 3 * i + 2;
        break;
    case kGDPrimTriangleStrip:
        out[0] = i, out[1] = i + 1, out[2] = i + 2;
        break;
    case kGDPrimTriangleFan:
        out[0] = 0, out[1] = i + 1, out[2] = i + 2;
        break;
    case kGDPrimPoints:
        out[0] = out[1] = out[2] = i;
        break;
    case kGDPrimLines:
        out[0] = 2 * i, out[1] = 2 * i + 1, out[2] = 2 * i;
        break;
    case kGDPrimLineStrip:
        out[0] = i, out[1] = i + 1, out[2] = i;
        break;
    case kGDPrimQuads: {
        const uint32 b = 4 * (i / 2);
        if (i % 2 == 0)
            out[0] = b, out[1] = b + 1, out[2] = b + 2;
        else
            out[0] = b, out[1] = b + 2, out[2] = b + 3;
        break;
    }
    case kGDPrimQuadStrip: {
        const uint32 b = 2 * (i / 2);
        if (i % 2 == 0)
            out[0] = b, out[1] = b + 1, out[2] = b + 3;
        else
            out[0] = b, out[1] = b + 3, out[2] = b + 2;
        break;
    }
    default:
        out[0] = out[1] = out[2] = 0;
        break;
    }
}

bool cY3DTriangleIterator::GetIndicesFromIndexData(const void* data, eGDType type, const uint32 positions[3],
                                                   uint32 out[3]) {
    const auto* bytes = static_cast<const uint8*>(data);
    for (int k = 0; k < 3; ++k) {
        const size_t p = positions[k];
        int64 value = 0;
        switch (type) {
        case kGDTypeByte:
            value = IndexAt<int8>(bytes, p);
            break;
        case kGDTypeUnsignedByte:
            value = IndexAt<uint8>(bytes, p);
            break;
        case kGDTypeShort:
            value = IndexAt<int16>(bytes, p);
            break;
        case kGDTypeUnsignedShort:
            value = IndexAt<uint16>(bytes, p);
            break;
        case kGDTypeInt:
            value = IndexAt<int32>(bytes, p);
            break;
        case kGDTypeUnsignedInt:
            value = IndexAt<uint32>(bytes, p);
            break;
        case kGDTypeFloat:
            value = FloorToSint32(IndexAt<float>(bytes, p));
            break;
        default:
            return false;
        }
        if (value < 0 || value > 0xFFFFFFFFll)
            return false;
        out[k] = static_cast<uint32>(value);
    }
    return true;
}

uint32 cY3DTriangleIterator::Init(const cY3DMesh& mesh, uint32 primitive) {
    *this = cY3DTriangleIterator();
    const cY3DVertexArray* vertices = mesh.GetVertexArray();
    const cY3DPrimitiveArray* primitives = mesh.GetPrimitiveArray();
    if (!vertices || !primitives || primitive >= primitives->Primitives().size() || vertices->GetStride() < 12)
        return 0;
    const cY3DPrimitiveData& p = primitives->Primitives()[primitive];
    mType = p.type;
    mCount = p.count;
    mFormat = vertices->GetFormat();
    mStride = vertices->GetStride();
    mVertices = vertices->GetVertices();
    mVertexCount = vertices->GetCount();
    mIndexType = kGDTypeUnsignedShort;
    const uint64 end = uint64(p.first) + p.count;
    if (const cY3DIndexArray* indices = mesh.GetIndexArray()) {
        if (end > indices->Indices().size())
            return 0;
        mIndices = indices->Indices().data() + p.first;
    } else {
        if (end > mVertexCount)
            return 0;
        mFirstVertex = p.first;
    }
    mTriangleCount = GetTriangleCountFromPrimitiveType(mType, mCount);
    mCurrent = 0;
    return mTriangleCount;
}

bool cY3DTriangleIterator::GetNextTriangleIndices(uint32 indices[3]) {
    if (mCurrent >= mTriangleCount)
        return false;
    uint32 positions[3];
    GetTriangleIndices(mType, mCurrent, positions);
    if (mIndices) {
        if (!GetIndicesFromIndexData(mIndices, mIndexType, positions, indices)) {
            mCurrent = mTriangleCount;
            return false;
        }
    } else {
        for (int k = 0; k < 3; ++k)
            indices[k] = positions[k] + mFirstVertex;
    }
    for (int k = 0; k < 3; ++k) {
        if (indices[k] >= mVertexCount) {
            // An index past the vertices: the mesh is malformed, and the walk ends here.
            mCurrent = mTriangleCount;
            return false;
        }
    }
    ++mCurrent;
    return true;
}

bool cY3DTriangleIterator::GetPointsFromVertexData(const uint32 indices[3], cY3DVector3 points[3]) const {
    for (int k = 0; k < 3; ++k) {
        float p[3];
        std::memcpy(p, mVertices + size_t(indices[k]) * mStride, sizeof(p));
        points[k] = {p[0], p[1], p[2]};
    }
    return true;
}

bool cY3DTriangleIterator::GetNextTrianglePoints(cY3DVector3 points[3]) {
    uint32 indices[3];
    if (!GetNextTriangleIndices(indices))
        return false;
    return GetPointsFromVertexData(indices, points);
}
