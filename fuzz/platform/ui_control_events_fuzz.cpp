// Arbitrary bytes as a player's hands on a panel of the standard controls: pointer moves anywhere
// (inside the game and far outside), presses and releases of each button in any order, the wheel,
// keys down and up with any modifiers, typed characters, Tab, copies made by another program and
// pasted, the focus given by the program, controls hidden, disabled, buffered or taken away in the
// middle of a press, and time passing. Whatever the order, the sanitizers must see nothing, every
// modal loop a control starts (a combo box's list, a tree's drag) must end once the hands let go and
// Escape is pressed, and once the panel is let go no window of it holds the mouse or the keyboard.
//
// Each event is one opcode byte and its operands. A modal loop takes the events that follow from
// the queue, as the program's event handler would hand them to it; when they run out it is given
// every button up, Escape and a click outside.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "common/fuzz_byte_reader.h"
#include "framework/core/framework_with_messages.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_clipboard_manager.h"
#include "framework/messages/kw_clipboard_manager_clipboard.h"
#include "framework/messages/kw_message_server.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/kw_draw_classes.h"
#include "ground/auto_ref_count.h"
#include "platform/desktop/desktop_clipboard.h"
#include "platform/input/posted_events.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/base/host/win_event_queue.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/win/kw_win.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/controls_host.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/fakes/fake_clock.h"
#include "ui/fakes/fixed_font.h"
#include "ui/fakes/memory_screen.h"

namespace {

using namespace nKWWinMsg;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

struct Hands;
Hands* gHands = nullptr;

// The state of the player's hands: the buttons held, the modifiers and where the pointer is.
struct Hands {
    fuzzbytes::Reader in{nullptr, 0};
    uint32 buttons = 0;
    uint32 modifiers = 0;
    int32 x = 0, y = 0;
    cKWWinMgr* manager = nullptr;
    uitest::FakeClock* clock = nullptr;
    std::vector<cIKWWin*> windows; // the panel and its controls, for the program's own requests
    std::string desktop;           // what another program copied
    bool desktopHasText = true;    // false when it copied something that is no text

