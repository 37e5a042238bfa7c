// Windows-style messages posted to the program's own event queue. They travel as SDL user events
// and come back out of the frame loop as input events of kind kWindowsMessage.
#pragma once

#include <cstdint>

#include "ground/types.h"

union SDL_Event;

namespace MacTools {

// Whether the message is one of the input messages that reach the game through the platform's own
// input events (0x1c activation, 0x100 and 0x101 key down and up, 0x200 mouse move, 0x201 and 0x202
// left button, 0x204 and 0x205 right button, 0x20a wheel), which a post refuses.
bool IsPlatformInputMessage(uint32 message);
// Posts the message with its two parameters; false, posting nothing, when the queue refuses it or
// when it is a platform input message (above). Any thread.
bool PostWindowsEvent(uint32 message, uint32 wParam, uint32 lParam);
// Posts any message, without the refusal list.
bool PostPrivateEvent(uint32 message, uint32 wParam, uint32 lParam);
// PostWindowsEvent with pointer-wide words, for messages whose words name objects of this process.
bool PostWindowsEventWide(uint32 message, uintptr_t word1, uintptr_t word2);

} // namespace MacTools

namespace platform {

// True, with the three words, when the event is a message posted above.
bool TakePostedWindowsMessage(const SDL_Event& event, uint32& message, uint32& wParam, uint32& lParam);
// The same with the words whole.
bool TakePostedWindowsMessageWide(const SDL_Event& event, uint32& message, uintptr_t& word1, uintptr_t& word2);

} // namespace platform
