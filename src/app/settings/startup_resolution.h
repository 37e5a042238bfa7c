// The start-up sizes the game accepts, and the standard size that replaces any other. With custom
// resolutions allowed (the switch "CustomResolution" on) every size is accepted.
#pragma once

#include "ground/types.h"

bool VX9IsStartupResolutionOK(uint32 width, uint32 height, bool customAllowed);
void VX9FixStartupResolution(uint32& width, uint32& height, bool customAllowed);
