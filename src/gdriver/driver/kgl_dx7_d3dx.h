// The device-creation context: the DirectDraw object, the Direct3D object and, once the device is
// made, the device with its front, depth and back surfaces, made for one window and mode. The
// driver remakes the device through it after a lost display and presents each frame with it.
#pragma once

#include "gdriver/gl/d3d7_interfaces.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

namespace nKGLDX7 {

class cKGLDX7D3DX final : public cJNRefCount {
public:
    cKGLDX7D3DX() = default;
    cKGLDX7D3DX(const cKGLDX7D3DX&) = delete;
    cKGLDX7D3DX& operator=(const cKGLDX7D3DX&) = delete;

    // The held objects, without a reference added.
    IDirectDraw7* GetDD() const { return mDirectDraw; }
    IDirect3D7* GetD3D() const { return mDirect3D; }
    IDirect3DDevice7* GetD3DDevice() const { return mDevice; }
    IDirectDrawSurface7* GetPrimary() const { return mPrimary; }
    IDirectDrawSurface7* GetZBuffer() const { return mZBuffer; }
    IDirectDrawSurface7* GetBackBuffer() const { return mBackBuffer; }

    // Makes the DirectDraw object: kEFail without 3D support.
    uint32 InitDirectDraw();
    // Stores the mode, makes the DirectDraw and Direct3D objects and the device.
    uint32 InitDevice(int32 deviceIndex, bool fullScreen, bool option, int32 bitsPerPixel, int32 optionBits,
                      int32 width, int32 height);
    // Makes the device (and its context) anew.
    uint32 ReinitDevice();
    void ShutdownDevice();
    // The window's frame buffer changed size: the device keeps its context, textures and state, and
    // its front, depth and back surfaces and its viewport take the new size, which a device made
    // anew (after a lost display) is made at too. kEFail, with nothing changed, without a device
    // or when the back buffer's memory cannot be had.
    uint32 ResizeDevice(int32 width, int32 height);
    // Presents the back buffer.
    uint32 UpdateFrame(uint32 flags);
    uint32 RestoreSurfaces();
    bool DeviceMade() const { return mDeviceMade; }

private:
    ~cKGLDX7D3DX() override;
    // The device's viewport: the whole mode, depth 0 to 1.
    uint32 SetDeviceViewport();

    IDirectDraw7* mDirectDraw = nullptr;
    IDirect3D7* mDirect3D = nullptr;
    IDirect3DDevice7* mDevice = nullptr;
    IDirectDrawSurface7* mPrimary = nullptr;
    IDirectDrawSurface7* mBackBuffer = nullptr;
    IDirectDrawSurface7* mZBuffer = nullptr;
    bool mFlip = false;
    bool mOption = true;
    bool mDeviceMade = false;
    bool mFullScreen = false;
    int32 mDeviceIndex = -1;
    int32 mBitsPerPixel = 0;
    int32 mOptionBits = 0;
    int32 mWidth = 0;
    int32 mHeight = 0;
};

// A context holding only the DirectDraw object (to name the video card). 0, or the failure; on
// failure `out` is null.
uint32 CreateKGLD3DXContextInfoOnly(cKGLDX7D3DX** out);
// A context with the device made for the window and mode. 0, or the failure; on failure `out` is null.
uint32 CreateKGLD3DXContext(int32 deviceIndex, bool fullScreen, bool option, int32 bitsPerPixel, int32 optionBits,
                            int32 width, int32 height, cKGLDX7D3DX** out);

} // namespace nKGLDX7
