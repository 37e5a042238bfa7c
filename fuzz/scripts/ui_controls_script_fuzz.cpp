// Arbitrary bytes as UI script text, built by the UI script service into the real standard controls
// (every class the scripts name, with a font of the control manager and an image from the resource
// factory), shown and drawn on a screen in memory, handed keys and pointer moves, written back and
// read again. A script is outside input: whatever its words and values, building, drawing and
// handling input must stay within the program's rules (the sanitizers watch), and a run leaves no
// window behind once its set is let go. The messages the keys posted (a window asking its parent to
// delete it, say) are handled after the set is let go, as an owner may destroy its windows first.
// Presses are not sent: a press may open a modal list, and nothing here would end its loop.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "framework/core/framework_with_messages.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/kw_draw_classes.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "platform/input/posted_events.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/base/host/win_event_queue.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/win/kw_win.h"
#include "ui/controls/control_classes.h"
#include "ui/fakes/fake_clock.h"
#include "ui/fakes/fixed_font.h"
#include "ui/fakes/memory_screen.h"
#include "ui/script/service/kw_ui_script_service.h"
#include "ui/script/ui_script_classes.h"
#include "ui/script/writer/script_writer.h"

namespace {

// The platform's queue for the run: posted messages come back in order; a loop that waits on an
// empty queue for long would wait for ever, which is a fault of the input handled.
class Queue : public cIKWWinEventQueue {
public:
    eWait WaitAndDispatch(uint32, tPosted& message) override {
        if (posted.empty()) {
            if (++dry > 10000) {
                std::fprintf(stderr, "a loop waits for ever on an empty queue\n");
                std::abort();
            }
            return eWait::kNothing;
        }
        dry = 0;
        message = posted.front();
        posted.pop_front();
        return eWait::kPosted;
    }
    bool PostSystemMessage(uint32 number, uintptr_t word1, uintptr_t word2) override {
        if (MacTools::IsPlatformInputMessage(number))
            return false;
        if (posted.size() < 100000)
            posted.push_back({number, word1, word2});
        return true;
    }
    bool FlushInputMessageQueue() override { return true; }
    bool WarpCursor(int32, int32) override { return true; }

    std::deque<tPosted> posted;
    uint32 dry = 0;
};

// Every image a script names is one small picture; every text resource a short text.
class Resources : public cIKWUIScriptServiceResourceFactory {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    cIKWBuffer* KWUIScriptLoadBuffer(const cKWPersistResourceKey&) override {
        image->AddRef();
        return image.get();
    }
    cIKWString* KWUIScriptLoadString(const cKWPersistResourceKey&) override { return nullptr; }
    bool KWUIScriptLoadString(const cKWPersistResourceKey&, cIKWString& text) override {
        return text.FromChar("Text");
    }
    cJNAutoRefCount<cKWBuffer> image;
};

struct World {
    World() : screen(320, 240) {
        fw = fwtest::StartFrameworkWithMessages(messages);
        nKWWinHost::SetEventQueue(&queue);
        cKWCOMDirector* root = JNGetCOMDllDirector();
        root->AddDirector(GetKWDrawCOMDllDirector());
        root->AddDirector(GetKWWinCOMDllDirector());
        KWRegisterDrawClasses();
        KWRegisterControlClasses();
        KWRegisterUIScriptClasses();
        root->AddDirector(GetKWScriptCOMDirector());
        root->AddDirector(GetKWUIScriptCOMDirector());
        void* drawSystem = nullptr;
        if (fw->GetSystemService(kKWDrawSystemServiceID, kIKWSystemServiceIID, &drawSystem)) {
            auto* draw = static_cast<cIKWSystemService*>(drawSystem);
            draw->Init();
        }
        controls = new cKWWinCtrlMgr;
        fw->AddSystemService(controls);
        controls->Init();
        font = new uitest::FixedFont(8, 16, 12);
        for (uint32 id : {0x68963c4cu, 0xc8963c5cu, 0x68963c54u, 3u, 9u})
            controls->SetSystemFont(id, font);
        manager = new cKWWinMgr;
        fw->AddSystemService(manager);
        manager->Init();
        screen.canvas = cJNRect(0, 0, 320, 240);
        resources.image = new cKWBuffer;
        resources.image->Init(16, 8, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        service = new cKWUIScriptService;
        fw->AddSystemService(service);
        service->Init();
        service->SetResourceFactory(&resources);
    }

    uitest::MemoryScreen screen;
    uitest::FakeClock clock;
    Queue queue;
    Resources resources;
    cJNAutoRefCount<uitest::FixedFont> font;
    cKWFramework* fw = nullptr;
    cKWMessageServer* messages = nullptr;
    cKWWinCtrlMgr* controls = nullptr;
    cKWWinMgr* manager = nullptr;
    cKWUIScriptService* service = nullptr;
};

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void Handle(World& world, cIKWWin* window) {
    window->ShowWindow();
    world.manager->Plot();
    cJNRect area;
    window->GetArea(area);
    // Pointer moves over the window, in screen terms, and keys as the canvas would hand them on.
    for (int32 step = 0; step < 3; ++step) {
        const int32 x = int32(area.left + (int64(area.right) - area.left) * step / 2);
        const int32 y = int32(area.top + (int64(area.bottom) - area.top) * step / 2);
        cKWMessage move{nKWWinMsg::kMouseMove, nKWWinMsg::Word(x), nKWWinMsg::Word(y), 0};
        world.manager->ProcessMouseMessage(move);
    }
    world.manager->ProcessPostedMessages();
    // Keys go to the window with the focus, as a click would have given it.
    world.manager->KWSetFocus(window);
    for (uint32 key : {40u, 38u, 39u, 13u, 27u, 33u, 34u, 35u, 36u, 65u}) {
        cKWMessage down{nKWWinMsg::kKeyDown, key, 0, 1};
        world.manager->ProcessKeyboardMessage(down);
        cKWMessage up{nKWWinMsg::kKeyUp, key, 0, 1};
        world.manager->ProcessKeyboardMessage(up);
    }
    world.clock.Advance(100);
    world.manager->Plot();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 14))
        return 0;
    // Made once for the whole run and never taken down.
    static World& world = *new World;
    cIKWWin* main = world.manager->GetMainWindow();
    const uint32 before = main->GetChildCount();
    const cJNString text(reinterpret_cast<const char*>(data), uint32(size));
    cIKWScriptableControlSet* set = world.service->ExecuteScriptString(text);
    if (set == nullptr) {
        Check(main->GetChildCount() == before);
        return 0;
    }
    for (uint32 i = 0; i < set->GetSize() && i < 8; ++i) {
        cIKWWin* window = set->GetByIndexAsIKWWin(i);
        if (window == nullptr)
            continue;
        Handle(world, window);
        cJNString fragment;
        if (!nKWScriptWriter::UnscriptIKWWin(window, fragment))
            continue;
        cIKWScriptableControlSet* again = world.service->ExecuteScriptString(fragment);
        if (again != nullptr) {
            if (cIKWWin* copy = again->GetByIndexAsIKWWin(0))
                Handle(world, copy);
            again->Release();
        }
    }
    // What the keys asked for (a window's own end among it) is handled once the windows are gone.
    set->Release();
    world.manager->ProcessPostedMessages();
    world.queue.posted.clear();
    Check(main->GetChildCount() == before);
    return 0;
}
