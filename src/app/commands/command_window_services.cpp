#include "app/commands/command_window_services.h"

#include <algorithm>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/kw_message2.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "os/game_shell_calls.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/controls/grid_interface.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/list_box.h"
#include "ui/script/service/ui_script_interfaces.h"
#include "util/text/jn_encoding.h"

namespace {

bool Answers(cIKWWin* window, uint32 iid) {
    cJNAutoRefCount<cIKWUnknown> face;
    return window->QueryInterface(iid, face.AsPPVoidParam()) && face;
}

} // namespace

// One toolkit window as the window commands see it. Holds a reference to its window.
class cCommandWindowFace final : public cIKWCommandWindow {
public:
    cCommandWindowFace(cVX9CommandWindowManager& owner, cIKWWin* window) : mOwner(owner), mWindow(window) {
        mWindow->AddRef();
    }
    ~cCommandWindowFace() override { mWindow->Release(); }
    cCommandWindowFace(const cCommandWindowFace&) = delete;
    cCommandWindowFace& operator=(const cCommandWindowFace&) = delete;

    cIKWWin* Window() const { return mWindow; }

    cIKWCommandWindow* GetChildWindowFromIDRecursive(uint32 id) override {
        return mOwner.FaceOf(mWindow->GetChildWindowFromIDRecursive(id));
    }
    int32 GetW() const override { return mWindow->GetW(); }
    int32 GetH() const override { return mWindow->GetH(); }
    void WindowToScreenCoordinates(int32& x, int32& y) const override {
        mWindow->WindowToScreenCoordinates(x, y);
    }
    void KWWinMoveTo(int32 x, int32 y) override { mWindow->KWWinMoveTo(x, y); }
    void ShowWindow() override { mWindow->ShowWindow(); }
    void HideWindow() override { mWindow->HideWindow(); }
    void SetCaption(const cJNString& text) override { mWindow->SetCaption(text); }
    bool IsButton() const override { return Answers(mWindow, nKWControlIDs::kIButton); }
    bool IsListBox() const override { return Answers(mWindow, nKWControlIDs::kIListBox); }
    bool IsGrid() const override { return Answers(mWindow, kIKWWinGridIID); }
    void SetListBoxSelection(int32 index, bool flag) override {
        cJNAutoRefCount<cIKWWinListBox> list;
        if (mWindow->QueryInterface(nKWControlIDs::kIListBox, list.AsPPVoidParam()) && list)
            static_cast<cIKWWinListBoxControl*>(list.get())->SetSelection(index, flag);
    }
    bool SetGridSelection(int32 a, int32 b) override {
        cJNAutoRefCount<cIKWWinGrid> grid;
        return mWindow->QueryInterface(kIKWWinGridIID, grid.AsPPVoidParam()) && grid &&
               grid->SetSelection(a, b);
    }

private:
    cVX9CommandWindowManager& mOwner;
    cIKWWin* mWindow;
};

cVX9CommandWindowManager::cVX9CommandWindowManager() = default;
cVX9CommandWindowManager::~cVX9CommandWindowManager() = default;

cIKWCommandWindow* cVX9CommandWindowManager::FaceOf(cIKWWin* window) {
    if (window == nullptr)
        return nullptr;
    std::unique_ptr<cCommandWindowFace>& face = mFaces[window];
    if (!face)
        face = std::make_unique<cCommandWindowFace>(*this, window);
    return face.get();
}

cIKWWin* cVX9CommandWindowManager::WindowOf(cIKWCommandWindow* face) {
    return face != nullptr ? static_cast<cCommandWindowFace*>(face)->Window() : nullptr;
}

void cVX9CommandWindowManager::DropFacesOfGoneWindows() {
    for (auto it = mFaces.begin(); it != mFaces.end();) {
        cIKWWin* window = it->first;
        window->AddRef();
        const bool onlyTheFace = window->Release() <= 1;
        it = onlyTheFace ? mFaces.erase(it) : std::next(it);
    }
}

cIKWCommandWindow* cVX9CommandWindowManager::GetMainWindow() {
    DropFacesOfGoneWindows();
    cIKWWinMgr* windows = JN::WM();
    return windows != nullptr ? FaceOf(windows->GetMainWindow()) : nullptr;
}

namespace {

std::vector<cIKWWin*> ChildrenOf(cIKWWin* window) {
    std::vector<cIKWWin*> children;
    if (window != nullptr)
        window->EnumChildren(
            kIKWWinIID,
            [](cIKWWin*, uint32, void* child, void* data) {
                static_cast<std::vector<cIKWWin*>*>(data)->push_back(static_cast<cIKWWin*>(child));
                return true;
            },
            &children);
    return children;
}

} // namespace

