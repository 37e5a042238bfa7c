#include "framework/messages/kw_clipboard_manager_clipboard.h"

#include <cstring>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/locked_release.h"
#include "ground/auto_ref_count.h"
#include "platform/desktop/desktop_clipboard.h"
#include "util/text/jn_string.h"

namespace {

// Raises the set depth for its lifetime, so that the clears inside a set post nothing.
class cSetDepth {
public:
    explicit cSetDepth(uint32& depth) : mDepth(depth) { ++mDepth; }
    ~cSetDepth() { --mDepth; }
    cSetDepth(const cSetDepth&) = delete;
    cSetDepth& operator=(const cSetDepth&) = delete;

private:
    uint32& mDepth;
};

const sKWDesktopClipboard kPlatformDesktop{&platform::ReadDesktopClipboardText,
                                           &platform::SetDesktopClipboardText};

} // namespace

const sKWDesktopClipboard& KWPlatformDesktopClipboard() {
    return kPlatformDesktop;
}

cKWClipboardManagerClipboard::cKWClipboardManagerClipboard() : mpDesktop(&kPlatformDesktop) {}

cKWClipboardManagerClipboard::~cKWClipboardManagerClipboard() {
    for (auto& [type, data] : mContents)
        data->Release();
}

bool cKWClipboardManagerClipboard::QueryInterface(uint32 iid, void** out) {
    cJNLock lock(mCS);
    if (iid != kIKWUnknownIID && iid != kIKWClipboardIID)
        return false;
    *out = static_cast<cIKWClipboard*>(this);
    ++mRefCount;
    return true;
}

uint32 cKWClipboardManagerClipboard::AddRef() {
    cJNLock lock(mCS);
    return ++mRefCount;
}

uint32 cKWClipboardManagerClipboard::Release() {
    return ReleaseUnderLock(this, mCS, mRefCount);
}

void cKWClipboardManagerClipboard::SendChangeMessage(uint32 word3, bool post) {
    cKWMessage message{};
    {
        cJNLock lock(mCS);
        if (!mNotify)
            return;
        message = cKWMessage{kKWClipboardChangeMessage,
                             reinterpret_cast<uintptr_t>(static_cast<cIKWClipboard*>(this)), mID, word3};
    }
    cIKWMessageServer* server = JN::MS();
    if (server == nullptr)
        return;
    if (post)
        server->MessagePost(message, false);
    else
        server->MessageSend(message);
}

bool cKWClipboardManagerClipboard::Init() {
    {
        cJNLock lock(mCS);
        if (mInitialised)
            return true;
        mInitialised = true;
        InitOSSpecificClipboardInfo();
    }
    SendChangeMessage(1, false);
    return true;
}

bool cKWClipboardManagerClipboard::Shutdown() {
    {
        cJNLock lock(mCS);
        if (!mInitialised)
            return true;
    }
    SendChangeMessage(0, false);
    cJNLock lock(mCS);
    if (!mInitialised) // shut down by a target of the message
        return true;
    if (!mContents.empty()) {
        // The shutting-down message said it all: a posted message would name a clipboard that may
        // be gone by the time it is delivered.
        cSetDepth depth(mSetDepth);
        Clear(kKWClipboardDataTypeAll);
        ++mChangeCount;
    }
    ShutdownOSSpecificClipboardInfo();
    mInitialised = false;
    return true;
}

uint32 cKWClipboardManagerClipboard::GetID() {
    cJNLock lock(mCS);
    return mID;
}

bool cKWClipboardManagerClipboard::SetID(uint32 id) {
    cJNLock lock(mCS);
    mID = id;
    if (mInitialised) {
        if (id == 0)
            InitOSSpecificClipboardInfo();
        else
            ShutdownOSSpecificClipboardInfo();
    }
    return true;
}

bool cKWClipboardManagerClipboard::GetChangeNotificationEnabled() {
    cJNLock lock(mCS);
    return mNotify;
}

bool cKWClipboardManagerClipboard::SetChangeNotificationEnabled(uint8 enabled) {
    cJNLock lock(mCS);
    mNotify = enabled != 0;
    return true;
}

