// What the three command sets need of the game around them, declared in one place.
//
// The window manager, the canvas, the city and its tools, the script server and the rest belong to
// subsystems that install their side here when they start (and remove it when they stop); tests
// install fakes. Every member is optional: a null member means "that service is absent", and a
// command that needs it fails with status 2 and a log line.
//
// The installer owns the objects it installs and keeps them alive until it installs another set or
// clears them. Window pointers handed out by the window interfaces are not owned by the caller and
// stay valid for the duration of one command.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "ground/types.h"
#include "util/data/jn_cell_map.h"
#include "util/text/jn_string.h"

struct cKWMessage;

// ---- Windows (window toolkit and standard controls) ----

class cIKWCommandWindow {
public:
    virtual ~cIKWCommandWindow() = default;
    // The first window with the id among this window's descendants; null when none.
    virtual cIKWCommandWindow* GetChildWindowFromIDRecursive(uint32 id) = 0;
    virtual int32 GetW() const = 0;
    virtual int32 GetH() const = 0;
    // Converts a point in the window's coordinates to screen (canvas) coordinates in place.
    virtual void WindowToScreenCoordinates(int32& x, int32& y) const = 0;
    virtual void KWWinMoveTo(int32 x, int32 y) = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void SetCaption(const cJNString& text) = 0;
    virtual bool IsButton() const = 0;
    virtual bool IsListBox() const = 0;
    virtual bool IsGrid() const = 0;
    // The list box's selection (only for a list box).
    virtual void SetListBoxSelection(int32 index, bool flag) = 0;
    // Makes the grid cell (a, b) the grid's only selection (only for a grid).
    virtual bool SetGridSelection(int32 a, int32 b) = 0;
};

class cIKWCommandWindowManager {
public:
    virtual ~cIKWCommandWindowManager() = default;
    virtual cIKWCommandWindow* GetMainWindow() = 0;
    // Builds the window tree of the UI script resource (type 0, group 0x96A006B0, `instance`) under
    // the parent and gives its top window the id; null when it cannot be made. The window belongs
    // to the window manager.
    virtual cIKWCommandWindow* CreateWindowFromScript(uint32 instance, cIKWCommandWindow* parent,
                                                      uint32 id) = 0;
    virtual void DestroyWindow(cIKWCommandWindow* window) = 0;
    // Runs the window modally (the game keeps running) and returns its modal result.
    virtual int32 DoModalWin(cIKWCommandWindow* window) = 0;
    // Queues the message for the window's DoMessage on a later tick.
    virtual void PostMessageToTarget(cIKWCommandWindow* window, const cKWMessage& message) = 0;
    // Shows a modal message box and returns the chosen button (-1 when it could not be made).
    virtual int32 KWMsgBox(const cJNString& text, const cJNString& caption, uint32 style, bool flag,
                           uint32 id) = 0;
};

// ---- Synthesised input (canvas, graphic system, platform cursor) ----

class cIKWCommandInput {
public:
    virtual ~cIKWCommandInput() = default;
    // The last cursor position the canvas recorded, in canvas coordinates.
    virtual void GetLastCursorPosition(int32& x, int32& y) const = 0;
    // Sends a mouse message (events 7 left down, 10 left up, 13 moved, 14 wheel) on message server 2.
    virtual void SendMouseMessage(uint32 event, int32 x, int32 y, uint32 flags, int32 wheelDelta) = 0;
    // Sends a key message (events 4 character, 5 key down, 6 key up) on message server 2.
    virtual void SendKeyMessage(uint32 event, uint32 key, uint32 flags, uint32 repeatCount) = 0;
    // The graphic system's drawing of the cursor by the game itself.
    virtual void EnableCursorEmulation(bool on) = 0;
    // Shows or hides the platform's cursor.
    virtual void ShowSystemCursor(bool show) = 0;
};

// ---- The open city and its tools ----

class cIKWCommandNetworkTool {
public:
    virtual ~cIKWCommandNetworkTool() = default;
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    // Lays the network from cell (x1, z1) to cell (x2, z2) as a completed drag of the tool would.
    virtual bool PlaceNetworkOccupants(int32 x1, int32 z1, int32 x2, int32 z2) = 0;
    // Begins the use of the tool's user-interface part; false when it has none. EndUITool ends it.
    virtual bool BeginUITool() = 0;
    virtual void EndUITool() = 0;
};

class cIKWCommandCity {
public:
    virtual ~cIKWCommandCity() = default;
    // The city's size in cells; cell coordinates run from 0 to size - 1.
    virtual int32 GetCellCountX() const = 0;
    virtual int32 GetCellCountZ() const = 0;
    // The network manager's own tool for the type (0 to 12); null when there is none.
    virtual cIKWCommandNetworkTool* GetNetworkTool(int32 type) = 0;
    virtual bool HasLotConfiguration(uint32 id) const = 0;
    // Makes the lot placement control for the configuration, places the lot at the world position
    // with the orientation and ends the control; `cells` receives the cells used. False when the
    // control cannot be used or the lot was not placed.
    virtual bool PlaceLot(uint32 lotConfigurationId, float x, float y, float z, int32 orientation, bool flag,
                          VX9Rect<int32>& cells) = 0;
};

