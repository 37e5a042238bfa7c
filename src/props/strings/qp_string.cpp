#include "props/strings/qp_string.h"

#include "framework/core/qp_pointers.h"
#include "props/strings/vx9_load_string.h"
#include "props/strings/vx_string_detokenizer.h"

cQPString::cQPString(const cKWPersistResourceKey& key, bool convertTokens) : mKey(key) {
    Load(convertTokens, false);
}

cQPString::cQPString(uint32 group, uint32 instance, bool convertTokens)
    : mKey(kVX9TextStringType, group, instance) {
    Load(convertTokens, false);
}

cQPString& cQPString::operator=(const cQPString& other) {
    if (this != &other) {
        cJNString::operator=(static_cast<const cJNString&>(other));
        mKey = other.mKey;
    }
    return *this;
}

cIKWString& cQPString::operator=(const cIKWString& other) {
    return cJNString::operator=(other);
}

bool cQPString::Load(bool convertTokens, bool htmlClean) {
    cJNString text;
    if (!VX9FetchLocalisedText(mKey, text)) {
        Resize(0);
        return false;
    }
    cJNString::operator=(text);
    if (convertTokens)
        ConvertTokens(nullptr, htmlClean);
    VX9ReplaceBullets(*this);
    return true;
}

bool cQPString::ConvertTokens(cIVXStringDetokenizer* detok, bool htmlClean) {
    cIVXStringDetokenizer* expander = detok != nullptr ? detok : QP::spStringDetokenizer;
    if (expander == nullptr)
        return false;
    bool saved = expander->GetHTMLCleanMode();
    expander->SetHTMLCleanMode(htmlClean);
    bool resolved = expander->Detokenize(*this, *this);
    expander->SetHTMLCleanMode(saved);
    return resolved;
}
