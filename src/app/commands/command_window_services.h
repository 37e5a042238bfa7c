// The window toolkit's and the canvas's side of the text-command sets
// (framework/commands/command_set_services.h): the window manager's windows, made from UI scripts,
// run modally, posted to and destroyed, and the canvas's input, into which the commands put mouse
// and key messages as the player would. The application installs both with its other sides and
// removes them at shutdown.
//
// The window commands see the toolkit's windows through small faces, one per window, each holding
// a reference to its window. The faces are kept while their windows live, so that a face handed out
// during a command stays valid for the whole command (a modal run included); a face whose window
// nobody else holds any more is let go of the next time a command starts from the main window.
// Main thread only.
#pragma once

#include <map>
#include <memory>

#include "framework/commands/command_set_services.h"

class cIKWWin;
class cCommandWindowFace;

class cVX9CommandWindowManager final : public cIKWCommandWindowManager {
public:
    cVX9CommandWindowManager();
    ~cVX9CommandWindowManager() override;
    cVX9CommandWindowManager(const cVX9CommandWindowManager&) = delete;
    cVX9CommandWindowManager& operator=(const cVX9CommandWindowManager&) = delete;

    // The window manager's main window; null without a window manager or a main window.
    cIKWCommandWindow* GetMainWindow() override;
    cIKWCommandWindow* CreateWindowFromScript(uint32 instance, cIKWCommandWindow* parent, uint32 id) override;
    void DestroyWindow(cIKWCommandWindow* window) override;
    // The window manager's modal result; kKWModalFailed as a signed value without a window manager.
    int32 DoModalWin(cIKWCommandWindow* window) override;
    void PostMessageToTarget(cIKWCommandWindow* window, const cKWMessage& message) override;
    // -1 without a window manager or when no box could be made.
    int32 KWMsgBox(const cJNString& text, const cJNString& caption, uint32 style, bool flag,
                   uint32 id) override;

    // The face of a toolkit window (null for null); for the tests and the faces themselves.
    cIKWCommandWindow* FaceOf(cIKWWin* window);
    // The number of faces kept.
    size_t FaceCount() const { return mFaces.size(); }

private:
    // Lets go of the faces whose windows only they still hold.
    void DropFacesOfGoneWindows();
    static cIKWWin* WindowOf(cIKWCommandWindow* face);

    std::map<cIKWWin*, std::unique_ptr<cCommandWindowFace>> mFaces;
};

// The canvas's cursor position and message server, and the graphic system's cursor emulation.
class cVX9CommandInput final : public cIKWCommandInput {
public:
    // (0, 0) without a canvas.
    void GetLastCursorPosition(int32& x, int32& y) const override;
    // Each message is sent at once on the canvas's message server (message server 2 without a
    // canvas); nothing is sent without either. A character message past ASCII goes out as the
    // character's UTF-8 bytes, one message each, as typed characters do.
    void SendMouseMessage(uint32 event, int32 x, int32 y, uint32 flags, int32 wheelDelta) override;
    void SendKeyMessage(uint32 event, uint32 key, uint32 flags, uint32 repeatCount) override;
    void EnableCursorEmulation(bool on) override;
    // The game leaves the platform's cursor to the graphic system's cursor emulation: nothing to do.
    void ShowSystemCursor(bool show) override {}
};
