#include "ui/base/controls/kw_win_ctrl_mgr.h"

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/host/win_sounds.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/text/jn_string.h"

namespace {

struct tDefaultColor {
    uint32 id;
    uint8 r, g, b;
};

// In the order they are installed: the fifteen palette colours, then the looks of the controls.
constexpr tDefaultColor kDefaultColors[] = {
    {0x68963f7d, 0, 0, 0},       {0x28963fc5, 128, 0, 0},     {0xa8963f82, 0, 128, 0},
    {0x48963f84, 128, 128, 64},  {0x68963f8a, 0, 0, 128},     {0xa8963f8c, 128, 0, 128},
    {0x68963f8f, 0, 128, 128},   {0x08963f91, 128, 128, 128}, {0x28963f93, 192, 192, 192},
    {0xe8963f95, 255, 0, 0},     {0x28963f98, 0, 255, 0},     {0xe8963f9a, 255, 255, 0},
    {0xc8963fa2, 0, 0, 255},     {0x08963fa5, 0, 255, 255},   {0x28963fa8, 255, 255, 255},
    {0x88963fab, 64, 64, 64},    {0xa8963fad, 64, 64, 64},    {0x08963faf, 192, 192, 192},
    {0xa8963fb2, 255, 255, 255}, {0x88963fb4, 192, 192, 192}, {0x08963fb9, 160, 160, 160},
    {0x28963fbc, 255, 255, 255},
};

// The interfaces stored in the tables are const only towards the callers.
cIKWString* Mutable(const cIKWString* text) {
    return const_cast<cIKWString*>(text);
}

} // namespace

template <class T> T* cKWWinCtrlMgr::tTable<T>::Get(uint32 id) const {
    auto it = mEntries.find(id);
    return it != mEntries.end() ? it->second : nullptr;
}

template <class T> void cKWWinCtrlMgr::tTable<T>::Set(uint32 id, T* value) {
    if (value != nullptr)
        value->AddRef();
    T* old = nullptr;
    auto it = mEntries.find(id);
    if (it != mEntries.end()) {
        old = it->second;
        mEntries.erase(it);
    }
    if (value != nullptr)
        mEntries.emplace(id, value);
    if (old != nullptr)
        old->Release();
}

template <class T> void cKWWinCtrlMgr::tTable<T>::Clear() {
    std::map<uint32, T*> entries;
    entries.swap(mEntries);
    for (auto& [id, value] : entries)
        value->Release();
}

cKWWinCtrlMgr::cKWWinCtrlMgr() : cJNSystemService(kKWWinCtrlMgrServiceID, 0) {}

cKWWinCtrlMgr::~cKWWinCtrlMgr() {
    Shutdown();
}

bool cKWWinCtrlMgr::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinCtrlMgrIID) {
        *out = static_cast<cIKWWinCtrlMgr*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWWinCtrlMgr::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    for (const tDefaultColor& c : kDefaultColors)
        SetDefaultColor(c.id, c.r, c.g, c.b);
    return true;
}

bool cKWWinCtrlMgr::Shutdown() {
    mColors.clear();
    mFonts.Clear();
    mBitmaps.Clear();
    mTexts.Clear();
    mFontMappings.Clear();
    while (!mCreators.empty())
        RemoveCtrlCreator(mCreators.front());
    mInitialised = false;
    return true;
}

// ---- Tables ----

cIKWFont* cKWWinCtrlMgr::SystemFont(uint32 id) {
    return mFonts.Get(id);
}

bool cKWWinCtrlMgr::SetSystemFont(uint32 id, cIKWFont* font) {
    mFonts.Set(id, font);
    return true;
}

cIKWBuffer* cKWWinCtrlMgr::SystemBMP(uint32 id) {
    return mBitmaps.Get(id);
}

bool cKWWinCtrlMgr::SetSystemBMP(uint32 id, cIKWBuffer* bitmap) {
    mBitmaps.Set(id, bitmap);
    return true;
}

const cIKWString* cKWWinCtrlMgr::DefaultText(uint32 id) {
    return mTexts.Get(id);
}

bool cKWWinCtrlMgr::SetDefaultText(uint32 id, const cIKWString* text) {
    mTexts.Set(id, Mutable(text));
    return true;
}

const cIKWString* cKWWinCtrlMgr::GetFontMapping(uint32 id) {
    return mFontMappings.Get(id);
}

bool cKWWinCtrlMgr::SetFontMapping(uint32 id, const cIKWString* name) {
    mFontMappings.Set(id, Mutable(name));
    return true;
}

uint32 cKWWinCtrlMgr::GetFontMappingID(const cIKWString& name) {
    // Among several entries of the same name the lowest id answers.
    for (const auto& [id, mapping] : mFontMappings.Entries()) {
        if (mapping->Strlen() == name.Strlen() && mapping->IsEqual(name, true))
            return id;
    }
    return 0;
}

// ---- Colours ----

uint32 cKWWinCtrlMgr::DefaultColor(uint32 id) {
    auto it = mColors.find(id);
    if (it == mColors.end())
        return 0;
    uint32 native = 0;
    const uint32 rgb = it->second;
    if (!nKWWinHost::Graphics().ConvertRGBValueToNative(native, uint8(rgb >> 16), uint8(rgb >> 8), uint8(rgb)))
        return 0;
    return native;
}

bool cKWWinCtrlMgr::DefaultColor(uint32 id, uint8& r, uint8& g, uint8& b) {
    auto it = mColors.find(id);
    const uint32 rgb = it != mColors.end() ? it->second : 0;
    r = uint8(rgb >> 16);
    g = uint8(rgb >> 8);
    b = uint8(rgb);
    return it != mColors.end();
}

bool cKWWinCtrlMgr::SetDefaultColor(uint32 id, uint8 r, uint8 g, uint8 b) {
    mColors[id] = (uint32(r) << 16) | (uint32(g) << 8) | b;
    return true;
}

bool cKWWinCtrlMgr::SetDefaultColor(uint32 id, uint32 native) {
    uint8 r = 0, g = 0, b = 0;
    if (!nKWWinHost::Graphics().ConvertNativeValueToRGB(native, r, g, b))
        r = g = b = 0;
    return SetDefaultColor(id, r, g, b);
}

// ---- System sounds ----

void cKWWinCtrlMgr::SetSystemSndVol(int32 volume) {
    if (cIKWWinSystemSounds* sounds = nKWWinHost::SystemSounds())
        sounds->SetSystemSndVol(volume);
}

int32 cKWWinCtrlMgr::GetSystemSndVol() {
    cIKWWinSystemSounds* sounds = nKWWinHost::SystemSounds();
    return sounds != nullptr ? sounds->GetSystemSndVol() : 0;
}

uint32 cKWWinCtrlMgr::SystemSndID(uint32 systemSoundId) {
    cIKWWinSystemSounds* sounds = nKWWinHost::SystemSounds();
    return sounds != nullptr ? sounds->SystemSndID(systemSoundId) : 0;
}

void cKWWinCtrlMgr::SetSystemSndID(uint32 systemSoundId, uint32 soundId) {
    if (cIKWWinSystemSounds* sounds = nKWWinHost::SystemSounds())
        sounds->SetSystemSndID(systemSoundId, soundId);
}