cIKWCommandWindow* cVX9CommandWindowManager::CreateWindowFromScript(uint32 instance,
                                                                    cIKWCommandWindow* parent, uint32 id) {
    cIKWWin* under = WindowOf(parent);
    if (under == nullptr) {
        cIKWWinMgr* windows = JN::WM();
        under = windows != nullptr ? windows->GetMainWindow() : nullptr;
    }
    const std::vector<cIKWWin*> before = ChildrenOf(under);
    cIKWWin* made =
        VX9CreateWindowFromScript(cKWPersistResourceKey(0, kKWUIScriptResourceGroup, instance), under, id);
    if (made == nullptr) {
        // The script's windows carry ids of their own, none of them this one: its top window (the
        // first it put under the parent) is the window asked for and takes the id. Otherwise the
        // windows would stay on the screen while the command failed, and the caller could neither
        // find nor remove them by the id it gave. A window's newest children come first, so the
        // first the script made is the last new one.
        for (cIKWWin* child : ChildrenOf(under))
            if (std::find(before.begin(), before.end(), child) == before.end())
                made = child;
        if (made == nullptr)
            return nullptr;
        made->AddRef();
        made->SetID(id);
    }
    cIKWCommandWindow* face = FaceOf(made);
    made->Release(); // the window belongs to the window manager; the face holds its own reference
    return face;
}

void cVX9CommandWindowManager::DestroyWindow(cIKWCommandWindow* window) {
    cIKWWinMgr* windows = JN::WM();
    if (windows != nullptr && window != nullptr)
        windows->DestroyWindow(WindowOf(window));
}

int32 cVX9CommandWindowManager::DoModalWin(cIKWCommandWindow* window) {
    cIKWWinMgr* windows = JN::WM();
    if (windows == nullptr || window == nullptr)
        return static_cast<int32>(kKWModalFailed);
    return static_cast<int32>(windows->DoModalWin(WindowOf(window)));
}

void cVX9CommandWindowManager::PostMessageToTarget(cIKWCommandWindow* window, const cKWMessage& message) {
    cIKWWinMgr* windows = JN::WM();
    if (windows != nullptr && window != nullptr)
        windows->PostMessageToTarget(WindowOf(window), message);
}

int32 cVX9CommandWindowManager::KWMsgBox(const cJNString& text, const cJNString& caption, uint32 style,
                                         bool flag, uint32 id) {
    cIKWWinMgr* windows = JN::WM();
    return windows != nullptr ? static_cast<int32>(windows->KWMsgBox(text, caption, style, flag, id)) : -1;
}

namespace {

cIKWCanvas* Canvas() {
    cIKWGraphicSystem* graphics = JN::GS();
    return graphics != nullptr ? graphics->GetCanvas() : nullptr;
}

void Send(cIKWMessage2* message) {
    cIKWMessageServer2* server = nullptr;
    cJNAutoRefCount<cIKWCanvasMessaging> messaging;
    cIKWCanvas* canvas = Canvas();
    if (canvas != nullptr && canvas->QueryInterface(kIKWCanvasMessagingIID, messaging.AsPPVoidParam()) &&
        messaging)
        server = messaging->MessageServer();
    if (server == nullptr)
        server = JN::MS2();
    if (server != nullptr)
        server->MessageSend(message);
}

} // namespace

void cVX9CommandInput::GetLastCursorPosition(int32& x, int32& y) const {
    cIKWCanvas* canvas = Canvas();
    x = canvas != nullptr ? canvas->LastCursorPositionX() : 0;
    y = canvas != nullptr ? canvas->LastCursorPositionY() : 0;
}

void cVX9CommandInput::SendMouseMessage(uint32 event, int32 x, int32 y, uint32 flags, int32 wheelDelta) {
    auto* message = new cKWMouseMessage;
    message->AddRef();
    message->Initialize(static_cast<cIKWMouseMessage::MouseEvent>(event), cJNPoint(x, y), flags, wheelDelta);
    Send(message);
    message->Release();
}

void cVX9CommandInput::SendKeyMessage(uint32 event, uint32 key, uint32 flags, uint32 repeatCount) {
    const auto send = [&](uint32 value) {
        auto* message = new cKWKeyMessage;
        message->AddRef();
        message->Initialize(static_cast<cIKWKeyMessage::KeyEvent>(event), value, flags, repeatCount);
        Send(message);
        message->Release();
    };
    if (event != cIKWKeyMessage::kKeyEventChar || key < 0x80) {
        send(key);
        return;
    }
    // A character is handed over as a code point, but windows take a character message's byte:
    // past ASCII it goes out as its UTF-8 bytes (the game's text), one message each, as the canvas
    // sends the characters the player types. A value that is no character (a surrogate, or past
    // U+10FFFF) types nothing, as the canvas drops a lone surrogate.
    uint8 bytes[4];
    const uint32 n = UTF8EncodeCodePoint(key, bytes);
    for (uint32 i = 0; i < n; ++i)
        send(bytes[i]);
}

void cVX9CommandInput::EnableCursorEmulation(bool on) {
    cIKWGraphicSystem* graphics = JN::GS();
    cJNAutoRefCount<cIKWGraphicSystem2> second;
    if (graphics != nullptr && graphics->QueryInterface(kIKWGraphicSystem2IID, second.AsPPVoidParam()) &&
        second)
        second->EnableCursorEmulation(on);
}
