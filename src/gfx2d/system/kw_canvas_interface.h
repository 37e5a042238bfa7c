// The canvas: the game's one window as the rest of the program sees it, and the one entry point of
// platform input. Service kKWCanvasServiceID asked for kIKWCanvasIID; its message server
// (cIKWCanvasMessaging) carries the canvas, mouse and key messages of gfx2d/system/kw_canvas_messages.h.
// Slot order is the interfaces' contract.
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWMessageServer2;
class cIKWString;
class cIKWVariant;

inline constexpr uint32 kKWCanvasServiceID = 0xa3460deb;
inline constexpr int32 kKWCanvasPriority = 1249999;
inline constexpr uint32 kIKWCanvasIID = 0x66b217a1;
inline constexpr uint32 kIKWCanvasW32IID = 0xe46397db;
inline constexpr uint32 kIKWCanvasMessagingIID = 0x3ac7a210;

// Kinds of input generation, as a bit set.
inline constexpr uint32 kKWCanvasInputKeys = 1;
inline constexpr uint32 kKWCanvasInputMouse = 2;

class cIKWCanvas : public cIKWUnknown {
public:
    // Sets the area and opens the window in the driver's mode of that size.
    virtual bool Init(const cJNRect& rect) = 0;
    virtual bool Init(uint32 style, uint32 width, uint32 height) = 0;
    virtual bool IsInitialized() = 0;
    virtual bool Shutdown() = 0;
    // Gives the window up; Restore opens it again.
    virtual bool Uninitialize() = 0;
    virtual bool Restore() = 0;
    virtual void SetArea(int32 left, int32 top, int32 right, int32 bottom) = 0;
    virtual cJNRect GetArea() = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void SetCaption(const cIKWString& caption) = 0;
    // A paint event: the window content is drawn again.
    virtual void Paint() = 0;
    virtual void ForceFullSystemRedraw() = 0;
    virtual int32 LastCursorPositionX() = 0;
    virtual int32 LastCursorPositionY() = 0;
    virtual bool FlushInputMessageQueue() = 0;
    // Posts a window event given as an array of at least three 32-bit words (message, first and
    // second parameter).
    virtual bool PostSystemMessage(cIKWVariant* message) = 0;
    virtual void* GetSystemCanvasIdentifier() = 0;
    // Counted switching off and on of key (1) and mouse (2) messages.
    virtual bool GetInputGenerationEnabled(uint32 kind) = 0;
    virtual void SetInputGenerationEnabled(uint32 kinds, bool enable) = 0;

protected:
    ~cIKWCanvas() = default;
};

// A filter of the platform's window events (none pass through it on this platform).
class cIKWWinProcFilterW32 : public cIKWUnknown {
protected:
    ~cIKWWinProcFilterW32() = default;
};

class cIKWCanvasW32 : public cIKWUnknown {
public:
    virtual cIKWCanvas* AsIKWCanvas() = 0;
    virtual uint32 Handle() = 0;
    virtual const char* Class() = 0;
    virtual bool AddWinProcFilter(cIKWWinProcFilterW32* filter, bool add) = 0;

protected:
    ~cIKWCanvasW32() = default;
};

class cIKWCanvasMessaging : public cIKWUnknown {
public:
    // The canvas's message server 2; no reference added.
    virtual cIKWMessageServer2* MessageServer() = 0;

protected:
    ~cIKWCanvasMessaging() = default;
};
