// The window command set: lets a script or a remote command line drive the user interface the way
// a player would: find, create, move, show, hide and destroy windows, press buttons, select list
// items, set window texts, show message boxes, move the cursor and synthesise key and mouse input.
//
// Synthesised input takes the road of real input (mouse and key messages on message server 2).
// While a script has declared user input off, the game draws the cursor itself and only then do
// synthesised cursor moves take effect.
#pragma once

#include "framework/commands/kw_command_set_base.h"
#include "util/system/time/jn_timer.h"

class cIKWCommandParameterSet;
class cIKWCommandWindow;
class cKWCommandArguments;

inline constexpr uint32 kKWWinCommandMoveCursorToPosition = 0x0BA11EF8;
inline constexpr uint32 kKWWinCommandMoveCursorToWindow = 0x4BA12CE5;
inline constexpr uint32 kKWWinCommandIsWindowPresent = 0xABA12CE8;
inline constexpr uint32 kKWWinCommandWaitForWindow = 0x4BA6C540;
inline constexpr uint32 kKWWinCommandCreateWindow = 0xABB17C0E;
inline constexpr uint32 kKWWinCommandMoveWindow = 0x4BB151B8;
inline constexpr uint32 kKWWinCommandShowWindow = 0xABB151C8;
inline constexpr uint32 kKWWinCommandDestroyWindow = 0xEBB151D7;
inline constexpr uint32 kKWWinCommandEnableUserInput = 0x4BA12CEE;
inline constexpr uint32 kKWWinCommandGenerateInputEvent = 0x8BA12CF2;
inline constexpr uint32 kKWWinCommandClickButton = 0xCBA12CFA;
inline constexpr uint32 kKWWinCommandSetWindowText = 0xEBA12CFD;
inline constexpr uint32 kKWWinCommandSelectListboxItem = 0x2BA12DA6;
inline constexpr uint32 kKWWinCommandMessageBox = 0x8BA12D0F;

// The resource group of the UI scripts that "KWWinCreateWindow" builds windows from.
inline constexpr uint32 kKWWinUIScriptGroup = 0x96A006B0;

class cKWWinCommandSystemSupport : public cKWCommandSystemSupport {
public:
    enum InputEventType : uint32 {
        kNoEventType = 0,
        kKey = 1,
        kCursorKey = 2,
        kChar = 3,
        kCursorMove = 4,
        kCursorWheel = 5
    };
    enum InputEventAction : uint32 { kNoAction = 0, kStroke = 1, kUp = 2, kDown = 3, kMove = 4 };
    // Modifier flags, the bits of the canvas's key flags.
    static constexpr uint32 kShift = 1;
    static constexpr uint32 kControl = 2;
    static constexpr uint32 kAlt = 4;

    // The longest time a cursor move that waits may take before it gives up and puts the cursor on
    // its target, and the longest wait for a window, in milliseconds.
    static constexpr uint32 kMaxCursorMoveMs = 30000;
    static constexpr uint32 kMaxWindowWaitMs = 30000;
    // The pause between the steps of a cursor move that waits, and between looks for a window.
    static constexpr uint32 kCursorStepMs = 50;
    static constexpr uint32 kWindowWaitStepMs = 100;

    static const cKWCommandSetEntry kCommands[];
    static const uint32 kCommandCount;

    cKWWinCommandSystemSupport();
    ~cKWWinCommandSystemSupport() override;

    bool DoMessage(cIKWMessage2* message) override;
    bool Init() override;
    bool Shutdown() override;

    // The window with the id below the main window, or below the window `parentId` when that is
    // not 0; null when there is no window manager, no main window or no such window.
    cIKWCommandWindow* GetWindow(cIKWCommandParameterSet& arguments);
    cIKWCommandWindow* GetWindow(uint32 id, uint32 parentId);

    // Moves the cursor to (x, y) at `speed` pixels per second in steps. Without waiting it makes at
    // most one step and sets status 1 in `out` while the target is not reached.
    void MoveCursorToPosition(int32 x, int32 y, float speed, bool wait, cIKWCommandParameterSet& out);
    void EnableUserInput(bool enable, bool keyboard, bool cursor);
    void GenerateInputEvent(InputEventType type, InputEventAction action, int32 a, int32 b, uint32 flags);
    // Turns a key name ("a", "F5", "pageup", "0x41", "65" …) into a key code; trims and lower-cases
    // the text it is given. 0 for a name it does not know.
    static int32 ConvertKeyStringToValue(cJNString& text);
    static InputEventType InputEventTypeFromString(const cJNString& text);
    static InputEventAction InputEventActionFromString(const cJNString& text);

    void LowLevelGetCursorScreenPosition(int32& x, int32& y);
    void LowLevelSetCursorScreenPosition(int32 x, int32 y);
    void LowLevelShowSystemCursor(bool show);

    int32 GetInputDisableCount() const { return mInputDisableCount; }
    bool IsCursorTimerRunning() const { return mCursorTimer.IsTimerRunning(); }

private:
    void DoCommand(uint32 id, cKWCommandArguments& args);
    void WaitForWindow(cKWCommandArguments& args);
    void CreateWindow(cKWCommandArguments& args);
    void GenerateInputEventCommand(cKWCommandArguments& args);

    cJNTimer mCursorTimer;
    int32 mInputDisableCount = 0;
};
