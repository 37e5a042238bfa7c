#include "ui/script/writer/script_writer.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "ui/base/win/kw_win_interface.h"
#include "ui/script/legacy/common_vocabulary.h"
#include "ui/script/legacy/script_classes.h"
#include "ui/script/legacy/script_properties.h"
#include "util/data/jn_variant.h"

namespace nKWScriptWriter {

namespace {

constexpr uint32 kDefaultFontID = 0x68963c4c;

// A double quote would end a quoted text early; a NUL byte ends the whole script where the reader
// meets it. An option's caption is also one of its ':' fields.
constexpr std::string_view kUnquotable("\"\0", 2);
constexpr std::string_view kUnquotableField("\"\0:", 3);

__attribute__((format(printf, 2, 3))) void Append(cJNString& text, const char* format, ...) {
    char buffer[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0)
        text.Append(buffer, uint32(n < int(sizeof buffer) ? n : int(sizeof buffer) - 1));
}

void AppendKey(cJNString& text, const char* key) {
    text += key;
    text += "=";
}

void Components(uint32 native, uint8& r, uint8& g, uint8& b) {
    if (!nKWScriptLook::ColorComponents(native, r, g, b)) {
        r = uint8(native >> 16);
        g = uint8(native >> 8);
        b = uint8(native);
    }
}

bool NumberParam(cIKWWin* window, uint32 id, uint32& out) {
    cIKWVariant* value = nullptr;
    if (!window->GetParam(id, &value) || value == nullptr)
        return false;
    const bool ok = value->GetType() == tagJNVariant::Uint32;
    if (ok)
        out = value->GetValUint32();
    value->Release();
    return ok;
}

} // namespace

void TagColor(cJNString& text, const char* key, uint8 r, uint8 g, uint8 b) {
    Append(text, "%s=(%u,%u,%u) ", key, unsigned(r), unsigned(g), unsigned(b));
}

void TagNativeColor(cJNString& text, const char* key, uint32 native) {
    uint8 r, g, b;
    Components(native, r, g, b);
    TagColor(text, key, r, g, b);
}

void TagNativeColorPair(cJNString& text, const char* key, uint32 a, uint32 b) {
    uint8 c[6];
    Components(a, c[0], c[1], c[2]);
    Components(b, c[3], c[4], c[5]);
    Append(text, "%s=(%u,%u,%u)(%u,%u,%u) ", key, c[0], c[1], c[2], c[3], c[4], c[5]);
}

void TagNativeColorQuad(cJNString& text, const char* key, uint32 a, uint32 b, uint32 c, uint32 d) {
    uint8 v[12];
    Components(a, v[0], v[1], v[2]);
    Components(b, v[3], v[4], v[5]);
    Components(c, v[6], v[7], v[8]);
    Components(d, v[9], v[10], v[11]);
    Append(text, "%s=(%u,%u,%u)(%u,%u,%u)(%u,%u,%u)(%u,%u,%u) ", key, v[0], v[1], v[2], v[3], v[4], v[5],
           v[6], v[7], v[8], v[9], v[10], v[11]);
}

void TagInt(cJNString& text, const char* key, int32 value) {
    // A bare "-5" reads back as text, not as a number: a negative value is written as the number
    // of its 32 bits, which the signed readers take as the same value.
    if (value < 0)
        Append(text, "%s=0x%08x ", key, uint32(value));
    else
        Append(text, "%s=%d ", key, value);
}

void TagHex(cJNString& text, const char* key, uint32 value) {
    Append(text, "%s=0x%08x ", key, value);
}

void TagImageKey(cJNString& text, const char* key, uint32 group, uint32 instance) {
    Append(text, "%s={%08x,%08x} ", key, group, instance);
}

void TagTextKey(cJNString& text, const char* key, uint32 group, uint32 instance) {
    Append(text, "%s={%08x,%08x} ", key, group, instance);
}

void TagPair(cJNString& text, const char* key, int32 a, int32 b) {
    Append(text, "%s=(%d,%d) ", key, a, b);
}

void TagQuad(cJNString& text, const char* key, int32 left, int32 top, int32 right, int32 bottom) {
    Append(text, "%s=(%d,%d,%d,%d) ", key, left, top, right, bottom);
}

void TagSymbol(cJNString& text, const char* key, const char* word) {
    AppendKey(text, key);
    text += word;
    text += " ";
}

void TagBinary(cJNString& text, const char* key, bool value) {
    TagSymbol(text, key, value ? "yes" : "no");
}

bool TagQuoted(cJNString& text, const char* key, std::string_view value) {
    if (value.find_first_of(kUnquotable) != std::string_view::npos)
        return false;
    AppendKey(text, key);
    text += "\"";
    text.Append(value.data(), uint32(value.size()));
    text += "\" ";
    return true;
}

void TagSimple(cJNString& text, const char* key) {
    text += key;
    text += " ";
}

bool TagOptGrpOption(cJNString& text, const char* key, uint32 id, std::string_view caption, uint32 number,
                     uint32 group, uint32 instance, int32 left, int32 top, int32 right, int32 bottom) {
    if (caption.find_first_of(kUnquotableField) != std::string_view::npos)
        return false;
    AppendKey(text, key);
    Append(text, "\"%u:", id);
    text.Append(caption.data(), uint32(caption.size()));
    if (group == 0 || instance == 0)
        Append(text, ":%u::\" ", number);
    else
        Append(text, ":%u:{%08x,%08x}:(%d,%d,%d,%d)\" ", number, group, instance, left, top, right, bottom);
    return true;
}

void TagOptGrpPoint(cJNString& text, const char* key, uint32 id, int32 x, int32 y) {
    Append(text, "%s=\"%u:(%d,%d)\" ", key, id, x, y);
}

void EncodeFlags(cJNString& text, uint32 value, uint32 reference, const tFlagTagDef* table) {
    for (const tFlagTagDef* row = table; row != nullptr && row->key != nullptr; ++row)
        if (((value ^ reference) & row->mask) != 0 || row->always)
            TagSymbol(text, row->key, (value & row->mask) != 0 ? "yes" : "no");
}

bool GetKWWinImage(cIKWWin* window, uint32& group, uint32& instance, uint32 n) {
    return nKWScriptProps::GetGroupInstanceParam(window, nKWScriptParam::kImageBase + n, group, instance);
}

bool GetKWWinFont(cIKWWin* window, cJNString& out, uint32 n, bool& isName) {
    isName = false;
    cIKWVariant* value = nullptr;
    if (window == nullptr || !window->GetParam(nKWScriptParam::kFontBase + n, &value) || value == nullptr)
        return false;
    bool ok = true;
    if (value->GetType() == tagJNVariant::Uint32) {
        out.Sprintf("%u", value->GetValUint32());
    } else if (value->GetType() == tagJNVariant::Text) {
        value->GetValString(out);
        isName = true;
    } else {
        ok = false;
    }
    value->Release();
    return ok;
}

bool GetKWWinFont(uint32 fontId, cJNString& out) {
    if (fontId == kDefaultFontID)
        return false;
    out.Sprintf("0x%08x", fontId);
    return true;
}

uint32 UnscriptWinClass(cIKWWin* window, cJNString& text) {
    uint32 clsid = 0, iid = 0;
    NumberParam(window, nKWScriptParam::kClassID, clsid);
    NumberParam(window, nKWScriptParam::kInterfaceID, iid);
    if (clsid == 0 || iid == 0) {
        for (const tKWScriptClassRow& row : nKWScriptClasses::Table()) {
            void* out = nullptr;
            if (!window->QueryInterface(row.iid, &out))
                continue;
            static_cast<cIKWUnknown*>(out)->Release();
            if (clsid == 0)
                clsid = row.clsid;
            if (iid == 0)
                iid = row.iid;
            if (clsid != 0 && iid != 0)
                break;
        }
    }
    if (clsid == 0 || iid == 0) {
        iid = nKWScriptClasses::kIWin;
        clsid = nKWScriptClasses::kWinClass;
    }
    text += "clsid=";
    if (const tKWScriptClassRow* row = nKWScriptClasses::RowOfClass(clsid))
        text += row->name;
    else
        Append(text, "0x%08x", clsid);
    text += " iid=";
    if (const tKWScriptClassRow* row = nKWScriptClasses::RowOfInterface(iid)) {
        text += "I";
        text += row->name;
    } else {
        Append(text, "0x%08x", iid);
    }
    text += " ";
    return iid;
}

bool UnscriptCommon(cIKWWin* window, cJNString& text) {
    if (const uint32 id = window->GetID())
        TagHex(text, "id", id);
    cJNRect area;
    window->GetArea(area);
    TagQuad(text, "area", area.left, area.top, area.right, area.bottom);
    uint8 r = 0, g = 0, b = 0;
    window->GetFillColor(r, g, b);
    TagColor(text, "fillcolor", r, g, b);
    std::string_view shown;
    if (cIKWString* caption = window->GetCaption(); caption != nullptr && caption->Strlen() > 0) {
        shown = {caption->Data(), caption->Strlen()};
        if (!TagQuoted(text, "caption", shown))
            return false;
    }
    // The caption's text resource is read after the caption: once the owner has given the window a
    // caption of its own, the key would bring the resource's text back, so it is written only while
    // the caption is that text (or the resource gives none).
    cKWPersistResourceKey key;
    if (nKWScriptProps::GetResourceKeyParam(window, nKWScriptParam::kCaptionRes, key) &&
        (key.mGroup != 0 || key.mInstance != 0)) {
        cJNString resource;
        if (!nKWScriptProps::LoadStringA(key.mGroup, key.mInstance, resource) ||
            std::string_view(resource.Data(), resource.Strlen()) == shown)
            TagTextKey(text, "captionres", key.mGroup, key.mInstance);
    }
    cIKWVariant* value = nullptr;
    if (window->GetParam(nKWScriptParam::kComments, &value) && value != nullptr) {
        void* out = nullptr;
        if ((value->GetType() & tagJNVariant::IKWUnknown) != 0 &&
            value->GetValUnknown(kIKWScriptCommentsIID, &out)) {
            auto* comments = static_cast<cKWScriptComments*>(out);
            static const char* const kKeys[8] = {"comments",    "commentslmd", "commentsrmd", "commentslmu",
                                                 "commentsrmu", "commentsmm",  "commentsku",  "commentskd"};
            bool ok = true;
            for (int i = 0; i < 8 && ok; ++i)
                if (!comments->texts[i].empty())
                    ok = TagQuoted(text, kKeys[i], comments->texts[i].str());
            comments->Release();
            if (!ok) {
                value->Release();
                return false;
            }
        }
        value->Release();
    }
    static const struct {
        const char* key;
        uint32 flag;
    } kFlags[] = {
        {"winflag_visible", 0x1},          {"winflag_enabled", 0x2},        {"winflag_moveable", 0x100},
        {"winflag_sizeable", 0x200},       {"winflag_sortable", 0x800},     {"winflag_pbuff", 0x10000},
        {"winflag_pbufftrans", 0x20000},   {"winflag_pbufferase", 0x40000}, {"winflag_pbuffvid", 0x100000},
        {"winflag_alphablend", 0x4},       {"winflag_acceptfocus", 0x8000}, {"winflag_mousetrans", 0x80000},
        {"winflag_ignoremouse", 0x200000},
    };
    for (const auto& f : kFlags)
        TagBinary(text, f.key, window->GetFlag(f.flag));
    return true;
}

bool UnscriptIKWWin(cIKWWin* window, cJNString& text) {
    if (window == nullptr)
        return false;
    text += "<LEGACY ";
    const uint32 iid = UnscriptWinClass(window, text);
    if (!UnscriptCommon(window, text))
        return false;
    if (tKWScriptWriter writer = nKWScriptClasses::FindWriter(iid))
        if (!writer(window, text))
            return false;
    text += ">\n";
    return true;
}

} // namespace nKWScriptWriter
