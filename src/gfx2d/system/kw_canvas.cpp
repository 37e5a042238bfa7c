#include "gfx2d/system/kw_canvas.h"

#include <algorithm>

#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_message_server.h"
#include "framework/messages/kw_message_server2.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/cursors/platform_cursor_flag.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "os/key_state.h"
#include "platform/input/posted_events.h"
#include "util/data/kw_variant.h"
#include "util/text/jn_encoding.h"

cKWCanvas* cKWCanvas::mspThis = nullptr;

namespace {

// Platform modifier bits.
constexpr uint32 kModShift = 0x0200;
constexpr uint32 kModOption = 0x0800;
constexpr uint32 kModControl = 0x1000;

// Key code the input methods send for a key they keep for themselves.
constexpr uint32 kIMEProcessKey = 229;

} // namespace

cKWCanvas::cKWCanvas() : cJNSystemService(kKWCanvasServiceID, kKWCanvasPriority) {
    mpCanvasMessage = new cKWCanvasMessage;
    mpCanvasMessage->AddRef();
    mpMouseMessage = new cKWMouseMessage;
    mpMouseMessage->AddRef();
    mpKeyMessage = new cKWKeyMessage;
    mpKeyMessage->AddRef();
    // The game makes its canvas once; a canvas object made meanwhile (the object model makes one for
    // any class id it is asked for, a UI script's window class or a script thread's wrapper among
    // them) and let go again must not take the platform's input from the game's.
    if (mspThis == nullptr)
        mspThis = this;
    if (gfx2d::GetCanvasPlatformInput() == nullptr)
        gfx2d::SetCanvasPlatformInput(this);
}

cKWCanvas::~cKWCanvas() {
    if (mInitialised)
        Shutdown();
    ReleaseServices();
    for (cIKWWinProcFilterW32* filter : mFilters)
        filter->Release();
    mFilters.clear();
    if (mspThis == this)
        mspThis = nullptr;
    if (gfx2d::GetCanvasPlatformInput() == this)
        gfx2d::SetCanvasPlatformInput(nullptr);
}

void cKWCanvas::ReleaseServices() {
    if (mMouseOffCount > 0 && mpMessageServer2)
        mpMessageServer2->RemoveNotification(this, kKWMouseMessageType);
    if (mpGraphicSystem) {
        mpGraphicSystem->Release();
        mpGraphicSystem = nullptr;
    }
    if (mpMessageServer) {
        mpMessageServer->Release();
        mpMessageServer = nullptr;
    }
    if (mpMessageServer2) {
        mpMessageServer2->Release();
        mpMessageServer2 = nullptr;
    }
    if (mpCanvasMessage) {
        mpCanvasMessage->Release();
        mpCanvasMessage = nullptr;
    }
    if (mpMouseMessage) {
        mpMouseMessage->Release();
        mpMouseMessage = nullptr;
    }
    if (mpKeyMessage) {
        mpKeyMessage->Release();
        mpKeyMessage = nullptr;
    }
}

bool cKWCanvas::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (iid == kIKWCanvasIID)
        *out = static_cast<cIKWCanvas*>(this);
    else if (iid == kIKWCanvasW32IID)
        *out = static_cast<cIKWCanvasW32*>(this);
    else if (iid == kIKWCanvasMessagingIID)
        *out = static_cast<cIKWCanvasMessaging*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kIKWSystemServiceIID)
        *out = static_cast<cIKWSystemService*>(this);
    else
        return cJNSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

// ---- Start and stop ----

bool cKWCanvas::Init() {
    if (mShutDown)
        return false;
    cIKWFrameWork* fw = JNGetFramework();
    if (fw != nullptr) {
        void* out = nullptr;
        if (mpGraphicSystem == nullptr &&
            fw->GetSystemService(kKWGraphicSystemServiceID, kIKWGraphicSystemIID, &out))
            mpGraphicSystem = static_cast<cIKWGraphicSystem*>(out);
        out = nullptr;
        if (mpMessageServer == nullptr &&
            fw->GetSystemService(kKWMessageServerServiceID, kIKWMessageServerIID, &out))
            mpMessageServer = static_cast<cIKWMessageServer*>(out);
        out = nullptr;
        if (mpMessageServer2 == nullptr &&
            fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, &out))
            mpMessageServer2 = static_cast<cIKWMessageServer2*>(out);
    }
    if (mpGraphicSystem == nullptr || mpMessageServer2 == nullptr) {
        mInitialised = true; // so that Shutdown lets go of what was taken
        Shutdown();
        return false;
    }
    if (!Init(mpGraphicSystem->CanvasRect())) {
        Shutdown();
        return false;
    }
    SendCanvasEvent(cIKWCanvasMessage::kCanvasEventInit);
    return true;
}

