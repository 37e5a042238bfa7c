// The platform's mouse pointers: colour cursors made from pixels with a click point, the system's
// own cursors by kind, which one is shown, and where the pointer is over the game's window.
//
// A cursor is an opaque handle. Colour cursors belong to their maker, who frees them; system
// cursors are made once and kept for the program's life. Without a video driver that can show
// cursors every maker answers null and the game draws its cursor into the frame itself. Main
// thread only.
#pragma once

#include "ground/types.h"

namespace platform {

using CursorHandle = void*;

enum class SystemCursor { kArrow, kIBeam, kCrosshair, kWait, kHand, kNo };

// A cursor of `width` x `height` pixels given as native 0xAARRGGBB words, row by row (alpha 0 is
// transparent), clicking at (hotX, hotY); null when the platform cannot make it.
CursorHandle CreateColorCursor(const uint32* argb, int32 width, int32 height, int32 hotX, int32 hotY);
void FreeCursor(CursorHandle cursor);
// The system's cursor of that kind, or null.
CursorHandle GetSystemCursor(SystemCursor kind);
// Frees the system cursors made so far; the display calls it before the video driver stops.
void ReleaseSystemCursors();
// Shows the cursor (null: nothing changes); false when it could not be shown.
bool SetCursor(CursorHandle cursor);
// Shows the platform's default arrow.
void SetDefaultCursor();
// The pointer's position in the game window's coordinates; false without a video driver.
bool GetMousePosition(int32& x, int32& y);

} // namespace platform
