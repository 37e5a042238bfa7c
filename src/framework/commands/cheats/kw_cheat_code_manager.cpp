#include "framework/commands/cheats/kw_cheat_code_manager.h"

#include <algorithm>
#include <openssl/crypto.h>

#include "framework/commands/cheats/cheat_lock_hash.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "util/system/time/jn_date.h"

namespace {

cJNString Lowered(const cIKWString& text) {
    cJNString copy(text.Data(), text.Strlen());
    copy.MakeLower();
    return copy;
}

// A password held only as long as it is needed; its bytes are wiped when it goes.
struct WipedText {
    explicit WipedText(cJNString&& t) : text(std::move(t)) {}
    ~WipedText() {
        if (!text.empty())
            OPENSSL_cleanse(const_cast<char*>(text.Data()), text.Strlen());
    }
    cJNString text;
};

} // namespace

cKWCheatCodeManager::cKWCheatCodeManager()
    : cJNSystemService(kKWCheatCodeManagerServiceID, kKWCheatCodeManagerPriority,
                       kKWCheatCodeManagerPriority) {}

cKWCheatCodeManager::~cKWCheatCodeManager() {
    auto subscribers = std::move(mSubscribers);
    auto subscribers2 = std::move(mSubscribers2);
    for (const auto& s : subscribers)
        s.target->Release();
    for (const auto& s : subscribers2)
        s.target->Release();
    if (!mLockBlob.empty())
        OPENSSL_cleanse(mLockBlob.data(), mLockBlob.size());
}

bool cKWCheatCodeManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWCheatCodeManagerIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWCheatCodeManager*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWCheatCodeManager::RegisterCheatCode(uint32 id, const cIKWString& text) {
    for (const auto& code : mCodes)
        if (code.text.IsEqual(text, true))
            return false;
    mCodes.push_back({cJNString(text.Data(), text.Strlen()), id, true});
    return true;
}

bool cKWCheatCodeManager::UnregisterCheatCode(uint32 id) {
    const auto it = std::find_if(mCodes.begin(), mCodes.end(), [id](const auto& c) { return c.id == id; });
    if (it == mCodes.end())
        return false;
    mCodes.erase(it);
    return true;
}

bool cKWCheatCodeManager::AddNotification(cIKWMessageTarget* target, uint32 id) {
    if (!target)
        return false;
    for (const auto& s : mSubscribers)
        if (s.target == target && s.id == id)
            return false;
    mSubscribers.push_back({target, id});
    target->AddRef();
    return true;
}

bool cKWCheatCodeManager::RemoveNotification(cIKWMessageTarget* target, uint32 id) {
    const auto it = std::find_if(mSubscribers.begin(), mSubscribers.end(),
                                 [&](const auto& s) { return s.target == target && s.id == id; });
    if (it == mSubscribers.end())
        return false;
    mSubscribers.erase(it);
    target->Release();
    return true;
}

bool cKWCheatCodeManager::AddNotification2(cIKWMessageTarget2* target, uint32 id) {
    if (!target)
        return false;
    for (const auto& s : mSubscribers2)
        if (s.target == target && s.id == id)
            return false;
    mSubscribers2.push_back({target, id});
    target->AddRef();
    return true;
}

bool cKWCheatCodeManager::RemoveNotification2(cIKWMessageTarget2* target, uint32 id) {
    const auto it = std::find_if(mSubscribers2.begin(), mSubscribers2.end(),
                                 [&](const auto& s) { return s.target == target && s.id == id; });
    if (it == mSubscribers2.end())
        return false;
    mSubscribers2.erase(it);
    target->Release();
    return true;
}

bool cKWCheatCodeManager::EnableCheatCodeHistory(bool on) {
    mHistoryOn = on;
    return true;
}

bool cKWCheatCodeManager::ClearCheatCodeHistory() {
    mHistory.clear();
    return true;
}

bool cKWCheatCodeManager::GetCheatCodeSaveData(char* buffer, uint32& size) {
    cCheatCodeSaveData data;
    data.lockBlob = mLockBlob;
    data.history = mHistory;
    data.states.assign(mEnabledStates.begin(), mEnabledStates.end());
    const uint32 capacity = size;
    size = data.Size();
    if (size == kJNInvalidSize)
        return false;
    if (!buffer)
        return true;
    return data.Write(reinterpret_cast<uint8*>(buffer), capacity);
}

