#include "ui/base/keys/jn_win_key_accelerator.h"

#include "framework/core/jn_service_accessors.h"
#include "framework/messages/pointer_word_kinds.h"
#include "os/alerts.h"
#include "ui/base/win/kw_win_interface.h"

cJNWinKeyAccelerator::~cJNWinKeyAccelerator() {
    Shutdown();
}

bool cJNWinKeyAccelerator::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWWinKeyAcceleratorIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinKeyAccelerator*>(this);
    AddRef();
    return true;
}

uint32 cJNWinKeyAccelerator::Release() {
    if (mRefCount < 2) {
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNWinKeyAccelerator::Init() {
    if (mInitialised)
        return true;
    mpServer = JN::MS();
    if (mpServer != nullptr)
        mpServer->AddRef();
    mInitialised = true;
    return true;
}

bool cJNWinKeyAccelerator::Shutdown() {
    if (!mInitialised)
        return true;
    if (mpServer != nullptr)
        mpServer->Release();
    mpServer = nullptr;
    mInitialised = false;
    return true;
}

bool cJNWinKeyAccelerator::RegisterAccelerator(uint32 key, uint32 id) {
    return RegisterAccelerator(key, cKWMessage{id, 0, 0, 0});
}

bool cJNWinKeyAccelerator::RegisterAccelerator(uint32 key, const cKWMessage& message) {
    mMap.emplace(key, message);
    return true;
}

bool cJNWinKeyAccelerator::UnregisterAccelerator(uint32 key) {
    return mMap.erase(key) != 0;
}

bool cJNWinKeyAccelerator::IsAcceleratorPresent(uint32 key, bool withModifiers, bool withRelease) {
    for (const auto& [entry, message] : mMap) {
        uint32 k = entry;
        if (!withModifiers)
            k &= ~nKWAccelKey::kModifiers;
        if (!withRelease)
            k &= ~nKWAccelKey::kRelease;
        if (k == key)
            return true;
    }
    return false;
}

uint32 cJNWinKeyAccelerator::LookupKey(uint32 code, uint32 modifiers, bool keyDown) {
    const uint32 flags = (modifiers & ~uint32(0x70)) | (keyDown ? 0u : 0x1000u);
    // The code is a 16-bit field: a larger one must not stand in for a flag.
    return (code & nKWAccelKey::kCodeMask) | (flags << 16);
}

bool cJNWinKeyAccelerator::TestForAccelerator(uint32 code, uint32 modifiers, bool keyDown, cKWMessage& mapped) {
    if (code == 16 || code == 17 || code == 18 || modifiers == 0xffffffffu)
        return false;
    auto it = mMap.find(LookupKey(code, modifiers, keyDown));
    if (it == mMap.end())
        return false;
    mapped = it->second;
    return true;
}

bool cJNWinKeyAccelerator::TestForAccelerator(uint32 code, uint32 modifiers, bool keyDown, uint32& id) {
    cKWMessage mapped{0, 0, 0, 0};
    if (!TestForAccelerator(code, modifiers, keyDown, mapped))
        return false;
    id = mapped.type;
    return true;
}

bool cJNWinKeyAccelerator::TestForAccelerator(const cKWMessage& keyMessage, cKWMessage& mapped) {
    if (keyMessage.type != nKWWinMsg::kKeyDown && keyMessage.type != nKWWinMsg::kKeyUp)
        return false;
    return TestForAccelerator(uint32(keyMessage.data1), uint32(keyMessage.data2),
                              keyMessage.type == nKWWinMsg::kKeyDown, mapped);
}

bool cJNWinKeyAccelerator::TestForAccelerator(const cKWMessage& keyMessage, uint32& id) {
    cKWMessage mapped{0, 0, 0, 0};
    if (!TestForAccelerator(keyMessage, mapped))
        return false;
    id = mapped.type;
    return true;
}

uint32 cJNWinKeyAccelerator::GetKeysForAccelerator(uint32 id, uint32* keys, uint32& count) {
    const uint32 capacity = keys != nullptr ? count : 0;
    count = 0;
    uint32 matches = 0;
    for (const auto& [key, message] : mMap) {
        if (message.type != id)
            continue;
        ++matches;
        if (count < capacity)
            keys[count++] = key;
    }
    return matches;
}

bool cJNWinKeyAccelerator::ProcessAccelerator(const cKWMessage& keyMessage) {
    cKWMessage mapped{0, 0, 0, 0};
    if (!TestForAccelerator(keyMessage, mapped))
        return false;
    // Without a server the key is left to whoever handles it next instead of vanishing.
    if (mpServer == nullptr)
        return false;
    // The table's words are numbers (tables come from data files, plug-ins' among them): a kind
    // whose receivers read a word as a pointer is not sent, and the key goes on as unhandled.
    if (nKWPointerWordKinds::IsMarked(mapped.type)) {
        MacDebug::MessageToConsole(
            "A key accelerator maps a key to message kind 0x%08x, whose words are pointers; "
            "it is not sent.",
            unsigned(mapped.type));
        return false;
    }
    mpServer->MessageSend(mapped);
    return true;
}

cIKWUnknown* KWCOM_CreatecJNWinKeyAccelerator() {
    return static_cast<cIKWWinKeyAccelerator*>(new cJNWinKeyAccelerator);
}
