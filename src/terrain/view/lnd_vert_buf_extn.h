// The terrain's fast path for drawing rows of its surface grids: instead of handing the driver each
// row's vertices and indices, the rows a frame needs are copied into the driver's own vertex buffer
// (its vertex-buffer extension), their row-relative triangle indices are remapped to the copied
// vertices, and everything gathered is drawn with one indexed call when the buffer is flushed.
//
// A frame's user asks for the path first (GetVertexBufferExtension) and gets null when the driver has no such
// buffer, the render option is off or the buffer cannot hold two rows; it then draws through the draw
// context. The order of use: GetVertexBufferExtension; SetVertexData and SetIndexBuffer; CreateBuffer; any
// number of DrawPrimsIndexedUsingVertBuf; FlushBuffer (and CreateBuffer again, for example once per texture);
// ReleaseVertexBufferExtension at the end of the frame.
//
// Vertices are copied whole (32 bytes, the layout the buffer is drawn with). The remapped indices
// are 16-bit, so a region never takes more than 65,536 vertices whatever the driver offers.
#pragma once

#include <vector>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/types.h"

class cIKWGDriver;
class cIKWGDriverVertexBufferExtension;
struct tLNDSurfaceItem;

class cLNDVertBufExtn {
public:
    static constexpr uint32 kMaxRegionVertices = 65536;

    cLNDVertBufExtn() = default;
    ~cLNDVertBufExtn();
    cLNDVertBufExtn(const cLNDVertBufExtn&) = delete;
    cLNDVertBufExtn& operator=(const cLNDVertBufExtn&) = delete;

    // Takes the driver's buffer for a grid of cellsX x cellsZ cells and answers this path; null (and
    // nothing held) when the driver has no vertex buffer for format 11 or it holds fewer than two rows.
    cLNDVertBufExtn* GetVertexBufferExtension(cIKWGDriver* driver, int32 cellsX, int32 cellsZ);
    void ReleaseVertexBufferExtension();
    bool IsHeld() const { return mExtension != nullptr; }

    void SetVertexData(const tLNDSurfaceItem* vertices) { mVertexData = vertices; }
    // Row-relative indices, six per cell: of every cell row (row z's block at z * 6 * cellsX) or of one.
    void SetIndexBuffer(const uint16* indices, bool wholeCity) {
        mIndexBuffer = indices;
        mWholeCity = wholeCity;
    }

    // Opens a region of the buffer; false when the driver gives none (gathering then does nothing).
    bool CreateBuffer();
    // Gathers the cells first .. last - 1 of cell row z (vertices first .. last of rows z and z + 1).
    void DrawPrimsIndexedUsingVertBuf(int32 z, int32 first, int32 last);
    // Draws what was gathered and closes the region.
    void FlushBuffer();

    uint32 Capacity() const { return mCapacity; }
    uint32 VertexCount() const { return mNumVerts; }
    uint32 IndexCount() const { return mNumIndices; }
    bool IsOpen() const { return mBuffer != nullptr; }
    const uint16* Indices() const { return mIndices.data(); }
    // Counts for tests and the benchmark.
    uint32 FlushDraws() const { return mDraws; }
    uint64 VerticesCopied() const { return mCopied; }

private:
    void LoadVertRowIntoBuf(int32 z, int32 first, int32 count);

    cIKWGDriverVertexBufferExtension* mExtension = nullptr; // one reference while held
    uint32 mName = 0;
    uint32 mCapacity = 0;
    uint8* mBuffer = nullptr; // the open region, null when none is open
    uint32 mNumVerts = 0;
    uint32 mNumIndices = 0;
    std::vector<uint16> mIndices;
    const tLNDSurfaceItem* mVertexData = nullptr;
    const uint16* mIndexBuffer = nullptr;
    bool mWholeCity = false;
    int32 mCellsX = 0, mCellsZ = 0, mVertsX = 0;
    uint32 mDraws = 0;
    uint64 mCopied = 0;
};
