// The button in scripts: its flags, style and image, font and colours, gutters, caption alignment,
// tip and sounds, all in pass 1 ("showcaption" once more in pass 2); and the writer of the same keys.
// The control joins with JoinKWWinBtnScript<cIKWWinBtn>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWButtonWords {
inline constexpr uint32 kToggle = 0xa00, kTriggerOnDown = 0xa01, kShowCaption = 0xa02, kAutoSize = 0xa03;
inline constexpr uint32 kWrapCaption = 0xa04, kShiftCaption = 0xa05, kTips = 0xa06, kTipsDelay = 0xa07;
inline constexpr uint32 kTipsTimeout = 0xa08, kLabel = 0xa09, kStandard = 0xa0a, kStandardFixed = 0xa0b;
inline constexpr uint32 kToggleBtn = 0xa0c, kToggleBtnFixed = 0xa0d, kCheckbox = 0xa0e, kRadioBtn = 0xa0f;
inline constexpr uint32 kTipText = 0xa10, kTipOffsets = 0xa11, kTipRes = 0xa12, kTipFlag = 0xa18;
inline constexpr uint32 kClickSound = 0xa19, kUpSound = 0xa1a, kRadioCheck = 0xa1b;
// Window parameters of the button's keys.
inline constexpr uint32 kImageParam = 0x2b343bec, kTipParam = 0x2b340ffe;
inline constexpr uint32 kClickSoundParam = 0x0a5be39d, kUpSoundParam = 0x4a5be2f8;
} // namespace nKWButtonWords

// The style number of a "style" value word.
inline uint32 ButtonStyleNumber(uint32 word) {
    using namespace nKWButtonWords;
    switch (word) {
    case kLabel:
        return 1;
    case kStandard:
    case kStandardFixed:
        return 2;
    case kToggle:
    case kToggleBtn:
    case kToggleBtnFixed:
        return 3;
    case kCheckbox:
    case kRadioBtn:
    case kRadioCheck:
        return 4;
    default:
        return 0;
    }
}

template <class tFace>
bool InterpretPropertiesKWWinBtn(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWButtonWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIButton);
    if (!face)
        return false;
    uint32 v = 0;
    if (!firstPass) {
        if (GetPropertyUint32(params, kShowCaption, v))
            face->SetBtnFlag(0x004, v != 0);
        return true;
    }
    static constexpr struct {
        uint32 key, flag;
        bool setOnZero;
    } kFlags[] = {{kToggle, 0x001, false},       {kTriggerOnDown, 0x002, false}, {kShowCaption, 0x004, false},
                  {kFill, 0x010, true},          {kAutoSize, 0x020, false},      {kWrapCaption, 0x040, false},
                  {kShiftCaption, 0x080, false}, {kTips, 0x100, false},          {kTipsDelay, 0x200, true},
                  {kTipsTimeout, 0x400, true}};
    for (const auto& f : kFlags)
        if (GetPropertyUint32(params, f.key, v))
            face->SetBtnFlag(f.flag, f.setOnZero ? v == 0 : v != 0);
    uint32 style = 0;
    if (GetPropertyUint32(params, kStyle, v))
        style = ButtonStyleNumber(v);
    if (ApplyFontKey(window, params, kFont, 0, [&](uint32 n) { face->SetFontStyle(n); }) == 0)
        face->SetFont(DefaultScriptFont());
    static constexpr uint32 kColors[6] = {kColorFontNormal,     kColorFontNormalBkg, kColorFontHilited,
                                          kColorFontHilitedBkg, kColorFontDisabled,  kColorFontDisabledBkg};
    for (uint32 i = 0; i < 6; ++i) {
        uint32 native = 0;
        if (GetNativeColor(params, kColors[i], native))
            face->SetFontColor(i, native);
    }
    cJNString text;
    if (GetPropertyString(params, kGutters, text)) {
        uint32 g[4];
        const int commas = ScriptCount(text.str(), ',');
        if (commas == 1 && ScriptScan(text.str(), "(%d,%d)", g, 2) == 2)
            face->SetGutters(uint8(g[0]), uint8(g[1]));
        else if (commas == 3 && ScriptScan(text.str(), "(%d,%d,%d,%d)", g, 4) == 4)
            face->SetGutters(uint8(g[0]), uint8(g[1]), uint8(g[2]), uint8(g[3]));
    }
    uint32 group = 0, instance = 0;
    if (ReadImageKey(window, params, kImage, kImageParam, 0, group, instance)) {
        tScriptImage image(group, instance);
        if (image) {
            const cJNRect area = image.Area();
            face->SetStyle(style, image.get(), &area);
            SetGivenImage(window, 0, image.get());
        } else {
            face->SetStyle(style, nullptr, nullptr);
        }
    } else {
        face->SetStyle(style, nullptr, nullptr);
    }
    if (GetPropertyUint32(params, kAlign, v)) {
        if (v == kLeft)
            face->SetCaptionStyle(1);
        else if (v == kRight)
            face->SetCaptionStyle(2);
        else if (v == kCenter)
            face->SetCaptionStyle(0);
    }
    if (GetPropertyString(params, kTipText, text))
        face->SetTipText(text);
    if (GetPropertyKey(params, kTipRes, group, instance)) {
        cJNString tip;
        if (LoadStringA(group, instance, tip))
            face->SetTipText(tip);
        SetResourceKeyParam(window, kTipParam, cKWPersistResourceKey(kKWScriptTextType, group, instance));
    }
    int32 x = 0, y = 0;
    if (GetPropertyCoords(params, kTipOffsets, x, y))
        face->SetTipPlacementOffsets(x, y);
    face->SetTipPlacementType(GetPropertyUint32(params, kTipFlag, v) ? v : 0x1000000);
    static constexpr struct {
        uint32 key, param, slot;
    } kSounds[] = {{kClickSound, kClickSoundParam, 0}, {kUpSound, kUpSoundParam, 1}};
    for (const auto& s : kSounds) {
        if (GetPropertyKey(params, s.key, group, instance)) {
            SetGroupInstanceParam(window, s.param, group, instance);
            face->SetSoundID(s.slot, instance);
        } else {
            face->SetSoundID(s.slot, 0);
        }
    }
    return true;
}

