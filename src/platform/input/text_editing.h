// Text being composed by the platform's input method (SDL's text-editing events): the composition
// string as it stands, in UTF-8, with the cursor's position and the length of the selection within
// it, counted in characters. An empty text means the composition ended (typed text itself arrives
// as ordinary text input). One receiver may listen; the frame loop and nested event loops call it
// for each such event, before the installed event handler. Main thread.
#pragma once

#include <string>

#include "ground/types.h"

union SDL_Event;

namespace platform {

struct TextEditing {
    std::string text;
    int32 cursor = 0;
    int32 selectionLength = 0;
};

using TextEditingHandler = void (*)(const TextEditing& editing, void* context);

// Installs the receiver (null: none).
void SetTextEditingHandler(TextEditingHandler handler, void* context);
// True, after passing it to the receiver, when the event is a text-editing event: the short form,
// whose text SDL cuts to its event's buffer (ten CJK characters), or the extended form, whose text
// is whole (the display asks for it; the one who takes the event off the queue frees its text).
bool DeliverTextEditing(const SDL_Event& event);

} // namespace platform
