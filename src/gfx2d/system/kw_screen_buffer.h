// The buffer that stands for the display. It owns no pixels: a blit into it puts the source on
// the screen through the graphic system, a fill clears a rectangle of the frame through the 3D
// driver, and windows draw to it through its active draw buffer, a draw context over it whose
// engine (made by the hardware engine factory it adds to the draw system) draws through the driver.
// Presenting the frame is the graphic system's; Swap asks it for that.
#pragma once

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/system/kw_screen_buffer_interface.h"

class cIKWGraphicSystem;
class cIKWGraphicSystem2;

class cKWScreenBuffer : public cKWBuffer, public cIKWScreenBuffer {
public:
    cKWScreenBuffer() = default;
    ~cKWScreenBuffer() override;

    // kIKWScreenBufferIID, then the buffer's interfaces.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWBuffer::AddRef(); }
    uint32 Release() override { return cKWBuffer::Release(); }

    // cIKWBuffer
    using cKWBuffer::Init;
    bool Shutdown() override;
    bool Uninitialize() override;
    bool Lock(uint32 flags) override;
    bool Unlock(uint32 flags) override;
    bool Fill(uint32 color, const cJNRect& rect, const cJNRect* clip) override;
    bool Fill(uint32 color, int32 left, int32 top, int32 right, int32 bottom, const cJNRect* clip) override;
    bool Fill(uint32 color, const cJNRect* clip) override;
    bool Blt(cIKWBuffer* source, const cJNRect& sourceRect, const cJNRect& destRect,
             const cJNRect* clip) override;
    bool IsReady() override { return cKWBuffer::IsReady(); }

    // cIKWScreenBuffer
    cIKWBuffer* AsIKWBuffer() override { return this; }
    bool Init(uint32 width, uint32 height, bool pageFlipping, cKWBufferColorType colorType) override;
    bool Restore() override { return true; }
    bool IsInitialized() override { return mScreenInitialised; }
    void GetAppWindow(cJNRect& out) override { out = mAppWindow; }
    bool ModifyAppWindow(const cJNRect& rect) override;
    bool IsPageFlipping() override { return false; }
    bool Swap() override;
    bool DisableFlipping(int32) override { return false; }
    bool DisableComposing(int32) override { return false; }
    cIKWBuffer* ActiveDrawBuffer() override;
    uint32 GetCurrentBackBufferIndex() override { return 0; }
    bool SetActiveBackBufferSurface(uint32) override { return true; }
    uint32 GetBufferWidthInPixels() override { return uint32(mAppWindow.Width()); }
    uint32 GetBufferHeightInPixels() override { return uint32(mAppWindow.Height()); }
    void RefreshVRAMPreferenceSetting() override {}
    bool PaletteChangedNotification() override { return true; }
    bool LockFrontSurface(uint32 flags) override { return Lock(flags); }
    bool UnlockFrontSurface(uint32 flags) override { return Unlock(flags); }
    void AdjustClientRect(cJNRect& rect) override;
    void AdjustClientPoint(cJNPoint& point) override;
    void EnableBackgroundPicturePreview() override {}
    void DisableBackgroundPicturePreview() override {}
    void DumpBufferInformation() override {}

    // The graphic system this buffer reports to (a reference held; null lets it go).
    void SetGraphicSystem(cIKWGraphicSystem* graphicSystem);
    uint32 GetBackgroundColor() const { return mBackgroundColor; }

protected:
    // The pixel format only: the display's pixels are the driver's.
    bool InitializeSurfaces() override;

private:
    void ReleaseHeld();

    bool mScreenInitialised = false;
    bool mFactoryAdded = false;
    cJNRect mAppWindow;
    cIKWGraphicSystem* mpGraphicSystem = nullptr;
    cIKWGraphicSystem2* mpGraphicSystem2 = nullptr;
    cIKWBuffer* mpBackground = nullptr;
    uint32 mBackgroundColor = 0;
    cIKWBuffer* mpActiveDrawBuffer = nullptr;
};
