// The shared arrays meshes are made of: interleaved vertices, 16-bit vertex indices, and the list of
// primitives (type, first, count) that draws them.
//
// A model's frames, its instances and the model processor's working copies point at the same
// arrays instead of copying them; each holder keeps one reference. Models are read on the
// background loader's thread and their arrays released on the main thread, so the counts are
// 32-bit atomics (a plain 16-bit count wraps after 65,535 holders, the flora of a large city, and
// frees an array still in use). Releasing the last reference deletes the array.
#pragma once

#include <atomic>
#include <vector>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/math/y3d_bounding_box.h"

// Reference counting shared by the three arrays.
class cY3DSharedArray {
public:
    uint32 AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Deletes the array when this was the last reference (or it had none) and returns 0.
    uint32 Release() {
        const uint32 before = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
        if (before <= 1) {
            delete this;
            return 0;
        }
        return before - 1;
    }
    uint32 RefCount() const { return mRefCount.load(std::memory_order_relaxed); }

protected:
    cY3DSharedArray() = default;
    cY3DSharedArray(const cY3DSharedArray&) = delete;
    cY3DSharedArray& operator=(const cY3DSharedArray&) = delete;
    virtual ~cY3DSharedArray() = default;

private:
    std::atomic<uint32> mRefCount{0};
};

class cY3DVertexArray : public cY3DSharedArray {
public:
    cY3DVertexArray() = default;
    cY3DVertexArray(eGDVertexFormat format, uint16 stride) : mFormat(format), mStride(stride) {}

    eGDVertexFormat GetFormat() const { return mFormat; }
    uint16 GetStride() const { return mStride; }
    uint16 GetCount() const { return mCount; }
    void SetFormat(eGDVertexFormat format, uint16 stride) {
        mFormat = format;
        mStride = stride;
    }
    // Resizes the vertex bytes to count × stride (new bytes zero).
    void SetCount(uint16 count) {
        mCount = count;
        mBytes.resize(size_t(count) * mStride);
    }

    uint8* GetVertices() { return mBytes.data(); }
    const uint8* GetVertices() const { return mBytes.data(); }
    std::vector<uint8>& Bytes() { return mBytes; }
    const std::vector<uint8>& Bytes() const { return mBytes; }
    // The position (the first three floats) of vertex k; k below the count.
    cY3DVector3 GetPosition(uint32 k) const;

    const cY3DBoundingBox& GetBounds() const { return mBounds; }
    void SetBounds(const cY3DBoundingBox& box) { mBounds = box; }
    // Widens the box by every vertex's position; an empty box starts at the first one.
    void UpdateBounds();

private:
    eGDVertexFormat mFormat = kGDVertexFormatNone;
    uint16 mStride = 0;
    uint16 mCount = 0;
    std::vector<uint8> mBytes;
    cY3DBoundingBox mBounds;
};

class cY3DIndexArray final : public cY3DSharedArray {
public:
    std::vector<uint16>& Indices() { return mIndices; }
    const std::vector<uint16>& Indices() const { return mIndices; }

private:
    std::vector<uint16> mIndices;
};

// One primitive: its type, the first index (or the first vertex when the mesh has no indices) and
// the number of indices (or vertices).
struct cY3DPrimitiveData {
    eGDPrimType type = kGDPrimTriangleList;
    uint32 first = 0;
    uint32 count = 0;

    friend constexpr bool operator==(const cY3DPrimitiveData&, const cY3DPrimitiveData&) = default;
};

class cY3DPrimitiveArray final : public cY3DSharedArray {
public:
    std::vector<cY3DPrimitiveData>& Primitives() { return mPrimitives; }
    const std::vector<cY3DPrimitiveData>& Primitives() const { return mPrimitives; }

private:
    std::vector<cY3DPrimitiveData> mPrimitives;
};

// One vertex of the position, packed colour and two texture-coordinate sets layout (vertex format
// 11, 32 bytes).
struct cY3DVF_V3F_C4UB_2T2F {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8 color[4] = {}; // red, green, blue, alpha
    float u0 = 0.0f, v0 = 0.0f;
    float u1 = 0.0f, v1 = 0.0f;
};
static_assert(sizeof(cY3DVF_V3F_C4UB_2T2F) == 32);
