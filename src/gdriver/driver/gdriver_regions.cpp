// Buffer regions and the snapshot of the driver (see gdriver.h): saved parts of the colour or depth
// buffer the size of the viewport, copied with the surfaces' Blt, and a rectangle of the colour
// buffer copied into a 2D buffer of 32-bit pixels.
#include <algorithm>

#include "framework/core/kw_framework_interface.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/driver/pixel_copy.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/system/kw_graphic_system_interface.h"

namespace nKGLDX7 {
namespace {

// Both rectangles of a region copy lie in the viewport, the region's one also in the region; the
// sums are taken wide, so no corner or size overflows them.
template <class tRegion>
bool RectanglesFit(const tRegion& region, int32 vw, int32 vh, int32 x, int32 y, int32 w, int32 h, int32 dx,
                   int32 dy) {
    const int64 right = int64(x) + w, bottom = int64(y) + h;
    return x >= 0 && y >= 0 && dx >= 0 && dy >= 0 && w > 0 && h > 0 && right <= vw && bottom <= vh &&
           int64(dx) + w <= vw && int64(dy) + h <= vh && right <= region.width && bottom <= region.height;
}

} // namespace

uint32 cGDriver::NewBufferRegion(eGDBufferRegionType type) {
    if (mDeviceLost || !mDirectDraw)
        return 0;
    IDirectDrawSurface7* source = type == kColor ? mRenderTarget : type == kDepth ? mZBuffer : mOtherSurface;
    if (!source)
        return 0;
    size_t index = 0;
    while (index < mRegions.size() && mRegions[index].id != -1)
        ++index;
    if (index == mRegions.size())
        mRegions.emplace_back();
    sDDSurfaceDesc sourceDesc;
    source->GetSurfaceDesc(&sourceDesc);
    sDDSurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDHeight | kDDSDWidth | kDDSDPixelFormat;
    desc.width = sourceDesc.width;
    desc.height = sourceDesc.height;
    desc.pixelFormat = sourceDesc.pixelFormat;
    desc.caps = (type == kColor ? kDDSCapsOffscreenPlain : kDDSCapsZBuffer) |
                ((sourceDesc.caps & kDDSCapsVideoMemory) ? kDDSCapsVideoMemory : kDDSCapsSystemMemory);
    IDirectDrawSurface7* surface = nullptr;
    mDirectDraw->CreateSurface(&desc, &surface);
    if (!surface) {
        mDirect3D->EvictManagedTextures();
        mDirectDraw->CreateSurface(&desc, &surface);
    }
    if (!surface)
        return 0;
    sRegion& region = mRegions[index];
    region.id = int32(index);
    region.type = type;
    region.surface = surface;
    region.width = int32(mDeviceViewport.width);
    region.height = int32(mDeviceViewport.height);
    return uint32(index + 1);
}

bool cGDriver::IsBufferRegion(uint32 handle) const {
    return handle != 0 && handle - 1 < mRegions.size() && mRegions[handle - 1].id == int32(handle - 1);
}

bool cGDriver::DeleteBufferRegion(uint32 handle) {
    if (!IsBufferRegion(handle))
        return false;
    sRegion& region = mRegions[handle - 1];
    if (region.surface) {
        region.surface->Release();
        region.surface = nullptr;
    }
    region.id = -1;
    return true;
}

bool cGDriver::DeleteAllBufferRegions() {
    for (sRegion& region : mRegions)
        if (region.surface)
            region.surface->Release();
    mRegions.clear();
    // A placeholder keeps handle 1, so that regions made from now on start at 2.
    mRegions.push_back({0, kColor, nullptr, 0, 0});
    return true;
}

bool cGDriver::ReadBufferRegion(uint32 handle, int32 x, int32 y, int32 w, int32 h, int32 dx, int32 dy) {
    if (mDeviceLost || !IsBufferRegion(handle))
        return false;
    const sRegion& region = mRegions[handle - 1];
    const int32 vw = int32(mDeviceViewport.width);
    const int32 vh = int32(mDeviceViewport.height);
    // Both rectangles must lie in both surfaces.
    if (!RectanglesFit(region, vw, vh, x, y, w, h, dx, dy))
        return false;
    FlushFirst();
    IDirectDrawSurface7* source = region.type == kColor ? mRenderTarget : region.type == kDepth ? mZBuffer : mOtherSurface;
    if (!region.surface || !source)
        return false;
    const sGDRect into(x, y, x + w, y + h);
    const sGDRect from(dx, dy, dx + w, dy + h);
    return region.surface->Blt(&into, source, &from, 0x1000000) == kD3DOk;
}

bool cGDriver::DrawBufferRegion(uint32 handle, int32 x, int32 y, int32 w, int32 h, int32 dx, int32 dy) {
    if (mDeviceLost || !IsBufferRegion(handle))
        return false;
    const sRegion& region = mRegions[handle - 1];
    const int32 vw = int32(mDeviceViewport.width);
    const int32 vh = int32(mDeviceViewport.height);
    if (!RectanglesFit(region, vw, vh, x, y, w, h, dx, dy))
        return false;
    FlushFirst();
    IDirectDrawSurface7* target = region.type == kColor ? mRenderTarget : region.type == kDepth ? mZBuffer : mOtherSurface;
    if (!region.surface || !target || !mZBuffer)
        return false;
    const sGDRect into(dx, dy, dx + w, dy + h);
    const sGDRect from(x, y, x + w, y + h);
    return target->Blt(&into, region.surface, &from, 0x1000000) == kD3DOk;
}

namespace {

// A 2D buffer from the graphic system, or a plain one while there is no graphic system.
cIKWBuffer* NewSnapshotBuffer() {
    cIKWBuffer* buffer = nullptr;
    cIKWGraphicSystem* graphics = nullptr;
    if (cIKWFrameWork* framework = JNGetFramework())
        framework->GetSystemService(kKWGraphicSystemServiceID, kIKWGraphicSystemIID,
                                    reinterpret_cast<void**>(&graphics));
    if (graphics) {
        graphics->CreateBuffer(&buffer);
        graphics->Release();
        return buffer;
    }
    buffer = new cKWBuffer;
    buffer->AddRef();
    return buffer;
}

} // namespace

bool cGDriver::LockRenderTarget(sDDSurfaceDesc& desc) {
    // "Still drawing" is worth a few more tries, not a wait without end.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const uint32 result = mRenderTarget->Lock(nullptr, &desc, 0x1);
        if (result == kD3DOk)
            return desc.surface != nullptr;
        if (result != kDDErrWasStillDrawing)
            return false;
    }
    return false;
}

