// A draw context and its target seen as an ordinary pixel buffer: fills, single pixels, lines and
// blits go through the context and its engine (which may draw through the 3D driver), so code
// written against buffers draws anywhere a context can. Private buffers of the draw system are
// objects of this class; the font renderer finds the context through its second face.
//
// Between uses the context stays attached to the buffer but suspended; locking this object
// resumes it, and the last unlock suspends it again.
#pragma once

#include <atomic>
#include <memory>

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

inline constexpr uint32 kIKWDrawContextAsBufferIID = 0xab300b2b;

class cIKWDrawContextAsBuffer : public cIKWUnknown {
public:
    virtual cIKWBuffer* AsIKWBuffer() = 0;
    // The context, attached to the buffer (suspended when it was not attached yet); no reference.
    virtual cIKWDrawContext* GetContext() = 0;
    virtual cIKWDrawContext* LockContext() = 0;
    virtual void UnlockContext() = 0;
    // Holds both, copies the buffer's area and colour type and detaches the context.
    virtual void Init(cIKWDrawContext* context, cIKWBuffer* buffer) = 0;
    // Follows a change of the buffer's size: the engine is made again.
    virtual void ResetSize() = 0;
    // Colour 0 := the image's shade colour, or opaque white when it has none: the modulation
    // colour of the next image blit.
    virtual void SetBltShader(cIKWBuffer* image) = 0;

protected:
    ~cIKWDrawContextAsBuffer() = default;
};

class cKWDrawContextAsBuffer : public cIKWBuffer, public cJNRefCount, public cIKWDrawContextAsBuffer {
public:
    cKWDrawContextAsBuffer() = default;
    ~cKWDrawContextAsBuffer() override;
    cKWDrawContextAsBuffer(const cKWDrawContextAsBuffer&) = delete;
    cKWDrawContextAsBuffer& operator=(const cKWDrawContextAsBuffer&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // cIKWBuffer
    bool Init(uint32, uint32, cKWBufferColorType) override { return false; }
    bool Shutdown() override { return true; }
    bool Uninitialize() override { return false; }
    bool Lock(uint32 flags) override;
    bool Unlock(uint32 flags) override;
    bool IsLocked() override { return mLockCount != 0; }
    uint32 Width() override { return uint32(mArea.Width()); }
    uint32 Height() override { return uint32(mArea.Height()); }
    const cJNRect* GetBufferArea() override { return &mArea; }
    void GetBufferArea(cJNRect& area) override { area = mArea; }
    uint32 GetMemoryUsage() override { return 0; }
    cKWBufferColorType GetColorType() override { return MakeColorType(mColorType); }
    void GetColorType(cKWBufferColorType& colorType) override { colorType = MakeColorType(mColorType); }
    uint32 GetBitsPerPixel() override { return mSurface.bytesPerPixel * 8; }
    uint32 GetBytesPerPixel() override { return mSurface.bytesPerPixel; }
    bool Fill(uint32 color, const cJNRect& rect, const cJNRect* clip) override;
    bool Fill(uint32 color, int32 left, int32 top, int32 right, int32 bottom, const cJNRect* clip) override;
    bool Fill(uint32 color, const cJNRect* clip) override;
    uint32 GetPixel(int32 x, int32 y) override;
    void SetPixel(int32 x, int32 y, uint32 value) override;
    bool SetTransparency(uint32 color) override;
    bool GetTransparency() override { return mTransparent; }
    bool IsPixelTransparent(int32 x, int32 y) override;
    bool GetTransparentColor(uint32& color) override;
    bool RemoveTransparency() override;
    bool DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32 color, uint32 thickness) override;
    bool Blt(cIKWBuffer* source, const cJNRect& sourceRect, const cJNRect& destRect,
             const cJNRect* clip) override;
    uint32 ConvertRGBValueToNative(uint8 r, uint8 g, uint8 b) override;
    bool ConvertNativeValueToRGB(uint32 value, uint8& r, uint8& g, uint8& b) override;
    uint32 ConvertRGBAValueToNative(uint8, uint8, uint8, uint8) override { return 0; }
    bool ConvertNativeValueToRGBA(uint32, uint8&, uint8&, uint8&, uint8&) override { return false; }
    uint8* GetColorSurfaceBits() override { return mSurface.colorSurfaceBits; }
    int32 GetColorSurfaceStride() override { return mSurface.colorSurfaceStride; }
    uint32 GetChangeCounter() override;
    cIKWBufferHardwareCache* GetHardwareCache() override;
    bool SetHardwareCache(cIKWBufferHardwareCache* cache) override;
    bool IsReady() override { return true; }

    // cIKWDrawContextAsBuffer
    cIKWBuffer* AsIKWBuffer() override { return this; }
    cIKWDrawContext* GetContext() override;
    cIKWDrawContext* LockContext() override;
    void UnlockContext() override;
    void Init(cIKWDrawContext* context, cIKWBuffer* buffer) override;
    void ResetSize() override;
    void SetBltShader(cIKWBuffer* image) override;

    // A native value of this object's colour type as an opaque packed colour.
    uint32 NativeToARGB32(uint32 value) const;
    // `bytes` counted in `total` for as long as this object lives.
    void HoldShare(std::shared_ptr<std::atomic<uint64>> total, uint64 bytes);

private:
    // Attaches the context (suspended) when it has no target, so that drawing always reaches
    // the buffer.
    cIKWDrawContext* Attached();

    cIKWDrawContext* mpContext = nullptr;
    cIKWBuffer* mpBuffer = nullptr;
    cJNRect mArea;
    cKWBufferColorType::eColorType mColorType = cKWBufferColorType::kColorTypeUnspecified;
    int32 mLockCount = 0;
    cKWBufferSurfaceDesc mSurface{nullptr, 0, 0, 0, cKWBufferColorType::kColorTypeUnspecified, 0};
    bool mTransparent = false;
    bool mResume = false;
    std::shared_ptr<std::atomic<uint64>> mShareOf;
    uint64 mShare = 0;
};

cIKWUnknown* KWCOM_CreatecKWDrawContextAsBuffer();