    bool Done() const { return in.size == 0; }
    int32 Coordinate() { return int32(in.Get<uint8_t>()) * 2 - 80; }
    void Mouse(uint32 kind, int16 wheel = 0) {
        cKWMessage m{kind, Word(x), Word(y), (uintptr_t(buttons | modifiers) << 16) | uint16(wheel)};
        manager->ProcessMouseMessage(m);
    }
    void Key(uint32 kind, uint32 key) {
        cKWMessage m{kind, key, modifiers, 1};
        manager->ProcessKeyboardMessage(m);
    }
    cIKWWin* Pick() {
        const uint8_t i = in.Get<uint8_t>();
        if (windows.empty())
            return nullptr;
        cIKWWin* w = windows[i % windows.size()];
        return manager->IsWindowValid(w) ? w : nullptr;
    }
    void Press(uint32 button, uint32 kind) {
        buttons |= button;
        Mouse(kind);
    }
    void Release(uint32 button, uint32 kind) {
        buttons &= ~button;
        Mouse(kind);
    }
    // One event from the input.
    void Step() {
        static const uint32 kKeys[] = {9,  13, 27, 32, 8,  46, 33, 34, 35, 36, 37,
                                       38, 39, 40, 45, 65, 67, 86, 88, 90, 112};
        const uint8_t op = in.Get<uint8_t>();
        switch (op % 20) {
        case 0:
        case 1:
            x = Coordinate();
            y = Coordinate();
            Mouse(kMouseMove);
            break;
        case 2:
            Press(kFlagLeftButton, kMouseDownL);
            break;
        case 3:
            Release(kFlagLeftButton, kMouseUpL);
            break;
        case 4:
            Press(kFlagRightButton, kMouseDownR);
            break;
        case 5:
            Release(kFlagRightButton, kMouseUpR);
            break;
        case 6:
            Press(kFlagMiddleButton, kMouseDownM);
            break;
        case 7:
            Mouse(kMouseWheel, int16(int8_t(in.Get<uint8_t>()) * 8));
            break;
        case 8:
            Key(kKeyDown, kKeys[in.Get<uint8_t>() % std::size(kKeys)]);
            break;
        case 9:
            Key(kKeyUp, kKeys[in.Get<uint8_t>() % std::size(kKeys)]);
            break;
        case 10:
            Key(kCharacter, in.Get<uint8_t>());
            break;
        case 11:
            modifiers = (op >> 5) & (kFlagShift | kFlagControl | kFlagAlt);
            break;
        case 12: {
            // Another program copies a text (or, with the length's top bit, something that is no
            // text); Control+V pastes it.
            const uint8_t length = in.Get<uint8_t>();
            desktopHasText = (length & 0x80) == 0;
            const size_t n = std::min<size_t>(length % 48, in.size);
            desktop.assign(reinterpret_cast<const char*>(in.data), n);
            in.data += n;
            in.size -= n;
            const uint32 kept = modifiers;
            modifiers = kFlagControl;
            Key(kKeyDown, 86);
            Key(kKeyUp, 86);
            modifiers = kept;
            break;
        }
        case 13:
            if (cIKWWin* w = Pick())
                manager->KWSetFocus(w);
            break;
        case 14: {
            static const uint32 kFlags[] = {cIKWWin::kWinFlagVisible, cIKWWin::kWinFlagEnabled,
                                            cIKWWin::kWinFlagPBuff,   cIKWWin::kWinFlagPBuffTrans,
                                            cIKWWin::kWinFlagFade,    cIKWWin::kWinFlagIgnoreMouse};
            const uint32 flag = kFlags[(op >> 5) % std::size(kFlags)];
            if (cIKWWin* w = Pick())
                w->SetFlag(flag, !w->GetFlag(flag));
            break;
        }
        case 15:
            // Taken away, whatever the hands are doing (the panel itself stays for the end's check).
            if (cIKWWin* w = Pick(); w != nullptr && w != windows[0]) {
                if (cIKWWin* parent = w->GetParentWin())
                    parent->ChildDelete(w);
            }
            break;
        case 16:
            clock->Advance(uint32(in.Get<uint8_t>()) * 20);
            manager->Plot();
            break;
        case 17:
            manager->ProcessPostedMessages();
            break;
        case 18:
            if (cIKWWin* w = Pick())
                w->PullToFront();
            break;
        default:
            Key(kKeyDown, 9);
            Key(kKeyUp, 9);
            break;
        }
    }
    // What a player does to get out once the input is used up: every button up, Escape, a click
    // outside the game.
    void LetGo(uint32 round) {
        if (round % 2 == 0) {
            buttons = 0;
            modifiers = 0;
            Mouse(kMouseUpL);
            Mouse(kMouseUpR);
            Key(kKeyDown, 27);
            Key(kKeyUp, 27);
        } else {
            x = -50;
            y = -50;
            Mouse(kMouseMove);
            Press(kFlagLeftButton, kMouseDownL);
            Release(kFlagLeftButton, kMouseUpL);
        }
    }
};

// The platform's queue for the run: posted messages come back in order, and a modal loop that waits
// for an event is handed the next one of the input.
class Queue : public cIKWWinEventQueue {
public:
    eWait WaitAndDispatch(uint32, tPosted& message) override {
        if (!posted.empty()) {
            message = posted.front();
            posted.pop_front();
            return eWait::kPosted;
        }
        if (gHands == nullptr)
            return eWait::kNothing;
        if (!gHands->Done()) {
            gHands->Step();
            return eWait::kDispatched;
        }
        Check(++dry < 200, "a modal loop goes on after every button is up, Escape and a click outside");
        gHands->LetGo(dry);
        return eWait::kDispatched;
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

platform::DesktopClipboardRead DesktopGet(std::string& out, std::size_t maxBytes) {
    if (gHands == nullptr)
        return platform::DesktopClipboardRead::kUnavailable;
    if (!gHands->desktopHasText || gHands->desktop.size() > maxBytes)
        return platform::DesktopClipboardRead::kNoText;
    out = gHands->desktop;
    return platform::DesktopClipboardRead::kText;
}
bool DesktopSet(const std::string& text) {
    if (gHands != nullptr) {
        gHands->desktop = text;
        gHands->desktopHasText = true;
    }
    return true;
}
const sKWDesktopClipboard kDesktop{&DesktopGet, &DesktopSet};

uint32 Modifiers() {
    return gHands != nullptr ? gHands->modifiers : 0;
}

struct World {
    World() : screen(320, 240) {
        fw = fwtest::StartFrameworkWithMessages(messages);
        nKWWinHost::SetEventQueue(&queue);
        cKWCOMDirector* root = JNGetCOMDllDirector();
        root->AddDirector(GetKWDrawCOMDllDirector());
        root->AddDirector(GetKWWinCOMDllDirector());
        KWRegisterDrawClasses();
        KWRegisterControlClasses();
        void* drawSystem = nullptr;
        if (fw->GetSystemService(kKWDrawSystemServiceID, kIKWSystemServiceIID, &drawSystem))
            static_cast<cIKWSystemService*>(drawSystem)->Init();
        // Clipboard 0 reaches a desktop of the run's own.
        clipboards = new cKWClipboardManager;
        fw->AddSystemService(clipboards);
        clipboards->Init();
        auto* desktop = new cKWClipboardManagerClipboard;
        desktop->SetID(0);
        desktop->SetDesktopClipboard(&kDesktop);
        clipboards->AddClipboard(desktop);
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
        nKWControlsHost::SetModifierSource(&Modifiers);
    }

    uitest::MemoryScreen screen;
    uitest::FakeClock clock;
    Queue queue;
    cJNAutoRefCount<uitest::FixedFont> font;
    cKWFramework* fw = nullptr;
    cKWMessageServer* messages = nullptr;
    cKWClipboardManager* clipboards = nullptr;
    cKWWinCtrlMgr* controls = nullptr;
    cKWWinMgr* manager = nullptr;
};

// Adds `w` at `area`, handing the reference the caller holds to `parent`; kept in `windows` when
// added.
void Add(cIKWWin* parent, cIKWWin* w, const cJNRect& area, std::vector<cIKWWin*>& windows) {
    w->SetArea(area);
    if (parent->ChildAdd(w))
        windows.push_back(w);
    w->Release();
}

cIKWWin* Made(uint32 classId) {
    void* made = nullptr;
    if (!GetKWWinCOMDllDirector()->GetClassObject(classId, kIKWWinIID, &made))
        return nullptr;
    return static_cast<cIKWWin*>(made);
}

// A movable panel filling most of the screen, with one control of each common kind, some filled.
cIKWWin* MakePanel(cIKWWin* main, std::vector<cIKWWin*>& windows) {
    // A window made with `new` has no reference yet: each gets one here, which Add hands to its
    // parent; the panel a second one, the caller's.
    auto* panel = new cKWWinGen;
    panel->AddRef();
    panel->AddRef();
    Add(main, panel, cJNRect(10, 10, 310, 230), windows);
    if (windows.empty()) {
        panel->Release();
        return nullptr;
    }
    auto* edit = new cKWWinTextEdit;
    edit->AddRef();
    Add(panel, edit, cJNRect(4, 4, 100, 50), windows);
    edit->SetText("one\ntwo three", 13, false);
    auto* line = new cKWWinTextEdit(cKWWinTextEdit::kEditable | cKWWinTextEdit::kCaretVisible |
                                    cKWWinTextEdit::kAllowUndo | cKWWinTextEdit::kEnableClipboard |
                                    cKWWinTextEdit::kSingleLine);
    line->AddRef();
    Add(panel, line, cJNRect(104, 4, 200, 22), windows);
    auto* list = new cKWWinListBox;
    list->AddRef();
    Add(panel, list, cJNRect(4, 54, 100, 120), windows);
    for (int32 i = 0; i < 12; ++i)
        list->InsertString(cJNString(std::string(1 + i % 5, char('a' + i)).c_str()), -1, uint32(i + 1));
    auto* combo = new cKWWinCombo;
    combo->AddRef();
    Add(panel, combo, cJNRect(104, 26, 200, 44), windows);
    for (int32 i = 0; i < 5; ++i)
        combo->InsertString(cJNString(std::string(3, char('p' + i)).c_str()), -1);
    auto* tree = new cKWWinTreeView;
    tree->AddRef();
    Add(panel, tree, cJNRect(104, 48, 200, 140), windows);
    int32 parent = 0;
    for (int32 i = 0; i < 6; ++i) {
        const int32 node =
            tree->InsertNode(i % 3 == 0 ? 0 : parent, cIKWWinTreeView::kInsertLast, cJNString("n"), nullptr);
        if (i % 3 == 0)
            parent = node;
    }
    const struct {
        uint32 id;
        cJNRect area;
    } kOthers[] = {
        {kKWWinBtnCLSID, cJNRect(204, 4, 296, 24)},
        {kKWWinSliderCLSID, cJNRect(204, 28, 296, 44)},
        {kKWWinScrollbarCLSID, cJNRect(280, 48, 296, 140)},
        {kKWWinSpinnerCLSID, cJNRect(204, 48, 276, 64)},
        {kKWWinGridCLSID, cJNRect(4, 144, 150, 216)},
        {kKWWinOptGrpCLSID, cJNRect(154, 144, 230, 216)},
        {kKWWinScrollbar2CLSID, cJNRect(234, 144, 296, 160)},
        {kKWWinFoldersCLSID, cJNRect(234, 164, 296, 216)},
        {kKWWinPieMenuCLSID, cJNRect(204, 68, 276, 140)},
    };
    for (const auto& other : kOthers) {
        if (cIKWWin* w = Made(other.id))
            Add(panel, w, other.area, windows);
    }
    return panel;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    // Made once for the whole run and never taken down.
    static World& world = *new World;
    cIKWWin* main = world.manager->GetMainWindow();
    const uint32 before = main->GetChildCount();
    Hands hands;
    hands.in = {data, size};
    hands.manager = world.manager;
    hands.clock = &world.clock;
    world.queue.dry = 0;
    cIKWWin* panel = MakePanel(main, hands.windows);
    if (panel == nullptr)
        return 0;
    gHands = &hands;
    panel->ShowWindow();
    world.manager->Plot();
    while (!hands.Done())
        hands.Step();
    // The hands let go, and the panel goes.
    hands.LetGo(0);
    world.manager->ProcessPostedMessages();
    world.manager->Plot();
    if (panel->GetParentWin() != nullptr)
        panel->GetParentWin()->ChildDelete(panel);
    panel->Release();
    world.manager->ProcessPostedMessages();
    // A faded window leaves its picture behind while it fades out; the first frames after the
    // fade take it away.
    for (int round = 0; round < 3; ++round) {
        world.clock.Advance(60000);
        world.manager->Plot();
        world.manager->ProcessPostedMessages();
    }
    gHands = nullptr;
    world.queue.posted.clear();
    Check(main->GetChildCount() == before, "a window of the panel stays on the screen");
    Check(world.manager->KWGetCapture() == nullptr, "a window of the panel that went holds the mouse");
    cIKWWin* focus = world.manager->KWGetFocus();
    Check(focus == nullptr || focus == main || world.manager->IsWindowValid(focus),
          "the keyboard is with a window that went");
    return 0;
}
