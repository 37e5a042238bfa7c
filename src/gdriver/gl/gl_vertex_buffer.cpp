#include "gdriver/gl/gl_vertex_buffer.h"

#include <cstdlib>
#include <new>

namespace {

constexpr uint32 kPageSize = 4096;

// Floats of coordinate set i by its two format bits: 0 two, 1 three, 2 four, 3 one.
uint32 TexCoordSize(uint32 fvf, uint32 set) {
    static constexpr uint32 kSizes[4] = {2, 3, 4, 1};
    return set < 8 ? kSizes[(fvf >> (16 + 2 * set)) & 3] : 2;
}

} // namespace

CDirect3DVertexBuffer7::CDirect3DVertexBuffer7(const sD3DVertexBufferDesc& desc) : mDesc(desc) {
    const uint64 size = uint64(desc.vertexCount) * GetFVFSize(desc.fvf);
    if (size > 0xFFFFFFFFull - kPageSize)
        throw std::bad_alloc();
    mDataSize = uint32(size);
    if (mDataSize != 0) {
        // Page-aligned, whole pages.
        const size_t rounded = (size_t(mDataSize) + kPageSize - 1) / kPageSize * kPageSize;
        mData = static_cast<uint8*>(std::aligned_alloc(kPageSize, rounded));
        if (mData == nullptr)
            throw std::bad_alloc();
    }
    SetFVF(desc.fvf);
    AddRef();
}

CDirect3DVertexBuffer7::~CDirect3DVertexBuffer7() {
    std::free(mData);
}

uint32 CDirect3DVertexBuffer7::Release() {
    if (--mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

uint32 CDirect3DVertexBuffer7::Lock(uint32, void** data, uint32* size) {
    if (data)
        *data = mData;
    if (size)
        *size = mDataSize;
    return kD3DOk;
}

uint32 CDirect3DVertexBuffer7::GetVertexBufferDesc(sD3DVertexBufferDesc* desc) {
    if (desc)
        *desc = mDesc;
    return kD3DOk;
}

uint32 CDirect3DVertexBuffer7::GetFVFSize(uint32 fvf) {
    uint32 size = 0;
    const uint32 position = fvf & kFVFPositionMask;
    if (position == kFVFXYZ)
        size = 12;
    else if (position == kFVFXYZRHW)
        size = 16;
    if (fvf & kFVFNormal)
        size += 12;
    if (fvf & kFVFDiffuse)
        size += 4;
    if (fvf & kFVFSpecular)
        size += 4;
    const uint32 sets = (fvf & kFVFTexCountMask) >> kFVFTexCountShift;
    for (uint32 i = 0; i < sets; ++i)
        size += 4 * TexCoordSize(fvf, i);
    return size;
}

void CDirect3DVertexBuffer7::GetTexCoordSizes(std::vector<uint32>& sizes, uint32 fvf) {
    const uint32 sets = (fvf & kFVFTexCountMask) >> kFVFTexCountShift;
    for (uint32 i = 0; i < sets && i < sizes.size(); ++i)
        sizes[i] = TexCoordSize(fvf, i);
}

void CDirect3DVertexBuffer7::SetFVF(uint32 fvf) {
    colorOffset = -1;
    const bool xyz = (fvf & kFVFPositionMask) == kFVFXYZ;
    int32 offset = xyz ? 12 : 0;
    if (fvf & kFVFDiffuse) {
        colorOffset = xyz ? 12 : 0;
        offset = xyz ? 16 : 4;
    }
    if ((fvf & kFVFTexCountMask) != 0) {
        texCoordSize[0] = TexCoordSize(fvf, 0);
        texCoordSize[1] = TexCoordSize(fvf, 1);
        texCoordOffset[0] = offset;
        texCoordOffset[1] = offset + int32(4 * texCoordSize[0]);
    }
}
