#include "platform/input/text_editing.h"

#include <SDL.h>

#include <cstring>

namespace platform {
namespace {

TextEditingHandler gHandler = nullptr;
void* gContext = nullptr;

} // namespace

void SetTextEditingHandler(TextEditingHandler handler, void* context) {
    gHandler = handler;
    gContext = context;
}

bool DeliverTextEditing(const SDL_Event& e) {
    if (e.type != SDL_TEXTEDITING)
        return false;
    if (gHandler != nullptr) {
        TextEditing editing;
        editing.text.assign(e.edit.text, ::strnlen(e.edit.text, sizeof e.edit.text));
        editing.cursor = e.edit.start;
        editing.selectionLength = e.edit.length;
        gHandler(editing, gContext);
    }
    return true;
}

} // namespace platform