bool cKWCanvas::Init(const cJNRect& rect) {
    if (mInitialised)
        return true;
    mArea = rect;
    const bool opened = SetUpWindow(true);
    mInitialised = true;
    return opened;
}

bool cKWCanvas::Init(uint32 style, uint32 width, uint32 height) {
    mStyle = style;
    return Init(
        cJNRect(0, 0, int32(std::min<uint32>(width, INT32_MAX)), int32(std::min<uint32>(height, INT32_MAX))));
}

bool cKWCanvas::Uninitialize() {
    if (mInitialised) {
        HideWindow();
        SendCanvasEvent(cIKWCanvasMessage::kCanvasEventUninitialize);
        SetUpWindow(false);
        mInitialised = false;
    }
    return true;
}

bool cKWCanvas::Restore() {
    if (mInitialised)
        return true;
    if (mpGraphicSystem)
        mArea = mpGraphicSystem->CanvasRect();
    const bool opened = SetUpWindow(true);
    mInitialised = true;
    if (opened) {
        SendCanvasEvent(cIKWCanvasMessage::kCanvasEventRestore);
        ShowWindow();
    } else {
        Shutdown();
    }
    return opened;
}

bool cKWCanvas::Shutdown() {
    if (!mInitialised)
        return true;
    SendCanvasEvent(cIKWCanvasMessage::kCanvasEventShutdown);
    HideWindow();
    SetUpWindow(false);
    while (mKeyOffCount > 0 || mMouseOffCount > 0)
        SetInputGenerationEnabled(kKWCanvasInputKeys | kKWCanvasInputMouse, true);
    ReleaseServices();
    mInitialised = false;
    mShutDown = true;
    return true;
}

void cKWCanvas::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    mArea = cJNRect(left, top, right, bottom);
}

