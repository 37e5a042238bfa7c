// Whether the cursor on screen is one the platform shows (a colour or system cursor), as opposed to
// one the graphic system draws into the frame. The cursors set it when they are shown; the canvas
// answers the platform event handler with it, which hides the platform's pointer over the game's
// window only while the game draws its own.
#pragma once

namespace gfx2d {

bool IsPlatformCursorShown();
void SetPlatformCursorShown(bool shown);

} // namespace gfx2d