uint32 cKWClipboardManagerClipboard::GetChangeCount() {
    cJNLock lock(mCS);
    return mChangeCount;
}

bool cKWClipboardManagerClipboard::IsClipboardDataTypeAvailable(uint32 type) {
    PullDesktopText();
    cJNLock lock(mCS);
    return mContents.count(type) != 0;
}

uint32 cKWClipboardManagerClipboard::GetAvailableClipboardDataTypes(uint32* types, uint32& count) {
    PullDesktopText();
    cJNLock lock(mCS);
    const uint32 held = static_cast<uint32>(mContents.size());
    if (types == nullptr) {
        count = held;
        return count;
    }
    if (count > held)
        count = held;
    uint32 i = 0;
    for (auto it = mContents.begin(); i < count; ++it, ++i)
        types[i] = it->first;
    return count;
}

cIKWClipboardData* cKWClipboardManagerClipboard::GetClipboardData(uint32 type) {
    PullDesktopText();
    cJNLock lock(mCS);
    auto it = mContents.find(type);
    return it == mContents.end() ? nullptr : it->second;
}

bool cKWClipboardManagerClipboard::GetClipboardData(uint32 type, uint32 iid, void** out) {
    PullDesktopText();
    cJNLock lock(mCS);
    auto it = mContents.find(type);
    return it != mContents.end() && it->second->QueryInterface(iid, out);
}

bool cKWClipboardManagerClipboard::SetClipboardData(cIKWClipboardData* data, bool clear) {
    return StoreData(data, clear, false);
}

bool cKWClipboardManagerClipboard::StoreData(cIKWClipboardData* data, bool clear, bool fromDesktop) {
    if (data != nullptr && data->GetDataType() == kKWClipboardDataTypeAll)
        return false;
    // The object may be one this clipboard holds already (handed out without a reference): the
    // clears below must not let go of it before it is stored again.
    const cJNAutoRefCount<cIKWClipboardData> hold(data);
    bool changed = false;
    uint32 noted = kKWClipboardDataTypeAll;
    cJNString desktopText;
    bool toDesktop = false;
    {
        cJNLock lock(mCS);
        if (clear && !mContents.empty()) {
            cSetDepth depth(mSetDepth);
            Clear(kKWClipboardDataTypeAll);
            changed = true;
        }
        if (data != nullptr) {
            const uint32 type = data->GetDataType();
            if (!mContents.empty()) {
                cSetDepth depth(mSetDepth);
                Clear(type);
            }
            data->AddRef();
            mContents[type] = data;
            changed = true;
            noted = type;
            // A copy made here goes to the desktop even when it is the text last exchanged with it:
            // another program may have copied since, unseen until the next read.
            if (!fromDesktop && mBoundToDesktop && type == kKWClipboardDataTypeText && HeldText(desktopText)) {
                mDesktopText = desktopText.str();
                mDesktopHadNoText = false;
                toDesktop = true;
            }
        }
        if (changed)
            ++mChangeCount;
    }
    if (toDesktop && mpDesktop && !mpDesktop->setText(desktopText.str())) {
        // The desktop kept the text it had: note that one as seen, or the next read would take it
        // for a copy made elsewhere and put it in place of what was copied here.
        std::string kept;
        const platform::DesktopClipboardRead read = mpDesktop->getText(kept, kKWClipboardMaxTextLength);
        cJNLock lock(mCS);
        mDesktopText = read == platform::DesktopClipboardRead::kText ? kept : std::string();
        mDesktopHadNoText = read == platform::DesktopClipboardRead::kNoText;
    }
    if (changed && noted != 0)
        SendChangeMessage(noted, true);
    return true;
}

bool cKWClipboardManagerClipboard::Clear(uint32 type) {
    std::vector<cIKWClipboardData*> removed;
    bool post = false;
    {
        cJNLock lock(mCS);
        if (mContents.empty())
            return true;
        if (type == kKWClipboardDataTypeAll) {
            for (auto& [t, data] : mContents)
                removed.push_back(data);
            mContents.clear();
        } else if (auto it = mContents.find(type); it != mContents.end()) {
            removed.push_back(it->second);
            mContents.erase(it);
        }
        if (removed.empty())
            return true;
        if (mSetDepth == 0) {
            ++mChangeCount;
            post = type != 0;
        }
    }
    for (cIKWClipboardData* data : removed)
        data->Release();
    if (post)
        SendChangeMessage(type, true);
    return true;
}

