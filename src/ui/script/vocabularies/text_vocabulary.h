// The static text in scripts: its text flags, font style, colours, gutters and offsets in pass 1,
// its alignment in pass 2 ("center" means 4 here), and "autofit" in both; and the writer of the
// same keys. The control joins with JoinKWWinTextScript<cIKWWinText>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWTextWords {
inline constexpr uint32 kWrapped = 0x300, kOpaque = 0x301, kAutoFit = 0x304, kTextOffsets = 0x305;
} // namespace nKWTextWords

template <class tFace>
bool InterpretPropertiesKWWinText(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWTextWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIText);
    if (!face)
        return false;
    if (firstPass) {
        uint32 v = 0;
        if (GetPropertyUint32(params, kNotify, v))
            face->SetWinTextFlag(1, v != 0);
        if (GetPropertyUint32(params, kWrapped, v))
            face->SetWinTextFlag(2, v != 0);
        if (GetPropertyUint32(params, kOpaque, v)) {
            face->SetWinTextFlag(4, v != 0);
            if (v == 0)
                window->SetFlag(cIKWWin::kWinFlagPBuffTrans, true);
        }
        ApplyFontKey(window, params, kFont, 0, [&](uint32 n) { face->SetFontStyle(n); });
        uint32 native = 0;
        if (GetNativeColor(params, kForeColor, native))
            face->SetTextColor(0, native);
        if (GetNativeColor(params, kBkgColor, native))
            face->SetTextColor(1, native);
        int32 x = 0, y = 0;
        if (GetPropertyCoords(params, kGutters, x, y))
            face->SetGutters(int8(x), int8(y));
        else
            face->SetGutters(int8(0), int8(0));
        if (GetPropertyCoords(params, kTextOffsets, x, y))
            face->SetTextOffsets(int8(x), int8(y));
    } else {
        uint32 align = 0;
        if (GetPropertyUint32(params, kAlign, align))
            face->SetAlignment(align == kCenter ? 4 : align);
    }
    if (ReadAutoFit(window, params, kAutoFit))
        face->FitWindowToText(false, false);
    return true;
}

template <class tFace> bool UnscriptKWWinText(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIText);
    if (!face)
        return true;
    WriteFontStyle(text, "font", face->GetFontStyle());
    static const char* const kAlign[9] = {"lefttop",      "leftcenter", "leftbottom",  "centertop",  "center",
                                          "centerbottom", "righttop",   "rightcenter", "rightbottom"};
    uint32 align = 0;
    if (face->GetAlignment(align)) {
        if (align < 9)
            TagSymbol(text, "align", kAlign[align]);
        else
            TagHex(text, "align", align);
    }
    TagBinary(text, "notify", face->GetWinTextFlag(0x1));
    TagBinary(text, "wrapped", face->GetWinTextFlag(0x2));
    TagBinary(text, "opaque", face->GetWinTextFlag(0x4));
    uint32 color = 0;
    if (face->GetTextColor(0, color))
        TagNativeColor(text, "forecolor", color);
    if (face->GetTextColor(1, color))
        TagNativeColor(text, "bkgcolor", color);
    int32 x = 0, y = 0;
    if (face->GetGutters(x, y))
        TagPair(text, "gutters", x, y);
    if (face->GetTextOffsets(x, y))
        TagPair(text, "textoffsets", x, y);
    WriteAutoFit(text, window);
    return true;
}

template <class tFace> void JoinKWWinTextScript() {
    JoinScriptClass(nKWScriptClasses::kIText, &InterpretPropertiesKWWinText<tFace>,
                    &UnscriptKWWinText<tFace>);
}
