// A window that writes what happens to it into a journal shared by the test: the messages its
// handlers receive, its paints and its death. Handlers answer `handles` and may run a test's hook
// first. Useful for any test that needs to see which window got what, in which order. It keeps the
// window's own DoMessage, as most windows do; PreviewProbeWin has one of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/base/win/kw_win.h"

namespace uitest {

using WinJournal = std::vector<std::string>;

class ProbeWin : public cKWWin {
public:
    ProbeWin(WinJournal& journal, std::string name, uint32 id = 0) : mJournal(journal), name(std::move(name)) {
        SetID(id);
    }
    ProbeWin(cIKWWinMgr* manager, cIKWKeyboard* keyboard, WinJournal& journal, std::string name)
        : cKWWin(manager, keyboard), mJournal(journal), name(std::move(name)) {}
    ~ProbeWin() override { mJournal.push_back(name + " dies"); }

    bool KWPaint() override {
        mJournal.push_back(name + " paint");
        if (onPaint)
            onPaint(*this);
        return true;
    }
    bool KWOnCommand(uint32 id, uintptr_t argument) override {
        return Note("command " + std::to_string(id), argument);
    }
    bool KWOnKeyDown(uint32 key, uint32) override { return Note("key " + std::to_string(key)); }
    bool KWOnKeyUp(uint32 key, uint32) override { return Note("keyup " + std::to_string(key)); }
    bool KWOnCharacter(char c) override { return Note(std::string("char ") + c); }
    bool KWOnMouseDownL(int32 x, int32 y, uint32) override { return Note(At("downL", x, y)); }
    bool KWOnMouseDownR(int32 x, int32 y, uint32) override { return Note(At("downR", x, y)); }
    bool KWOnMouseUpL(int32 x, int32 y, uint32) override { return Note(At("upL", x, y)); }
    bool KWOnMouseMove(int32 x, int32 y, uint32) override { return Note(At("move", x, y)); }
    bool KWOnMouseWheel(int32 x, int32 y, uint32 flags, int32 delta) override {
        return Note(At("wheel", x, y) + " " + std::to_string(flags) + " " + std::to_string(delta));
    }
    bool KWOnSetFocus(cIKWWin* previous) override {
        Note("focus from " + NameOf(previous));
        return cKWWin::KWOnSetFocus(previous);
    }
    bool KWOnKillFocus(cIKWWin* next) override { return Note("blur to " + NameOf(next)); }
    bool KWOnCaptureChanged(cIKWWin* previous, cIKWWin* next) override {
        return Note("capture " + NameOf(previous) + ">" + NameOf(next));
    }
    bool KWOnMouseEnter(cIKWWin* left) override { return Note("enter from " + NameOf(left)); }
    bool KWOnMouseExit(cIKWWin* entered) override { return Note("exit to " + NameOf(entered)); }

    static std::string NameOf(cIKWWin* window) {
        auto* probe = dynamic_cast<ProbeWin*>(static_cast<cKWWin*>(window));
        return window == nullptr ? "none" : probe != nullptr ? probe->name : "win";
    }

    WinJournal& mJournal;
    std::string name;
    bool handles = true;
    std::function<void(ProbeWin&)> onMessage;
    std::function<void(ProbeWin&)> onPaint;

protected:
    static std::string At(const char* what, int32 x, int32 y) {
        return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
    }
    bool Note(const std::string& what, uintptr_t = 0) {
        mJournal.push_back(name + " " + what);
        if (onMessage)
            onMessage(*this);
        return handles;
    }
};

// A probe with a DoMessage of its own (every message it gets passes through it), which also notes
// the key preview and not-handled messages.
class PreviewProbeWin : public ProbeWin {
public:
    using ProbeWin::ProbeWin;
    bool DoMessage(cKWMessage& message) override {
        if (message.type == nKWWinMsg::kKeyPreview || message.type == nKWWinMsg::kKeyNotHandled) {
            Note((message.type == nKWWinMsg::kKeyPreview ? "preview " : "unhandled ") +
                 std::to_string(uint32(message.data2)));
            return message.type == nKWWinMsg::kKeyPreview ? takesPreview : takesUnhandled;
        }
        ++messagesThroughDoMessage;
        return cKWWin::DoMessage(message);
    }
    bool takesPreview = false;
    bool takesUnhandled = false;
    int messagesThroughDoMessage = 0;
};

} // namespace uitest