bool cKWCheatCodeManager::SetCheatCodeSaveData(const char* data, uint32 size) {
    if (!data || size == 0)
        return true; // nothing saved: nothing to restore
    cCheatCodeSaveData read;
    if (!cCheatCodeSaveData::Read(reinterpret_cast<const uint8*>(data), size, read))
        return false;
    std::vector<uint8> lock;
    if (!read.lockBlob.empty() &&
        !cCheatLockHash::Import(read.lockBlob.data(), static_cast<uint32>(read.lockBlob.size()), lock))
        return false;
    // A city's cheat data replaces what the manager held: nothing carries over from another city.
    mLockBlob = std::move(lock);
    mHistory = std::move(read.history);
    mEnabledStates = std::set<uint32>(read.states.begin(), read.states.end());
    return true;
}

uint32 cKWCheatCodeManager::GetListOfAllCheatStrings(cIKWString** out, uint32& count) {
    if (count == 0 || !out) {
        count = 0;
        return static_cast<uint32>(mCodes.size());
    }
    const uint32 n = std::min<uint32>(count, static_cast<uint32>(mCodes.size()));
    auto code = mCodes.begin();
    for (uint32 i = 0; i < n; ++i, ++code)
        out[i] = &code->text;
    count = n;
    return n;
}

uint32 cKWCheatCodeManager::HasUserUsedCheat(uint32 id) {
    return static_cast<uint32>(std::count_if(mHistory.begin(), mHistory.end(), [id](const auto& r) {
        return r.id == id && r.kind == cCheatCodeSaveData::kCodeEntered;
    }));
}

bool cKWCheatCodeManager::GetCheatState(uint32 id) {
    return mEnabledStates.count(id) != 0;
}

uint32 cKWCheatCodeManager::GetCheatsWithEnabledStates(uint32* ids, uint32& count) {
    if (!ids) {
        count = static_cast<uint32>(mEnabledStates.size());
        return count;
    }
    uint32 n = 0;
    for (auto it = mEnabledStates.begin(); it != mEnabledStates.end() && n < count; ++it)
        ids[n++] = *it;
    count = n;
    return n;
}

bool cKWCheatCodeManager::SetCheatState(uint32 id, bool on) {
    if (on)
        mEnabledStates.insert(id);
    else
        mEnabledStates.erase(id);
    Record(id, on ? cCheatCodeSaveData::kStateOn : cCheatCodeSaveData::kStateOff);
    return true;
}

bool cKWCheatCodeManager::SetStateShouldBeSaved(uint32 id, bool saved) {
    for (auto& code : mCodes) {
        if (code.id == id) {
            code.stateShouldBeSaved = saved;
            return true;
        }
    }
    return false;
}

bool cKWCheatCodeManager::ClearAllEnabledCheatStates() {
    mEnabledStates.clear();
    return true;
}

bool cKWCheatCodeManager::SendCheatNotifications(const cIKWString& text, uint32 id) {
    if (!mCodesEnabled)
        return false;
    // The messages carry the address of a copy of the text, valid for the whole of this
    // synchronous call and no longer, so receivers copy what they need before they return. A copy:
    // the caller's text may be a code's own (GetListOfAllCheatStrings), which a receiver may
    // unregister while the others are still to be told.
    cJNString told(text.Data(), text.Strlen());
    const auto textWord = reinterpret_cast<uintptr_t>(static_cast<cIKWString*>(&told));
    void* const textPointer = static_cast<cIKWString*>(&told);

    // Work from a copy of the subscriptions, each target held, so that a receiver may subscribe
    // or unsubscribe (itself or others) while it is being told.
    std::vector<cJNAutoRefCount<cIKWMessageTarget>> targets;
    for (const auto& s : mSubscribers)
        if (s.id == id || s.id == 0)
            targets.emplace_back(s.target);
    std::vector<cJNAutoRefCount<cIKWMessageTarget2>> targets2;
    for (const auto& s : mSubscribers2)
        if (s.id == id || s.id == 0)
            targets2.emplace_back(s.target);

    for (const auto& target : targets) {
        cKWMessage message{kKWCheatCodeMessageType, id, textWord, 0};
        target->DoMessage(message);
    }
    for (const auto& target : targets2) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kKWCheatCodeMessageType);
        message->SetData1(id);
        message->SetVoid2(textPointer);
        target->DoMessage(message.get());
    }
    return false;
}