cIKWBuffer* cGDriver::CopyColorBuffer(int32 x, int32 y, int32 w, int32 h, cIKWBuffer* buffer) {
    if (mDeviceLost || !mRenderTarget)
        return nullptr;
    FlushFirst();
    sDDSurfaceDesc target;
    if (!mRenderTargetProbed) {
        mRenderTargetProbed = true;
        mRenderTargetLockable = LockRenderTarget(target);
        mRenderTarget->Unlock(nullptr);
    }
    if (!mRenderTargetLockable)
        return nullptr;
    if (!LockRenderTarget(target)) {
        mRenderTarget->Unlock(nullptr);
        return buffer;
    }
    if (buffer && buffer->IsReady()) {
        w = std::max(w, int32(buffer->Width()));
        h = std::max(h, int32(buffer->Height()));
    } else if (!buffer) {
        buffer = NewSnapshotBuffer();
    }
    if (!buffer) {
        mRenderTarget->Unlock(nullptr);
        return nullptr;
    }
    if (!buffer->IsReady() &&
        (w <= 0 || h <= 0 || !buffer->Init(uint32(w), uint32(h), MakeColorType(cKWBufferColorType::kColorTypeARGB8888)))) {
        mRenderTarget->Unlock(nullptr);
        return buffer;
    }
    // The rectangle inside the render target; rows and columns past the buffer are not copied.
    const int32 x0 = std::max(x, 0);
    const int32 y0 = std::max(y, 0);
    const int64 x1 = std::min<int64>(int64(x) + w, int64(target.width));
    const int64 y1 = std::min<int64>(int64(y) + h, int64(target.height));
    const int32 columns = int32(std::min<int64>(x1 - x0, int64(buffer->Width())));
    const int32 rows = int32(std::min<int64>(y1 - y0, int64(buffer->Height())));
    buffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
    buffer->Fill(0xff000000u, nullptr);
    buffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);

    const sDDPixelFormat& format = target.pixelFormat;
    const uint32 bits = format.bitCount;
    const tPixelCopy copy = (format.flags & kDDPFRGB) && (bits == 16 || bits == 24 || bits == 32)
                                ? FindPixelCopy(bits, format.redMask, format.greenMask, format.blueMask,
                                                format.alphaMask)
                                : nullptr;
    const bool rgb = (format.flags & kDDPFRGB) && (bits == 16 || bits == 24 || bits == 32);
    if (rgb) {
        buffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockLoad);
        uint8* pixels = buffer->GetColorSurfaceBits();
        const int32 stride = buffer->GetColorSurfaceStride();
        if (copy && pixels && buffer->GetBitsPerPixel() == 32 && columns > 0) {
            const auto* source = static_cast<const uint8*>(target.surface);
            for (int32 row = 0; row < rows; ++row)
                copy(source + size_t(y0 + row) * target.pitch + size_t(x0) * bits / 8,
                     reinterpret_cast<uint32*>(pixels + ptrdiff_t(row) * stride), uint32(columns));
        }
        buffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockLoad);
    } else {
        buffer->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
        buffer->Fill(0xff00ffffu, nullptr);
        buffer->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
    }
    mRenderTarget->Unlock(nullptr);
    return buffer;
}

} // namespace nKGLDX7
