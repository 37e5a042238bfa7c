// The common window vocabulary's interpreter: what every window tag sets through cIKWWin, whatever
// its class (id, area, fill colour, caption, comments and the window flags). It runs after the
// class's own interpreter in both passes, so its defaults for seven flags win over a class's pass 1.
// The comment texts of a tag stay on the window as one object holding eight texts.
#pragma once

#include <array>

#include "ground/kw_unknown.h"
#include "ui/script/terp/script_interfaces.h"
#include "util/text/jn_string.h"

class cIKWWin;

inline constexpr uint32 kIKWScriptCommentsIID = 0x3aca6907;

// The words of the common keys.
namespace nKWCommonWords {
inline constexpr uint32 kClsid = 0xFFFFFFFF, kIid = 0xFFFFFFFE;
inline constexpr uint32 kId = 0x100, kArea = 0x101, kPos = 0x102, kSize = 0x103, kFillColor = 0x104;
inline constexpr uint32 kCaption = 0x105, kCaptionRes = 0x106, kTransparent = 0x107, kComments = 0x108;
inline constexpr uint32 kFont = 0xf000, kBkgColor = 0xf001, kForeColor = 0xf002, kNotify = 0xf003;
inline constexpr uint32 kGutters = 0xf004, kStyle = 0xf005, kLeft = 0xf006, kRight = 0xf007, kCenter = 0xf008;
inline constexpr uint32 kFlat = 0xf009, kNormal = 0xf00a, kSunken = 0xf00b, kRaised = 0xf00c, kFill = 0xf00d;
inline constexpr uint32 kNoFill = 0xf00e, kColorFontNormal = 0xf00f, kColorFontDisabled = 0xf010;
inline constexpr uint32 kColorFontHilited = 0xf011, kColorFontNormalBkg = 0xf012,
                        kColorFontDisabledBkg = 0xf013;
inline constexpr uint32 kColorFontHilitedBkg = 0xf014, kAlign = 0xf015, kImage = 0xf016, kImageType = 0xf017;
inline constexpr uint32 kImageRect = 0xf018, kOutline = 0xf019;
} // namespace nKWCommonWords

// The eight comment texts of a window: comments, left-mouse-down, right-mouse-down, left-mouse-up,
// right-mouse-up, mouse-move, key-up, key-down.
class cKWScriptComments : public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    std::array<cJNString, 8> texts;
};

bool InterpretPropertiesKWWinCommon(cIKWWin* window, const tKWScriptParams& params, bool firstPass);
