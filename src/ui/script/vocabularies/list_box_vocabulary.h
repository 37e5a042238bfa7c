// The list box and the combo box in scripts: their look in pass 1 (the combo's colours and flags in
// pass 2), the list's lines ("listelement", every one in script order) and the selection after the
// window is attached; and the writers of the same keys.
// The controls join with JoinKWWinListBoxScript<cIKWWinListBox>() and
// JoinKWWinComboScript<cIKWWinCombo>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWListWords {
inline constexpr uint32 kHScrollbar = 0x401, kVScrollbar = 0x402, kHighlightColor = 0x408,
                        kOutlineColor = 0x40b;
inline constexpr uint32 kEditable = 0x400, kScrollbarGutters = 0x500, kInitSelection = 0x501;
inline constexpr uint32 kListElement = 0x502, kSort = 0x503, kDrop = 0x504, kSetLineVisible = 0x505;
inline constexpr uint32 kSetLineOnTop = 0x506, kComboArrowImage = 0x800, kComboArrowRect = 0x801;
inline constexpr uint32 kComboDownColor = 0x802, kButtonGutter = 0x803;
} // namespace nKWListWords

template <class tFace>
bool InterpretPropertiesKWWinListBox(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWListWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIListBox);
    if (!face)
        return false;
    uint32 v = 0;
    if (firstPass) {
        uint32 vertical = 1, horizontal = 0;
        GetPropertyUint32(params, kVScrollbar, vertical);
        GetPropertyUint32(params, kHScrollbar, horizontal);
        face->EnableScrollBar(vertical == 1, horizontal == 1);
        ApplyFontKey(window, params, kFont, 0,
                     [&](uint32 n) { face->SetFont(nKWScriptLook::SystemFont(n)); });
        static constexpr uint32 kColors[3] = {kColorFontNormal, kColorFontDisabled, kColorFontHilited};
        uint32 native = 0;
        for (uint32 i = 0; i < 3; ++i)
            if (GetNativeColor(params, kColors[i], native))
                face->SetFontColor(i, native);
        if (GetNativeColor(params, kHighlightColor, native))
            face->SetHighlightColor(native);
        if (GetPropertyUint32(params, kOutline, v))
            face->SetOutlineDrawing(v == 1);
        cJNString pair;
        uint32 c[6];
        uint32 a = 0, b = 0;
        if (GetPropertyString(params, kOutlineColor, pair) &&
            ScriptScan(pair.str(), "(%d,%d,%d)(%d,%d,%d)", c, 6) == 6 &&
            nKWScriptLook::NativeColor(uint8(c[0]), uint8(c[1]), uint8(c[2]), a) &&
            nKWScriptLook::NativeColor(uint8(c[3]), uint8(c[4]), uint8(c[5]), b))
            face->SetOutlineColors(a, b);
        if (GetPropertyUint32(params, kSunken, v))
            face->SetDrawSunkenRect(v == 1);
        int32 x = 0, y = 0;
        if (GetPropertyCoords(params, kScrollbarGutters, x, y))
            face->SetScrollbarGutters(int8(x), int8(y));
        if (GetPropertyCoords(params, kGutters, x, y))
            face->SetTextGutters(int8(x), int8(y));
        if (GetPropertyUint32(params, kDrop, v))
            face->SetDrop(v == 1);
        return true;
    }
    cJNString line;
    for (const auto& [key, value] : params)
        if (key == kListElement && TextOf(value, line))
            face->InsertString(line, -2, 0);
    if (GetPropertyUint32(params, kSort, v) && v == 1) {
        face->SetShouldSort();
        face->Sort();
    }
    if (GetPropertyUint32(params, kInitSelection, v))
        face->SetSelection(int32(v), true);
    if (GetPropertyUint32(params, kSetLineVisible, v))
        face->PutIndexInView(int32(v));
    if (GetPropertyUint32(params, kSetLineOnTop, v))
        face->SetIndexOfTopLine(int32(v));
    if (ReadAutoFit(window, params)) {
        face->ResizeWindowForExactLineHeights();
        face->ResizeBoxToFitContents();
        face->ResizeBoxToFitContentsHorizontal();
    }
    return true;
}