template <class tFace> bool UnscriptKWWinBtn(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    using namespace nKWButtonWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIButton);
    if (!face)
        return true;
    // The key a script named is written only while the button shows the image the script gave it:
    // a button whose script named an image without a style that takes one (or whose image did not
    // load, or that its owner took away) shows none, and its key written beside the style would show
    // it; one whose owner gave it an image of its own would come back with the script's.
    cIKWBuffer* held = nullptr;
    if (face->GetBuffer(held) && held != nullptr && ShowsGivenImage(window, 0, held))
        WriteImageParam(text, "image", window, kImageParam);
    WriteFontStyle(text, "font", face->GetFontStyle());
    static constexpr struct {
        const char* key;
        uint32 index;
    } kColors[] = {{"colorfontnormal", 0},    {"colorfontdisabled", 4},    {"colorfonthilited", 2},
                   {"colorfontnormalbkg", 1}, {"colorfontdisabledbkg", 5}, {"colorfonthilitedbkg", 3}};
    for (const auto& c : kColors) {
        uint32 color = 0;
        if (face->GetFontColor(c.index, color))
            TagNativeColor(text, c.key, color);
    }
    TagSymbol(text, "toggle", face->GetBtnFlag(0x1) ? "on" : "off");
    TagSymbol(text, "triggerondown", face->GetBtnFlag(0x2) ? "on" : "off");
    TagBinary(text, "showcaption", face->GetBtnFlag(0x4));
    TagBinary(text, "fill", !face->GetBtnFlag(0x10));
    TagBinary(text, "autosize", face->GetBtnFlag(0x20));
    TagBinary(text, "wrapcaption", face->GetBtnFlag(0x40));
    TagBinary(text, "shiftcaption", face->GetBtnFlag(0x80));
    TagBinary(text, "tips", face->GetBtnFlag(0x100));
    TagBinary(text, "tipsdelay", !face->GetBtnFlag(0x200));
    TagBinary(text, "tipstimeout", !face->GetBtnFlag(0x400));
    static constexpr tValueWord kStyles[] = {{1, "label"}, {2, "standard"}, {3, "toggle"}, {4, "radiocheck"}};
    if (const char* word = WordOf(kStyles, face->GetStyle()))
        TagSymbol(text, "style", word);
    int32 g[4] = {};
    face->GetGutters(g[0], g[1], g[2], g[3]);
    TagQuad(text, "gutters", g[0], g[1], g[2], g[3]);
    cJNString tip;
    const bool tipped = face->GetTipText(tip);
    if (tipped && !TagQuoted(text, "tiptext", tip.str()))
        return false;
    // The tip's text resource is read after "tiptext": it is written only while the tip is the
    // text it gives (or it gives none), so that a tip the owner set since stays.
    cKWPersistResourceKey key;
    if (GetResourceKeyParam(window, kTipParam, key) && (key.mGroup != 0 || key.mInstance != 0)) {
        cJNString resource;
        if (!LoadStringA(key.mGroup, key.mInstance, resource) || (tipped && resource.str() == tip.str()))
            TagTextKey(text, "tipres", key.mGroup, key.mInstance);
    }
    int32 x = 0, y = 0;
    if (face->GetTipPlacementOffsets(x, y))
        TagPair(text, "tipoffsets", x, y);
    uint32 placement = 0;
    if (face->GetTipPlacementType(placement))
        TagHex(text, "tipflag", placement);
    static constexpr tValueWord kAligns[] = {{0, "center"}, {1, "left"}, {2, "right"}};
    uint32 caption = 0;
    if (face->GetCaptionStyle(caption))
        if (const char* word = WordOf(kAligns, caption))
            TagSymbol(text, "align", word);
    WritePairParam(text, "btnclicksnd", window, kClickSoundParam);
    WritePairParam(text, "btnupsnd", window, kUpSoundParam);
    return true;
}

template <class tFace> void JoinKWWinBtnScript() {
    JoinScriptClass(nKWScriptClasses::kIButton, &InterpretPropertiesKWWinBtn<tFace>,
                    &UnscriptKWWinBtn<tFace>);
}
