// The labels and buttons the built-in dialogs (the message box, the display picker) are put
// together from: made by the window control manager when there is one, so that they take its look,
// and otherwise the toolkit's own plain classes, so that a dialog still shows before the control
// manager is up or without it. Each comes with one reference for the caller.
#pragma once

#include "ground/types.h"

class cIKWString;
class cIKWWinBtnControl;
class cIKWWinText;

namespace nKWDialogControls {

// A label showing the text.
cIKWWinText* MakeLabel(const cIKWString& text);
// A push button or, when `check`, a check box, with the id; the manager is handed `caption` to make
// it with. Never null.
cIKWWinBtnControl* MakeButton(uint32 id, const cIKWString& caption, bool check);

} // namespace nKWDialogControls
