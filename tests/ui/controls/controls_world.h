// The world a standard-control test runs in: the toolkit's world (framework, legacy message server,
// draw system, window manager, the screen in memory drawn through the software engine, a scripted
// event queue and a clock that stands still) on a screen of the test's size, with the window
// control manager as a service, the control classes registered, and the control sounds noted.
// Synthetic input goes through the window manager's routing, as the canvas would deliver it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/framework_with_messages.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/kw_draw_classes.h"
#include "ground/auto_ref_count.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/win/kw_win.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/controls_host.h"
#include "ui/fakes/fake_clock.h"
#include "ui/fakes/memory_screen.h"
#include "ui/fakes/probe_win.h"
#include "ui/fakes/scripted_event_queue.h"

namespace ctltest {

using uitest::ProbeWin;
using uitest::WinJournal;

// The sounds the controls asked for, in order.
inline std::vector<uint32>& Sounds() {
    static std::vector<uint32> sounds;
    return sounds;
}

inline cKWMessage Mouse(uint32 kind, int32 x, int32 y, uint32 flags = 0, int16 wheel = 0) {
    return cKWMessage{kind, nKWWinMsg::Word(x), nKWWinMsg::Word(y), (uintptr_t(flags) << 16) | uint16(wheel)};
}

inline cKWMessage Key(uint32 kind, uint32 key, uint32 flags = 0) {
    return cKWMessage{kind, key, flags, 1};
}

class ControlsWorld : public ::testing::Test {
protected:
    explicit ControlsWorld(int32 width = 320, int32 height = 240) : screen(width, height) {
        fw = fwtest::StartFrameworkWithMessages(messages);
        JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
        JNGetCOMDllDirector()->AddDirector(GetKWWinCOMDllDirector());
        KWRegisterDrawClasses();
        KWRegisterControlClasses();
        void* drawSystem = nullptr;
        if (fw->GetSystemService(kKWDrawSystemServiceID, kIKWSystemServiceIID, &drawSystem)) {
            draw = static_cast<cIKWSystemService*>(drawSystem);
            draw->Init();
        }
        controls = new cKWWinCtrlMgr;
        fw->AddSystemService(controls);
        controls->Init();
        manager = new cKWWinMgr;
        fw->AddSystemService(manager);
        manager->Init();
        screen.canvas = cJNRect(0, 0, width, height);
        Sounds().clear();
        nKWControlsHost::SetSoundPlayer(&NoteSound);
        nKWControlsHost::SetModifierSource(&NoModifiers);
    }
    ~ControlsWorld() override {
        nKWControlsHost::SetSoundPlayer(nullptr);
        nKWControlsHost::SetModifierSource(nullptr);
        manager->Shutdown();
        fw->RemoveSystemService(manager);
        controls->Shutdown();
        fw->RemoveSystemService(controls);
        if (draw != nullptr) {
            draw->Shutdown();
            draw->Release();
        }
        fwtest::StopFrameworkWithMessages(fw, messages);
    }

    cIKWWin* Main() { return manager->GetMainWindow(); }
    ProbeWin* AddProbe(const std::string& name, cJNRect area, cIKWWin* parent = nullptr, uint32 id = 0) {
        auto* w = new ProbeWin(journal, name, id);
        w->SetArea(area);
        EXPECT_TRUE((parent != nullptr ? parent : Main())->ChildAdd(w)) << name;
        return w;
    }
    // Adds a control made with `new` to `parent` at `area`; the parent's reference is its only one.
    template <class T> T* Add(T* control, cJNRect area, cIKWWin* parent = nullptr) {
        control->SetArea(area);
        EXPECT_TRUE((parent != nullptr ? parent : Main())->ChildAdd(control));
        return control;
    }
    bool Route(const cKWMessage& m) {
        cKWMessage copy = m;
        return manager->ProcessMouseMessage(copy);
    }
    bool Press(uint32 key, uint32 flags = 0) {
        cKWMessage down = Key(nKWWinMsg::kKeyDown, key, flags);
        const bool handled = manager->ProcessKeyboardMessage(down);
        cKWMessage up = Key(nKWWinMsg::kKeyUp, key, flags);
        manager->ProcessKeyboardMessage(up);
        return handled;
    }
    // Characters as the canvas hands them on: one message a byte.
    void Type(const std::string& text) {
        for (unsigned char c : text) {
            cKWMessage m = Key(nKWWinMsg::kCharacter, c);
            manager->ProcessKeyboardMessage(m);
        }
    }
    void Click(int32 x, int32 y, uint32 flags = 0) {
        Route(Mouse(nKWWinMsg::kMouseMove, x, y, flags));
        Route(Mouse(nKWWinMsg::kMouseDownL, x, y, flags | nKWWinMsg::kFlagLeftButton));
        Route(Mouse(nKWWinMsg::kMouseUpL, x, y, flags));
    }

    WinJournal journal; // outlives every window

    uitest::MemoryScreen screen;
    uitest::ScriptedEventQueue queue;
    uitest::FakeClock clock;
    cKWFramework* fw = nullptr;
    cKWMessageServer* messages = nullptr;
    cKWWinMgr* manager = nullptr;
    cKWWinCtrlMgr* controls = nullptr;
    cIKWSystemService* draw = nullptr;

private:
    static bool NoteSound(uint32 id) {
        Sounds().push_back(id);
        return true;
    }
    static uint32 NoModifiers() { return 0; }
};

// The commands (kind 3) a probe received, as "command <code>" entries of the journal.
inline int CountEntries(const WinJournal& journal, const std::string& entry) {
    int n = 0;
    for (const std::string& e : journal)
        n += e == entry ? 1 : 0;
    return n;
}

} // namespace ctltest
