// The bitmap window in scripts: alpha, flags and image in pass 1 (an image sizes the window to it),
// the image area in pass 2; and the writer of the same keys.
// The control joins with JoinKWWinBMPScript<cIKWWinBMP>().
#pragma once

#include "ui/script/vocabularies/vocabulary_support.h"

namespace nKWBitmapWords {
inline constexpr uint32 kAlpha = 0xb00, kTransparentBkg = 0xb01, kEdgeImage = 0xb02;
inline constexpr uint32 kImageParam = 0xab428c5d;
} // namespace nKWBitmapWords

template <class tFace>
bool InterpretPropertiesKWWinBMP(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWBitmapWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIBMP);
    if (!face)
        return false;
    if (!firstPass) {
        cJNRect area;
        if (GetPropertyRect(params, kImageRect, area)) {
            face->SetImageArea(area);
            face->SetWinBMPFlag(16, true);
        } else {
            face->SetWinBMPFlag(16, false);
        }
        return true;
    }
    uint32 v = 0;
    if (GetPropertyUint32(params, kAlpha, v))
        face->SetAlphaBlending(true, float(v > 255 ? 255 : v) / 255.0f);
    if (GetPropertyUint32(params, kNotify, v))
        face->SetWinBMPFlag(1, v != 0);
    if (GetPropertyUint32(params, kTransparentBkg, v))
        face->SetWinBMPFlag(2, v != 0);
    if (GetPropertyUint32(params, kEdgeImage, v))
        face->SetWinBMPFlag(8, v != 0);
    uint32 group = 0, instance = 0;
    if (ReadImageKey(window, params, kImage, kImageParam, 0, group, instance)) {
        tScriptImage image(group, instance);
        if (image) {
            face->SetBMP(image.get());
            SetGivenImage(window, 0, image.get());
            window->SetSize(int32(image.get()->Width()), int32(image.get()->Height()));
        }
    }
    return true;
}

template <class tFace> bool UnscriptKWWinBMP(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIBMP);
    if (!face)
        return true;
    cIKWBuffer* shown = nullptr;
    face->GetBMP(kIKWBufferIID, reinterpret_cast<void**>(&shown));
    WriteShownImageParam(text, "image", window, nKWBitmapWords::kImageParam, shown);
    if (shown != nullptr)
        shown->Release();
    if (face->GetWinBMPFlag(0x10)) {
        cJNRect area;
        face->GetImageArea(area);
        TagQuad(text, "imagerect", area.left, area.top, area.right, area.bottom);
    }
    TagBinary(text, "notify", face->GetWinBMPFlag(0x1));
    TagBinary(text, "transparentbkg", face->GetWinBMPFlag(0x2));
    TagBinary(text, "edgeimage", face->GetWinBMPFlag(0x8));
    bool on = false;
    float alpha = 0.0f;
    if (face->GetAlphaBlending(on, alpha) && on)
        TagInt(text, "alpha", FractionTo255(alpha));
    return true;
}

template <class tFace> void JoinKWWinBMPScript() {
    JoinScriptClass(nKWScriptClasses::kIBMP, &InterpretPropertiesKWWinBMP<tFace>, &UnscriptKWWinBMP<tFace>);
}
