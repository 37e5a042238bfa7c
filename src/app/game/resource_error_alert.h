// The alert that tells the player the game's data cannot be found or is damaged, in the player's
// language, and the plain operating-system alert it is shown with.
#pragma once

#include "ground/types.h"

class cIKWString;

// Shows the message in the platform's alert (and on the console). The caption is not shown: the
// alert carries the program's name.
void VX9OSMessageBoxAlert(const cIKWString& message, const cIKWString& caption);

// The missing-game-data message for a language id (ids without a text of their own, and any id above
// 20, take the English one), as UTF-8.
const char* VX9ResourceErrorText(uint32 languageId);
// Shows that message.
void VX9DisplayResourceError(uint32 languageId);
