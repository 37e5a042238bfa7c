// The canvas service (class kKWCanvasCLSID): it opens the game's window through the 3D driver's
// video mode of its area and turns every platform input event into a canvas, mouse or key message
// sent at once through message server 2 (gfx2d/system/kw_canvas_messages.h). The platform run loop
// reaches it through the input seam gfx2d/canvas_platform_input.h, which the canvas fills while it
// exists.
//
// Positions are clamped into the canvas; the wheel delta is 100 per notch, at most ten notches
// either way; key and mouse messages can be switched off and on (counted). The three messages are
// made once and reused for every event; the canvas keeps a reference to each for its whole life.
// Main thread only.
#pragma once

#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/kw_message2.h"
#include "gfx2d/canvas_platform_input.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_canvas_messages.h"

class cIKWGraphicSystem;
class cIKWMessageServer;

class cKWCanvas : public cJNSystemService,
                  public cIKWCanvas,
                  public cIKWCanvasW32,
                  public cIKWCanvasMessaging,
                  public cIKWMessageTarget,
                  public cIKWMessageTarget2,
                  public cIKWCanvasPlatformInput {
public:
    // The one canvas, or null: the first made while there is none, until it goes.
    static cKWCanvas* mspThis;

    cKWCanvas();
    ~cKWCanvas() override;
    cKWCanvas(const cKWCanvas&) = delete;
    cKWCanvas& operator=(const cKWCanvas&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    // The last release shuts a running canvas down before it goes.
    uint32 Release() override { return cJNSystemService::Release(); }

    // Service start: takes the graphic system and the message servers, opens the window.
    bool Init() override;

    // cIKWCanvas
    bool Init(const cJNRect& rect) override;
    bool Init(uint32 style, uint32 width, uint32 height) override;
    bool IsInitialized() override { return mInitialised; }
    bool Shutdown() override;
    bool Uninitialize() override;
    bool Restore() override;
    void SetArea(int32 left, int32 top, int32 right, int32 bottom) override;
    cJNRect GetArea() override { return mArea; }
    void ShowWindow() override {}
    void HideWindow() override {}
    void SetCaption(const cIKWString&) override {}
    void Paint() override { ForceFullSystemRedraw(); }
    void ForceFullSystemRedraw() override { OnPaint(nullptr, nullptr); }
    int32 LastCursorPositionX() override { return mLastX; }
    int32 LastCursorPositionY() override { return mLastY; }
    bool FlushInputMessageQueue() override { return false; }
    bool PostSystemMessage(cIKWVariant* message) override;
    void* GetSystemCanvasIdentifier() override { return &mHandle; }
    bool GetInputGenerationEnabled(uint32 kind) override;
    void SetInputGenerationEnabled(uint32 kinds, bool enable) override;

    // cIKWCanvasW32
    cIKWCanvas* AsIKWCanvas() override { return this; }
    uint32 Handle() override { return mHandle; }
    const char* Class() override { return nullptr; }
    bool AddWinProcFilter(cIKWWinProcFilterW32* filter, bool add) override;

    // cIKWCanvasMessaging
    cIKWMessageServer2* MessageServer() override { return mpMessageServer2; }

    // Messages: while mouse messages are off, mouse moves sent by others keep the last cursor
    // position.
    bool DoMessage(cKWMessage&) override { return true; }
    bool DoMessage(cIKWMessage2* message) override;

    // cIKWCanvasPlatformInput: the platform event handler's calls. `modifiers` holds the platform
    // modifier bits (0x100 Command, 0x200 Shift, 0x400 Caps Lock, 0x800 Option, 0x1000 Control); the
    // wheel word holds the notches x 120 in its upper 16 bits.
    void OnLButtonDown(void* window, uint32 extra, int32 x, int32 y, uint32 modifiers) override;
    void OnRButtonDown(void* window, uint32 extra, int32 x, int32 y, uint32 modifiers) override;
    void OnLButtonUp(void* window, int32 x, int32 y, uint32 modifiers) override;
    void OnRButtonUp(void* window, int32 x, int32 y, uint32 modifiers) override;
    void OnMouseMove(void* window, int32 x, int32 y, uint32 modifiers) override;
    void OnMouseWheel(void* window, int32 x, int32 y, uint32 wheel) override;
    void OnKeyDown(void* window, uint32 key, uint32 repeat, uint32 modifiers) override;
    void OnKeyUp(void* window, uint32 key, uint32 repeat, uint32 modifiers) override;
    void OnUnicodeChar(void* window, uint32 character, uint32 repeat, uint32 modifiers) override;
    void OnActivate(void* window, uint32 state, void* other, uint32 minimized) override;
    void OnPaint(void* window, void* context) override;
    // The graphic system takes the size for its mode; when the area changes with it the canvas
    // sends kCanvasEventSized, on which the windows lay themselves out for the new area.
    void OnSize(void* window, int32 width, int32 height) override;
    void SetLastCursorPosition(int32 x, int32 y) override;
    bool IsHardwareCursorSet() const override;

    // The key flags of a platform modifier word, with the mouse buttons held now.
    static uint32 KeyFlags(uint32 modifiers);
    // The wheel delta of a wheel word: 100 per notch (120), truncated, within -1000 to 1000.
    static int32 WheelDelta(uint32 wheel);

    // Read by tests.
    int32 KeyInputOffCount() const { return mKeyOffCount; }
    int32 MouseInputOffCount() const { return mMouseOffCount; }

private:
    bool SetUpWindow(bool create);
    void SendCanvasEvent(cIKWCanvasMessage::CanvasEvent event);
    void SendMouse(cIKWMouseMessage::MouseEvent event, int32 x, int32 y, uint32 modifiers, int32 wheelDelta);
    void SendKey(cIKWKeyMessage::KeyEvent event, uint32 key, uint32 repeat, uint32 modifiers);
    void ReleaseServices();

    bool mInitialised = false;
    int32 mLastX = 0, mLastY = 0;
    uint32 mHandle = 0;
    cJNRect mArea;
    uint32 mStyle = 27;
    int32 mKeyOffCount = 0;
    int32 mMouseOffCount = 0;
    bool mShutDown = false;
    cIKWGraphicSystem* mpGraphicSystem = nullptr;
    cIKWMessageServer* mpMessageServer = nullptr;
    cIKWMessageServer2* mpMessageServer2 = nullptr;
    cKWCanvasMessage* mpCanvasMessage = nullptr;
    cKWMouseMessage* mpMouseMessage = nullptr;
    cKWKeyMessage* mpKeyMessage = nullptr;
    std::vector<cIKWWinProcFilterW32*> mFilters; // most recently added first; one reference each
    uint32 mPendingHighSurrogate = 0;
};

cIKWUnknown* KWCOM_CreatecKWCanvas();
