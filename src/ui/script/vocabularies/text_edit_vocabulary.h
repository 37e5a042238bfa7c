// The text edit in scripts: its flags (a key present clears its flag, which only the value 1 sets
// again), font, colours, caret, outline, limits, caret position, scroll-bar images and its text, in
// pass 1; "autofit" in pass 2; and the writer of the same keys.
// The control joins with JoinKWWinTextEditScript<cIKWWinTextEdit>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWTextEditWords {
inline constexpr uint32 kEditable = 0x400, kCaretColor = 0x407, kHighlightColor = 0x408, kMaxText = 0x409;
inline constexpr uint32 kInitValue = 0x40a, kOutlineColor = 0x40b, kOverwrite = 0x40c, kInsertIndex = 0x40d;
inline constexpr uint32 kInsertPos = 0x40e, kCaretPeriod = 0x40f, kMaxUndo = 0x410, kVScrollImage = 0x411;
inline constexpr uint32 kVScrollImageRect = 0x412, kHScrollImage = 0x413, kHScrollImageRect = 0x414;
inline constexpr uint32 kHScrollParam = 0x8b4bfefc, kVScrollParam = 0x8b4bfefd;
inline constexpr nKWScriptProps::tFlagRow kFlagRows[] = {
    {0x400, 0x0001}, {0x300, 0x0002}, {0x401, 0x0004}, {0x402, 0x0008}, {0xf019, 0x0010}, {0x301, 0x0020},
    {0x403, 0x0040}, {0x404, 0x0080}, {0x405, 0x0100}, {0x406, 0x0200}, {0x415, 0x0400},  {0x416, 0x0800},
    {0x417, 0x8000}, {0x418, 0x1000}, {0x419, 0x2000}, {0, 0},
};
inline constexpr nKWScriptWriter::tFlagTagDef kFlagTags[] = {
    {0x1, "editable", true},
    {0x2, "wrapped", true},
    {0x4, "hscrollbar", true},
    {0x8, "vscrollbar", true},
    {0x10, "outline", true},
    {0x20, "opaque", true},
    {0x40, "caretvisible", true},
    {0x80, "allowinsert", true},
    {0x100, "allowundo", true},
    {0x200, "singleline", true},
    {0x400, "notifyonreturn", false},
    {0x800, "notifyonchange", false},
    {0x8000, "notifyonlostfocus", false},
    {0x1000, "enableclipboard", false},
    {0x2000, "passwordmode", false},
    {0, nullptr, false},
};
} // namespace nKWTextEditWords

template <class tFace>
bool InterpretPropertiesKWWinTextEdit(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWTextEditWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kITextEdit);
    if (!face)
        return false;
    if (!firstPass) {
        // The text the writer writes as "initvalue" is read back, so that the text survives a round
        // trip through a script.
        cJNString initial;
        if (GetPropertyString(params, kInitValue, initial))
            face->SetText(initial, false);
        if (ReadAutoFit(window, params))
            face->ResizeWindowForExactLineHeights();
        return true;
    }
    face->SetFlags(DecodeFlagArray(kFlagRows, params, face->GetFlags()));
    ApplyFontKey(window, params, kFont, 0, [&](uint32 n) { face->SetFontStyle(n); });
    static constexpr uint32 kColors[6] = {kColorFontNormal,      kColorFontNormalBkg, kColorFontDisabled,
                                          kColorFontDisabledBkg, kColorFontHilited,   kColorFontHilitedBkg};
    uint32 native = 0;
    for (uint32 i = 0; i < 6; ++i)
        if (GetNativeColor(params, kColors[i], native))
            face->SetFontColor(i, native);
    if (GetNativeColor(params, kCaretColor, native))
        face->SetCaretColor(native);
    if (GetNativeColor(params, kHighlightColor, native))
        face->SetHighlightFillColor(native);
    if (GetNativeColor(params, kOutlineColor, native)) {
        uint32 outline = 0;
        GetPropertyUint32(params, kOutline, outline);
        face->SetOutlineUse(outline != 0, native);
    }
    uint32 v = 0;
    if (GetPropertyUint32(params, kMaxText, v))
        face->SetMaximumTextToAllow(v);
    int32 x = 0, y = 0;
    if (GetPropertyCoords(params, kGutters, x, y)) {
        face->SetTextGutterX(x);
        face->SetTextGutterY(y);
    }
    if (GetPropertyUint32(params, kOverwrite, v))
        face->SetInsertMode(v == 0);
    if (GetPropertyUint32(params, kInsertIndex, v))
        face->SetInsertionIndex(v);
    if (GetPropertyCoords(params, kInsertPos, x, y))
        face->SetInsertionLineAndColumn(x, y);
    if (GetPropertyUint32(params, kCaretPeriod, v))
        face->SetCaretPeriod(v);
    if (GetPropertyUint32(params, kMaxUndo, v))
        face->SetMaxUndoLevelCount(v);
    uint32 group = 0, instance = 0;
    if (ReadImageKey(window, params, kHScrollImage, kHScrollParam, 0, group, instance)) {
        tScriptImage image(group, instance);
        cJNRect rect;
        GetPropertyRect(params, kHScrollImageRect, rect);
        if (image) {
            face->SetScrollBarImageHorizontal(image.get(), rect);
            SetGivenImage(window, 0, image.get());
        }
    }
    if (ReadImageKey(window, params, kVScrollImage, kVScrollParam, 1, group, instance)) {
        tScriptImage image(group, instance);
        cJNRect rect;
        GetPropertyRect(params, kVScrollImageRect, rect);
        if (image) {
            face->SetScrollBarImageVertical(image.get(), rect);
            SetGivenImage(window, 1, image.get());
        }
    }
    return true;
}

