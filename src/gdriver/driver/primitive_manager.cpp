#include "gdriver/driver/primitive_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/object/ref_slot.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/driver/index_generators.h"
#include "gdriver/standard_vertex_formats.h"

namespace nKGLDX7 {
namespace {

// Lock flags: wait, write only, and either no overwrite or discard the contents.
constexpr uint32 kLockAppend = 0x1021;
constexpr uint32 kLockDiscard = 0x2021;

// The flexible vertex format of a standard or packed format: position, colour, texture sets.
uint32 FvfOf(eGDVertexFormat format) {
    uint32 fvf = 0;
    if (nJNKorGL::StandardVFNumElements(format, kGDElementPosition) != 0)
        fvf |= kFVFXYZ;
    if (nJNKorGL::StandardVFNumElements(format, kGDElementColor) != 0)
        fvf |= kFVFDiffuse;
    const uint32 pairs = nJNKorGL::StandardVFNumElements(format, kGDElementTexCoord);
    if (pairs >= 2)
        fvf |= kFVFTex2;
    else if (pairs == 1)
        fvf |= kFVFTex1;
    return fvf;
}

// Direct3D primitive types of the driver's list types, which merge.
bool Mergeable(uint32 type) {
    return type == kD3DTriangleList || type == kD3DPointList || type == kD3DLineList;
}

// Kinds the device draws as they are. Quads and quad strips have no device kind: the driver's own
// draws give them triangle indices, but vertices drawn straight from a buffer would make other
// triangles of them.
bool DrawnAsGiven(eGDPrimType type) {
    return type < kGDPrimQuads;
}

} // namespace

// ---- One vertex buffer ----

cVertexBuffer::cVertexBuffer(IDirectDraw7* directDraw, IDirect3D7* direct3D, eGDVertexFormat format, uint32 caps)
    : mDirectDraw(directDraw), mDirect3D(direct3D), mFormat(format), mCaps(caps) {}

cVertexBuffer::~cVertexBuffer() {
    Allocate(0);
}

void cVertexBuffer::SetDirectX(IDirectDraw7* directDraw, IDirect3D7* direct3D) {
    mDirectDraw = directDraw;
    mDirect3D = direct3D;
}

uint32 cVertexBuffer::Allocate(uint32 count) {
    mCapacity = count;
    mCursor = 0;
    mBlockStart = 0;
    mLockStart = 0;
    mLocked = nullptr;
    mDiscard = false;
    JNReleaseSlot(mBuffer);
    if (count == 0)
        return kD3DOk;
    if (!mDirectDraw || !mDirect3D || D3DFailed(mDirectDraw->TestCooperativeLevel())) {
        mCapacity = 0;
        return kEFail;
    }
    sD3DVertexBufferDesc desc;
    desc.caps = mCaps;
    desc.fvf = FvfOf(mFormat);
    desc.vertexCount = count;
    const uint32 result = mDirect3D->CreateVertexBuffer(&desc, &mBuffer, 0);
    if (result != kD3DOk || !mBuffer) {
        mCapacity = 0;
        mBuffer = nullptr;
        return result != kD3DOk ? result : kEOutOfMemory;
    }
    return kD3DOk;
}

void* cVertexBuffer::GetVertices(uint32 count, bool allowDiscard) {
    if (mLocked || !mBuffer || count > mCapacity)
        return nullptr;
    if (mCursor + count > mCapacity) {
        if (!allowDiscard)
            return nullptr;
        mDiscard = true;
        mCursor = 0;
    }
    const uint32 flags = mDiscard ? kLockDiscard : kLockAppend;
    mDiscard = false;
    void* data = nullptr;
    const uint32 result = mBuffer->Lock(flags, &data, nullptr);
    if (D3DFailed(result))
        return nullptr;
    if (!data) {
        mBuffer->Unlock();
        return nullptr;
    }
    mLocked = static_cast<uint8*>(data);
    mBlockStart = mLockStart = mCursor;
    mCursor += count;
    return mLocked + size_t(32) * mBlockStart;
}

void* cVertexBuffer::ContinueVertices(uint32 count) {
    // Counted as the room left: a count near 2^32 would wrap the sum back inside the buffer.
    if (!mLocked || count > mCapacity - mCursor)
        return nullptr;
    mBlockStart = mCursor;
    mCursor += count;
    return mLocked + size_t(32) * mBlockStart;
}

void cVertexBuffer::ReleaseVertices() {
    if (!mLocked)
        return;
    mBuffer->Unlock();
    mLocked = nullptr;
}

// ---- The manager ----

cPrimitiveManager::~cPrimitiveManager() {
    Shutdown();
}

bool cPrimitiveManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWGDriverVertexBufferExtensionIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWGDriverVertexBufferExtension*>(this);
        AddRef();
        return true;
    }
    return false;
}