uint32 cKWCheatCodeManager::DoesCheatCodeMatch(const cIKWString& text, uint32& id) {
    id = 0;
    if (!mCodesEnabled || text.Strlen() == 0)
        return 0;
    const cJNString typed = Lowered(text);
    for (const auto& code : mCodes) {
        const cJNString lowered = Lowered(code.text);
        if (typed.BeginsWith(lowered.Data(), lowered.Strlen())) {
            id = code.id;
            return typed.Strlen() == lowered.Strlen() ? 2 : 1;
        }
    }
    return 0;
}

bool cKWCheatCodeManager::DoDefaultCheatCodeProcessing(const cIKWString& text, uint32& id) {
    id = 0;
    uint32 matched = 0;
    if (mCodesEnabled && DoesCheatCodeMatch(text, matched) != 0) {
        id = matched;
        SendCheatNotifications(text, matched);
        Record(matched, cCheatCodeSaveData::kCodeEntered);
        return true;
    }
    if (mEnableWord.empty() && mDisableWord.empty())
        return false;
    WipedText typed{cJNString(text.Data(), text.Strlen())};
    typed.text.Trim();
    typed.text.MakeLower();
    const cJNString* word = nullptr;
    bool on = false;
    // An empty word is no word: every text begins with it.
    if (!mEnableWord.empty() && typed.text.BeginsWith(mEnableWord.Data(), mEnableWord.Strlen())) {
        word = &mEnableWord;
        on = true;
    } else if (!mDisableWord.empty() && typed.text.BeginsWith(mDisableWord.Data(), mDisableWord.Strlen())) {
        word = &mDisableWord;
    } else {
        return false;
    }
    WipedText password{typed.text.Mid(word->Strlen(), kJNStringNPos)};
    password.text.LTrim();
    EnableCheatCodes(on, password.text);
    return true;
}

bool cKWCheatCodeManager::EnableCheatCodes(bool on, const cIKWString& password) {
    if (cCheatLockHash::CountChars(password.Data(), password.Strlen()) > cCheatLockHash::kMaxPasswordChars)
        return false;
    if (on && !mCodesEnabled) {
        if (!mLockBlob.empty() && !cCheatLockHash::Matches(mLockBlob, password.Data(), password.Strlen()))
            return false;
        mLockBlob.clear();
        mCodesEnabled = true;
        SendCheatNotifications(cJNString(), kKWCheatCodesEnabledID);
        return true;
    }
    if (!on && mCodesEnabled) {
        if (password.Strlen() != 0) {
            std::vector<uint8> blob;
            if (!cCheatLockHash::MakeBlob(password.Data(), password.Strlen(), blob))
                return false; // no salt or digest to be had: stay unlocked and enabled
            mLockBlob = std::move(blob);
        }
        SendCheatNotifications(cJNString(), kKWCheatCodesDisabledID);
        mCodesEnabled = false;
        return true;
    }
    return false;
}

bool cKWCheatCodeManager::GetCheatCodePassword(char* buffer, uint32& size) {
    // The blob's length word always equals its stored length: blobs are checked on the way in.
    const auto n = static_cast<uint32>(mLockBlob.size());
    if (n == 0) {
        size = 0;
        return true;
    }
    const uint32 capacity = size;
    size = n;
    if (!buffer)
        return true;
    if (n > capacity)
        return false;
    std::copy(mLockBlob.begin(), mLockBlob.end(), reinterpret_cast<uint8*>(buffer));
    return true;
}

bool cKWCheatCodeManager::SetCheatCodePassword(const char* bytes, uint32 size) {
    mLockBlob.clear();
    if (!bytes)
        return true;
    std::vector<uint8> blob;
    if (!cCheatLockHash::Import(reinterpret_cast<const uint8*>(bytes), size, blob))
        return false;
    mLockBlob = std::move(blob);
    mCodesEnabled = true;
    return true;
}

bool cKWCheatCodeManager::SetEnableDisableStrings(const cIKWString& enable, const cIKWString& disable) {
    mEnableWord = Lowered(enable);
    mDisableWord = Lowered(disable);
    return true;
}

void cKWCheatCodeManager::Record(uint32 id, uint32 kind) {
    if (mHistoryOn)
        mHistory.push_back({id, cJNDate().DayNumber(), kind, 0});
}
