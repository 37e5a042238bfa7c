// The face of the buffer that stands for the display. The graphic system makes the screen buffer,
// sizes it to the game's resolution and presents it each frame; windows draw to it through its
// active draw buffer, a draw context whose engine draws through the 3D driver. Slot order is the
// interface's contract.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;

inline constexpr uint32 kIKWScreenBufferIID = 0xe3094dc8;

class cIKWScreenBuffer : public cIKWUnknown {
public:
    virtual cIKWBuffer* AsIKWBuffer() = 0;
    virtual bool Init(uint32 width, uint32 height, bool pageFlipping, cKWBufferColorType colorType) = 0;
    virtual bool Shutdown() = 0;
    virtual bool Restore() = 0;
    virtual bool Uninitialize() = 0;
    virtual bool IsInitialized() = 0;
    virtual void GetAppWindow(cJNRect& out) = 0;
    virtual bool ModifyAppWindow(const cJNRect& rect) = 0;
    virtual bool IsPageFlipping() = 0;
    // Presents the frame drawn since the last one.
    virtual bool Swap() = 0;
    virtual bool DisableFlipping(int32 count) = 0;
    virtual bool DisableComposing(int32 count) = 0;
    // The buffer windows draw the next frame into (the screen buffer itself without a draw system).
    virtual cIKWBuffer* ActiveDrawBuffer() = 0;
    virtual uint32 GetCurrentBackBufferIndex() = 0;
    virtual bool SetActiveBackBufferSurface(uint32 index) = 0;
    virtual uint32 GetBufferWidthInPixels() = 0;
    virtual uint32 GetBufferHeightInPixels() = 0;
    virtual void RefreshVRAMPreferenceSetting() = 0;
    virtual bool IsReady() = 0;
    virtual bool PaletteChangedNotification() = 0;
    virtual bool LockFrontSurface(uint32 flags) = 0;
    virtual bool UnlockFrontSurface(uint32 flags) = 0;
    virtual void AdjustClientRect(cJNRect& rect) = 0;
    virtual void AdjustClientPoint(cJNPoint& point) = 0;
    virtual void EnableBackgroundPicturePreview() = 0;
    virtual void DisableBackgroundPicturePreview() = 0;
    virtual void DumpBufferInformation() = 0;

protected:
    ~cIKWScreenBuffer() = default;
};
