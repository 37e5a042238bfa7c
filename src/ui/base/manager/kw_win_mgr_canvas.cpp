// The window manager as a receiver of the canvas's messages: canvas events (sizes, activation,
// paint), mouse messages and key messages become the toolkit's records and go to the manager.
#include "framework/core/jn_service_accessors.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr.h"

bool cKWWinMgr::ConnectCanvas() {
    if (mpCanvasServer != nullptr)
        return true;
    cIKWCanvas* canvas = nKWWinHost::Graphics().GetCanvas();
    if (canvas == nullptr)
        return false;
    cIKWMessageServer2* server = nullptr;
    void* out = nullptr;
    if (canvas->QueryInterface(kIKWCanvasMessagingIID, &out)) {
        auto* messaging = static_cast<cIKWCanvasMessaging*>(out);
        server = messaging->MessageServer();
        messaging->Release();
    }
    // Before it starts the canvas has not taken its server yet: it will be message server 2.
    if (server == nullptr)
        server = JN::MS2();
    if (server == nullptr)
        return false;
    canvas->AddRef();
    mpCanvas = canvas;
    server->AddRef();
    mpCanvasServer = server;
    server->AddNotification(&mCanvasTarget, kKWCanvasMessageType);
    server->AddNotification(&mMouseTarget, kKWMouseMessageType);
    server->AddNotification(&mKeyTarget, kKWKeyMessageType);
    return true;
}

void cKWWinMgr::DisconnectCanvas() {
    if (mpCanvasServer != nullptr) {
        mpCanvasServer->RemoveNotification(&mCanvasTarget, kKWCanvasMessageType);
        mpCanvasServer->RemoveNotification(&mMouseTarget, kKWMouseMessageType);
        mpCanvasServer->RemoveNotification(&mKeyTarget, kKWKeyMessageType);
        mpCanvasServer->Release();
        mpCanvasServer = nullptr;
    }
    if (mpCanvas != nullptr) {
        mpCanvas->Release();
        mpCanvas = nullptr;
    }
}

bool cKWWinMgr::cCanvasTarget::DoMessage(cIKWMessage2* message) {
    if (message == nullptr)
        return false;
    void* out = nullptr;
    switch (mKind) {
    case kCanvas: {
        if (!message->QueryInterface(kIKWCanvasMessageIID, &out))
            return false;
        auto* canvas = static_cast<cIKWCanvasMessage*>(out);
        const uint32 event = canvas->EventType();
        canvas->Release();
        return mManager.OnCanvasEvent(event);
    }
    case kMouse: {
        if (!message->QueryInterface(kIKWMouseMessageIID, &out))
            return false;
        auto* mouse = static_cast<cIKWMouseMessage*>(out);
        const cJNPoint at = mouse->Position();
        cKWMessage m{uint32(mouse->EventType()), nKWWinMsg::Word(at.x), nKWWinMsg::Word(at.y),
                     (uintptr_t(mouse->KeyFlags()) << 16) | (uint32(mouse->WheelDelta()) & 0xffffu)};
        mouse->Release();
        mManager.ProcessMouseMessage(m);
        return true;
    }
    case kKey: {
        if (!message->QueryInterface(kIKWKeyMessageIID, &out))
            return false;
        auto* key = static_cast<cIKWKeyMessage*>(out);
        cKWMessage m{uint32(key->EventType()), key->Key(), key->KeyFlags(), key->RepeatCount()};
        key->Release();
        mManager.ProcessKeyboardMessage(m);
        return true;
    }
    }
    return false;
}