bool cKWClipboardManagerClipboard::HeldText(cIKWString& out) {
    auto it = mContents.find(kKWClipboardDataTypeText);
    if (it == mContents.end())
        return false;
    cJNAutoRefCount<cIKWString> text;
    if (!it->second->GetData(kIKWStringIID, text.AsPPVoidParam()) || !text)
        return false;
    out.Copy(*text);
    return true;
}

bool cKWClipboardManagerClipboard::GetClipboardText(cIKWString& out) {
    PullDesktopText();
    cJNLock lock(mCS);
    return HeldText(out);
}

bool cKWClipboardManagerClipboard::SetClipboardText(const cIKWString& text, bool clear) {
    if (text.Strlen() > kKWClipboardMaxTextLength)
        return false;
    cJNAutoRefCount<cIKWClipboardData> data(
        new cKWClipboardManagerClipboardData(kKWClipboardDataTypeText, new cJNString(text)));
    return SetClipboardData(data, clear);
}

bool cKWClipboardManagerClipboard::GetClipboardText(char* buffer, uint32& length, uint32 option) {
    if (option != 0)
        return false;
    cJNString text;
    if (!GetClipboardText(text))
        return false;
    const uint32 needed = text.Strlen() + 1; // texts are bounded well below 4 GiB
    if (buffer == nullptr) {
        length = needed;
        return true;
    }
    if (length < needed) {
        length = needed;
        return false;
    }
    std::memcpy(buffer, text.Data(), needed);
    length = needed - 1;
    return true;
}

bool cKWClipboardManagerClipboard::SetClipboardText(const char* buffer, uint32 length, uint32 option,
                                                    bool clear) {
    if (option != 0 || length > kKWClipboardMaxTextLength || (buffer == nullptr && length != 0))
        return false;
    const cJNString text = buffer == nullptr ? cJNString() : cJNString(buffer, length);
    return SetClipboardText(text, clear);
}

void cKWClipboardManagerClipboard::SetDesktopClipboard(const sKWDesktopClipboard* desktop) {
    cJNLock lock(mCS);
    mpDesktop = desktop;
}

bool cKWClipboardManagerClipboard::InitOSSpecificClipboardInfo() {
    mBoundToDesktop = mID == 0 && mpDesktop != nullptr;
    mDesktopText.clear();
    mDesktopHadNoText = false;
    return true;
}

void cKWClipboardManagerClipboard::ShutdownOSSpecificClipboardInfo() {
    mBoundToDesktop = false;
    mDesktopText.clear();
    mDesktopHadNoText = false;
}

void cKWClipboardManagerClipboard::PullDesktopText() {
    std::string text;
    {
        cJNLock lock(mCS);
        if (!mBoundToDesktop || mpDesktop == nullptr)
            return;
        switch (mpDesktop->getText(text, kKWClipboardMaxTextLength)) {
        case platform::DesktopClipboardRead::kUnavailable:
            return;
        case platform::DesktopClipboardRead::kNoText:
            // Another program copied something that is not text, or the desktop clipboard was
            // emptied: that replaces whatever was copied here, once. (A copy here that the desktop
            // refused, while it held no text, is no such news and stays.)
            if (mDesktopHadNoText)
                return;
            mDesktopHadNoText = true;
            mDesktopText.clear();
            break;
        case platform::DesktopClipboardRead::kText:
            if (text == mDesktopText)
                return;
            mDesktopText = text;
            mDesktopHadNoText = false;
            break;
        }
    }
    if (text.empty()) {
        Clear(kKWClipboardDataTypeAll);
        return;
    }
    // Another program copied: its text replaces whatever was copied here.
    cJNAutoRefCount<cIKWClipboardData> data(
        new cKWClipboardManagerClipboardData(kKWClipboardDataTypeText, new cJNString(text)));
    StoreData(data, true, true);
}
