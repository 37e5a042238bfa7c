// Buffer regions and the snapshot of the driver (see gdriver.h): saved parts of the colour or depth
// buffer the size of the viewport, copied with the surfaces' Blt.
#include "gdriver/driver/gdriver.h"

namespace nKGLDX7 {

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
    if (x < 0 || y < 0 || dx < 0 || dy < 0 || w <= 0 || h <= 0 || x + w > vw || y + h > vh || dx + w > vw ||
        dy + h > vh || x + w > region.width || y + h > region.height)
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
    if (x < 0 || y < 0 || dx < 0 || dy < 0 || w <= 0 || h <= 0 || x + w > vw || y + h > vh || dx + w > vw ||
        dy + h > vh || x + w > region.width || y + h > region.height)
        return false;
    FlushFirst();
    IDirectDrawSurface7* target = region.type == kColor ? mRenderTarget : region.type == kDepth ? mZBuffer : mOtherSurface;
    if (!region.surface || !target || !mZBuffer)
        return false;
    const sGDRect into(dx, dy, dx + w, dy + h);
    const sGDRect from(x, y, x + w, y + h);
    return target->Blt(&into, region.surface, &from, 0x1000000) == kD3DOk;
}

cIKWBuffer* cGDriver::CopyColorBuffer(int32, int32, int32, int32, cIKWBuffer*) {
    // The 2D buffers that hold a snapshot belong to the 2D graphics system, which this program does
    // not have yet: no copy can be handed out.
    return nullptr;
}

} // namespace nKGLDX7
