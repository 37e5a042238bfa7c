// The slider and the scroll bar in scripts: range, direction and image in pass 1, the value in
// pass 2 (so it is clamped to the range of the same script); and the writers of the same keys.
// The controls join with JoinKWWinSliderScript<cIKWWinSlider>() and
// JoinKWWinScrollbarScript<cIKWWinScrollbar>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWSliderWords {
inline constexpr uint32 kMinMaxValue = 0xc00, kDirection = 0xc01, kHorizontal = 0xc02, kVertical = 0xc03;
inline constexpr uint32 kInitValue = 0x40a, kPageSize = 0xd00, kLineSize = 0xd01, kLinePageCount = 0xd02;
inline constexpr uint32 kImageParam = 0x6b4bcbd4;
} // namespace nKWSliderWords

template <class tFace>
bool InterpretPropertiesKWWinSlider(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWSliderWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kISlider);
    if (!face)
        return false;
    int32 a = 0, b = 0;
    if (!firstPass) {
        if (GetPropertySint32(params, kInitValue, a))
            face->SetValue(a);
        return true;
    }
    if (GetPropertyCoords(params, kMinMaxValue, a, b)) {
        face->SetMaximumValue(a > b ? a : b);
        face->SetMinimumValue(a > b ? b : a);
    }
    uint32 v = 0;
    if (GetPropertyUint32(params, kDirection, v))
        face->SetDirection(v == kVertical ? 2 : 1);
    uint32 group = 0, instance = 0;
    if (ReadImageKey(window, params, kImage, kImageParam, 0, group, instance)) {
        tScriptImage image(group, instance);
        cJNRect rect;
        if (image) {
            face->SetImage(image.get(), GetPropertyRect(params, kImageRect, rect) ? &rect : nullptr);
            SetGivenImage(window, 0, image.get());
        }
    }
    return true;
}

template <class tFace> bool UnscriptKWWinSlider(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kISlider);
    if (!face)
        return true;
    TagPair(text, "minmaxvalue", face->GetMinimumValue(), face->GetMaximumValue());
    static constexpr tValueWord kDirections[] = {{1, "horizontal"}, {2, "vertical"}};
    if (const char* word = WordOf(kDirections, face->GetDirection()))
        TagSymbol(text, "direction", word);
    WriteShownImageParam(text, "image", window, nKWSliderWords::kImageParam, face->GetImageBuffer());
    TagInt(text, "initvalue", face->GetValue());
    return true;
}

template <class tFace> void JoinKWWinSliderScript() {
    JoinScriptClass(nKWScriptClasses::kISlider, &InterpretPropertiesKWWinSlider<tFace>,
                    &UnscriptKWWinSlider<tFace>);
}

template <class tFace>
bool InterpretPropertiesKWWinScrollbar(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWSliderWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIScrollbar);
    if (!face)
        return false;
    int32 a = 0, b = 0;
    if (!firstPass) {
        if (GetPropertySint32(params, kInitValue, a))
            face->SetValue(a);
        return true;
    }
    if (GetPropertyCoords(params, kMinMaxValue, a, b))
        face->SetMinMax(a > b ? b : a, a > b ? a : b);
    uint32 v = 0;
    if (GetPropertyUint32(params, kDirection, v))
        face->SetOrientation(v == kVertical ? 2 : 1);
    if (GetPropertyUint32(params, kPageSize, v))
        face->SetPageSize(int32(v));
    if (GetPropertyUint32(params, kLineSize, v))
        face->SetLineSize(int32(v));
    if (GetPropertyCoords(params, kLinePageCount, a, b))
        face->SetLineAndPageCount(a, b);
    uint32 group = 0, instance = 0;
    if (ReadImageKey(window, params, kImage, kImageParam, 0, group, instance)) {
        tScriptImage image(group, instance);
        cJNRect rect;
        if (image) {
            if (!GetPropertyRect(params, kImageRect, rect))
                rect = image.Area();
            face->ImageSetup(rect, image.get(), 0);
            SetGivenImage(window, 0, image.get());
        }
    }
    return true;
}

// The step size that makes `count` whole steps over minimum..maximum as the scroll bar counts them
// ((maximum - minimum) / size; a size wider than the range makes 0, and so does a negative size,
// the only one over the whole 32-bit range), or 0 when no size does.
inline int32 ScrollStepSizeForCount(int32 minimum, int32 maximum, uint32 count) {
    const int64 range = int64(maximum) - minimum;
    if (count == 0 && range + 1 > INT32_MAX)
        return -1;
    const int64 size = count == 0 ? range + 1 : range / int64(count);
    if (size < 1 || size > INT32_MAX || range / size != int64(count))
        return 0;
    return int32(size);
}

template <class tFace> bool UnscriptKWWinScrollbar(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIScrollbar);
    if (!face)
        return true;
    int32 a = 0, b = 0;
    if (face->GetMinMax(a, b))
        TagPair(text, "minmaxvalue", a, b);
    static constexpr tValueWord kDirections[] = {{1, "horizontal"}, {2, "vertical"}};
    if (const char* word = WordOf(kDirections, face->GetOrientation()))
        TagSymbol(text, "direction", word);
    uint32 lines = 0, pages = 0;
    face->GetLineAndPageCount(lines, pages);
    // "linepagecount" reads a count of 0 as the default one, and it is read after the sizes: a bar
    // whose steps are wider than its range (a count of 0) is written through the sizes alone when
    // both counts come back from them.
    int32 pageSize = face->GetPageSize(), lineSize = face->GetLineSize();
    bool counted = true;
    if ((lines == 0 || pages == 0) && a <= b) {
        const int32 bySize[2] = {ScrollStepSizeForCount(a, b, pages), ScrollStepSizeForCount(a, b, lines)};
        if (bySize[0] != 0 && bySize[1] != 0) {
            pageSize = bySize[0];
            lineSize = bySize[1];
            counted = false;
        }
    }
    TagInt(text, "pagesize", pageSize);
    TagInt(text, "linesize", lineSize);
    if (counted)
        TagPair(text, "linepagecount", int32(lines), int32(pages));
    cJNRect cell;
    cIKWBuffer* shown = nullptr;
    int32 extra = 0;
    if (!face->GetImage(cell, shown, extra))
        shown = nullptr;
    WriteShownImageParam(text, "image", window, nKWSliderWords::kImageParam, shown);
    TagInt(text, "initvalue", face->GetValue());
    return true;
}

template <class tFace> void JoinKWWinScrollbarScript() {
    JoinScriptClass(nKWScriptClasses::kIScrollbar, &InterpretPropertiesKWWinScrollbar<tFace>,
                    &UnscriptKWWinScrollbar<tFace>);
}
