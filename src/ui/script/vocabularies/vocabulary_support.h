// What the class vocabularies share: the face of the window a class interpreter or writer works on,
// colours and fonts as the keys give them, images and texts named by resource key, and the join
// through which a control's class takes part in scripts.
//
// A class's interpreter and writer are templates over the control's interface (its face), so that
// this library holds the whole script form of every class without including any control: the
// control's own code instantiates them with its interface when it registers its class
// (JoinScriptClass below), and the tests instantiate them with fakes.
#pragma once

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/script/legacy/common_vocabulary.h"
#include "ui/script/legacy/script_classes.h"
#include "ui/script/legacy/script_properties.h"
#include "ui/script/legacy/script_scan.h"
#include "ui/script/writer/script_writer.h"
#include "util/data/kw_variant.h"

namespace nKWScriptVocab {

using namespace nKWScriptProps;
using namespace nKWCommonWords;
using namespace nKWScriptWriter;

// The window asked for a class's interface, held for a scope; empty when the window does not
// answer it.
template <class tFace> class tScriptFace {
public:
    tScriptFace(cIKWWin* window, uint32 iid) {
        void* out = nullptr;
        if (window != nullptr && window->QueryInterface(iid, &out))
            mFace = static_cast<tFace*>(out);
    }
    ~tScriptFace() {
        if (mFace != nullptr)
            mFace->Release();
    }
    tScriptFace(const tScriptFace&) = delete;
    tScriptFace& operator=(const tScriptFace&) = delete;
    explicit operator bool() const { return mFace != nullptr; }
    tFace* operator->() const { return mFace; }
    tFace* get() const { return mFace; }

private:
    tFace* mFace = nullptr;
};

// An image loaded for the length of a scope.
class tScriptImage {
public:
    tScriptImage() = default;
    tScriptImage(uint32 group, uint32 instance) : mBuffer(LoadBuffer(group, instance)) {}
    ~tScriptImage() {
        if (mBuffer != nullptr)
            mBuffer->Release();
    }
    tScriptImage(const tScriptImage&) = delete;
    tScriptImage& operator=(const tScriptImage&) = delete;
    cIKWBuffer* get() const { return mBuffer; }
    explicit operator bool() const { return mBuffer != nullptr; }
    cJNRect Area() const {
        cJNRect area;
        if (mBuffer != nullptr)
            mBuffer->GetBufferArea(area);
        return area;
    }

private:
    cIKWBuffer* mBuffer = nullptr;
};

// The native pixel value of a colour key; false when the key does not read (or there is no
// graphic system to make the value).
inline bool GetNativeColor(const tKWScriptParams& params, uint32 key, uint32& native) {
    uint8 r, g, b;
    return GetPropertyColor(params, key, r, g, b) && nKWScriptLook::NativeColor(r, g, b, native);
}

// A font key: a number n gives `apply` the control manager's font n and is recorded as the
// window's font `slot`; a text is only recorded. Answers 1 for a number, 2 for a text, 0 without.
template <class tApply>
int ApplyFontKey(cIKWWin* window, const tKWScriptParams& params, uint32 key, uint32 slot, tApply apply) {
    uint32 number = 0;
    if (GetPropertyUint32(params, key, number)) {
        apply(number);
        SetKWWinFont(window, number, slot);
        return 1;
    }
    cJNString name;
    if (GetPropertyString(params, key, name)) {
        SetKWWinFont(window, name, slot);
        return 2;
    }
    return 0;
}

// The font that a control without a font key gets.
inline cIKWFont* DefaultScriptFont() {
    return nKWScriptLook::SystemFont(nKWScriptLook::FontMappingID("main9"));
}

// An image key: group and instance when both read; then the image is loaded (it may be absent)
// and, when `param` is not 0, the key is recorded under it; the image is always recorded as the
// window's image `slot`. The caller records the image it gave the control with SetGivenImage; until
// then the slot's image counts as one that did not load.
inline bool ReadImageKey(cIKWWin* window, const tKWScriptParams& params, uint32 key, uint32 param,
                         uint32 slot, uint32& group, uint32& instance) {
    if (!GetPropertyKey(params, key, group, instance))
        return false;
    if (param != 0)
        SetResourceKeyParam(window, param, cKWPersistResourceKey(kKWScriptImageType, group, instance));
    SetKWWinImage(window, group, instance, slot);
    SetGivenImage(window, slot, nullptr);
    return true;
}

// The "autofit" key's record on the window.
inline bool ReadAutoFit(cIKWWin* window, const tKWScriptParams& params, uint32 key = 0x304) {
    const bool present = HasProperty(params, key);
    SetBoolParam(window, nKWScriptParam::kAutoFit, present);
    return present;
}

// Writers' shared pieces.
// A control's font style 0 is no font of its own: it draws with the default font, as with the default
// font's id, which is not written either. Both read back as a control without a font key, style 0.
inline void WriteFontStyle(cJNString& text, const char* key, uint32 fontId) {
    cJNString name;
    if (fontId != 0 && GetKWWinFont(fontId, name))
        TagSymbol(text, key, name.ToChar());
}
// The window's recorded font; false when a name cannot be written (it holds a double quote).
inline bool WriteWindowFont(cJNString& text, const char* key, cIKWWin* window, uint32 n) {
    cJNString font;
    bool isName = false;
    if (!GetKWWinFont(window, font, n, isName))
        return true;
    if (isName)
        return TagQuoted(text, key, font.str());
    TagSymbol(text, key, font.ToChar());
    return true;
}
inline void WriteWindowImage(cJNString& text, const char* key, cIKWWin* window, uint32 n) {
    uint32 group = 0, instance = 0;
    if (GetKWWinImage(window, group, instance, n))
        TagImageKey(text, key, group, instance);
}
inline void WriteImageParam(cJNString& text, const char* key, cIKWWin* window, uint32 param) {
    cKWPersistResourceKey k;
    if (GetResourceKeyParam(window, param, k))
        TagImageKey(text, key, k.mGroup, k.mInstance);
}
// The same for a control that tells which image it shows in image slot `slot`: the script's key is
// written only while that is the image the script gave it. One its owner replaced (or took away) has
// no key to write, and the script's key would bring the old picture back.
inline void WriteShownImageParam(cJNString& text, const char* key, cIKWWin* window, uint32 param,
                                 const cIKWBuffer* shown, uint32 slot = 0) {
    if (ShowsGivenImage(window, slot, shown))
        WriteImageParam(text, key, window, param);
}
inline void WritePairParam(cJNString& text, const char* key, cIKWWin* window, uint32 param) {
    uint32 group = 0, instance = 0;
    if (GetGroupInstanceParam(window, param, group, instance) && (group != 0 || instance != 0))
        TagTextKey(text, key, group, instance);
}
inline void WriteAutoFit(cJNString& text, cIKWWin* window) {
    cIKWVariant* value = nullptr;
    if (window->GetParam(nKWScriptParam::kAutoFit, &value) && value != nullptr) {
        if (value->GetValBool())
            TagSimple(text, "autofit");
        value->Release();
    }
}
// A fraction 0..1 written as 0..255. Truncated, allowing for the float error of value / 255 * 255,
// so that a value read and written again stays the same.
inline int32 FractionTo255(float fraction) {
    const float scaled = fraction * 255.0f + 0.001f;
    return scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : int32(scaled);
}
// The word of a value in a list of (value, word) pairs; null when the value is not listed.
struct tValueWord {
    uint32 value;
    const char* word;
};
template <size_t N> const char* WordOf(const tValueWord (&list)[N], uint32 value) {
    for (const tValueWord& row : list)
        if (row.value == value)
            return row.word;
    return nullptr;
}

} // namespace nKWScriptVocab

// A class takes part in scripts: its interpreter and writer, instantiated over its interface, are
// registered under its interface id.
inline void JoinScriptClass(uint32 iid, tKWScriptInterpreter interpreter, tKWScriptWriter writer) {
    nKWScriptClasses::RegisterInterpreter(iid, interpreter);
    nKWScriptClasses::RegisterWriter(iid, writer);
}
