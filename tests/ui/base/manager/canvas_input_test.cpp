// The window manager as a receiver of the canvas's messages: mouse and key messages become the
// toolkit's records with their coordinates, flags and wheel, canvas events paint and resize, and a
// manager that has shut down hears nothing more.
#include <gtest/gtest.h>

#include "framework/messages/kw_message_server2.h"
#include "gfx2d/system/kw_canvas_interface.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

// A canvas that is only its area and its message server.
class StubCanvas : public cIKWCanvas, public cIKWCanvasMessaging, public cJNRefCount {
public:
    explicit StubCanvas(cIKWMessageServer2* server) : mServer(server) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWCanvasMessagingIID)
            *out = static_cast<cIKWCanvasMessaging*>(this);
        else if (iid == kIKWCanvasIID || iid == kIKWUnknownIID)
            *out = static_cast<cIKWCanvas*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    cIKWMessageServer2* MessageServer() override { return mServer; }
    bool Init(const cJNRect&) override { return true; }
    bool Init(uint32, uint32, uint32) override { return true; }
    bool IsInitialized() override { return true; }
    bool Shutdown() override { return true; }
    bool Uninitialize() override { return true; }
    bool Restore() override { return true; }
    void SetArea(int32 l, int32 t, int32 r, int32 b) override { area = cJNRect(l, t, r, b); }
    cJNRect GetArea() override { return area; }
    void ShowWindow() override {}
    void HideWindow() override {}
    void SetCaption(const cIKWString&) override {}
    void Paint() override {}
    void ForceFullSystemRedraw() override {}
    int32 LastCursorPositionX() override { return 0; }
    int32 LastCursorPositionY() override { return 0; }
    bool FlushInputMessageQueue() override { return true; }
    bool PostSystemMessage(cIKWVariant*) override { return false; }
    void* GetSystemCanvasIdentifier() override { return nullptr; }
    bool GetInputGenerationEnabled(uint32) override { return true; }
    void SetInputGenerationEnabled(uint32, bool) override {}

    cJNRect area;

private:
    cIKWMessageServer2* mServer;
};

class CanvasInput : public ToolkitWorld {
protected:
    CanvasInput() {
        server = new cKWMessageServer2;
        canvas = new StubCanvas(server);
        screen.canvasObject = canvas;
    }
    ~CanvasInput() override {
        manager->Shutdown();
        screen.canvasObject = nullptr;
    }
    void Mouse(cIKWMouseMessage::MouseEvent event, int32 x, int32 y, uint32 flags, int32 wheel = 0) {
        cJNAutoRefCount<cKWMouseMessage> m(new cKWMouseMessage);
        m->Initialize(event, cJNPoint(x, y), flags, wheel);
        server->MessageSend(m);
    }
    void Key(cIKWKeyMessage::KeyEvent event, uint32 key, uint32 flags) {
        cJNAutoRefCount<cKWKeyMessage> m(new cKWKeyMessage);
        m->Initialize(event, key, flags, 1);
        server->MessageSend(m);
    }
    void Canvas(cIKWCanvasMessage::CanvasEvent event) {
        cJNAutoRefCount<cKWCanvasMessage> m(new cKWCanvasMessage);
        m->Initialize(event);
        server->MessageSend(m);
    }

    cJNAutoRefCount<cKWMessageServer2> server;
    cJNAutoRefCount<StubCanvas> canvas;
};

TEST_F(CanvasInput, TheCanvasMessagesReachTheWindows) {
    ASSERT_TRUE(manager->ConnectCanvas());
    Add("w", {10, 10, 40, 40});
    Mouse(cIKWMouseMessage::kMouseEventLButtonDown, 15, 17, kKeyFlagShift | kKeyFlagLButton);
    EXPECT_EQ(journal.back(), "w downL 5,7");
    Mouse(cIKWMouseMessage::kMouseEventWheel, 20, 20, kKeyFlagControl, -240);
    EXPECT_EQ(journal.back(), "w wheel 10,10 2 -240");
    Key(cIKWKeyMessage::kKeyEventKeyDown, 'K', 0);
    EXPECT_EQ(journal.back(), "w key 75") << "the press gave it the focus";

    canvas->area = cJNRect(0, 0, 30, 20);
    Canvas(cIKWCanvasMessage::kCanvasEventRestore);
    EXPECT_EQ(*Main()->GetArea(), cJNRect(0, 0, 30, 20));
    ClearJournal();
    Canvas(cIKWCanvasMessage::kCanvasEventPaint);
    EXPECT_EQ(journal, (WinJournal{"w paint"}));

    manager->Shutdown();
    ClearJournal();
    Canvas(cIKWCanvasMessage::kCanvasEventPaint);
    EXPECT_TRUE(journal.empty()) << "disconnected";
}

} // namespace
