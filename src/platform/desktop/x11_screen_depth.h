// The colour depth of the X screen, asked of the X server itself. SDL's X11 driver gives an indexed
// screen (PseudoColor or StaticColor, 256 colours or fewer) no pixel format, and its depth read as
// unknown; the game then looked for modes of that screen and said it had none of the size asked,
// where it is the screen's colours that no mode of the game's can show.
#pragma once

#include "ground/types.h"

namespace platform {

// The bits a pixel of the default screen of the X display SDL's X11 driver uses; 0 on another video
// driver or when the server cannot be asked.
int32 X11ScreenDepth();

} // namespace platform
