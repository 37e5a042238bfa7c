#include "ui/base/ime/kw_win_ime_server.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "platform/input/text_editing.h"
#include "util/system/language/kw_language_manager.h"
#include "util/text/jn_encoding.h"

namespace {

void ReceiveComposition(const platform::TextEditing& editing, void* server) {
    static_cast<cKWWinIMEServer*>(server)->OnComposition(editing.text, editing.cursor);
}

uint32 CurrentLanguage() {
    cIKWLanguageManager* languages = JN::LM();
    return languages != nullptr ? languages->GetCurrentLanguage() : 0;
}

} // namespace

void cKWWinIMEServer::cKWIMECompositionStringDataEx::Set() {
    if (stored.empty()) {
        text = nullptr;
        attributes = nullptr;
        length = 0;
        return;
    }
    storedAttributes.resize(stored.size(), 0);
    text = stored.data();
    attributes = storedAttributes.data();
    length = uint32(stored.size());
}

void cKWWinIMEServer::cKWIMECandidateListDataEx::Set() {
    pointers.clear();
    if (strings.empty()) {
        candidates = nullptr;
        count = 0;
        return;
    }
    for (std::u16string& s : strings) {
        if (s.empty() || s.back() != 0)
            s.push_back(0);
        pointers.push_back(s.data());
    }
    candidates = pointers.data();
    count = uint32(strings.size());
}

cKWWinIMEServer::cKWWinIMEServer() : cJNSystemService(kKWWinIMEServerServiceID, -999999) {
    mComposition.Set();
    mCandidates.Set();
}

cKWWinIMEServer::~cKWWinIMEServer() {
    Shutdown();
}

bool cKWWinIMEServer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinIMEServerIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWWinIMEServer*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

uint32 cKWWinIMEServer::Release() {
    if (mRefCount < 2) {
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWWinIMEServer::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    mpMessages = JN::MS();
    if (mpMessages != nullptr)
        mpMessages->AddRef();
    if (mEnabled) {
        mEnabled = false;
        SetEnabled(true);
    }
    return true;
}

bool cKWWinIMEServer::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    if (mpMessages != nullptr)
        mpMessages->Release();
    mpMessages = nullptr;
    SetEnabled(false);
    return true;
}

bool cKWWinIMEServer::SetEnabled(bool enabled) {
    if (enabled == mEnabled)
        return true;
    mEnabled = enabled;
    platform::SetTextEditingHandler(enabled ? &ReceiveComposition : nullptr, enabled ? this : nullptr);
    return true;
}

bool cKWWinIMEServer::SetCompositionString(const char16_t* text, uint32 length) {
    if (text == nullptr || length == 0)
        mComposition.stored.clear();
    else
        mComposition.stored.assign(text, length);
    mComposition.storedAttributes.assign(mComposition.stored.size(), 0);
    return true;
}

void cKWWinIMEServer::Send(uint32 kind, uintptr_t d1) {
    if (mpMessages != nullptr)
        mpMessages->MessageSend(cKWMessage{kind, d1, 0, 0});
}

void cKWWinIMEServer::OnComposition(const std::string& utf8, int32 cursor) {
    if (!mEnabled)
        return;
    if (utf8.empty()) {
        if (!mComposition.active)
            return;
        SetCompositionString(nullptr, 0);
        mComposition.caret = 0;
        mComposition.Set();
        mComposition.active = false;
        Send(nKWIMEMsg::kCompositionEnd, 0);
        return;
    }
    // One UTF-16 unit a character, as the toolkit's text is held.
    std::u16string text(utf8.size(), u'\0');
    uint32 units = uint32(text.size());
    ConvertStringEncoding(utf8.data(), uint32(utf8.size()), kJNCodePageUTF8, text.data(), units, kJNCodePageUTF16);
    text.resize(units);
    const bool starting = !mComposition.active;
    SetCompositionString(text.data(), uint32(text.size()));
    mComposition.caret = uint32(std::clamp<int32>(cursor, 0, int32(text.size())));
    mComposition.language = CurrentLanguage();
    mComposition.Set();
    if (starting) {
        mComposition.active = true;
        Send(nKWIMEMsg::kCompositionStart, 0);
    }
    const uintptr_t record = reinterpret_cast<uintptr_t>(static_cast<cKWIMECompositionStringData*>(&mComposition));
    Send(nKWIMEMsg::kCompositionChanged, record);
    Send(nKWIMEMsg::kCompositionCaret, record);
}
