// A recording view input control and a recording routing host for the view's tests: each control
// writes what it is told into one shared log ("A init", "B down-L" ...) and answers the events it
// is set to take; the host logs the change messages and cursors.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "view/vx9_view_input_control.h"
#include "view/vx9_view_input_routing.h"

namespace viewtest {

using Log = std::vector<std::string>;

class RecordingControl final : public cVX9ViewInputControl {
public:
    RecordingControl(std::string name, Log& log) : mName(std::move(name)), mLog(log) {}

    // Events named here are taken ("char", "key-down", "down-L", "down-R", "up-L", "up-R", "move",
    // "wheel").
    std::vector<std::string> takes;
    bool initFails = false;
    // Run inside the next handler of this kind.
    std::string duringEvent;
    std::function<void()> during;
    bool destroyed = false;
    bool* destroyedFlag = nullptr;

    ~RecordingControl() override {
        if (destroyedFlag != nullptr)
            *destroyedFlag = true;
    }

    bool Init() override {
        mLog.push_back(mName + " init");
        return !initFails && cVX9ViewInputControl::Init();
    }
    bool Shutdown() override {
        if (IsInitialised())
            mLog.push_back(mName + " shutdown");
        return cVX9ViewInputControl::Shutdown();
    }
    void Activate() override { mLog.push_back(mName + " activate"); }
    void Deactivate() override { mLog.push_back(mName + " deactivate"); }
    bool OnMouseExit() override { return Event("exit"); }
    bool OnCharacter(char) override { return Event("char"); }
    bool OnKeyDown(uint32, uint32) override { return Event("key-down"); }
    bool OnKeyUp(uint32, uint32) override { return Event("key-up"); }
    bool OnMouseDownL(int32, int32, uint32) override { return Event("down-L"); }
    bool OnMouseDownR(int32, int32, uint32) override { return Event("down-R"); }
    bool OnMouseUpL(int32, int32, uint32) override { return Event("up-L"); }
    bool OnMouseUpR(int32, int32, uint32) override { return Event("up-R"); }
    bool OnMouseMove(int32, int32, uint32) override { return Event("move"); }
    bool OnMouseWheel(int32, int32, uint32, int32) override { return Event("wheel"); }
    const std::string& Name() const { return mName; }

private:
    bool Event(const std::string& kind) {
        mLog.push_back(mName + " " + kind);
        if (kind == duringEvent && during) {
            auto run = std::move(during);
            during = nullptr;
            run();
        }
        for (const std::string& taken : takes)
            if (taken == kind)
                return true;
        return false;
    }

    std::string mName;
    Log& mLog;
};

class RecordingHost final : public cIVX9ViewInputRoutingHost {
public:
    explicit RecordingHost(Log& log) : mLog(log) {}
    cIKWWin* ControlWindow() override { return nullptr; }
    void ReleaseMouseCapture() override {}
    void ShowCursor(cIKWCursor* cursor) override { mLog.push_back(cursor != nullptr ? "cursor" : "default cursor"); }
    void PostControlChange(cIVX9ViewInputControl* old, cIVX9ViewInputControl* now) override {
        mLog.push_back("change " + NameOf(old) + "->" + NameOf(now));
    }

private:
    static std::string NameOf(cIVX9ViewInputControl* control) {
        return control != nullptr ? static_cast<RecordingControl*>(control)->Name() : "none";
    }
    Log& mLog;
};

} // namespace viewtest