void cPrimitiveManager::Init(cGDriver* driver, IDirectDraw7* directDraw, IDirect3D7*, IDirect3DDevice7* device) {
    mDriver = driver;
    mDirectDraw = directDraw;
    sD3DDeviceDesc7 desc;
    if (device)
        device->GetCaps(&desc);
    mDeviceCaps = desc.devCaps;
    const uint32 caps = (mDeviceCaps & kD3DDevCapsHWTransformAndLight) != 0
                            ? kD3DVBCapsWriteOnly
                            : kD3DVBCapsWriteOnly | kD3DVBCapsSystemMemory;
    for (cVertexBuffer* buffer : mBuffers)
        delete buffer;
    mBuffers.clear();
    mBuffers.push_back(new cVertexBuffer(directDraw, nullptr, kGDVertexFormatV3F_C4UB_2T2F, caps));
}

void cPrimitiveManager::Restart(cGDriver* driver, IDirect3D7* direct3D, IDirect3DDevice7* device) {
    mDriver = driver;
    mDirect3D = direct3D;
    mDevice = device;
    Reset();
}

void cPrimitiveManager::Stop() {
    if (!IsStarted())
        return;
    mDirect3D = nullptr;
    mDevice = nullptr;
    mQueue.clear();
    for (cVertexBuffer* buffer : mBuffers) {
        buffer->SetDirectX(mDirectDraw, nullptr);
        buffer->Allocate(0);
    }
}

void cPrimitiveManager::Shutdown() {
    Stop();
    mIndices.clear();
    mIndicesHandedOut = 0;
    for (cVertexBuffer* buffer : mBuffers)
        delete buffer;
    mBuffers.clear();
}

uint32 cPrimitiveManager::GetVertexBufferName(eGDVertexFormat) {
    return 0;
}

eGDVertexFormat cPrimitiveManager::VertexBufferType(uint32 buffer) {
    return buffer < mBuffers.size() ? mBuffers[buffer]->Format() : kGDVertexFormatNone;
}

uint32 cPrimitiveManager::MaxVertices(uint32 buffer) {
    return buffer < mBuffers.size() ? mBuffers[buffer]->Capacity() : 0;
}

void* cPrimitiveManager::GetVertices(uint32 buffer, uint32 count) {
    if (!IsStarted() || buffer >= mBuffers.size())
        return nullptr;
    if (buffer == 0)
        Flush(); // the queued primitives live in buffer 0
    return mBuffers[buffer]->GetVertices(count, true);
}

void* cPrimitiveManager::ContinueVertices(uint32 buffer, uint32 count) {
    if (!IsStarted() || buffer >= mBuffers.size())
        return nullptr;
    return mBuffers[buffer]->ContinueVertices(count);
}

void cPrimitiveManager::ReleaseVertices(uint32 buffer) {
    if (buffer < mBuffers.size())
        mBuffers[buffer]->ReleaseVertices();
}

bool cPrimitiveManager::DrawPrims(uint32 buffer, eGDPrimType type, void*, uint32) {
    if (!IsStarted() || buffer >= mBuffers.size() || !DrawnAsGiven(type))
        return false;
    mDriver->ApplyTextureState();
    cVertexBuffer& vb = *mBuffers[buffer];
    return mDevice->DrawPrimitiveVB(LookupPrimitiveType(type), vb.Buffer(), vb.LockStart(), vb.End() - vb.LockStart(),
                                    0) == kD3DOk;
}

bool cPrimitiveManager::DrawPrimsIndexed(uint32 buffer, eGDPrimType type, uint32 indexCount, uint16* indices, void*,
                                         uint32) {
    if (!IsStarted() || buffer >= mBuffers.size() || !DrawnAsGiven(type))
        return false;
    cVertexBuffer& vb = *mBuffers[buffer];
    // The indices count from the lock's first vertex and may name only the vertices it handed out:
    // GL reads them straight from the buffer's memory, so one past the lock would draw vertices the
    // lock never wrote, or read past the buffer.
    const uint32 vertices = vb.End() - vb.LockStart();
    if (indexCount != 0 && (!indices || *std::max_element(indices, indices + indexCount) >= vertices))
        return false;
    mDriver->ApplyTextureState();
    return mDevice->DrawIndexedPrimitiveVB(LookupPrimitiveType(type), vb.Buffer(), vb.LockStart(),
                                           vb.End() - vb.LockStart(), indices, indexCount, 0) == kD3DOk;
}

void cPrimitiveManager::Reset() {
    for (cVertexBuffer* buffer : mBuffers) {
        buffer->SetDirectX(mDirectDraw, mDirect3D);
        buffer->Allocate(kVertexBufferCapacity);
    }
}

