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
    if (e.type != SDL_TEXTEDITING && e.type != SDL_TEXTEDITING_EXT)
        return false;
    if (gHandler != nullptr) {
        TextEditing editing;
        if (e.type == SDL_TEXTEDITING) {
            editing.text.assign(e.edit.text, ::strnlen(e.edit.text, sizeof e.edit.text));
            editing.cursor = e.edit.start;
            editing.selectionLength = e.edit.length;
        } else {
            if (e.editExt.text != nullptr)
                editing.text.assign(e.editExt.text);
            editing.cursor = e.editExt.start;
            editing.selectionLength = e.editExt.length;
        }
        gHandler(editing, gContext);
    }
    return true;
}

} // namespace platform
