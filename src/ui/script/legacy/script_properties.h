// The property helpers every class interpreter reads a window tag with, and the look and resources
// they reach: a tag's properties are (id, value) pairs in script order, a value being a number, a
// text or nothing. A single key is read from its first occurrence whose value has the kind the
// reader wants; bracketed forms are texts read with a pattern (script_scan.h); a key whose value
// does not read leaves its property unset.
//
// Colours become native pixel values through the toolkit's graphics (ui/base/host/win_graphics.h);
// fonts come from the window control manager (JN::WCM()); images and texts named by resource key
// through the UI script service's resource factory when it has one, else from the resource manager.
// Each answers its failure value while what it needs is absent.
#pragma once

#include <string_view>

#include "persist/interfaces/kw_persist_resource_key.h"
#include "ui/script/terp/script_interfaces.h"
#include "util/data/jn_geometry.h"
#include "util/text/jn_string.h"

class cIKWBuffer;
class cIKWFont;
class cIKWWin;

// Resource types of what scripts name.
inline constexpr uint32 kKWScriptImageType = 0x856ddbac;
inline constexpr uint32 kKWScriptTextType = 0x2026960b;

// Window parameters the reader stores and the writer reads back.
namespace nKWScriptParam {
inline constexpr uint32 kClassID = 0xe85eebde;
inline constexpr uint32 kInterfaceID = 0x08d6e462;
inline constexpr uint32 kImageBase = 0xdaa3b860; // + n: group and instance (8 bytes)
inline constexpr uint32 kGivenImageBase = 0x7aa3b8a0; // + n: the image the script gave, held
inline constexpr uint32 kFontBase = 0xfaa3be85;  // + n: a font number or name
inline constexpr uint32 kCaptionRes = 0x0b31771a;
inline constexpr uint32 kCaptionGroupInstance = 0x3aca6906;
inline constexpr uint32 kComments = 0xbaca6879;
inline constexpr uint32 kAutoFit = 0xdacf8f9c;
} // namespace nKWScriptParam

namespace nKWScriptProps {

// A row of a flag table; the table ends with key 0.
struct tFlagRow {
    uint32 key;
    uint32 mask;
};

bool HasProperty(const tKWScriptParams& params, uint32 key);
bool GetPropertyUint32(const tKWScriptParams& params, uint32 key, uint32& out);
bool GetPropertySint32(const tKWScriptParams& params, uint32 key, int32& out);
// Empties `out`, then the first text of the key.
bool GetPropertyString(const tKWScriptParams& params, uint32 key, cJNString& out);
// The first text of the key read as "(%d,%d,%d)", each cut to 8 bits.
bool GetPropertyColor(const tKWScriptParams& params, uint32 key, uint8& r, uint8& g, uint8& b);
bool GetPropertyCoords(const tKWScriptParams& params, uint32 key, int32& x, int32& y);
bool GetPropertyRect(const tKWScriptParams& params, uint32 key, cJNRect& rect);
// The first text of the key read as "{%x,%x}" (group, instance), both required.
bool GetPropertyKey(const tKWScriptParams& params, uint32 key, uint32& group, uint32& instance);
// For each row whose key is given as a number: clear the mask, then set it when the number is 1.
uint32 DecodeFlagArray(const tFlagRow* table, const tKWScriptParams& params, uint32 flags);

// A value's number or text; false for another kind.
bool IsNumber(const cIKWVariant* value);
bool IsText(const cIKWVariant* value);
bool TextOf(const cIKWVariant* value, cJNString& out);

// The image (type 0x856ddbac) with one reference for the caller, or null.
cIKWBuffer* LoadBuffer(uint32 group, uint32 instance);
// The text resource (type 0x2026960b); false when it is not found, or when a script run's text
// allowance has no room for it (script_classes.h).
bool LoadStringA(uint32 group, uint32 instance, cJNString& out);

void SetResourceKeyParam(cIKWWin* window, uint32 id, const cKWPersistResourceKey& key);
bool GetResourceKeyParam(cIKWWin* window, uint32 id, cKWPersistResourceKey& key);
bool SetKWWinImage(cIKWWin* window, uint32 group, uint32 instance, uint32 n);
// The image a script gave a window's control for image slot n (null when the script's image did not
// load), held with the window. The writer writes the slot's key only while the control shows that
// very image: its owner may have replaced it since, and the hold keeps another image from coming to
// live at the same address meanwhile.
void SetGivenImage(cIKWWin* window, uint32 n, cIKWBuffer* image);
// Whether the control shows what its script gave slot n: the image given, or none when the script's
// image did not load. True when no script gave the slot an image (nothing to tell).
bool ShowsGivenImage(cIKWWin* window, uint32 n, const cIKWBuffer* shown);
bool SetKWWinFont(cIKWWin* window, uint32 font, uint32 n);
bool SetKWWinFont(cIKWWin* window, const cIKWString& name, uint32 n);
void SetBoolParam(cIKWWin* window, uint32 id, bool value);
// Eight bytes, group then instance, as the button's sounds and the option group's caption keep them.
void SetGroupInstanceParam(cIKWWin* window, uint32 id, uint32 group, uint32 instance);
bool GetGroupInstanceParam(cIKWWin* window, uint32 id, uint32& group, uint32& instance);

// One grid cell description: column, row, flags (hexadecimal), then the cell's text (flag 0x40000)
// or its key as two hexadecimal fields joined by a comma, then with flag 0x1000 a font name (its
// mapping id comes back) and five format numbers. False with fewer than four fields.
bool GetCellInfo(std::string_view text, int32& column, int32& row, uint32& flags, cJNString& cellText,
                 uint32& font, uint32 format[5]);

} // namespace nKWScriptProps

// The look of controls as scripts give it: native colours and the control manager's fonts.
namespace nKWScriptLook {

// The native pixel value of a colour; false without a graphic system.
bool NativeColor(uint8 r, uint8 g, uint8 b, uint32& native);
bool ColorComponents(uint32 native, uint8& r, uint8& g, uint8& b);
// The control manager's font (no reference added); null without one.
cIKWFont* SystemFont(uint32 id);
// The id a font name maps to; 0 when none (or no control manager).
uint32 FontMappingID(const char* name);
// The name the id maps to; false when none.
bool FontMappingName(uint32 id, cJNString& out);

} // namespace nKWScriptLook