bool cKWCanvas::SetUpWindow(bool create) {
    cIKWFrameWork* fw = JNGetFramework();
    void* out = nullptr;
    if (fw == nullptr || !fw->QueryInterface(kIKWFrameWorkW32IID, &out) || out == nullptr)
        return false;
    static_cast<cIKWUnknown*>(out)->Release();

    cJNAutoRefCount<cIKWGraphicSystem2> gs2;
    if (mpGraphicSystem)
        mpGraphicSystem->QueryInterface(kIKWGraphicSystem2IID, gs2.AsPPVoidParam());
    cIKWGDriver* driver = gs2 ? gs2->GetGDriver() : nullptr;

    if (!create || mHandle != 0) {
        if (driver)
            driver->SetVideoMode(-1, nullptr, true, true);
        SendCanvasEvent(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
        return true;
    }
    if (driver == nullptr)
        return false;
    cKWGPixelFormatDesc format;
    gs2->GetScreenPixelFormat(format);
    const uint32 bits = format.BitsPerPixel();
    const bool fullScreen = mpGraphicSystem->IsFullScreenMode();
    const uint32 count = driver->CountVideoModes();
    bool opened = false;
    for (uint32 i = 0; i < count; ++i) {
        sGDMode mode;
        if (!driver->GetVideoModeInfo(i, mode))
            continue;
        if (int64(mode.width) != int64(mArea.Width()) || int64(mode.height) != int64(mArea.Height()) ||
            (mode.fullScreen != 0) != fullScreen || mode.bitsPerPixel != bits)
            continue;
        driver->SetVideoMode(int32(i), nullptr, false, gs2->IsPageFlippingEnabled());
        opened = driver->GetError() == kGDErrorNone;
        break;
    }
    if (opened)
        SendCanvasEvent(cIKWCanvasMessage::kCanvasEventWindowCreated);
    return opened;
}

// ---- Input generation and filters ----

bool cKWCanvas::GetInputGenerationEnabled(uint32 kind) {
    if (kind == kKWCanvasInputKeys)
        return mKeyOffCount == 0;
    if (kind == kKWCanvasInputMouse)
        return mMouseOffCount == 0;
    return false;
}

void cKWCanvas::SetInputGenerationEnabled(uint32 kinds, bool enable) {
    if (!enable) {
        if (kinds & kKWCanvasInputKeys)
            ++mKeyOffCount;
        if (kinds & kKWCanvasInputMouse) {
            if (++mMouseOffCount == 1 && mpMessageServer2)
                mpMessageServer2->AddNotification(this, kKWMouseMessageType);
        }
        return;
    }
    if ((kinds & kKWCanvasInputKeys) && mKeyOffCount > 0)
        --mKeyOffCount;
    if ((kinds & kKWCanvasInputMouse) && mMouseOffCount > 0) {
        if (--mMouseOffCount == 0 && mpMessageServer2)
            mpMessageServer2->RemoveNotification(this, kKWMouseMessageType);
    }
}

bool cKWCanvas::DoMessage(cIKWMessage2* message) {
    void* out = nullptr;
    if (message && message->GetType() == kKWMouseMessageType &&
        message->QueryInterface(kIKWMouseMessageIID, &out)) {
        auto* mouse = static_cast<cIKWMouseMessage*>(out);
        if (mouse->EventType() == cIKWMouseMessage::kMouseEventMove) {
            mLastX = mouse->Position().x;
            mLastY = mouse->Position().y;
        }
        mouse->Release();
    }
    return true;
}

bool cKWCanvas::AddWinProcFilter(cIKWWinProcFilterW32* filter, bool add) {
    if (filter == nullptr)
        return false;
    const auto it = std::find(mFilters.begin(), mFilters.end(), filter);
    if (add) {
        if (it != mFilters.end())
            return false;
        filter->AddRef();
        mFilters.insert(mFilters.begin(), filter);
        return true;
    }
    if (it == mFilters.end())
        return false;
    mFilters.erase(it);
    filter->Release();
    return true;
}

bool cKWCanvas::PostSystemMessage(cIKWVariant* message) {
    if (message == nullptr || message->GetType() != (tagJNVariant::Array | tagJNVariant::Uint32) ||
        message->GetCount() < 3)
        return false;
    const uint32* words = message->RefUint32();
    if (words == nullptr)
        return false;
    return MacTools::PostWindowsEvent(words[0], words[1], words[2]);
}

// ---- Messages ----

uint32 cKWCanvas::KeyFlags(uint32 modifiers) {
    uint32 flags = 0;
    if (modifiers & kModShift)
        flags = kKeyFlagShift;
    if (modifiers & kModControl)
        flags = (modifiers & kModShift) ? (kKeyFlagShift | kKeyFlagControl) : kKeyFlagControl;
    if (modifiers & kModOption)
        flags |= kKeyFlagAlt;
    if (GetKeyState(1) & 0x8000)
        flags |= kKeyFlagLButton;
    if (GetKeyState(2) & 0x8000)
        flags |= kKeyFlagRButton;
    if (GetKeyState(4) & 0x8000)
        flags |= kKeyFlagMButton;
    return flags;
}

int32 cKWCanvas::WheelDelta(uint32 wheel) {
    const int32 steps = int32(int16(uint16(wheel >> 16)));
    // Ten notches at most either way: a larger turn in one event is a burst, not a wish to scroll
    // further.
    return std::clamp(steps * 100 / 120, -1000, 1000);
}

void cKWCanvas::SendCanvasEvent(cIKWCanvasMessage::CanvasEvent event) {
    if (mpMessageServer2 == nullptr || mpCanvasMessage == nullptr)
        return;
    void* out = nullptr;
    if (!mpCanvasMessage->QueryInterface(kIKWCanvasMessageIID, &out))
        return;
    auto* message = static_cast<cIKWCanvasMessage*>(out);
    message->Initialize(event);
    mpMessageServer2->MessageSend(message);
    message->Release();
}

void cKWCanvas::SendMouse(cIKWMouseMessage::MouseEvent event, int32 x, int32 y, uint32 modifiers,
                          int32 wheelDelta) {
    if (mMouseOffCount != 0 || mpMessageServer2 == nullptr || mpMouseMessage == nullptr)
        return;
    const int32 w = std::max(mArea.Width(), 1), h = std::max(mArea.Height(), 1);
    const cJNPoint point(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    void* out = nullptr;
    if (!mpMouseMessage->QueryInterface(kIKWMouseMessageIID, &out))
        return;
    auto* message = static_cast<cIKWMouseMessage*>(out);
    message->Initialize(event, point, KeyFlags(modifiers), wheelDelta);
    mpMessageServer2->MessageSend(message);
    message->Release();
}

void cKWCanvas::SendKey(cIKWKeyMessage::KeyEvent event, uint32 key, uint32 repeat, uint32 modifiers) {
    if (mpMessageServer2 == nullptr || mpKeyMessage == nullptr)
        return;
    void* out = nullptr;
    if (!mpKeyMessage->QueryInterface(kIKWKeyMessageIID, &out))
        return;
    auto* message = static_cast<cIKWKeyMessage*>(out);
    message->Initialize(event, key, KeyFlags(modifiers), repeat);
    mpMessageServer2->MessageSend(message);
    message->Release();
}

void cKWCanvas::OnLButtonDown(void*, uint32, int32 x, int32 y, uint32 modifiers) {
    SendMouse(cIKWMouseMessage::kMouseEventLButtonDown, x, y, modifiers, 0);
}

void cKWCanvas::OnRButtonDown(void*, uint32, int32 x, int32 y, uint32 modifiers) {
    SendMouse(cIKWMouseMessage::kMouseEventRButtonDown, x, y, modifiers, 0);
}

void cKWCanvas::OnLButtonUp(void*, int32 x, int32 y, uint32 modifiers) {
    SendMouse(cIKWMouseMessage::kMouseEventLButtonUp, x, y, modifiers, 0);
}

void cKWCanvas::OnRButtonUp(void*, int32 x, int32 y, uint32 modifiers) {
    SendMouse(cIKWMouseMessage::kMouseEventRButtonUp, x, y, modifiers, 0);
}

void cKWCanvas::OnMouseMove(void*, int32 x, int32 y, uint32 modifiers) {
    SendMouse(cIKWMouseMessage::kMouseEventMove, x, y, modifiers, 0);
}

void cKWCanvas::OnMouseWheel(void*, int32 x, int32 y, uint32 wheel) {
    SendMouse(cIKWMouseMessage::kMouseEventWheel, x, y, wheel & 0xFFFF, WheelDelta(wheel));
}

void cKWCanvas::OnKeyDown(void*, uint32 key, uint32 repeat, uint32 modifiers) {
    if (mKeyOffCount != 0 || key == kIMEProcessKey)
        return;
    SendKey(cIKWKeyMessage::kKeyEventKeyDown, key, repeat, modifiers);
}

void cKWCanvas::OnKeyUp(void*, uint32 key, uint32 repeat, uint32 modifiers) {
    if (mKeyOffCount != 0 || key == kIMEProcessKey)
        return;
    SendKey(cIKWKeyMessage::kKeyEventKeyUp, key, repeat, modifiers);
}

void cKWCanvas::OnUnicodeChar(void*, uint32 character, uint32 repeat, uint32 modifiers) {
    if (mKeyOffCount != 0)
        return;
    const uint32 unit = character & 0xFFFF;
    // A character beyond U+FFFF arrives as two surrogates: it is converted once both are here.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        mPendingHighSurrogate = unit;
        return;
    }
    uint32 value = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (mPendingHighSurrogate == 0)
            return; // a lone low surrogate is no character
        value = 0x10000 + ((mPendingHighSurrogate - 0xD800) << 10) + (unit - 0xDC00);
    }
    mPendingHighSurrogate = 0;
    // The framework code page is UTF-8.
    uint8 bytes[4];
    const uint32 n = UTF8EncodeCodePoint(value, bytes);
    for (uint32 i = 0; i < n; ++i)
        SendKey(cIKWKeyMessage::kKeyEventChar, bytes[i], repeat, modifiers);
}

