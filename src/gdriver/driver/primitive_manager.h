// Where every draw of the driver ends: the caller's vertices are copied into one dynamic vertex
// buffer in the wide layout (position, colour, two texture pairs; 32 bytes), strips, fans and quads
// become indexed triangle lists, and the primitives wait in a queue that merges consecutive triangle,
// point and line lists of one type into one draw. The queue is drawn when the driver flushes: before
// every state change and at the end of the frame.
//
// The buffer is filled front to back; a draw that no longer fits flushes the queue and starts the
// buffer again from its first vertex. The manager also lends its buffer to callers that write their
// vertices in place (cIKWGDriverVertexBufferExtension).
#pragma once

#include <vector>

#include "gdriver/gl/d3d7_interfaces.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "ground/types.h"

namespace nKGLDX7 {

class cGDriver;

inline constexpr uint32 kVertexBufferCapacity = 8192;
// The most indices the index scratch holds between two flushes (32 MiB), and so the most one draw
// takes. A draw names at most the buffer's 8192 vertices, so even a mesh that draws each of its
// triangles many times over stays far below it; a count past it is a caller's wrong count, refused
// where it would have taken gigabytes of scratch.
inline constexpr uint32 kMaxIndicesPerDraw = 1u << 24;

// One queued draw: type, first vertex in the buffer and count; indices (counted from the first
// vertex) as a place in the index scratch, or none.
struct cPrimitive {
    uint32 type = 0;
    uint32 first = 0;
    uint32 count = 0;
    bool indexed = false;
    uint32 indexOffset = 0;
    uint32 indexCount = 0;
};

// One vertex buffer of the manager.
class cVertexBuffer {
public:
    cVertexBuffer(IDirectDraw7* directDraw, IDirect3D7* direct3D, eGDVertexFormat format, uint32 caps);
    ~cVertexBuffer();
    cVertexBuffer(const cVertexBuffer&) = delete;
    cVertexBuffer& operator=(const cVertexBuffer&) = delete;

    // (Re)makes the buffer with room for `count` vertices; 0 releases it.
    uint32 Allocate(uint32 count);
    // The address to write `count` vertices to, or null: when already locked, without a buffer, when
    // `count` exceeds the capacity, or when the rest does not hold them and starting again from the
    // first vertex is not allowed.
    void* GetVertices(uint32 count, bool allowDiscard);
    // `count` more vertices after the last block, while locked.
    void* ContinueVertices(uint32 count);
    void ReleaseVertices();
    uint32 Cursor() const { return mBlockStart; }
    uint32 LockStart() const { return mLockStart; }
    uint32 End() const { return mCursor; }
    uint32 Capacity() const { return mCapacity; }
    eGDVertexFormat Format() const { return mFormat; }
    IDirect3DVertexBuffer7* Buffer() const { return mBuffer; }
    void SetDirectX(IDirectDraw7* directDraw, IDirect3D7* direct3D);

private:
    IDirectDraw7* mDirectDraw;
    IDirect3D7* mDirect3D;
    IDirect3DVertexBuffer7* mBuffer = nullptr;
    uint32 mCapacity = 0;
    eGDVertexFormat mFormat;
    uint32 mCaps;
    uint8* mLocked = nullptr;
    uint32 mCursor = 0;
    uint32 mBlockStart = 0;
    uint32 mLockStart = 0;
    bool mDiscard = false;
};

class cPrimitiveManager final : public cIKWGDriverVertexBufferExtension, public cJNRefCount {
public:
    cPrimitiveManager() = default;
    cPrimitiveManager(const cPrimitiveManager&) = delete;
    cPrimitiveManager& operator=(const cPrimitiveManager&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    uint32 GetVertexBufferName(eGDVertexFormat format) override;
    eGDVertexFormat VertexBufferType(uint32 buffer) override;
    uint32 MaxVertices(uint32 buffer) override;
    void* GetVertices(uint32 buffer, uint32 count) override;
    void* ContinueVertices(uint32 buffer, uint32 count) override;
    void ReleaseVertices(uint32 buffer) override;
    bool DrawPrims(uint32 buffer, eGDPrimType type, void* vertices, uint32 byteCount) override;
    bool DrawPrimsIndexed(uint32 buffer, eGDPrimType type, uint32 indexCount, uint16* indices, void* vertices,
                          uint32 byteCount) override;
    void Reset() override;

    // Records buffer 0 (not yet made) for the device; not started.
    void Init(cGDriver* driver, IDirectDraw7* directDraw, IDirect3D7* direct3D, IDirect3DDevice7* device);
    // Takes the (new) objects, starts and makes the buffers.
    void Restart(cGDriver* driver, IDirect3D7* direct3D, IDirect3DDevice7* device);
    // Forgets the device, empties the queue and releases the buffers.
    void Stop();
    void Shutdown();
    bool IsStarted() const { return mDirect3D != nullptr; }

    // Queues `count` vertices of `format` starting at `vertices` (`stride` bytes apart), drawn as `type`
    // (a Direct3D primitive type), with `indexCount` indices counted from the first of them (taken
    // from GetIndices), or none. 0, or kEFail when not started. A draw of more vertices than the buffer
    // holds is refused with kEOutOfMemory. When the queue is drawn first to make room, a failure of
    // that draw is the answer (the new draw is queued all the same).
    uint32 Queue(eGDVertexFormat format, uint32 type, uint32 stride, uint32 count, const void* vertices,
                 uint32 indexCount, const uint16* indices);
    // Room for `count` indices in the scratch; valid until the next GetIndices or Flush. When the
    // scratch would pass kMaxIndicesPerDraw the queue is drawn first, and that draw's result goes
    // to `flushed` (0 when nothing was drawn). Null for a count past it, or when the memory cannot
    // be had.
    uint16* GetIndices(uint32 count, uint32* flushed = nullptr);
    // Draws the queue.
    uint32 Flush();
    uint32 FlushScene() { return Flush(); }
    size_t QueueLength() const { return mQueue.size(); }

    // Copies `count` vertices of `format` (`stride` bytes apart) into the wide layout; missing colours
    // become opaque white, missing texture pairs 0. False for a format without a position.
    static bool CopyToVertexBuffer(eGDVertexFormat format, uint32 stride, uint32 count, const void* source,
                                   void* destination);

private:
    ~cPrimitiveManager() override;
    uint32 FlushInternal();

    cGDriver* mDriver = nullptr;
    IDirectDraw7* mDirectDraw = nullptr;
    IDirect3D7* mDirect3D = nullptr;
    IDirect3DDevice7* mDevice = nullptr;
    uint32 mDeviceCaps = 0;
    std::vector<cPrimitive> mQueue;
    std::vector<uint16> mIndices;
    size_t mIndicesHandedOut = 0;
    std::vector<cVertexBuffer*> mBuffers;
};

} // namespace nKGLDX7
