// The Direct3D 7 style objects the driver is written against: the DirectDraw object, its surfaces,
// the Direct3D object, the device and vertex buffers. They are plain C++ interfaces with reference
// counts; gdriver/gl/ carries them out on OpenGL, and the device stub stands in for a lost device.
// Every operation answers a 32-bit result, 0 for success (gdriver/gl/d3d7_types.h).
#pragma once

#include "gdriver/gl/d3d7_types.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/types.h"

class IDirect3D7;
class IDirect3DDevice7;
class IDirect3DVertexBuffer7;

class IDirectDrawSurface7 {
public:
    virtual uint32 AddRef() = 0;
    virtual uint32 Release() = 0;
    // Copies `sourceRect` of `source` to `destRect` of this surface (colour or depth, by the kinds).
    virtual uint32 Blt(const sGDRect* destRect, IDirectDrawSurface7* source, const sGDRect* sourceRect,
                       uint32 flags) = 0;
    // Presents the back buffer.
    virtual uint32 Flip(IDirectDrawSurface7* target, uint32 flags) = 0;
    // Moves one mip level down; the surface itself comes back with a reference.
    virtual uint32 GetAttachedSurface(uint32 caps, IDirectDrawSurface7** out) = 0;
    virtual uint32 GetPixelFormat(sDDPixelFormat* format) = 0;
    virtual uint32 GetSurfaceDesc(sDDSurfaceDesc* desc) = 0;
    virtual uint32 IsLost() = 0;
    virtual uint32 Lock(const sGDRect* rect, sDDSurfaceDesc* desc, uint32 flags) = 0;
    virtual uint32 Unlock(const sGDRect* rect) = 0;
    virtual uint32 Restore() = 0;
    // One block of private data per surface.
    virtual uint32 SetPrivateData(const void* data, uint32 size) = 0;
    // Copies at most *size bytes; *size becomes the stored size.
    virtual uint32 GetPrivateData(void* data, uint32* size) = 0;
    virtual uint32 FreePrivateData() = 0;

protected:
    ~IDirectDrawSurface7() = default;
};

class IDirectDraw7 {
public:
    virtual uint32 AddRef() = 0;
    virtual uint32 Release() = 0;
    // A new Direct3D object with one reference for the caller.
    virtual uint32 QueryDirect3D(IDirect3D7** out) = 0;
    virtual uint32 CreateSurface(const sDDSurfaceDesc* desc, IDirectDrawSurface7** out) = 0;
    // The first capability word: 1 (3D).
    virtual uint32 GetCaps(uint32* driverCaps) = 0;
    // 0 while the display can be drawn to; a failure while it is lost.
    virtual uint32 TestCooperativeLevel() = 0;
    virtual uint32 GetDeviceIdentifier(sDDDeviceIdentifier2* identifier, uint32 flags) = 0;
    virtual uint32 RestoreAllSurfaces() = 0;

protected:
    ~IDirectDraw7() = default;
};

class IDirect3D7 {
public:
    virtual uint32 AddRef() = 0;
    virtual uint32 Release() = 0;
    virtual uint32 CreateVertexBuffer(const sD3DVertexBufferDesc* desc, IDirect3DVertexBuffer7** out,
                                      uint32 flags) = 0;
    virtual uint32 EvictManagedTextures() = 0;

protected:
    ~IDirect3D7() = default;
};

class IDirect3DVertexBuffer7 {
public:
    virtual uint32 AddRef() = 0;
    virtual uint32 Release() = 0;
    virtual uint32 Lock(uint32 flags, void** data, uint32* size) = 0;
    virtual uint32 Unlock() = 0;
    virtual uint32 GetVertexBufferDesc(sD3DVertexBufferDesc* desc) = 0;

protected:
    ~IDirect3DVertexBuffer7() = default;
};

// Called for each texture format of the device; the answer (go on or stop) is not looked at.
using tD3DTextureFormatCallback = uint32 (*)(const sDDPixelFormat* format, void* context);

class IDirect3DDevice7 {
public:
    virtual uint32 AddRef() = 0;
    virtual uint32 Release() = 0;
    virtual uint32 GetCaps(sD3DDeviceDesc7* desc) = 0;
    virtual uint32 EnumTextureFormats(tD3DTextureFormatCallback callback, void* context) = 0;
    virtual uint32 BeginScene() = 0;
    virtual uint32 EndScene() = 0;
    virtual uint32 GetRenderTarget(IDirectDrawSurface7** out) = 0;
    // The whole target is cleared whatever rectangles are given.
    virtual uint32 Clear(uint32 count, const sGDRect* rects, uint32 flags, uint32 color, float z,
                         uint32 stencil) = 0;
    virtual uint32 SetTransform(uint32 type, const float* matrix) = 0;
    virtual uint32 SetViewport(const sD3DViewport7* viewport) = 0;
    virtual uint32 GetViewport(sD3DViewport7* viewport) = 0;
    virtual uint32 SetMaterial(const sD3DMaterial7* material) = 0;
    virtual uint32 GetMaterial(sD3DMaterial7* material) = 0;
    virtual uint32 SetLight(uint32 index, const sD3DLight7* light) = 0;
    virtual uint32 GetLight(uint32 index, sD3DLight7* light) = 0;
    virtual uint32 LightEnable(uint32 index, bool enable) = 0;
    virtual uint32 SetRenderState(uint32 state, uint32 value) = 0;
    virtual uint32 GetRenderState(uint32 state, uint32* value) = 0;
    virtual uint32 DrawPrimitiveVB(uint32 type, IDirect3DVertexBuffer7* buffer, uint32 start, uint32 count,
                                   uint32 flags) = 0;
    virtual uint32 DrawIndexedPrimitiveVB(uint32 type, IDirect3DVertexBuffer7* buffer, uint32 start,
                                          uint32 vertexCount, const uint16* indices, uint32 indexCount,
                                          uint32 flags) = 0;
    virtual uint32 SetTexture(uint32 stage, IDirectDrawSurface7* surface) = 0;
    virtual uint32 GetTexture(uint32 stage, IDirectDrawSurface7** out) = 0;
    virtual uint32 SetTextureStageState(uint32 stage, uint32 type, uint32 value) = 0;
    virtual uint32 GetTextureStageState(uint32 stage, uint32 type, uint32* value) = 0;

protected:
    ~IDirect3DDevice7() = default;
};