class cIKWCommandZoneManager {
public:
    virtual ~cIKWCommandZoneManager() = default;
    virtual bool PlaceZone(const VX9CellRegion<int32>& region, int32 zoneType, bool f1, bool f2, bool f3,
                           bool f4, bool f5, int64& cost) = 0;
};

class cIKWCommandDemolition {
public:
    virtual ~cIKWCommandDemolition() = default;
    virtual bool DemolishRegion(const VX9CellRegion<int32>& region, int32 privilege, uint32 effect,
                                int64& cost) = 0;
};

class cIKWCommandTerrain {
public:
    virtual ~cIKWCommandTerrain() = default;
    virtual float GetAltitude(float x, float z) const = 0;
};

class cIKWCommandCamera {
public:
    virtual ~cIKWCommandCamera() = default;
    virtual void GetViewTargetPosition(float& x, float& y, float& z) const = 0;
    // Moves the view target; refuses a point with a NaN component.
    virtual bool SetViewTargetPosition(float x, float y, float z) = 0;
    // Projects the world point through the camera; x and y receive viewport pixels.
    virtual void ProjectPointToViewportCoordinates2D(float point[3]) const = 0;
};

// ---- Scripts, resources, cheats, occupants ----

class cIKWCommandScriptServer {
public:
    virtual ~cIKWCommandScriptServer() = default;
    // Start a script; the script id, -1 when it could not start.
    virtual int32 RunScriptString(const cJNString& script, const cJNString& name,
                                  const cJNString& arguments) = 0;
    // The script id; 0 when the file cannot be read, -1 when the script could not start.
    virtual int32 RunScriptFile(const cJNString& path, const cJNString& arguments) = 0;
    virtual int32 GetCurrentRunningScriptID() const = 0;
    virtual void SetScriptAutoYieldEnabled(int32 id, bool enabled) = 0;
};

class cIKWCommandResources {
public:
    virtual ~cIKWCommandResources() = default;
    // The size of the record with the key; 0 when no segment holds it.
    virtual uint32 GetRecordSize(uint32 type, uint32 group, uint32 instance) const = 0;
    // Reads the whole record; false when it cannot be read.
    virtual bool ReadRecord(uint32 type, uint32 group, uint32 instance, std::string& out) const = 0;
};

class cIKWCommandCheats {
public:
    virtual ~cIKWCommandCheats() = default;
    // Runs a cheat text; true and the cheat's id when one was recognised.
    virtual bool DoDefaultCheatCodeProcessing(const cJNString& text, uint32& id) = 0;
};

class cIKWCommandOccupants {
public:
    virtual ~cIKWCommandOccupants() = default;
    // The number of occupants that a text occupant filter specification selects; false (and 0)
    // when they could not be counted (no occupant manager runs, or no memory for the count).
    virtual bool CountOccupants(const std::vector<cJNString>& specification, uint32& count) = 0;
};

// ---- The application ----

class cIKWCommandApp {
public:
    enum eDirectory {
        kApp,
        kData,
        kUserData,
        kPlugin,
        kUserPlugin,
        kRegions,
        kMyVell,
        kAlbum,
        kTestScripts,
        kTemp,
    };
    virtual ~cIKWCommandApp() = default;
    virtual void GetDirectory(eDirectory which, cJNString& out) const = 0;
    virtual int32 GetAppState() const = 0;
    virtual uint32 GetFrameCount() const = 0;
    virtual float GetFrameRate() const = 0;
    virtual bool GetPopupModalDialogsSafe() const = 0;
    virtual bool GetPopupModalDialogsEnabled() const = 0;
    virtual void SetPopupModalDialogsEnabled(bool enabled) = 0;
};

struct cKWCommandSetServices {
    cIKWCommandWindowManager* windowManager = nullptr;
    cIKWCommandInput* input = nullptr;
    // The open city; null on the region screen and while no city is open.
    cIKWCommandCity* city = nullptr;
    cIKWCommandZoneManager* zoneManager = nullptr;
    cIKWCommandDemolition* demolition = nullptr;
    cIKWCommandTerrain* terrain = nullptr;
    cIKWCommandCamera* camera = nullptr;
    cIKWCommandScriptServer* scriptServer = nullptr;
    cIKWCommandResources* resources = nullptr;
    cIKWCommandCheats* cheats = nullptr;
    cIKWCommandOccupants* occupants = nullptr;
    cIKWCommandApp* app = nullptr;
    // The wall clock for dates and times of day; null: the C library's `time`.
    std::function<std::time_t()> wallClock;
    // Blocks for about `ms` milliseconds between the steps of a cursor move that waits; null: the
    // platform sleep. Tests install one that advances their clock.
    std::function<void(uint32 ms)> sleep;
};

// Replaces the installed services (all members at once). Main thread.
void KWSetCommandSetServices(const cKWCommandSetServices& services);
// Clears every member.
void KWClearCommandSetServices();
const cKWCommandSetServices& KWGetCommandSetServices();

// True when a city is open.
bool VX9GetIsInCity();
