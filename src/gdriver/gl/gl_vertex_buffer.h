// The device's vertex buffers: vertices described by a flexible vertex format code, kept in
// page-aligned memory that the device hands to OpenGL as plain client arrays at each draw. The device
// draws the position, one optional diffuse colour and up to two texture-coordinate sets; normals and
// specular colours are counted in the size but never passed on.
#pragma once

#include <vector>

#include "gdriver/gl/d3d7_interfaces.h"
#include "ground/types.h"

class CDirect3DVertexBuffer7 final : public IDirect3DVertexBuffer7 {
public:
    // The buffer holds one reference when made. Throws std::bad_alloc when its memory cannot be had.
    explicit CDirect3DVertexBuffer7(const sD3DVertexBufferDesc& desc);
    CDirect3DVertexBuffer7(const CDirect3DVertexBuffer7&) = delete;
    CDirect3DVertexBuffer7& operator=(const CDirect3DVertexBuffer7&) = delete;

    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    // Hands out the data pointer and, when `size` is not null, the data size.
    uint32 Lock(uint32 flags, void** data, uint32* size) override;
    uint32 Unlock() override { return kD3DOk; }
    uint32 GetVertexBufferDesc(sD3DVertexBufferDesc* desc) override;

    // Bytes of one vertex of the format.
    static uint32 GetFVFSize(uint32 fvf);
    // Floats per coordinate of each set the format counts (sizes.size() sets are written).
    static void GetTexCoordSizes(std::vector<uint32>& sizes, uint32 fvf);

    uint32 Fvf() const { return mDesc.fvf; }
    uint8* Data() const { return mData; }
    // Byte offsets within a vertex (-1: none) and floats per coordinate of sets 0 and 1.
    int32 colorOffset = -1;
    int32 texCoordOffset[2] = {-1, -1};
    uint32 texCoordSize[2] = {2, 2};

private:
    ~CDirect3DVertexBuffer7();
    void SetFVF(uint32 fvf);

    uint32 mRefCount = 0;
    sD3DVertexBufferDesc mDesc;
    uint32 mDataSize = 0;
    uint8* mData = nullptr;
};
