#include "terrain/view/lnd_vert_buf_extn.h"

#include <algorithm>
#include <cstring>

#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "terrain/view/lnd_terrain_view_frame.h"

cLNDVertBufExtn::~cLNDVertBufExtn() {
    ReleaseVertexBufferExtension();
}

cLNDVertBufExtn* cLNDVertBufExtn::GetVertexBufferExtension(cIKWGDriver* driver, int32 cellsX, int32 cellsZ) {
    ReleaseVertexBufferExtension();
    if (driver == nullptr || cellsX <= 0 || cellsZ <= 0)
        return nullptr;
    void* found = nullptr;
    if (!driver->QueryInterface(kIKWGDriverVertexBufferExtensionIID, &found) || found == nullptr)
        return nullptr;
    auto* extension = static_cast<cIKWGDriverVertexBufferExtension*>(found);
    const uint32 name = extension->GetVertexBufferName(kGDVertexFormatV3F_C4UB_2T2F);
    if (extension->VertexBufferType(name) != kGDVertexFormatV3F_C4UB_2T2F) {
        extension->Release();
        return nullptr;
    }
    mCellsX = cellsX;
    mCellsZ = cellsZ;
    mVertsX = cellsX + 1;
    // The remapped indices are 16-bit: a region larger than they can address would wrap.
    const uint32 capacity = std::min(extension->MaxVertices(name), kMaxRegionVertices);
    if (capacity < uint32(2 * mVertsX)) {
        extension->Release();
        return nullptr;
    }
    mExtension = extension;
    mName = name;
    mCapacity = capacity;
    mBuffer = nullptr;
    mNumVerts = mNumIndices = 0;
    const size_t rows = std::min<size_t>(capacity / uint32(mVertsX), size_t(cellsZ));
    const size_t need = size_t(6) * size_t(cellsX) * std::max<size_t>(rows, 1);
    if (mIndices.size() < need)
        mIndices.resize(need);
    return this;
}

void cLNDVertBufExtn::ReleaseVertexBufferExtension() {
    if (mExtension == nullptr)
        return;
    if (mBuffer != nullptr)
        mExtension->ReleaseVertices(mName);
    mBuffer = nullptr;
    mNumVerts = mNumIndices = 0;
    cIKWGDriverVertexBufferExtension* extension = mExtension;
    mExtension = nullptr;
    extension->Release();
}

bool cLNDVertBufExtn::CreateBuffer() {
    if (mExtension == nullptr)
        return false;
    mBuffer = static_cast<uint8*>(mExtension->GetVertices(mName, mCapacity));
    mNumVerts = mNumIndices = 0;
    return mBuffer != nullptr;
}

void cLNDVertBufExtn::LoadVertRowIntoBuf(int32 z, int32 first, int32 count) {
    const tLNDSurfaceItem* source = mVertexData + size_t(first) + size_t(z) * size_t(mVertsX);
    std::memcpy(mBuffer + size_t(mNumVerts) * sizeof(tLNDSurfaceItem), source, size_t(count) * sizeof(tLNDSurfaceItem));
    mNumVerts += uint32(count);
    mCopied += uint64(count);
}

void cLNDVertBufExtn::DrawPrimsIndexedUsingVertBuf(int32 z, int32 first, int32 last) {
    if (mExtension == nullptr || mVertexData == nullptr || mIndexBuffer == nullptr)
        return;
    // Columns and rows outside the grid would copy from outside the vertex data.
    first = std::max(first, 0);
    last = std::min(last, mCellsX);
    if (z < 0 || z >= mCellsZ || last <= first)
        return;
    const int32 cells = last - first;
    const uint32 perRow = uint32(cells + 1);
    if (mNumVerts + 2 * perRow > mCapacity) {
        FlushBuffer();
        CreateBuffer();
    }
    if (mBuffer == nullptr)
        return;
    const int32 base0 = int32(mNumVerts);
    LoadVertRowIntoBuf(z, first, cells + 1);
    const int32 base1 = int32(mNumVerts);
    LoadVertRowIntoBuf(z + 1, first, cells + 1);

    const size_t more = size_t(6) * size_t(cells);
    if (mIndices.size() < mNumIndices + more)
        mIndices.resize(mNumIndices + more + 16);
    const uint16* source = mIndexBuffer + size_t(6) * size_t(first);
    if (mWholeCity)
        source += size_t(z) * size_t(6 * mCellsX);
    uint16* out = mIndices.data() + mNumIndices;
    const int32 lowShift = base0 - first;
    const int32 highShift = base1 - first - mVertsX;
    for (size_t i = 0; i < more; ++i) {
        const int32 v = source[i];
        out[i] = uint16(v <= mCellsX ? v + lowShift : v + highShift);
    }
    mNumIndices += uint32(more);
}

void cLNDVertBufExtn::FlushBuffer() {
    if (mExtension == nullptr || mBuffer == nullptr)
        return;
    mExtension->ReleaseVertices(mName);
    void* region = mBuffer;
    mBuffer = nullptr;
    if (mNumIndices > 0) {
        mExtension->DrawPrimsIndexed(mName, kGDPrimTriangleList, 3 * (mNumIndices / 3), mIndices.data(), region,
                                     mNumVerts * uint32(sizeof(tLNDSurfaceItem)));
        ++mDraws;
    }
    mNumVerts = mNumIndices = 0;
}
