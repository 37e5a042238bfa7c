// The line input in scripts: font, colours, outline, highlight, gutters in pass 1; caret, limits,
// editability and selection in pass 2; and the writer of the same keys.
// The control joins with JoinKWWinLineInputScript<cIKWWinLineInput>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWLineInputWords {
inline constexpr uint32 kFilled = 0xe00, kOutline3D = 0xe01, kOutline3DEx = 0xe02, kColorLT = 0xe03;
inline constexpr uint32 kFillColorHilite = 0xe07, kFillAlphaHilite = 0xe08, kCaretPos = 0xe09,
                        kCharLimit = 0xe0a;
inline constexpr uint32 kSelection = 0xe0b, kEditable = 0x400;
} // namespace nKWLineInputWords

// "gutters" of two or four numbers: (a, b) stands for (a, b, a, b). False for any other form.
inline bool ReadFourGutters(const tKWScriptParams& params, uint32 key, int8 out[4]) {
    cJNString text;
    uint32 g[4];
    if (!nKWScriptProps::GetPropertyString(params, key, text))
        return false;
    const int commas = ScriptCount(text.str(), ',');
    if (commas == 1 && ScriptScan(text.str(), "(%d,%d)", g, 2) == 2) {
        g[2] = g[0];
        g[3] = g[1];
    } else if (commas != 3 || ScriptScan(text.str(), "(%d,%d,%d,%d)", g, 4) != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = int8(g[i]);
    return true;
}

template <class tFace>
bool InterpretPropertiesKWWinLineInput(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWLineInputWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kILineInput);
    if (!face)
        return false;
    uint32 v = 0;
    if (!firstPass) {
        if (GetPropertyUint32(params, kCaretPos, v))
            face->SetCursorLoc(v);
        if (GetPropertyUint32(params, kEditable, v))
            face->SetEditable(v != 0);
        if (GetPropertyUint32(params, kCharLimit, v))
            face->SetCharacterLimit(v);
        int32 start = 0, end = 0;
        if (GetPropertyCoords(params, kSelection, start, end))
            face->SetSelection(uint32(start), uint32(end) - uint32(start)); // any two ends, without overflow
        return true;
    }
    if (ApplyFontKey(window, params, kFont, 0,
                     [&](uint32 n) { face->SetFont(nKWScriptLook::SystemFont(n)); }) == 0)
        face->SetFont(DefaultScriptFont());
    static constexpr uint32 kColors[3] = {kColorFontNormal, kColorFontDisabled, kColorFontHilited};
    uint32 native = 0;
    for (uint32 i = 0; i < 3; ++i)
        if (GetNativeColor(params, kColors[i], native))
            face->SetFontColor(i, native);
    for (uint32 i = 0; i < 4; ++i)
        if (GetNativeColor(params, kColorLT + i, native))
            face->SetOutlineColor(i, native);
    if (GetNativeColor(params, kFillColorHilite, native))
        face->SetHighlightFillColor(native);
    if (GetPropertyUint32(params, kFillAlphaHilite, v))
        face->SetHighlightFillAlpha(float(v > 255 ? 255 : v) / 255.0f);
    if (GetPropertyUint32(params, kFilled, v))
        face->SetFilled(v != 0);
    if (GetPropertyUint32(params, kStyle, v)) {
        if (v == kOutline3DEx)
            face->SetOutlineType(3);
        else if (v == kOutline3D)
            face->SetOutlineType(2);
        else if (v == kNormal)
            face->SetOutlineType(1);
    }
    int8 g[4];
    if (ReadFourGutters(params, kGutters, g))
        face->SetGutters(g[0], g[1], g[2], g[3]);
    return true;
}

template <class tFace> bool UnscriptKWWinLineInput(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kILineInput);
    if (!face)
        return true;
    if (!WriteWindowFont(text, "font", window, 0))
        return false;
    static const char* const kColors[3] = {"colorfontnormal", "colorfontdisabled", "colorfonthilited"};
    static const char* const kOutline[4] = {"colorLT", "colorRB", "colorLTinside", "colorRBinside"};
    uint32 color = 0;
    for (uint32 i = 0; i < 3; ++i)
        if (face->GetFontColor(i, color))
            TagNativeColor(text, kColors[i], color);
    for (uint32 i = 0; i < 4; ++i)
        if (face->GetOutlineColor(i, color))
            TagNativeColor(text, kOutline[i], color);
    if (face->GetHighlightFillColor(color))
        TagNativeColor(text, "fillcolorhighlite", color);
    int32 g[4] = {};
    face->GetGutters(g[0], g[1], g[2], g[3]);
    TagQuad(text, "gutters", g[0], g[1], g[2], g[3]);
    TagBinary(text, "filled", face->IsFilled());
    TagBinary(text, "editable", face->IsEditable());
    static constexpr tValueWord kStyles[] = {{1, "normal"}, {2, "outline3d"}, {3, "outline3dEx"}};
    if (const char* word = WordOf(kStyles, face->GetOutlineType()))
        TagSymbol(text, "style", word);
    TagInt(text, "fillalphahilite", FractionTo255(face->GetHighlightFillAlpha()));
    uint32 v = 0;
    if (face->GetCursorLoc(v))
        TagInt(text, "caretpos", int32(v));
    if (face->GetCharacterLimit(v))
        TagInt(text, "charlimit", int32(v));
    // The control answers the selection's anchor and length; the key holds its two ends.
    uint32 start = 0, count = 0;
    if (face->GetSelection(start, count))
        TagPair(text, "selection", int32(start), int32(start + count));
    return true;
}

template <class tFace> void JoinKWWinLineInputScript() {
    JoinScriptClass(nKWScriptClasses::kILineInput, &InterpretPropertiesKWWinLineInput<tFace>,
                    &UnscriptKWWinLineInput<tFace>);
}