template <class tFace> bool UnscriptKWWinTextEdit(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    using namespace nKWTextEditWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kITextEdit);
    if (!face)
        return true;
    EncodeFlags(text, face->GetFlags(), 0x11ff, kFlagTags);
    WriteFontStyle(text, "font", face->GetFontStyle());
    cJNString value;
    face->GetText(value);
    if (!TagQuoted(text, "initvalue", value.str()))
        return false;
    static constexpr struct {
        const char* key;
        uint32 index;
    } kColors[] = {{"colorfontnormal", 0},    {"colorfontdisabled", 2},    {"colorfonthilited", 4},
                   {"colorfontnormalbkg", 1}, {"colorfontdisabledbkg", 3}, {"colorfonthilitedbkg", 5}};
    uint32 color = 0;
    for (const auto& c : kColors)
        if (face->GetFontColor(c.index, color))
            TagNativeColor(text, c.key, color);
    if (face->GetCaretColor(color))
        TagNativeColor(text, "caretcolor", color);
    TagNativeColor(text, "highlightcolor", face->GetHighlightFillColor());
    bool use = false;
    if (face->GetOutlineUse(use, color) && use)
        TagNativeColor(text, "outlinecolor", color);
    TagInt(text, "maxtext", int32(face->GetMaximumTextToAllow()));
    TagPair(text, "gutters", face->GetTextGutterX(), face->GetTextGutterY());
    TagSymbol(text, "overwrite", face->GetInsertMode() ? "no" : "yes");
    uint32 index = 0;
    if (face->GetInsertionIndex(index))
        TagInt(text, "insertindex", int32(index));
    int32 line = 0, column = 0;
    if (face->GetInsertionLineAndColumn(line, column))
        TagPair(text, "insertpos", line, column);
    uint32 period = 0;
    if (face->GetCaretPeriod(period))
        TagInt(text, "caretperiod", int32(period));
    TagInt(text, "maxundo", int32(face->GetMaxUndoLevelCount()));
    WriteShownImageParam(text, "hscrollimage", window, kHScrollParam, face->ScrollBarImageHorizontal(), 0);
    WriteShownImageParam(text, "vscrollimage", window, kVScrollParam, face->ScrollBarImageVertical(), 1);
    cJNRect rect;
    if (face->GetScrollBarImageHorizontal(rect))
        TagQuad(text, "hscrollimageRect", rect.left, rect.top, rect.right, rect.bottom);
    if (face->GetScrollBarImageVertical(rect))
        TagQuad(text, "vscrollimageRect", rect.left, rect.top, rect.right, rect.bottom);
    WriteAutoFit(text, window);
    return true;
}

template <class tFace> void JoinKWWinTextEditScript() {
    JoinScriptClass(nKWScriptClasses::kITextEdit, &InterpretPropertiesKWWinTextEdit<tFace>,
                    &UnscriptKWWinTextEdit<tFace>);
}
