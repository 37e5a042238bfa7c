// The pixel buffer every window, control and picture is drawn with: `cIKWBuffer`, its shade-colour
// face `cIKWBufferShader`, and the texture copy a hardware engine keeps of it,
// `cIKWBufferHardwareCache`.
//
// Images travel through the system as `cIKWBuffer` pointers: the plain in-memory buffer
// (gfx2d/buffer/kw_buffer.h), the screen buffer of the window toolkit and the draw context seen as a
// buffer all answer it. The slot order below is the interface's contract; subclasses and code
// libraries depend on it, so operations are only ever added at the end.
//
// Colours given to a buffer are native values of its colour type (see `ConvertRGBValueToNative`);
// coordinates are pixels, right and bottom edges exclusive.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

inline constexpr uint32 kIKWBufferIID = 0x20732180;
inline constexpr uint32 kIKWBufferShaderIID = 0x86d72b57;
inline constexpr uint32 kIKWBufferHardwareCacheIID = 0xfa59f7b9;

class cIKWBuffer;

// A texture copy of one buffer, made by a hardware draw engine and aged by the draw system. The
// buffer uses Init and Invalidate; the draw system IsAllocated, GetLastAccess and ShutdownCache; the
// engine that draws from the copy the rest.
class cIKWBufferHardwareCache : public cIKWUnknown {
public:
    // Attaches the cache to `buffer`; false when it cannot serve it.
    virtual bool Init(cIKWBuffer* buffer) = 0;
    // The buffer's pixels or colour key changed in a way the change counter does not show.
    virtual void Invalidate() = 0;
    // A hardware copy exists.
    virtual bool IsAllocated() = 0;
    // The draw system's buffer-cache clock at the copy's last use.
    virtual uint32 GetLastAccess() = 0;
    // Gives the hardware copy up; the cache stays attached and can make a new one.
    virtual void ShutdownCache() = 0;
    // Detaches from the buffer and the draw system and gives the copy up.
    virtual void Shutdown() = 0;
    // Makes the copy anew for the buffer as it is now (the argument is not used); false when it
    // could not be made.
    virtual bool InitCache(uint32 unused = 0) = 0;
    // The copy does not hold the buffer's current pixels.
    virtual bool IsDirty() = 0;
    // Makes the copy when there is none and brings it up to date; records `clock` (the draw
    // system's buffer-cache clock) as its last use. False when no copy could be made.
    virtual bool Refresh(uint32 clock) = 0;

protected:
    ~cIKWBufferHardwareCache() = default;
};

class cIKWBuffer : public cIKWUnknown {
public:
    // Lock flags: the write bit moves the change counter; the purpose bits only say why.
    enum eLockFlags : uint32 {
        kLockFill = 0x1,
        kLockLine = 0x4,
        kLockSpan = 0x8,
        kLockConvert = 0x10,
        kLockEngine = 0x40,
        kLockLoad = 0x80,
        kLockPurpose100 = 0x100,
        kLockRead = 0x800,
        kLockWrite = 0x8000,
    };

    virtual bool Init(uint32 width, uint32 height, cKWBufferColorType colorType) = 0;
    virtual bool Shutdown() = 0;
    virtual bool Uninitialize() = 0;
    virtual bool Lock(uint32 flags) = 0;
    virtual bool Unlock(uint32 flags) = 0;
    virtual bool IsLocked() = 0;
    virtual uint32 Width() = 0;
    virtual uint32 Height() = 0;
    virtual const cJNRect* GetBufferArea() = 0;
    virtual void GetBufferArea(cJNRect& area) = 0;
    virtual uint32 GetMemoryUsage() = 0;
    virtual cKWBufferColorType GetColorType() = 0;
    virtual void GetColorType(cKWBufferColorType& colorType) = 0;
    virtual uint32 GetBitsPerPixel() = 0;
    virtual uint32 GetBytesPerPixel() = 0;
    // Fills are clipped to the area and to `clip` (may be null); false when nothing is left.
    virtual bool Fill(uint32 color, const cJNRect& rect, const cJNRect* clip) = 0;
    virtual bool Fill(uint32 color, int32 left, int32 top, int32 right, int32 bottom,
                      const cJNRect* clip) = 0;
    virtual bool Fill(uint32 color, const cJNRect* clip) = 0;
    // A point outside the area reads 0 and writes nothing.
    virtual uint32 GetPixel(int32 x, int32 y) = 0;
    virtual void SetPixel(int32 x, int32 y, uint32 value) = 0;
    virtual bool SetTransparency(uint32 color) = 0;
    virtual bool GetTransparency() = 0;
    virtual bool IsPixelTransparent(int32 x, int32 y) = 0;
    virtual bool GetTransparentColor(uint32& color) = 0;
    virtual bool RemoveTransparency() = 0;
    virtual bool DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32 color, uint32 thickness) = 0;
    // Copies `sourceRect` of `source` to the top-left corner of `destRect` (its size is the
    // source rectangle's), clipped to both buffers and to `clip`; false when nothing was copied.
    virtual bool Blt(cIKWBuffer* source, const cJNRect& sourceRect, const cJNRect& destRect,
                     const cJNRect* clip) = 0;
    virtual uint32 ConvertRGBValueToNative(uint8 r, uint8 g, uint8 b) = 0;
    virtual bool ConvertNativeValueToRGB(uint32 value, uint8& r, uint8& g, uint8& b) = 0;
    virtual uint32 ConvertRGBAValueToNative(uint8 r, uint8 g, uint8 b, uint8 a) = 0;
    virtual bool ConvertNativeValueToRGBA(uint32 value, uint8& r, uint8& g, uint8& b, uint8& a) = 0;
    virtual uint8* GetColorSurfaceBits() = 0;
    virtual int32 GetColorSurfaceStride() = 0;
    virtual uint32 GetChangeCounter() = 0;
    virtual cIKWBufferHardwareCache* GetHardwareCache() = 0;
    virtual bool SetHardwareCache(cIKWBufferHardwareCache* cache) = 0;
    virtual bool IsReady() = 0;

protected:
    ~cIKWBuffer() = default;
};

// The shade colour of a buffer, kept for the draw operations that tint with it.
class cIKWBufferShader : public cIKWUnknown {
public:
    virtual bool SetShadeColor(uint8 r, uint8 g, uint8 b, uint8 a) = 0;
    // False while no shade colour is set.
    virtual bool GetShadeColor(uint8& r, uint8& g, uint8& b, uint8& a) = 0;

protected:
    ~cIKWBufferShader() = default;
};

// Bits per pixel that go with a colour type when a buffer is made for it: 8 for the 8-bit type,
// 16 for types 3 to 7, 32 for 8 and 9, 0 for the rest.
constexpr uint32 BitsForColorType(uint32 type) {
    if (type == cKWBufferColorType::kColorType8Bit)
        return 8;
    if (type >= 3 && type <= 7)
        return 16;
    if (type == 8 || type == 9)
        return 32;
    return 0;
}

// The colour-type record of a type with its usual bit count.
constexpr cKWBufferColorType MakeColorType(uint32 type) {
    return cKWBufferColorType(static_cast<cKWBufferColorType::eColorType>(type), BitsForColorType(type));
}
