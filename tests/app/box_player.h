// A player for the started game's message boxes (the notice and the question): while it lives, it
// answers each box that begins its modal run with the next of its keys, pressed through SDL's
// queue and the platform's input as the player's keyboard would, and notes the box's title, text
// and buttons as the key reaches it. A box it has no key left for is ended with a code of no
// button, so that a box nobody expected fails a test rather than hangs it. A kCloseWindow among the
// keys closes the game's window while the box is up (as the close box or SIGTERM does), which asks
// `quit`; the box is left up, for `quit` to answer if the quit leaves it so. It needs no clock: the
// city tests run on a fake one.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/platform_input.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/messages/kw_message.h"
#include "ground/auto_ref_count.h"
#include "ground/kw_unknown.h"
#include "os/system_lock.h"
#include "platform/input/input_events.h"
#include "platform/loop/frame_loop.h"
#include "ui/base/controls/control_faces.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/dialogs/message_box.h"

class BoxPlayer {
public:
    // What the player saw of a box.
    struct Seen {
        std::string title;
        std::string text;
        std::vector<uint32> buttons;
    };
    static constexpr uint32 kUnanswered = 0x7e57;
    // Not a key: the window's close, queued in place of the box's key.
    static constexpr SDL_Scancode kCloseWindow = SDL_NUM_SCANCODES;

    explicit BoxPlayer(std::vector<SDL_Scancode> answers = {}) : mWatch(new cWatch(*this)) {
        keys = std::move(answers);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        platform::SetInputEventHandler([this](const platform::InputEvent& e) {
            if (e.kind == platform::InputKind::kKeyDown)
                LookAtBox();
            mInput.HandleEvent(e);
        });
        if (cIKWMessageServer* server = JN::MS())
            server->AddNotification(mWatch, kKWModalBeginMessage);
    }
    ~BoxPlayer() {
        if (cIKWMessageServer* server = JN::MS())
            server->RemoveNotification(mWatch, kKWModalBeginMessage);
        platform::SetInputEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        while (MacGlobals::IsSystemLocked())
            MacGlobals::UnlockSystem();
    }
    BoxPlayer(const BoxPlayer&) = delete;
    BoxPlayer& operator=(const BoxPlayer&) = delete;

    // The box on the main window now, if any.
    static cKWWinMsgBox* Box() {
        cIKWWinMgr* manager = JN::WM();
        cIKWWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
        cIKWWin* w = main != nullptr ? main->GetChildWindowFromID(cKWWinMsgBox::kBoxID) : nullptr;
        return w != nullptr ? dynamic_cast<cKWWinMsgBox*>(w) : nullptr;
    }
    // A key pressed and let go, queued.
    static void Press(SDL_Scancode scan) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = scan;
            e.key.keysym.sym = SDL_GetKeyFromScancode(scan);
            SDL_PushEvent(&e);
        }
    }

    std::vector<SDL_Scancode> keys; // the answers still to give, first first
    std::vector<Seen> seen;         // one a box, in order
    std::function<bool()> quit;     // what the window's close asks; no quit without it

private:
    class cWatch final : public cIKWMessageTarget, public cJNRefCount {
    public:
        explicit cWatch(BoxPlayer& player) : mPlayer(player) {}
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
        bool DoMessage(cKWMessage& m) override {
            mPlayer.Begins(reinterpret_cast<cIKWWin*>(m.data2));
            return true;
        }

    private:
        BoxPlayer& mPlayer;
    };

    void Begins(cIKWWin* window) {
        auto* box = window != nullptr ? dynamic_cast<cKWWinMsgBox*>(window) : nullptr;
        if (box == nullptr)
            return;
        seen.push_back(Seen{box->GetCaption()->Data(), "", {}});
        if (!keys.empty() && keys.front() == kCloseWindow) {
            keys.erase(keys.begin());
            SDL_Event close{};
            close.type = SDL_QUIT;
            SDL_PushEvent(&close);
            return;
        }
        if (keys.empty()) {
            JN::WM()->EndModal(box, kUnanswered);
            return;
        }
        Press(keys.front());
        keys.erase(keys.begin());
    }
    // The box as the key reaches it, laid out and with the keyboard.
    // The box with the keyboard is the innermost one, when a box was shown as another was up.
    void LookAtBox() {
        cIKWWin* focus = JN::WM() != nullptr ? JN::WM()->KWGetFocus() : nullptr;
        cKWWinMsgBox* box = focus != nullptr ? dynamic_cast<cKWWinMsgBox*>(focus) : nullptr;
        if (box == nullptr)
            box = Box();
        if (box == nullptr || seen.empty() || !seen.back().buttons.empty())
            return;
        Seen& s = seen.back();
        if (box->GetMessageText() != nullptr)
            s.text = box->GetMessageText()->AsIKWWin()->GetCaption()->Data();
        using B = cKWWinMsgBox;
        for (uint32 id : {B::kAbort, B::kCancel, B::kIgnore, B::kNo, B::kOK, B::kRetry, B::kYes})
            if (box->GetChildWindowFromID(id) != nullptr)
                s.buttons.push_back(id);
    }

    cJNAutoRefCount<cWatch> mWatch;
    cVX9PlatformInput mInput{[this] { return quit && quit(); }};
};
