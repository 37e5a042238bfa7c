// Where the pointer is now, in a control's own coordinates, asked of its window manager. A control
// that repeats while a part of it is held asks this as it paints or ticks: it may have moved or
// changed from under a pointer that stayed still, and no mouse move told it so.
#pragma once

#include "ground/types.h"

class cIKWWin;

namespace nKWControls {

// False, with x and y left as they are, when the window has no manager or the manager cannot tell.
bool PointerPosition(cIKWWin* window, int32& x, int32& y);

} // namespace nKWControls
