// cVX9ViewInputControl, the common base of the city view's tools: reference counting, the
// control's id, its cursor (by id from the window manager's cursor manager, or given), its link to
// the city view window and to the window manager, mouse capture, the on-top test and the way a tool
// ends itself (EndInput asks the view to remove the current control). Every event handler answers
// false, so a tool overrides only the events it uses.
//
// A tool sets its id and cursor id, then runs the base Init; its Shutdown cleans up first, then runs
// the base Shutdown. Init and Shutdown may run again on the same object: each pair takes and gives
// back the view, the window manager and the cursor. Main thread only.
#pragma once

#include "view/vx9_view_input_control_interface.h"

class cIKWWinMgr;
class cIVX9View3DWin;

class cVX9ViewInputControl : public cIVX9ViewInputControl {
public:
    cVX9ViewInputControl() = default;
    cVX9ViewInputControl(const cVX9ViewInputControl&) = delete;
    cVX9ViewInputControl& operator=(const cVX9ViewInputControl&) = delete;
    virtual ~cVX9ViewInputControl();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // At a count of 0 or 1 the control is shut down and destroyed (FinalRelease).
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    uint32 GetID() const override { return mID; }
    void SetID(uint32 id) override { mID = id; }
    cIKWCursor* GetCursor() const override { return mCursor; }
    void SetCursor(cIKWCursor* cursor) override;
    // A cursor id the cursor manager does not know changes nothing.
    void SetCursor(uint32 cursorId) override;
    void SetWindow(cIKWWin* window) override { mWindow = window; }
    bool IsSelfScrollingView() const override { return false; }
    bool ShouldStack() const override { return true; }

    bool OnCharacter(char) override { return false; }
    bool OnKeyDown(uint32, uint32) override { return false; }
    bool OnKeyUp(uint32, uint32) override { return false; }
    bool OnMouseDownL(int32, int32, uint32) override { return false; }
    bool OnMouseDownR(int32, int32, uint32) override { return false; }
    bool OnMouseUpL(int32, int32, uint32) override { return false; }
    bool OnMouseUpR(int32, int32, uint32) override { return false; }
    bool OnMouseMove(int32, int32, uint32) override { return false; }
    bool OnMouseWheel(int32, int32, uint32, int32) override { return false; }
    bool OnMouseExit() override { return false; }
    void Activate() override {}
    void Deactivate() override {}
    bool AmCapturing() const override;

    // Asks the view to remove its current control (with the next control's cursor and the change
    // message); nothing without a view.
    virtual void EndInput();
    // Plays the game's result sound of the id; 0, or no sound system, plays nothing.
    virtual void PlayResultSound(int32 soundId);

    bool IsInitialised() const { return mInitialised; }
    uint32 GetCursorID() const { return mCursorID; }
    cIKWWin* GetWindow() const { return mWindow; }
    cIVX9View3DWin* GetView() const { return mView; }

protected:
    virtual void FinalRelease();
    bool SetCapture();
    bool ReleaseCapture();
    // True when the view's current control is this one.
    bool IsOnTop() const;
    // The base passes every key on to the window.
    bool IsKeyToBePassed(uint32 key, uint32 modifiers) const;
    void SetCursorID(uint32 cursorId) { mCursorID = cursorId; }

private:
    bool mInitialised = false;
    uint32 mRefCount = 0;
    uint32 mID = 0;
    uint32 mCursorID = 0;
    cIKWCursor* mCursor = nullptr; // one reference
    cIKWWin* mWindow = nullptr;    // not referenced
    cIVX9View3DWin* mView = nullptr;
    cIKWWinMgr* mWinMgr = nullptr;
};
