// Arbitrary bytes as the input method's compositions, the way the desktop sends them: the first
// eight bytes give the cursor and the selection, the rest is the text, handed over once in the
// short editing event (cut to its buffer, no terminator) and once in the extended one (whole, up
// to its first NUL), then an empty composition that ends it. The input-method server must keep
// the composition as UTF-16 with its caret inside it, and end it on the empty one.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/input/text_editing.h"
#include "ui/base/ime/kw_win_ime_server.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// The composition record must describe exactly what the server stores.
void CheckComposition(cKWWinIMEServer& server, bool expectText) {
    const cKWIMECompositionStringData* data = server.GetCompositionStringData();
    Require(data != nullptr);
    if (!expectText) {
        Require(data->text == nullptr && data->length == 0 && !server.GetCompositionActive());
        return;
    }
    Require(data->text != nullptr && data->length != 0 && data->attributes != nullptr);
    Require(data->caret <= data->length);
    for (uint32 i = 0; i < data->length; ++i) {
        const char16_t u = data->text[i];
        // Surrogates come only in pairs: the server makes them from whole characters.
        if (u >= 0xD800 && u <= 0xDBFF) {
            Require(i + 1 < data->length && data->text[i + 1] >= 0xDC00 && data->text[i + 1] <= 0xDFFF);
            ++i;
        } else {
            Require(!(u >= 0xDC00 && u <= 0xDFFF));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > (1u << 16))
        return 0;
    int32 cursor = 0;
    int32 selection = 0;
    std::memcpy(&cursor, data, 4);
    std::memcpy(&selection, data + 4, 4);
    const char* text = reinterpret_cast<const char*>(data + 8);
    const size_t length = size - 8;

    static cKWWinIMEServer* server = [] {
        auto* s = new cKWWinIMEServer;
        s->AddRef();
        s->Init();
        return s;
    }();
    server->SetEnabled(true);

    SDL_Event shortForm{};
    shortForm.type = SDL_TEXTEDITING;
    std::memcpy(shortForm.edit.text, text, length < sizeof shortForm.edit.text ? length : sizeof shortForm.edit.text);
    shortForm.edit.start = cursor;
    shortForm.edit.length = selection;
    Require(platform::DeliverTextEditing(shortForm));
    CheckComposition(*server, ::strnlen(shortForm.edit.text, sizeof shortForm.edit.text) != 0);

    // The extended event's text is SDL's, NUL-terminated, freed by whoever took the event.
    std::string whole(text, length);
    SDL_Event extended{};
    extended.type = SDL_TEXTEDITING_EXT;
    extended.editExt.text = whole.data();
    extended.editExt.start = cursor;
    extended.editExt.length = selection;
    Require(platform::DeliverTextEditing(extended));
    CheckComposition(*server, whole.c_str()[0] != '\0');

    // No text at all (a null pointer) ends the composition like an empty one.
    extended.editExt.text = nullptr;
    Require(platform::DeliverTextEditing(extended));
    CheckComposition(*server, false);

    server->SetEnabled(false);
    return 0;
}
