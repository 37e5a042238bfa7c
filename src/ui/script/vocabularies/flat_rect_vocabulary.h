// The flat rectangle in scripts: its outline colours and its outline style bits ("style" may be
// given several times; the bits are ORed), pass 1 only; and the writer of the same keys.
// The control joins with JoinKWWinFlatRectScript<cIKWWinFlatRect>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWFlatRectWords {
inline constexpr uint32 kColorLeft = 0x200, kTop = 0x204, kBottom = 0x205, kAll = 0x206, kLrb = 0x207,
                        kTrb = 0x208;
} // namespace nKWFlatRectWords

// The outline bits of one "style" value word; 0 for any other value.
inline uint32 FlatRectStyleBits(uint32 word) {
    using namespace nKWFlatRectWords;
    switch (word) {
    case nKWCommonWords::kLeft:
        return 0x01;
    case kTop:
        return 0x02;
    case nKWCommonWords::kRight:
        return 0x04;
    case kBottom:
        return 0x08;
    case kAll:
        return 0x0f;
    case kLrb:
        return 0x0d;
    case kTrb:
        return 0x0e;
    case nKWCommonWords::kRaised:
        return 0x10;
    case nKWCommonWords::kSunken:
        return 0x20;
    case nKWCommonWords::kNoFill:
        return 0x40;
    default:
        return 0;
    }
}

template <class tFace>
bool InterpretPropertiesKWWinFlatRect(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIFlatRect);
    if (!face || !firstPass)
        return false;
    uint32 bits = 0;
    for (const auto& [key, value] : params)
        if (key == kStyle && IsNumber(value))
            bits |= FlatRectStyleBits(value->GetValUint32());
    face->SetOutlineFlags(bits);
    for (uint32 i = 0; i < 4; ++i) {
        uint8 r, g, b;
        if (GetPropertyColor(params, nKWFlatRectWords::kColorLeft + i, r, g, b))
            face->SetOutlineColor(i, r, g, b);
    }
    return true;
}

template <class tFace> bool UnscriptKWWinFlatRect(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIFlatRect);
    if (!face)
        return true;
    static const char* const kColors[4] = {"colorleft", "colortop", "colorright", "colorbottom"};
    for (uint32 i = 0; i < 4; ++i)
        TagNativeColor(text, kColors[i], face->GetOutlineColor(i));
    static const char* const kBits[7] = {"left", "top", "right", "bottom", "raised", "sunken", "nofill"};
    const uint32 flags = face->GetOutlineFlags();
    for (uint32 i = 0; i < 7; ++i)
        if ((flags & (1u << i)) != 0)
            TagSymbol(text, "style", kBits[i]);
    return true;
}

template <class tFace> void JoinKWWinFlatRectScript() {
    JoinScriptClass(nKWScriptClasses::kIFlatRect, &InterpretPropertiesKWWinFlatRect<tFace>,
                    &UnscriptKWWinFlatRect<tFace>);
}