uint16* cPrimitiveManager::GetIndices(uint32 count, uint32* flushed) {
    if (flushed)
        *flushed = kD3DOk;
    if (count > kMaxIndicesPerDraw)
        return nullptr;
    // The scratch holds the indices of the queued draws: past the bound they are drawn first, and it
    // starts again from its first entry.
    if (mIndicesHandedOut + count > kMaxIndicesPerDraw) {
        const uint32 result = Flush();
        if (flushed)
            *flushed = result;
    }
    const size_t needed = mIndicesHandedOut + count;
    if (needed > mIndices.size()) {
        try {
            mIndices.resize(needed);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    uint16* room = mIndices.data() + mIndicesHandedOut;
    mIndicesHandedOut += count;
    return room;
}

bool cPrimitiveManager::CopyToVertexBuffer(eGDVertexFormat format, uint32 stride, uint32 count, const void* source,
                                           void* destination) {
    // Elements are copied byte by byte, so records of any size are read whole.
    if (nJNKorGL::StandardVFNumElements(format, kGDElementPosition) == 0)
        return false;
    auto* out = static_cast<sVF_V3F_C4UB_2T2F*>(destination);
    const auto* in = static_cast<const uint8*>(source);
    if ((format == kGDVertexFormatV3F_C4UB_2T2F || format == 0x80008101u) && stride == 32) {
        std::memcpy(out, in, size_t(count) * 32);
        return true;
    }
    const uint32 colors = nJNKorGL::StandardVFNumElements(format, kGDElementColor);
    const uint32 pairs = nJNKorGL::StandardVFNumElements(format, kGDElementTexCoord);
    const uint32 colorAt = nJNKorGL::StandardVFElementOffset(format, kGDElementColor, 0);
    const uint32 pair0At = nJNKorGL::StandardVFElementOffset(format, kGDElementTexCoord, 0);
    const uint32 pair1At = nJNKorGL::StandardVFElementOffset(format, kGDElementTexCoord, 1);
    for (uint32 i = 0; i < count; ++i, in += stride, ++out) {
        std::memcpy(&out->x, in, 12);
        if (colors != 0)
            std::memcpy(&out->color, in + colorAt, 4);
        else
            out->color = 0xffffffffu;
        if (pairs >= 1)
            std::memcpy(&out->u0, in + pair0At, 8);
        else
            out->u0 = out->v0 = 0.0f;
        if (pairs >= 2)
            std::memcpy(&out->u1, in + pair1At, 8);
        else
            out->u1 = out->v1 = 0.0f;
    }
    return true;
}

uint32 cPrimitiveManager::Queue(eGDVertexFormat format, uint32 type, uint32 stride, uint32 count,
                                const void* vertices, uint32 indexCount, const uint16* indices) {
    if (!IsStarted() || mBuffers.empty())
        return kEFail;
    if (count == 0)
        return kD3DOk;
    cVertexBuffer& vb = *mBuffers[0];
    if (count > vb.Capacity())
        return kEOutOfMemory;
    // Vertices without a position cannot be copied: queued, the draw would take whatever the
    // buffer held before.
    if (nJNKorGL::StandardVFNumElements(format, kGDElementPosition) == 0)
        return kEFail;
    const uint32 offset = indices ? uint32(indices - mIndices.data()) : 0;
    void* room = nullptr;
    if (!mQueue.empty()) {
        room = vb.GetVertices(count, false);
        if (room) {
            CopyToVertexBuffer(format, stride, count, vertices, room);
            const uint32 start = vb.Cursor();
            vb.ReleaseVertices();
            cPrimitive& last = mQueue.back();
            const bool bothIndexed = last.indexed && indices;
            const bool neither = !last.indexed && !indices;
            if (last.type == type && Mergeable(type) && (bothIndexed || neither) &&
                (neither ? start == last.first + last.count : last.indexOffset + last.indexCount == offset)) {
                if (bothIndexed) {
                    FastAddOffset(mIndices.data() + offset, indexCount, int32(start - last.first));
                    last.indexCount += indexCount;
                }
                last.count += count;
                return kD3DOk;
            }
            mQueue.push_back({type, start, count, indices != nullptr, offset, indices ? indexCount : 0});
            return kD3DOk;
        }
    }
    // The queue drawn to make room: its failure is this call's, though the new draw is queued.
    const uint32 flushed = FlushInternal();
    room = vb.GetVertices(count, true);
    if (!room)
        return kEOutOfMemory;
    CopyToVertexBuffer(format, stride, count, vertices, room);
    const uint32 start = vb.Cursor();
    vb.ReleaseVertices();
    mQueue.push_back({type, start, count, indices != nullptr, offset, indices ? indexCount : 0});
    return D3DFailed(flushed) ? flushed : kD3DOk;
}

uint32 cPrimitiveManager::FlushInternal() {
    if (mQueue.empty())
        return kD3DOk;
    if (!IsStarted())
        return kEFail;
    // Every list is drawn; the answer is the first failure among them, not the last list's result.
    uint32 result = kD3DOk;
    IDirect3DVertexBuffer7* buffer = mBuffers[0]->Buffer();
    for (const cPrimitive& p : mQueue) {
        const uint32 drawn =
            p.indexed ? mDevice->DrawIndexedPrimitiveVB(p.type, buffer, p.first, p.count,
                                                        mIndices.data() + p.indexOffset, p.indexCount, 0)
                      : mDevice->DrawPrimitiveVB(p.type, buffer, p.first, p.count, 0);
        if (D3DFailed(drawn) && !D3DFailed(result))
            result = drawn;
    }
    mQueue.clear();
    return result;
}

uint32 cPrimitiveManager::Flush() {
    const uint32 result = FlushInternal();
    mIndicesHandedOut = 0;
    return result;
}

} // namespace nKGLDX7
