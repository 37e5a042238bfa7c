// The display the game runs on: which display, its usable video modes, the main window and the
// screen context OpenGL draws into. Start-up calls Initialize once; the driver's video-mode code
// opens and releases the window around a mode (SetupDisplay, ReleaseDisplay) and the OpenGL start-up
// makes, swaps and releases the screen context through it.
//
// The display's choice lives in the platform preferences: "display.index", "display.rect",
// "display.remember" and "display.frequency" (refresh rate in hertz); "32-bit-z-buffer" asks for a
// 32-bit depth buffer. Statuses are 0 for success and negative numbers for failures.
#pragma once

#include <string>

#include "ground/types.h"

namespace MacDisplay {

inline constexpr int32 kStatusNotInitialized = -50;
inline constexpr int32 kStatusCancelled = -128;
inline constexpr int32 kStatusNoWindow = -192;
inline constexpr int32 kStatusNoModes = -4960;
inline constexpr int32 kStatusNothingPending = 1;

// The smallest size any mode, window or screen has: the game's screens are laid out for it.
inline constexpr int32 kSmallestModeWidth = 800;
inline constexpr int32 kSmallestModeHeight = 600;

struct Resolution {
    int32 width = 0;
    int32 height = 0;
    int32 bitsPerPixel = 0;
    bool windowOnly = false; // a size for a window that no mode of the display has
};

// The screen context: the GL context of the main window.
struct OpaqueContextRef {
    uint32 rendererId = 0;
    uint8 swapAllowed = 0;
    bool hasAuxBuffer = false;
    int32 depthBits = 0;
    int32 stencilBits = 0;
    // Waits for GL to finish, then makes the number of swaps even.
    void Sync();
};

// Chooses the display: a remembered one that is still there (unless Shift is held), else the
// player's pick (DisplayPicker), else the stored one when it is still there, else the first. Writes
// the choice back and lists the display's modes. 0; kStatusCancelled when the player cancelled the
// pick; kStatusNoModes when the display lists no usable mode.
int32 Initialize();
bool IsInitialized();
// Where the player is to choose in the toolkit's map dialog, Initialize opens the game on the stored
// display (or the first) and leaves the choice pending; the application asks it once its window and
// toolkit are up. RunPendingDisplayChoice shows the map (the platform's choice box when the map
// cannot be shown), moves the main window to the display chosen and stores the choice: 0 then;
// kStatusCancelled when the player cancelled (the game stays where it opened and nothing is
// stored); kStatusNoWindow when the window could not move; the picker's kStatusNoDialog when
// nothing could be shown; kStatusNothingPending when no choice was pending.
bool IsDisplayChoicePending();
int32 RunPendingDisplayChoice();
// Forgets everything Initialize found (tests).
void Reset();

// Makes the main window for a mode: in a window or full screen, width x height, hidden until the
// mode is set. 0; kStatusNotInitialized before Initialize; kStatusNoWindow when no window could be
// made (the reason is kept, see LastError).
int32 SetupDisplay(bool windowMode, int32 width, int32 height);
// Destroys the main window.
void ReleaseDisplay();
bool HasMainWindow();
bool IsWindowMode();
int32 GetDisplayIndex();
// The main window's rectangle on the desktop and its client rectangle (0, 0, width, height).
bool GetWindowRect(int32& left, int32& top, int32& right, int32& bottom);
bool GetClientRect(int32& width, int32& height);
// The reason the last window or context could not be made.
const std::string& LastError();

// With a main window, its size raised to at least 800 x 600; else the display's size. The depth is
// the display's, taken the first time it is asked for.
void GetCurrentMode(int32& width, int32& height, int32& depth);
// Sizes the main window for the mode and shows it.
void SetMode(int32 width, int32 height, int32 depth);
// The main window in a window keeps a size it was given from outside, and the mode in use now draws
// a picture of `width` x `height` in it; the window itself is not resized. False without a window
// or in full screen.
bool FollowWindowSize(int32 width, int32 height);
// The size the game asks for its window (or for the window a full-screen game falls back to). A
// window can have any size that fits on the display, so the modes list it beside the display's own
// sizes and the standard window sizes (at the display's depth) when it is at least 800 x 600 and
// fits; a size that does not is not listed. A display smaller than 800 x 600 lists a window of 800 x
// 600 all the same. A size no other mode has is for a window only. 0 x 0 asks for none. Set before
// Initialize (set later, the modes are listed again).
void SetRequestedWindowSize(int32 width, int32 height);
int32 GetNumModes();
bool GetNthMode(int32 n, int32& width, int32& height, int32& depth);
// Whether the mode at an index is for a window only (no full screen of that size exists).
bool IsWindowOnlyMode(int32 n);
// Changes whenever the modes are listed again (another display chosen, another window size asked
// for), so that a copy of the list knows it is out of date.
uint32 ModeListGeneration();

// The GL context of the main window with a depth buffer of `depthBits` (32 when the preference
// "32-bit-z-buffer" is on); null when none can be made. It becomes the screen context.
OpaqueContextRef* CreateScreenContext(int32 depthBits, bool& hasAuxBuffer);
// Releases the context and sets the reference to null.
void ReleaseContext(OpaqueContextRef*& context);
// Presents the back buffer, unless swaps are switched off.
void SwapContext(OpaqueContextRef* context);
// Off while something else owns the screen (a movie); swaps are skipped.
void SetSwapEnable(bool enable);
uint32 SwapCount();
// Video and texture memory in bytes, 16 MB each when the GL does not say.
void GetVideoMemoryInfo(uint32& total, uint32& free);

} // namespace MacDisplay
