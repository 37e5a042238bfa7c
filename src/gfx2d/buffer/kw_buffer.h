// The plain in-memory pixel buffer: a rectangle of pixels of one colour type with fills, single
// pixels, lines, clipped blits between any two colour types (with the source's colour key),
// conversions between 8-bit channels and native values, an advisory lock with a change counter
// that hardware copies watch, and an optional hardware cache told when the colour key changes.
//
// Subclasses (the window toolkit's screen buffer) replace the pixel storage, the locks, the area,
// the fills and the blit through the protected virtual operations after the interface's.
//
// Rows start on 4-byte boundaries. New pixels are cleared to 0, so a buffer never shows stale
// memory. Sizes are limited to kMaxSide pixels on a side.
#pragma once

#include "gfx2d/interfaces/kw_buffer_interface.h"

class cKWBuffer : public cIKWBuffer, public cIKWBufferShader {
public:
    static constexpr uint32 kMaxSide = 16384;
    static constexpr uint32 kFlagTransparent = 0x2;
    static constexpr uint32 kNoShadeColor = 0xFFFFFFFF;

    cKWBuffer() = default;
    cKWBuffer(const cKWBuffer&) = delete;
    cKWBuffer& operator=(const cKWBuffer&) = delete;

    // cIKWUnknown (shared by both faces)
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // cIKWBuffer
    bool Init(uint32 width, uint32 height, cKWBufferColorType colorType) override;
    bool Shutdown() override;
    bool Uninitialize() override { return Shutdown(); }
    bool Lock(uint32 flags) override;
    bool Unlock(uint32 flags) override;
    bool IsLocked() override { return mLockCount != 0; }
    uint32 Width() override { return uint32(mArea.right); }
    uint32 Height() override { return uint32(mArea.bottom); }
    const cJNRect* GetBufferArea() override { return &mArea; }
    void GetBufferArea(cJNRect& area) override { area = mArea; }
    uint32 GetMemoryUsage() override;
    cKWBufferColorType GetColorType() override { return mColorType; }
    void GetColorType(cKWBufferColorType& colorType) override { colorType = mColorType; }
    uint32 GetBitsPerPixel() override { return mColorType.bitsPerPixel; }
    uint32 GetBytesPerPixel() override { return mColorType.bitsPerPixel / 8; }
    bool Fill(uint32 color, const cJNRect& rect, const cJNRect* clip) override;
    bool Fill(uint32 color, int32 left, int32 top, int32 right, int32 bottom, const cJNRect* clip) override;
    bool Fill(uint32 color, const cJNRect* clip) override;
    uint32 GetPixel(int32 x, int32 y) override;
    void SetPixel(int32 x, int32 y, uint32 value) override;
    bool SetTransparency(uint32 color) override;
    bool GetTransparency() override { return (mFlags & kFlagTransparent) != 0; }
    bool IsPixelTransparent(int32 x, int32 y) override;
    bool GetTransparentColor(uint32& color) override;
    bool RemoveTransparency() override;
    bool DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32 color, uint32 thickness) override;
    bool Blt(cIKWBuffer* source, const cJNRect& sourceRect, const cJNRect& destRect,
             const cJNRect* clip) override;
    uint32 ConvertRGBValueToNative(uint8 r, uint8 g, uint8 b) override;
    bool ConvertNativeValueToRGB(uint32 value, uint8& r, uint8& g, uint8& b) override;
    uint32 ConvertRGBAValueToNative(uint8 r, uint8 g, uint8 b, uint8 a) override;
    bool ConvertNativeValueToRGBA(uint32 value, uint8& r, uint8& g, uint8& b, uint8& a) override;
    uint8* GetColorSurfaceBits() override { return mPixels; }
    int32 GetColorSurfaceStride() override { return int32(mStride); }
    uint32 GetChangeCounter() override { return mChangeCounter; }
    cIKWBufferHardwareCache* GetHardwareCache() override { return mpHardwareCache; }
    bool SetHardwareCache(cIKWBufferHardwareCache* cache) override;
    bool IsReady() override { return mInitialised; }

    // cIKWBufferShader (also the buffer's own virtual operations)
    bool SetShadeColor(uint8 r, uint8 g, uint8 b, uint8 a) override;
    bool GetShadeColor(uint8& r, uint8& g, uint8& b, uint8& a) override;

    virtual ~cKWBuffer();

    // Clips `dst` to this buffer's area and to `clip`, moving the matching edges of `src` by the
    // same amounts, then clamps `src` to `source`'s area (when given) and moves `dst` along.
    virtual bool GenericBufferClip(cJNRect& src, cJNRect& dst, const cJNRect* clip, cIKWBuffer* source);

    // The colour type pixels of `type` are made in: the type itself, or for the unspecified and the
    // default 16-bit types the one the screen gives now.
    static cKWBufferColorType ResolvedColorType(cKWBufferColorType type);
    // The Cohen-Sutherland out-code of a point: 4 left, 8 right, 1 above, 2 below (strict tests).
    static uint32 OutCode(int32 x, int32 y, int32 left, int32 top, int32 right, int32 bottom);

    uint16 GetLockCount() const { return mLockCount; }
    uint32 GetLockFlags() const { return mLockFlags; }

protected:
    virtual bool CreateSurfaces();
    virtual bool InitializeSurfaces();
    virtual void DestroySurfaces();
    virtual void DeterminePixelFormat();
    // Copies an already clipped rectangle; false when nothing could be copied (no pixels, or no
    // conversion between the two colour types).
    virtual bool BltNoClip(cIKWBuffer* source, const cJNRect& sourceRect, const cJNRect& destRect);

    // Fills an already clipped rectangle with the low bits of the colour, by pixel size.
    void FillNoClip(uint32 color, const cJNRect& rect);
    // A diagonal line; thick ones set a block per point growing by growX and growY (+1 or -1:
    // the direction the line was given in, which clipping may have made straight).
    void DrawAngledLine(int32 x1, int32 y1, int32 x2, int32 y2, uint32 color, uint32 thickness, int32 growX,
                        int32 growY);

    bool mInitialised = false;
    cKWBufferColorType mColorType{cKWBufferColorType::kColorTypeDefault16, 16};
    cJNRect mArea;
    uint32 mTransparentColor = 0;
    uint32 mFlags = 0;
    uint32 mRefCount = 0;
    uint32 mChangeCounter = 0;
    uint32 mShadeColor = kNoShadeColor;
    uint16 mLockCount = 0;
    uint8 mBytesPerPixel = 0;
    uint8* mPixels = nullptr;
    uint32 mStride = 0;
    uint32 mLockFlags = 0;
    cIKWBufferHardwareCache* mpHardwareCache = nullptr;
};

// The object model's maker of the class (no reference added) and its class id.
cIKWUnknown* KWCOM_CreatecKWBuffer();
uint32 KWCOM_cKWBufferCLSID();
