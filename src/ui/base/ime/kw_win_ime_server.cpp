#include "ui/base/ime/kw_win_ime_server.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "platform/input/text_editing.h"
#include "util/system/language/kw_language_manager.h"

namespace {

void ReceiveComposition(const platform::TextEditing& editing, void* server) {
    static_cast<cKWWinIMEServer*>(server)->OnComposition(editing.text, editing.cursor);
}

// UTF-8 to UTF-16 with surrogate pairs; a byte that starts no valid sequence becomes U+FFFD.
// `unitOfCharacter` receives the unit index of each character, plus one past the end.
std::u16string ServerUTF8ToUTF16(const std::string& utf8, std::vector<uint32>& unitOfCharacter) {
    std::u16string out;
    unitOfCharacter.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        unitOfCharacter.push_back(uint32(out.size()));
        const auto byte = [&](size_t k) { return uint32(uint8(utf8[k])); };
        const uint32 b0 = byte(i);
        uint32 cp = 0xfffd;
        size_t need = 0;
        uint32 minimum = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xe0) == 0xc0) {
            need = 1, cp = b0 & 0x1f, minimum = 0x80;
        } else if ((b0 & 0xf0) == 0xe0) {
            need = 2, cp = b0 & 0x0f, minimum = 0x800;
        } else if ((b0 & 0xf8) == 0xf0) {
            need = 3, cp = b0 & 0x07, minimum = 0x10000;
        }
        size_t used = 1;
        if (need > 0) {
            bool valid = i + need < utf8.size();
            for (size_t k = 1; valid && k <= need; ++k) {
                if ((byte(i + k) & 0xc0) != 0x80)
                    valid = false;
                else
                    cp = (cp << 6) | (byte(i + k) & 0x3f);
            }
            if (valid && cp >= minimum && cp <= 0x10ffff && !(cp >= 0xd800 && cp < 0xe000))
                used = need + 1;
            else
                cp = 0xfffd;
        } else if (b0 >= 0x80) {
            cp = 0xfffd;
        }
        if (cp >= 0x10000) {
            out.push_back(char16_t(0xd800 + ((cp - 0x10000) >> 10)));
            out.push_back(char16_t(0xdc00 + ((cp - 0x10000) & 0x3ff)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += used;
    }
    unitOfCharacter.push_back(uint32(out.size()));
    return out;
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
    // The record points into the storage just replaced: it follows at once, so that nobody who
    // reads it is left with characters that have gone.
    mComposition.Set();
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
    // Characters outside the basic plane take two UTF-16 units; the platform's cursor counts
    // characters, the record's caret counts units.
    std::vector<uint32> unitOfCharacter;
    const std::u16string text = ServerUTF8ToUTF16(utf8, unitOfCharacter);
    const bool starting = !mComposition.active;
    SetCompositionString(text.data(), uint32(text.size()));
    const int32 characters = int32(unitOfCharacter.size()) - 1;
    mComposition.caret = unitOfCharacter[size_t(std::clamp<int32>(cursor, 0, characters))];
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

void cKWWinIMEServer::OnCandidates(const std::vector<std::u16string>& candidates, uint32 selection) {
    if (!mEnabled)
        return;
    if (candidates.empty()) {
        if (!mCandidates.active)
            return;
        mCandidates.strings.clear();
        mCandidates.selection = 0;
        mCandidates.Set();
        mCandidates.active = false;
        Send(nKWIMEMsg::kCandidatesClose, 0);
        return;
    }
    const bool sameList = mCandidates.active && candidates.size() == mCandidates.strings.size() &&
                          std::equal(candidates.begin(), candidates.end(), mCandidates.strings.begin(),
                                     [](const std::u16string& a, const std::u16string& stored) {
                                         return stored.size() == a.size() + 1 && stored.compare(0, a.size(), a) == 0;
                                     });
    if (!sameList) {
        mCandidates.strings = candidates;
        mCandidates.Set();
    }
    // A selection past the end is clamped to the last candidate.
    mCandidates.selection = std::min<uint32>(selection, uint32(candidates.size() - 1));
    mCandidates.language = CurrentLanguage();
    const bool opening = !mCandidates.active;
    if (opening) {
        mCandidates.active = true;
        Send(nKWIMEMsg::kCandidatesOpen, 0);
    }
    const uintptr_t record = reinterpret_cast<uintptr_t>(static_cast<cKWIMECandidateListData*>(&mCandidates));
    Send(sameList ? nKWIMEMsg::kCandidateSelection : nKWIMEMsg::kCandidatesChanged, record);
}
