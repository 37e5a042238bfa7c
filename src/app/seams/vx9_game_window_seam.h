// What the city's life cycle needs of the game's windows: the scripted dialogs, the generic notice
// and question, the top-level window's screens, a redraw, the terrain-image picker and the city
// view's zoom and rotation. The window toolkit and the game's windows install an implementation
// once they exist (the application installs the part the game has, app/game/game_window_calls.h); while
// none is installed every call answers "nothing shown": a dialog answers 0 (or no), the screens are
// not made, the picker chooses nothing and the view has no zoom to keep.
//
// The free functions are what the game calls. They also apply the player's pop-up setting: while
// modal pop-ups are disabled a scripted dialog answers 0, a question answers no and a notice is not
// shown, whatever is installed.
#pragma once

#include "ground/types.h"

class cIKWString;
class cIKWWin;
class cJNString;

class cIVX9GameWindowSeam {
public:
    virtual ~cIVX9GameWindowSeam() = default;

    // Runs the UI script's window modally; the id of the button that ended it, 0 when none.
    virtual uint32 DoScriptedModalDialog(uint32 scriptId, uint32 windowId) = 0;
    virtual void GenericNotificationDialog(const cIKWString& title, const cIKWString& text) = 0;
    // True when the player pressed the yes button.
    virtual bool GenericConfirmationDialog(const cIKWString& title, const cIKWString& text) = 0;

    // The top-level window's screens; false when the window does not exist.
    virtual bool DestroyCurrentScreen() = 0;
    virtual bool CreateCityScreen() = 0;
    virtual bool CreateRegionScreen() = 0;
    // Draws one frame through the graphic system.
    virtual void Draw() = 0;

    // Runs the height-field picker modally, starting in `folder`. Non-zero when the player closed it
    // with a choice of folder (`folder` then holds the folder shown last); `path` is the chosen file,
    // empty when none was selected.
    virtual uint32 RunTerrainFilePicker(cJNString& folder, cJNString& path) = 0;

    // The city view's zoom and rotation; false when there is no view.
    virtual bool GetViewZoomAndRotation(int32& zoom, int32& rotation) = 0;
    virtual void SetViewZoomAndRotation(int32 zoom, int32 rotation) = 0;

    // The window's id (0 for none) and the window manager's posted messages to a window.
    virtual uint32 GetWindowID(cIKWWin* window) = 0;
    virtual bool PostWindowMessage(uint32 kind, cIKWWin* window, uint32 value) = 0;
};

// Installs the game windows' implementation (not owned); null removes it. Main thread.
void VX9SetGameWindowSeam(cIVX9GameWindowSeam* seam);
cIVX9GameWindowSeam* VX9GetGameWindowSeam();

namespace nVX9UI {

uint32 DoScriptedModalDialog(uint32 scriptId, uint32 windowId);
void GenericNotificationDialog(const cIKWString& title, const cIKWString& text);
bool GenericConfirmationDialog(const cIKWString& title, const cIKWString& text);
bool DestroyCurrentScreen();
bool CreateCityScreen();
bool CreateRegionScreen();
void DrawScreen();
uint32 RunTerrainFilePicker(cJNString& folder, cJNString& path);
bool GetViewZoomAndRotation(int32& zoom, int32& rotation);
void SetViewZoomAndRotation(int32 zoom, int32 rotation);
uint32 GetWindowID(cIKWWin* window);
bool PostWindowMessage(uint32 kind, cIKWWin* window, uint32 value);

} // namespace nVX9UI
