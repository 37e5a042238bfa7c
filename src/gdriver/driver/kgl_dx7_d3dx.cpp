#include "gdriver/driver/kgl_dx7_d3dx.h"

#include <new>

#include "gdriver/gl/gl_surface.h"
#include "gdriver/gl/mac_opengl.h"

namespace nKGLDX7 {

cKGLDX7D3DX::~cKGLDX7D3DX() {
    ShutdownDevice();
    if (mDirect3D)
        mDirect3D->Release();
    if (mDirectDraw)
        mDirectDraw->Release();
}

uint32 cKGLDX7D3DX::InitDirectDraw() {
    if (const uint32 result = DirectDrawCreateEx(&mDirectDraw); result != kD3DOk)
        return result;
    uint32 caps = 0;
    mDirectDraw->GetCaps(&caps);
    return (caps & 1) != 0 ? kD3DOk : kEFail;
}

uint32 cKGLDX7D3DX::InitDevice(int32 deviceIndex, bool fullScreen, bool option, int32 bitsPerPixel,
                               int32 optionBits, int32 width, int32 height) {
    mDeviceIndex = deviceIndex;
    mFullScreen = fullScreen;
    mOption = option;
    mBitsPerPixel = bitsPerPixel;
    mOptionBits = optionBits;
    mWidth = width;
    mHeight = height;
    if (const uint32 result = InitDirectDraw(); result != kD3DOk)
        return result;
    mDirectDraw->QueryDirect3D(&mDirect3D);
    if (!mDirect3D)
        return kEOutOfMemory;
    return ReinitDevice();
}

uint32 cKGLDX7D3DX::ReinitDevice() {
    ShutdownDevice();
    const uint32 result = MacOpenGL::InitializeOpenGL(mFullScreen, uint32(mWidth), uint32(mHeight),
                                                      uint32(mBitsPerPixel), 16, mDirectDraw, &mDevice, &mPrimary,
                                                      &mZBuffer, &mBackBuffer);
    if (result != kD3DOk)
        return result;
    mFlip = true;
    mDeviceMade = true;
    return SetDeviceViewport();
}

uint32 cKGLDX7D3DX::SetDeviceViewport() {
    sD3DViewport7 viewport;
    viewport.width = uint32(mWidth);
    viewport.height = uint32(mHeight);
    return mDevice->SetViewport(&viewport);
}

uint32 cKGLDX7D3DX::ResizeDevice(int32 width, int32 height) {
    if (!mDeviceMade || !mDevice || !mBackBuffer || width <= 0 || height <= 0)
        return kEFail;
    // Every surface here came from the DirectDraw object of this platform. The back buffer, the one
    // with memory of its own, goes first: when it cannot grow nothing has changed.
    if (!static_cast<CDirectDrawSurface7*>(mBackBuffer)->ResizeFrame(uint32(width), uint32(height)))
        return kEFail;
    for (IDirectDrawSurface7* surface : {mPrimary, mZBuffer})
        if (surface)
            static_cast<CDirectDrawSurface7*>(surface)->ResizeFrame(uint32(width), uint32(height));
    mWidth = width;
    mHeight = height;
    return SetDeviceViewport();
}

void cKGLDX7D3DX::ShutdownDevice() {
    MacOpenGL::ShutdownOpenGL(mDevice, mPrimary, mZBuffer, mBackBuffer);
    mDeviceMade = false;
}

uint32 cKGLDX7D3DX::UpdateFrame(uint32 flags) {
    return mPrimary ? mPrimary->Flip(nullptr, flags) : kD3DOk;
}

uint32 cKGLDX7D3DX::RestoreSurfaces() {
    return mDirectDraw ? mDirectDraw->RestoreAllSurfaces() : kD3DOk;
}

uint32 CreateKGLD3DXContextInfoOnly(cKGLDX7D3DX** out) {
    *out = nullptr;
    auto* context = new (std::nothrow) cKGLDX7D3DX;
    if (!context)
        return kEOutOfMemory;
    context->AddRef();
    if (const uint32 result = context->InitDirectDraw(); result != kD3DOk) {
        context->Release();
        return result;
    }
    *out = context;
    return kD3DOk;
}

uint32 CreateKGLD3DXContext(int32 deviceIndex, bool fullScreen, bool option, int32 bitsPerPixel, int32 optionBits,
                            int32 width, int32 height, cKGLDX7D3DX** out) {
    *out = nullptr;
    auto* context = new (std::nothrow) cKGLDX7D3DX;
    if (!context)
        return kEOutOfMemory;
    context->AddRef();
    if (const uint32 result =
            context->InitDevice(deviceIndex, fullScreen, option, bitsPerPixel, optionBits, width, height);
        result != kD3DOk) {
        context->Release();
        return result;
    }
    *out = context;
    return kD3DOk;
}

} // namespace nKGLDX7
