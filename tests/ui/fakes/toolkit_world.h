// The world a window toolkit test runs in: a framework with the legacy message server, the draw
// system and the window manager started; the screen in memory (memory_screen.h), a scripted event
// queue and a clock that stands still. Control tests build on it and add what they need.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/core/framework_with_messages.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/kw_draw_classes.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/win/kw_win.h"
#include "ui/fakes/fake_clock.h"
#include "ui/fakes/memory_screen.h"
#include "ui/fakes/probe_win.h"
#include "ui/fakes/scripted_event_queue.h"

namespace uitest {

class ToolkitWorld : public ::testing::Test {
protected:
    static constexpr int32 kScreenWidth = 64;
    static constexpr int32 kScreenHeight = 48;

    ToolkitWorld() : screen(kScreenWidth, kScreenHeight) {
        fw = fwtest::StartFrameworkWithMessages(messages);
        JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
        KWRegisterDrawClasses();
        void* drawSystem = nullptr;
        if (fw->GetSystemService(kKWDrawSystemServiceID, kIKWSystemServiceIID, &drawSystem)) {
            draw = static_cast<cIKWSystemService*>(drawSystem);
            draw->Init();
        }
        manager = new cKWWinMgr;
        fw->AddSystemService(manager);
        manager->Init();
    }
    ~ToolkitWorld() override {
        manager->Shutdown();
        fw->RemoveSystemService(manager);
        if (draw != nullptr) {
            draw->Shutdown();
            draw->Release();
        }
        fwtest::StopFrameworkWithMessages(fw, messages);
    }

    cIKWWin* Main() { return manager->GetMainWindow(); }
    // A probe window at (l, t, r, b) of its parent, added to `parent` (the main window by default).
    template <class Probe = ProbeWin>
    Probe* Add(const std::string& name, cJNRect area, cIKWWin* parent = nullptr, uint32 id = 0) {
        auto* w = new Probe(journal, name, id);
        w->SetArea(area);
        EXPECT_TRUE((parent != nullptr ? parent : Main())->ChildAdd(w)) << name;
        return w;
    }
    void ClearJournal() { journal.clear(); }
    // A mouse message (at x, y of the screen) and a key message, as the canvas hands them on.
    bool Route(uint32 kind, int32 x, int32 y, uint32 flags = 0, int16 wheel = 0) {
        cKWMessage m{kind, nKWWinMsg::Word(x), nKWWinMsg::Word(y), (uintptr_t(flags) << 16) | uint16(wheel)};
        return manager->ProcessMouseMessage(m);
    }
    bool Press(uint32 key, uint32 kind = nKWWinMsg::kKeyDown, uint32 flags = 0) {
        cKWMessage m{kind, key, flags, 1};
        return manager->ProcessKeyboardMessage(m);
    }
    // Whether the journal holds the line.
    bool Said(const std::string& line) const {
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    }

    WinJournal journal; // outlives every window: they die in the destructor above it

    MemoryScreen screen;
    ScriptedEventQueue queue;
    FakeClock clock;
    cKWFramework* fw = nullptr;
    cKWMessageServer* messages = nullptr;
    cKWWinMgr* manager = nullptr;
    cIKWSystemService* draw = nullptr; // the draw system, started
};

} // namespace uitest
