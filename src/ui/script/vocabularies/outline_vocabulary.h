// The outline and the text ticker in scripts, pass 1 only: the outline's style bits (ORed over every
// "style"), colours and polygon ("node", at most 32 points in script order); the ticker's speed,
// frequency, font and messages, each message queued with the colours last given before it; and the
// writers of the same keys (a ticker's queued messages are not written back).
// The controls join with JoinKWWinOutlineScript<cIKWWinOutline>() and
// JoinKWWinTextTickerScript<cIKWWinTextTicker>().
#pragma once

#include <vector>

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWOutlineWords {
inline constexpr uint32 kColorDark = 0x1100, kColorLight = 0x1101, kNode = 0x1102;
inline constexpr uint32 kMaxNodes = 32;
inline constexpr uint32 kCustomPolygon = 0x10; // the outline flag of a polygon of its own
inline constexpr uint32 kSpeed = 0x1200, kFrequency = 0x1201, kMessage = 0x1202;
} // namespace nKWOutlineWords

template <class tFace>
bool InterpretPropertiesKWWinOutline(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWOutlineWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIOutline);
    if (!face || !firstPass)
        return false;
    uint32 flags = 0;
    std::vector<cJNPoint> points;
    cJNString text;
    for (const auto& [key, value] : params) {
        if (key == kStyle && IsNumber(value)) {
            const uint32 word = value->GetValUint32();
            flags |= word == kFlat     ? 0x1
                     : word == kSunken ? 0x2
                     : word == kRaised ? 0x4
                     : word == kFill   ? 0x20
                                       : 0;
        } else if (key == kNode && points.size() < kMaxNodes && TextOf(value, text)) {
            uint32 p[2];
            // An entry that does not read as a point is skipped.
            if (ScriptScan(text.str(), "(%d,%d)", p, 2) == 2)
                points.push_back(cJNPoint(int32(p[0]), int32(p[1])));
        }
    }
    if (flags != 0)
        face->SetFlags(flags);
    uint8 r, g, b;
    if (GetPropertyColor(params, kColorDark, r, g, b))
        face->SetColor(1, r, g, b);
    if (GetPropertyColor(params, kColorLight, r, g, b))
        face->SetColor(2, r, g, b);
    if (!points.empty())
        face->SetShapePoly(int32(points.size()), points.data(), true, true);
    return true;
}

template <class tFace> bool UnscriptKWWinOutline(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIOutline);
    if (!face)
        return true;
    TagNativeColor(text, "colordark", face->GetColor(1));
    TagNativeColor(text, "colorlight", face->GetColor(2));
    static constexpr tValueWord kBits[] = {{0x1, "flat"}, {0x2, "sunken"}, {0x4, "raised"}, {0x20, "fill"}};
    const uint32 flags = face->GetFlags();
    for (const tValueWord& bit : kBits)
        if ((flags & bit.value) != 0)
            TagSymbol(text, "style", bit.word);
    // Only a polygon of its own is written: the four corners an outline without one reports follow
    // its area, and written as nodes they would read back as a fixed polygon.
    const int32 count = (flags & nKWOutlineWords::kCustomPolygon) != 0 ? face->GetPolyCount() : 0;
    if (count > 0) {
        std::vector<cJNPoint> points(static_cast<size_t>(count));
        if (face->GetShapePoly(points.data(), count))
            for (const cJNPoint& p : points)
                TagPair(text, "node", p.x, p.y);
    }
    return true;
}

template <class tFace> void JoinKWWinOutlineScript() {
    JoinScriptClass(nKWScriptClasses::kIOutline, &InterpretPropertiesKWWinOutline<tFace>,
                    &UnscriptKWWinOutline<tFace>);
}

template <class tFace>
bool InterpretPropertiesKWWinTextTicker(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWOutlineWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kITextTicker);
    if (!face || !firstPass)
        return false;
    uint32 v = 0;
    if (GetPropertyUint32(params, kSpeed, v))
        face->SetSpeed(v);
    if (GetPropertyUint32(params, kFrequency, v))
        face->SetFrequency(v);
    if (ApplyFontKey(window, params, kFont, 0,
                     [&](uint32 n) { face->SetFont(nKWScriptLook::SystemFont(n)); }) == 0)
        face->SetFont(DefaultScriptFont());
    uint32 background = 0, foreground = 0xffffffff;
    cJNString text;
    for (const auto& [key, value] : params) {
        if ((key != kBkgColor && key != kForeColor && key != kMessage) || !TextOf(value, text))
            continue;
        if (key == kMessage) {
            auto* message = new cJNString(text);
            message->AddRef();
            face->AddMessage(message, foreground, background, 0, nullptr);
            message->Release();
            continue;
        }
        // A colour that does not read keeps the current one.
        uint32 c[3], native = 0;
        if (ScriptScan(text.str(), "(%d,%d,%d)", c, 3) == 3 &&
            nKWScriptLook::NativeColor(uint8(c[0]), uint8(c[1]), uint8(c[2]), native))
            (key == kBkgColor ? background : foreground) = native;
    }
    return true;
}

template <class tFace> bool UnscriptKWWinTextTicker(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kITextTicker);
    if (!face)
        return true;
    if (!WriteWindowFont(text, "font", window, 0))
        return false;
    TagInt(text, "speed", int32(face->GetSpeed()));
    TagInt(text, "frequency", int32(face->GetFrequency()));
    return true;
}

template <class tFace> void JoinKWWinTextTickerScript() {
    JoinScriptClass(nKWScriptClasses::kITextTicker, &InterpretPropertiesKWWinTextTicker<tFace>,
                    &UnscriptKWWinTextTicker<tFace>);
}