void cKWCanvas::OnActivate(void*, uint32 state, void*, uint32) {
    SendCanvasEvent(state != 0 ? cIKWCanvasMessage::kCanvasEventActivate
                               : cIKWCanvasMessage::kCanvasEventDeactivate);
}

void cKWCanvas::OnPaint(void*, void*) {
    SendCanvasEvent(cIKWCanvasMessage::kCanvasEventPaint);
}

void cKWCanvas::OnSize(void*, int32 width, int32 height) {
    if (!mInitialised || mpGraphicSystem == nullptr)
        return;
    cJNAutoRefCount<cIKWGraphicSystem2> gs2;
    if (!mpGraphicSystem->QueryInterface(kIKWGraphicSystem2IID, gs2.AsPPVoidParam()) || !gs2 ||
        !gs2->FollowWindowSize(width, height))
        return;
    mArea = mpGraphicSystem->CanvasRect();
    SendCanvasEvent(cIKWCanvasMessage::kCanvasEventSized);
}

void cKWCanvas::SetLastCursorPosition(int32 x, int32 y) {
    mLastX = x;
    mLastY = y;
}

bool cKWCanvas::IsHardwareCursorSet() const {
    return gfx2d::IsPlatformCursorShown();
}

cIKWUnknown* KWCOM_CreatecKWCanvas() {
    return static_cast<cIKWSystemService*>(new cKWCanvas);
}