template <class tFace> bool UnscriptKWWinListBox(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIListBox);
    if (!face)
        return true;
    bool vertical = false, horizontal = false;
    if (face->AreScrollBarsEnabled(vertical, horizontal)) {
        TagBinary(text, "vscrollbar", vertical);
        TagBinary(text, "hscrollbar", horizontal);
    }
    if (!WriteWindowFont(text, "font", window, 0))
        return false;
    static const char* const kColors[3] = {"colorfontnormal", "colorfontdisabled", "colorfonthilited"};
    uint32 color = 0, second = 0;
    for (uint32 i = 0; i < 3; ++i)
        if (face->GetFontColor(i, color))
            TagNativeColor(text, kColors[i], color);
    if (face->GetHighlightColor(color))
        TagNativeColor(text, "highlightcolor", color);
    if (face->GetOutlineColors(color, second))
        TagNativeColorPair(text, "outlinecolor", color, second);
    // The two frames exclude each other and the reader sets "sunken" after "outline": a "sunken=no"
    // read back would take the outline away again, so it is left out while the outline is drawn.
    const bool outline = face->GetOutlineDrawing();
    if (!outline)
        TagBinary(text, "sunken", face->GetDrawSunkenRect());
    TagBinary(text, "outline", outline);
    int32 x = 0, y = 0;
    if (face->GetScrollbarGutters(x, y))
        TagPair(text, "scrollbargutters", x, y);
    if (face->GetTextGutters(x, y))
        TagPair(text, "gutters", x, y);
    TagBinary(text, "sort", face->GetShouldSort());
    TagBinary(text, "drop", face->GetDrop());
    TagInt(text, "initselection", face->GetSelection());
    // The line the box is scrolled to, read after the selection has been brought into view (which
    // may scroll the box): written also when it is the first line.
    TagInt(text, "setlineontop", face->GetIndexOfTopLine());
    cJNString line;
    for (int32 i = 0, n = int32(face->GetLineCount()); i < n; ++i)
        if (face->GetStringFromIndex(i, line) && !TagQuoted(text, "listelement", line.str()))
            return false;
    WriteAutoFit(text, window);
    return true;
}

template <class tFace> void JoinKWWinListBoxScript() {
    JoinScriptClass(nKWScriptClasses::kIListBox, &InterpretPropertiesKWWinListBox<tFace>,
                    &UnscriptKWWinListBox<tFace>);
}

template <class tFace>
bool InterpretPropertiesKWWinCombo(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWListWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kICombo);
    if (!face)
        return false;
    uint32 v = 0;
    if (firstPass) {
        ApplyFontKey(window, params, kFont, 0,
                     [&](uint32 n) { face->SetFont(nKWScriptLook::SystemFont(n)); });
        uint32 group = 0, instance = 0;
        if (ReadImageKey(window, params, kComboArrowImage, 0, 0, group, instance)) {
            tScriptImage image(group, instance);
            cJNRect rect;
            if (image)
                face->SetComboDownArrow(image.get(),
                                        GetPropertyRect(params, kComboArrowRect, rect) ? &rect : nullptr);
        }
        if (GetPropertyUint32(params, kButtonGutter, v))
            face->SetBtnGutter(int8(v));
        int32 x = 0, y = 0;
        if (GetPropertyCoords(params, kGutters, x, y))
            face->SetTextGutters(int8(x), int8(y));
        return true;
    }
    static constexpr uint32 kColors[3] = {kColorFontNormal, kColorFontDisabled, kColorFontHilited};
    uint32 native = 0;
    for (uint32 i = 0; i < 3; ++i)
        if (GetNativeColor(params, kColors[i], native))
            face->SetFontColor(i, native);
    if (GetNativeColor(params, kHighlightColor, native))
        face->SetHighlightColor(native);
    if (GetNativeColor(params, kOutlineColor, native))
        face->SetDropDownOutlineColor(native);
    if (GetNativeColor(params, kComboDownColor, native))
        face->SetComboDownColor(native);
    if (GetPropertyUint32(params, kEditable, v))
        face->SetEditable(v == 1);
    cJNString line;
    for (const auto& [key, value] : params)
        if (key == kListElement && TextOf(value, line))
            face->InsertString(line, -2);
    if (GetPropertyUint32(params, kInitSelection, v))
        face->SetSelection(int32(v), true);
    return true;
}

template <class tFace> bool UnscriptKWWinCombo(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kICombo);
    if (!face)
        return true;
    if (!WriteWindowFont(text, "font", window, 0))
        return false;
    static const char* const kColors[3] = {"colorfontnormal", "colorfontdisabled", "colorfonthilited"};
    uint32 color = 0;
    for (uint32 i = 0; i < 3; ++i)
        if (face->GetFontColor(i, color))
            TagNativeColor(text, kColors[i], color);
    if (face->GetHighlightColor(color))
        TagNativeColor(text, "highlightcolor", color);
    TagBinary(text, "editable", face->GetEditable());
    if (face->GetDropDownOutlineColor(color))
        TagNativeColor(text, "outlinecolor", color);
    TagInt(text, "initselection", face->GetSelection());
    WriteWindowImage(text, "combodownarrowimage", window, 0);
    cIKWBuffer* arrow = nullptr;
    cJNRect rect;
    if (face->GetComboDownArrow(arrow, rect))
        TagQuad(text, "combodownarrowrect", rect.left, rect.top, rect.right, rect.bottom);
    if (face->GetComboDownColor(color))
        TagNativeColor(text, "combodowncolor", color);
    int32 gutter = 0, x = 0, y = 0;
    if (face->GetBtnGutter(gutter))
        TagInt(text, "buttongutter", gutter);
    if (face->GetTextGutters(x, y))
        TagPair(text, "gutters", x, y);
    cJNString line;
    for (int32 i = 0; face->GetStringFromIndex(i, line); ++i)
        if (!TagQuoted(text, "listelement", line.str()))
            return false;
    return true;
}

template <class tFace> void JoinKWWinComboScript() {
    JoinScriptClass(nKWScriptClasses::kICombo, &InterpretPropertiesKWWinCombo<tFace>,
                    &UnscriptKWWinCombo<tFace>);
}
