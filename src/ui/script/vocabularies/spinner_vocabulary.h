// The spinner in scripts: type, flags, font, colours, image, alignment, gutters and outline colours
// in pass 1; range, step and value in pass 2 (so the value is clamped to the range of the same
// script); and the writer of the same keys.
// The control joins with JoinKWWinSpinnerScript<cIKWWinSpinner>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWSpinnerWords {
inline constexpr uint32 kDigits = 0x1000, kAutoNumber = 0x1001, kAutoNumberComma = 0x1002;
inline constexpr uint32 kAutoNumberCurrency = 0x1003, kMinMax = 0x1004, kStepSize = 0x1005,
                        kColorOutline = 0x1006;
inline constexpr uint32 kInitValue = 0x40a, kImageParam = 0x8bd1333a;
} // namespace nKWSpinnerWords

template <class tFace>
bool InterpretPropertiesKWWinSpinner(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWSpinnerWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kISpinner);
    if (!face)
        return false;
    uint32 v = 0;
    int32 a = 0, b = 0;
    if (!firstPass) {
        if (GetPropertyCoords(params, kMinMax, a, b))
            face->SetMinMax(a, b);
        if (GetPropertySint32(params, kStepSize, a))
            face->SetStepSize(a);
        if (GetPropertySint32(params, kInitValue, a))
            face->SetValue(a);
        return true;
    }
    if (GetPropertyUint32(params, kDigits, v)) {
        if (v == 0)
            face->SetSpinnerType(0);
        else if (v == kLeft)
            face->SetSpinnerType(1);
        else if (v == kRight)
            face->SetSpinnerType(2);
    }
    static constexpr struct {
        uint32 key, flag;
    } kFlags[] = {{kOutline, 0x1},
                  {kFill, 0x2},
                  {kAutoNumber, 0x1000},
                  {kAutoNumberComma, 0x2000},
                  {kAutoNumberCurrency, 0x4000}};
    for (const auto& f : kFlags)
        if (GetPropertyUint32(params, f.key, v))
            face->SetSpinnerFlag(f.flag, v != 0);
    if (ApplyFontKey(window, params, kFont, 0,
                     [&](uint32 n) { face->SetFont(nKWScriptLook::SystemFont(n)); }) == 0)
        face->SetFont(DefaultScriptFont());
    uint32 native = 0;
    if (GetNativeColor(params, kColorFontNormal, native))
        face->SetFontColor(0, native);
    if (GetNativeColor(params, kColorFontDisabled, native))
        face->SetFontColor(2, native);
    if (GetNativeColor(params, kColorFontHilited, native))
        face->SetFontColor(1, native);
    uint32 group = 0, instance = 0;
    if (ReadImageKey(window, params, kImage, kImageParam, 0, group, instance)) {
        tScriptImage image(group, instance);
        if (image) {
            face->SetImage(image.get(), nullptr);
            SetGivenImage(window, 0, image.get());
        }
    }
    if (GetPropertyUint32(params, kAlign, v)) {
        if (v == kLeft)
            face->SetTextAlignment(0);
        else if (v == kCenter)
            face->SetTextAlignment(1);
        else if (v == kRight)
            face->SetTextAlignment(2);
    }
    if (GetPropertyCoords(params, kGutters, a, b))
        face->SetGutters(uint8(a), uint8(b));
    uint32 outline[4] = {0, 0, 0, 0};
    bool any = false;
    if (GetNativeColor(params, kColorOutline, native)) {
        outline[0] = outline[1] = outline[2] = outline[3] = native;
        any = true;
    }
    for (uint32 i = 0; i < 4; ++i)
        if (GetNativeColor(params, kColorOutline + 1 + i, native)) {
            outline[i] = native;
            any = true;
        }
    if (any)
        face->SetOutlineColors(outline[0], outline[1], outline[2], outline[3]);
    return true;
}

template <class tFace> bool UnscriptKWWinSpinner(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kISpinner);
    if (!face)
        return true;
    WriteShownImageParam(text, "image", window, nKWSpinnerWords::kImageParam, face->GetButtonImage());
    if (!WriteWindowFont(text, "font", window, 0))
        return false;
    TagBinary(text, "outline", face->GetSpinnerFlag(0x1));
    TagBinary(text, "fill", face->GetSpinnerFlag(0x2));
    TagBinary(text, "autonumber", face->GetSpinnerFlag(0x1000));
    TagBinary(text, "autonumbercomma", face->GetSpinnerFlag(0x2000));
    TagBinary(text, "autonumbercurrency", face->GetSpinnerFlag(0x4000));
    int32 a = 0, b = 0;
    face->GetMinMax(a, b);
    // The reader clamps "initvalue" to the range; a value outside it (one never set, under a range
    // that leaves out 0) reads back only when it is left out.
    const int32 value = face->GetValue();
    if ((value >= a && value <= b) || value != 0)
        TagInt(text, "initvalue", value);
    TagPair(text, "minmax", a, b);
    TagInt(text, "stepsize", face->GetStepSize());
    uint32 c[4] = {};
    face->GetOutlineColors(c[0], c[1], c[2], c[3]);
    static const char* const kOutline[4] = {"coloroutlinel", "coloroutlinet", "coloroutliner",
                                            "coloroutlineb"};
    for (uint32 i = 0; i < 4; ++i)
        TagNativeColor(text, kOutline[i], c[i]);
    static constexpr tValueWord kDigits[] = {{0, "no"}, {1, "left"}, {2, "right"}};
    static constexpr tValueWord kAligns[] = {{0, "left"}, {1, "center"}, {2, "right"}};
    uint32 v = 0;
    if (face->GetSpinnerType(v))
        if (const char* word = WordOf(kDigits, v))
            TagSymbol(text, "digits", word);
    if (face->GetTextAlignment(v))
        if (const char* word = WordOf(kAligns, v))
            TagSymbol(text, "align", word);
    static constexpr struct {
        const char* key;
        uint32 index;
    } kColors[] = {{"colorfontnormal", 0}, {"colorfontdisabled", 2}, {"colorfonthilited", 1}};
    for (const auto& col : kColors)
        if (face->GetFontColor(col.index, v))
            TagNativeColor(text, col.key, v);
    face->GetGutters(a, b);
    TagPair(text, "gutters", a, b);
    return true;
}

template <class tFace> void JoinKWWinSpinnerScript() {
    JoinScriptClass(nKWScriptClasses::kISpinner, &InterpretPropertiesKWWinSpinner<tFace>,
                    &UnscriptKWWinSpinner<tFace>);
}
