#include "view/vx9_cursor_texts.h"

#include <algorithm>

namespace {

bool HasCharacters(const cIKWString* s) {
    return s != nullptr && s->Strlen() > 0;
}

cJNString CopyOrEmpty(const cIKWString* s) {
    return s != nullptr ? cJNString(*s) : cJNString();
}

} // namespace

void cVX9CursorTexts::Set(uint32 id, uint32 priority, const cIKWString* title, const cIKWString* text,
                          cIVX9View3DWin::CursorTextIcon icon) {
    if (!HasCharacters(title) && !HasCharacters(text)) {
        Clear(id);
        return;
    }
    const auto same = std::find_if(mTexts.begin(), mTexts.end(), [id](const sVX9CursorText& t) { return t.id == id; });
    if (same != mTexts.end()) {
        same->title = CopyOrEmpty(title);
        same->text = CopyOrEmpty(text);
        same->icon = icon;
        return;
    }
    const auto before = std::find_if(mTexts.begin(), mTexts.end(),
                                     [priority](const sVX9CursorText& t) { return t.priority <= priority; });
    mTexts.insert(before, sVX9CursorText{id, priority, CopyOrEmpty(title), CopyOrEmpty(text), icon});
}

bool cVX9CursorTexts::Clear(uint32 id) {
    const auto at = std::find_if(mTexts.begin(), mTexts.end(), [id](const sVX9CursorText& t) { return t.id == id; });
    if (at == mTexts.end())
        return false;
    mTexts.erase(at);
    return true;
}
