#include "ui/script/legacy/script_properties.h"

#include "ground/auto_ref_count.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "gfx2d/images/kw_persist_buffer_resource.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "ui/script/legacy/script_classes.h"
#include "ui/script/legacy/script_scan.h"
#include "ui/script/service/ui_script_interfaces.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_integer_text.h"

namespace nKWScriptProps {

namespace {

void StoreBytes(cIKWWin* window, uint32 id, const void* bytes, uint32 size) {
    if (window == nullptr)
        return;
    // Held, so that a window out of memory for the entry lets go of it too.
    const cJNAutoRefCount<cJNVariant> value(new cJNVariant(bytes, size, 0));
    window->SetParam(id, value.get());
}

bool ReadBytes(cIKWWin* window, uint32 id, void* bytes, uint32 size) {
    if (window == nullptr)
        return false;
    cIKWVariant* value = nullptr;
    if (!window->GetParam(id, &value) || value == nullptr)
        return false;
    uint32 got = size;
    const bool ok = value->GetType() == tagJNVariant::Array && value->GetCount() == size &&
                    value->GetValVoid(bytes, got) && got == size;
    value->Release();
    return ok;
}

// Takes `value`, made for the call (no reference held yet); a window out of memory for the entry
// lets go of it too.
void StoreVariant(cIKWWin* window, uint32 id, cIKWVariant* value) {
    const cJNAutoRefCount<cIKWVariant> held(value);
    if (window != nullptr)
        window->SetParam(id, value);
}

uint32 NumberField(const std::string& field) {
    return field.empty() ? 0 : JNConvertToUint32A(field.c_str());
}

} // namespace

bool IsNumber(const cIKWVariant* value) {
    return value != nullptr && value->GetType() == tagJNVariant::Uint32;
}

bool IsText(const cIKWVariant* value) {
    return value != nullptr && value->GetType() == tagJNVariant::Text;
}

bool TextOf(const cIKWVariant* value, cJNString& out) {
    return IsText(value) && value->GetValString(out);
}

bool HasProperty(const tKWScriptParams& params, uint32 key) {
    for (const auto& p : params)
        if (p.first == key)
            return true;
    return false;
}

bool GetPropertyUint32(const tKWScriptParams& params, uint32 key, uint32& out) {
    for (const auto& p : params)
        if (p.first == key && IsNumber(p.second)) {
            out = p.second->GetValUint32();
            return true;
        }
    return false;
}

bool GetPropertySint32(const tKWScriptParams& params, uint32 key, int32& out) {
    uint32 value = 0;
    if (!GetPropertyUint32(params, key, value))
        return false;
    out = int32(value);
    return true;
}

bool GetPropertyString(const tKWScriptParams& params, uint32 key, cJNString& out) {
    out = "";
    for (const auto& p : params)
        if (p.first == key && TextOf(p.second, out))
            return true;
    return false;
}

bool GetPropertyColor(const tKWScriptParams& params, uint32 key, uint8& r, uint8& g, uint8& b) {
    cJNString text;
    uint32 v[3];
    if (!GetPropertyString(params, key, text) || ScriptScan(text.str(), "(%d,%d,%d)", v, 3) != 3)
        return false;
    r = uint8(v[0]);
    g = uint8(v[1]);
    b = uint8(v[2]);
    return true;
}

bool GetPropertyCoords(const tKWScriptParams& params, uint32 key, int32& x, int32& y) {
    cJNString text;
    uint32 v[2];
    if (!GetPropertyString(params, key, text) || ScriptScan(text.str(), "(%d,%d)", v, 2) != 2)
        return false;
    x = int32(v[0]);
    y = int32(v[1]);
    return true;
}

bool GetPropertyRect(const tKWScriptParams& params, uint32 key, cJNRect& rect) {
    cJNString text;
    uint32 v[4];
    if (!GetPropertyString(params, key, text) || ScriptScan(text.str(), "(%d,%d,%d,%d)", v, 4) != 4)
        return false;
    rect = cJNRect(int32(v[0]), int32(v[1]), int32(v[2]), int32(v[3]));
    return true;
}

bool GetPropertyKey(const tKWScriptParams& params, uint32 key, uint32& group, uint32& instance) {
    cJNString text;
    uint32 v[2];
    if (!GetPropertyString(params, key, text) || ScriptScan(text.str(), "{%x,%x}", v, 2) != 2)
        return false;
    group = v[0];
    instance = v[1];
    return true;
}

uint32 DecodeFlagArray(const tFlagRow* table, const tKWScriptParams& params, uint32 flags) {
    for (const tFlagRow* row = table; row != nullptr && row->key != 0; ++row) {
        uint32 value = 0;
        if (!GetPropertyUint32(params, row->key, value))
            continue;
        flags &= ~row->mask;
        if (value == 1)
            flags |= row->mask;
    }
    return flags;
}

cIKWBuffer* LoadBuffer(uint32 group, uint32 instance) {
    const cKWPersistResourceKey key(kKWScriptImageType, group, instance);
    {
        nJNSysServ::tUIScriptService service;
        if (service.get() != nullptr)
            if (cIKWUIScriptServiceResourceFactory* factory = service->GetResourceFactory())
                return factory->KWUIScriptLoadBuffer(key);
    }
    nJNSysServ::tPersistResourceManager manager;
    if (manager.get() == nullptr)
        return nullptr;
    void* out = nullptr;
    if (!manager->GetResource(key, kIKWPersistBufferResourceIID, &out, 0, nullptr) || out == nullptr)
        return nullptr;
    auto* resource = static_cast<cIKWPersistBufferResource*>(out);
    cIKWBuffer* buffer = resource->GetBuffer();
    resource->Release();
    return buffer;
}

namespace {

bool LoadText(const cKWPersistResourceKey& key, cJNString& out) {
    {
        nJNSysServ::tUIScriptService service;
        if (service.get() != nullptr)
            if (cIKWUIScriptServiceResourceFactory* factory = service->GetResourceFactory())
                return factory->KWUIScriptLoadString(key, out);
    }
    nJNSysServ::tPersistResourceManager manager;
    if (manager.get() == nullptr)
        return false;
    void* found = nullptr;
    if (!manager->GetPrivateResource(key, kIKWStringIID, &found, 0, nullptr) || found == nullptr)
        return false;
    auto* text = static_cast<cIKWString*>(found);
    out.FromChar(text->Data(), text->Strlen());
    text->Release();
    return true;
}

} // namespace

bool LoadStringA(uint32 group, uint32 instance, cJNString& out) {
    if (!LoadText(cKWPersistResourceKey(kKWScriptTextType, group, instance), out))
        return false;
    // Each window that names a text resource takes a copy: the run's text allowance holds them
    // (script_classes.h).
    if (!nKWScriptClasses::TakeRunText(out.Strlen())) {
        out.Resize(0);
        return false;
    }
    return true;
}

void SetResourceKeyParam(cIKWWin* window, uint32 id, const cKWPersistResourceKey& key) {
    uint8 bytes[12];
    store_le32(bytes, key.mType);
    store_le32(bytes + 4, key.mGroup);
    store_le32(bytes + 8, key.mInstance);
    StoreBytes(window, id, bytes, sizeof bytes);
}

bool GetResourceKeyParam(cIKWWin* window, uint32 id, cKWPersistResourceKey& key) {
    uint8 bytes[12];
    if (!ReadBytes(window, id, bytes, sizeof bytes))
        return false;
    key = cKWPersistResourceKey(load_le32(bytes), load_le32(bytes + 4), load_le32(bytes + 8));
    return true;
}

void SetGroupInstanceParam(cIKWWin* window, uint32 id, uint32 group, uint32 instance) {
    const uint32 words[2] = {group, instance};
    if (window == nullptr)
        return;
    auto* value = new cJNVariant(words, 2, tagJNVariant::Uint32);
    StoreVariant(window, id, value);
}

bool GetGroupInstanceParam(cIKWWin* window, uint32 id, uint32& group, uint32& instance) {
    if (window == nullptr)
        return false;
    cIKWVariant* value = nullptr;
    if (!window->GetParam(id, &value) || value == nullptr)
        return false;
    const bool ok =
        value->GetType() == (tagJNVariant::Array | tagJNVariant::Uint32) && value->GetCount() >= 2;
    if (ok) {
        const uint32* words = static_cast<cJNVariant*>(value)->RefUint32();
        group = words[0];
        instance = words[1];
    }
    value->Release();
    return ok;
}

bool SetKWWinImage(cIKWWin* window, uint32 group, uint32 instance, uint32 n) {
    SetGroupInstanceParam(window, nKWScriptParam::kImageBase + n, group, instance);
    return true;
}

void SetGivenImage(cIKWWin* window, uint32 n, cIKWBuffer* image) {
    if (window != nullptr)
        StoreVariant(window, nKWScriptParam::kGivenImageBase + n, new cJNVariant(static_cast<cIKWUnknown*>(image)));
}

bool ShowsGivenImage(cIKWWin* window, uint32 n, const cIKWBuffer* shown) {
    cIKWVariant* value = nullptr;
    if (window == nullptr || !window->GetParam(nKWScriptParam::kGivenImageBase + n, &value) || value == nullptr)
        return true;
    const bool same = value->GetType() == tagJNVariant::IKWUnknown &&
                      value->GetValUnknown() == static_cast<const cIKWUnknown*>(shown);
    value->Release();
    return same;
}

bool SetKWWinFont(cIKWWin* window, uint32 font, uint32 n) {
    if (window != nullptr)
        StoreVariant(window, nKWScriptParam::kFontBase + n, new cJNVariant(font));
    return true;
}

bool SetKWWinFont(cIKWWin* window, const cIKWString& name, uint32 n) {
    if (window != nullptr)
        StoreVariant(window, nKWScriptParam::kFontBase + n, new cJNVariant(name));
    return true;
}

void SetBoolParam(cIKWWin* window, uint32 id, bool value) {
    if (window != nullptr)
        StoreVariant(window, id, new cJNVariant(value));
}

bool GetCellInfo(std::string_view text, int32& column, int32& row, uint32& flags, cJNString& cellText,
                 uint32& font, uint32 format[5]) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() < 10) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            break;
        fields.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    fields.emplace_back(text.substr(start));
    if (fields.size() < 4)
        return false;
    column = int32(NumberField(fields[0]));
    row = int32(NumberField(fields[1]));
    uint32 scanned = 0;
    flags = ScriptScan(fields[2], "%x", &scanned, 1) == 1 ? scanned : 0;
    size_t next = 0;
    if ((flags & 0x40000) != 0) {
        cellText.FromChar(fields[3].data(), uint32(fields[3].size()));
        next = 4;
    } else {
        const std::string joined = fields[3] + "," + (fields.size() > 4 ? fields[4] : std::string());
        cellText.FromChar(joined.data(), uint32(joined.size()));
        next = 5;
    }
    font = 0;
    for (int i = 0; i < 5; ++i)
        format[i] = 0;
    if ((flags & 0x1000) != 0) {
        if (next < fields.size())
            font = nKWScriptLook::FontMappingID(fields[next].c_str());
        for (size_t i = 0; i < 5 && next + 1 + i < fields.size(); ++i)
            format[i] = NumberField(fields[next + 1 + i]);
    }
    return true;
}

} // namespace nKWScriptProps

namespace nKWScriptLook {

bool NativeColor(uint8 r, uint8 g, uint8 b, uint32& native) {
    return nKWWinHost::Graphics().ConvertRGBValueToNative(native, r, g, b);
}

bool ColorComponents(uint32 native, uint8& r, uint8& g, uint8& b) {
    return nKWWinHost::Graphics().ConvertNativeValueToRGB(native, r, g, b);
}

cIKWFont* SystemFont(uint32 id) {
    cIKWWinCtrlMgr* manager = JN::WCM();
    return manager != nullptr ? manager->SystemFont(id) : nullptr;
}

uint32 FontMappingID(const char* name) {
    cIKWWinCtrlMgr* manager = JN::WCM();
    return manager != nullptr ? manager->GetFontMappingID(cJNString(name)) : 0;
}

bool FontMappingName(uint32 id, cJNString& out) {
    cIKWWinCtrlMgr* manager = JN::WCM();
    const cIKWString* name = manager != nullptr ? manager->GetFontMapping(id) : nullptr;
    if (name == nullptr)
        return false;
    out.FromChar(name->Data(), name->Strlen());
    return true;
}

} // namespace nKWScriptLook
