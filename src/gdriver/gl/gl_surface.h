// DirectDraw style surfaces and the DirectDraw object over OpenGL. A surface is a block of memory
// with a kind chosen from its capabilities: the front, depth and back buffers of the GL context
// (locking the back buffer reads the frame buffer back), textures (which own a GL texture object),
// and saved copies of the colour or depth buffer, into and out of which Blt copies rectangles of the
// frame buffer. The DirectDraw object makes surfaces and the Direct3D object and names the video
// card.
#pragma once

#include <functional>
#include <string>

#include "gdriver/gl/d3d7_interfaces.h"
#include "ground/types.h"

enum class eSurfaceKind : uint32 {
    kOther = 0,
    kFront = 1,      // front buffer of the context
    kDepth = 2,      // depth buffer of the context
    kBack = 3,       // back buffer of the context
    kTexture = 4,
    kColorCopy = 5,  // saved colour
    kDepthCopy = 6,  // saved depth
};

// Bits per pixel of the format: its bit count for RGB, alpha-only and depth formats, else 0.
uint32 GetPixelSizeInBits(const sDDPixelFormat& format);
// Bytes of one level (sides raised to at least 1); 0 for a format without a known size.
uint32 GetLevelSizeInBytes(uint32 width, uint32 height, const sDDPixelFormat& format);

class CDirectDrawSurface7 final : public IDirectDrawSurface7 {
public:
    // The surface holds one reference when made. Throws std::bad_alloc when its memory cannot be had.
    explicit CDirectDrawSurface7(const sDDSurfaceDesc& desc);
    CDirectDrawSurface7(const CDirectDrawSurface7&) = delete;
    CDirectDrawSurface7& operator=(const CDirectDrawSurface7&) = delete;

    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    uint32 Blt(const sGDRect* destRect, IDirectDrawSurface7* source, const sGDRect* sourceRect, uint32 flags) override;
    uint32 Flip(IDirectDrawSurface7* target, uint32 flags) override;
    uint32 GetAttachedSurface(uint32 caps, IDirectDrawSurface7** out) override;
    uint32 GetPixelFormat(sDDPixelFormat* format) override;
    uint32 GetSurfaceDesc(sDDSurfaceDesc* desc) override;
    uint32 IsLost() override { return kD3DOk; }
    uint32 Lock(const sGDRect* rect, sDDSurfaceDesc* desc, uint32 flags) override;
    uint32 Unlock(const sGDRect* rect) override;
    uint32 Restore() override { return kD3DOk; }
    uint32 SetPrivateData(const void* data, uint32 size) override;
    uint32 GetPrivateData(void* data, uint32* size) override;
    uint32 FreePrivateData() override;

    eSurfaceKind Kind() const { return mKind; }
    // A buffer of the context (front, depth or back) takes the size of a frame buffer that changed
    // size with its window: the description and, for the back buffer, the memory its locks read
    // into. False, with the surface as it was, for other kinds, an empty size or memory that cannot
    // be had.
    bool ResizeFrame(uint32 width, uint32 height);
    // Bytes of all levels.
    uint32 GetImageSizeInBytes() const;
    // The levels the memory holds: the mip-map count when the description gives one, else 1, and
    // never more than the chain down to 1 x 1.
    uint32 LevelCount() const;

private:
    ~CDirectDrawSurface7();
    // The level's description as Lock hands it out (no frame-buffer read).
    void DescribeLevel(const sGDRect* rect, sDDSurfaceDesc& desc, uint32& levelWidth, uint32& levelHeight) const;
    void ReadBackBuffer(const sGDRect* rect, const sDDSurfaceDesc& desc, uint32 levelWidth, uint32 levelHeight);
    void ReadBackBuffer24(const sGDRect& region, const sDDSurfaceDesc& desc, uint32 levelHeight, bool depth);
    bool BltThroughMemory(CDirectDrawSurface7* source, const sGDRect& destRect, const sGDRect& sourceRect);
    bool BltThroughFramebuffer(CDirectDrawSurface7* source, const sGDRect& destRect, const sGDRect& sourceRect);

    struct Block {
        uint32 size = 0;
        uint8* data = nullptr; // 32-byte aligned
    };
    static bool Allocate(Block& block, uint32 size);
    static void Free(Block& block);

    uint32 mRefCount = 0;
    eSurfaceKind mKind = eSurfaceKind::kOther;
    uint32 mLevel = 0;
    sDDSurfaceDesc mDesc;
    Block mPrivate;
    Block mImage;
    // The frame-buffer object that holds a saved copy when copies stay on the GPU.
    uint32 mFramebuffer = 0;
    uint32 mRenderbuffer = 0;
    // The context generation (MacOpenGL::ContextGeneration) the two were made under.
    uint32 mFramebufferContext = 0;
    // The picture the two held went with a context that is gone; nothing is put back from them
    // until a copy into them is made again.
    bool mFramebufferPictureLost = false;
};

class CDirectDraw7 final : public IDirectDraw7 {
public:
    CDirectDraw7() { AddRef(); }
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    uint32 QueryDirect3D(IDirect3D7** out) override;
    uint32 CreateSurface(const sDDSurfaceDesc* desc, IDirectDrawSurface7** out) override;
    uint32 GetCaps(uint32* driverCaps) override;
    uint32 TestCooperativeLevel() override;
    uint32 GetDeviceIdentifier(sDDDeviceIdentifier2* identifier, uint32 flags) override;
    uint32 RestoreAllSurfaces() override { return kD3DOk; }

    // The display is never lost on this platform; tests put a lost display in its place.
    using CooperativeLevelProbe = std::function<uint32()>;
    static void SetCooperativeLevelProbe(CooperativeLevelProbe probe);
    // The folder the card's PCI ids are read from (tests); empty for /sys/class/drm.
    static void SetDrmRoot(const std::string& root);

private:
    ~CDirectDraw7() = default;
    uint32 mRefCount = 0;
};

// Makes the DirectDraw object; 0, or kEOutOfMemory.
uint32 DirectDrawCreateEx(IDirectDraw7** out);

// Save and restore the GL state around frame-buffer pixel transfers: tests, blending, lighting, fog,
// the write masks and depth function, and texturing on the first `unitCount` units (at most 8) are
// recorded and switched off; the end puts all of it back. The pair does not nest.
void StartPixelOneToOneState(uint32 unitCount);
void EndPixelOneToOneState(uint32 unitCount);
