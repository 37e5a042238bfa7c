#include "props/strings/vx9_load_string.h"

#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/strings/vx_string_detokenizer.h"
#include "util/system/language/kw_language_manager.h"
#include "util/text/jn_string.h"

namespace {

bool FetchText(const cKWPersistResourceKey& key, cJNString& out) {
    cIKWString* text = nullptr;
    if (!QP::spRM->GetResource(key, kIKWStringIID, reinterpret_cast<void**>(&text), 0, nullptr) ||
        text == nullptr)
        return false;
    out = *text;
    text->Release();
    return true;
}

} // namespace

bool VX9FetchLocalisedText(const cKWPersistResourceKey& key, cJNString& out) {
    if (QP::spRM == nullptr)
        return false;
    cIKWLanguageManager* lm = JN::LM();
    uint32 language = lm != nullptr ? lm->GetCurrentLanguage() : 0;
    // The language id is added to the group as a number.
    if (FetchText(cKWPersistResourceKey(key.mType, key.mGroup + language, key.mInstance), out))
        return true;
    return language != 0 && FetchText(key, out);
}

void VX9ReplaceBullets(cJNString& text) {
    static const cJNString kBullet("\xE2\x80\xA2");
    static const cJNString kZeroWidthSpace("\xE2\x80\x8B");
    for (uint32 at = text.Find(kBullet, 0, true); at != kJNStringNPos; at = text.Find(kBullet, at, true))
        text.Replace(at, kZeroWidthSpace);
}

bool VX9LoadString(cIKWString& out, uint32 group, uint32 instance, cIVXStringDetokenizer* detok) {
    cJNString text;
    if (!VX9FetchLocalisedText(cKWPersistResourceKey(kVX9TextStringType, group, instance), text)) {
        out.Resize(0);
        return false;
    }
    if (cIVXStringDetokenizer* expander = detok != nullptr ? detok : QP::spStringDetokenizer)
        expander->Detokenize(text, text);
    VX9ReplaceBullets(text);
    out = text;
    return true;
}
