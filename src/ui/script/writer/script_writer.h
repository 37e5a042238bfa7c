// The UI script writer: a live window written back as one window tag, "<LEGACY " with the class and
// interface words, the common window keys, the keys of the window's control class (written by the
// writer its class registered, script_classes.h), then ">" and a line feed. Reading the fragment
// back gives a window of the same class with the same settings. One window per call: children are
// not written.
//
// Every value is written in the form the reader reads. Texts are written between double quotes, and
// the script language has no escape: a text that holds a double quote (or, in a field of an entry,
// the entry's separator) cannot be written so that it reads back. Such a fragment is refused (the
// writer answers false) rather than written into a script that would read as something else.
#pragma once

#include <string_view>

#include "ground/types.h"
#include "util/text/jn_string.h"

class cIKWWin;

namespace nKWScriptWriter {

// The value forms; each appends `key`, "=", the value and a space.
void TagColor(cJNString& text, const char* key, uint8 r, uint8 g, uint8 b);
// A native pixel value, turned into its components.
void TagNativeColor(cJNString& text, const char* key, uint32 native);
void TagNativeColorPair(cJNString& text, const char* key, uint32 a, uint32 b);
void TagNativeColorQuad(cJNString& text, const char* key, uint32 a, uint32 b, uint32 c, uint32 d);
void TagInt(cJNString& text, const char* key, int32 value);
void TagHex(cJNString& text, const char* key, uint32 value);
void TagImageKey(cJNString& text, const char* key, uint32 group, uint32 instance);
void TagTextKey(cJNString& text, const char* key, uint32 group, uint32 instance);
void TagPair(cJNString& text, const char* key, int32 a, int32 b);
void TagQuad(cJNString& text, const char* key, int32 left, int32 top, int32 right, int32 bottom);
void TagSymbol(cJNString& text, const char* key, const char* word);
void TagBinary(cJNString& text, const char* key, bool value);
// False, and nothing written, for a text holding a double quote or a NUL byte.
bool TagQuoted(cJNString& text, const char* key, std::string_view value);
void TagSimple(cJNString& text, const char* key);
// The option group's entries: "%u:%s:%u:{%08x,%08x}:(%d,%d,%d,%d)" (the short form "%u:%s:%u::"
// when the image group or instance is 0), and "%u:(%d,%d)". False for a caption holding ':', '"' or
// a NUL byte.
bool TagOptGrpOption(cJNString& text, const char* key, uint32 id, std::string_view caption, uint32 number,
                     uint32 group, uint32 instance, int32 left, int32 top, int32 right, int32 bottom);
void TagOptGrpPoint(cJNString& text, const char* key, uint32 id, int32 x, int32 y);

// A row of a flag table; the table ends with a null key.
struct tFlagTagDef {
    uint32 mask;
    const char* key;
    bool always;
};
// For each row: when `value` and `reference` differ in the mask's bits, or the row says always,
// the key with "yes" (value has any of the bits) or "no".
void EncodeFlags(cJNString& text, uint32 value, uint32 reference, const tFlagTagDef* table);

// Parameter readers (the reader stores these parameters).
bool GetKWWinImage(cIKWWin* window, uint32& group, uint32& instance, uint32 n);
// Fonts are written as the reader applies them: a font key given as a number sets the control's
// font, one given as a name is only recorded. So a font number is written as a number (not as the
// name the control manager maps it to, which would read back as a name and leave the font unset),
// and a name as the name.
// The window's n-th font: its number in decimal, or the name the script gave (`isName` tells).
bool GetKWWinFont(cIKWWin* window, cJNString& out, uint32 n, bool& isName);
// A font id as "0x%08x"; false (nothing) for the default font 0x68963c4c.
bool GetKWWinFont(uint32 fontId, cJNString& out);

// The whole tag; false when it cannot be written so that it reads back.
bool UnscriptIKWWin(cIKWWin* window, cJNString& text);
// The class keys; answers the interface id that chooses the class's writer.
uint32 UnscriptWinClass(cIKWWin* window, cJNString& text);
// The common window keys.
bool UnscriptCommon(cIKWWin* window, cJNString& text);

// The same writers under the names the control writers are known by.
inline bool unscript_IKWWin(cIKWWin* window, cJNString& text) { return UnscriptIKWWin(window, text); }
inline uint32 unscript_WinClass(cIKWWin* window, cJNString& text) { return UnscriptWinClass(window, text); }
inline bool unscript(cIKWWin* window, cJNString& text) { return UnscriptCommon(window, text); }
inline void script_tag_color(cJNString& text, const char* key, uint8 r, uint8 g, uint8 b) {
    TagColor(text, key, r, g, b);
}
inline void script_tag_colorpair(cJNString& text, const char* key, uint32 a, uint32 b) {
    TagNativeColorPair(text, key, a, b);
}
inline void script_tag_colorquad(cJNString& text, const char* key, uint32 a, uint32 b, uint32 c, uint32 d) {
    TagNativeColorQuad(text, key, a, b, c, d);
}
inline void script_tag_int(cJNString& text, const char* key, int32 value) { TagInt(text, key, value); }
inline void script_tag_hex(cJNString& text, const char* key, uint32 value) { TagHex(text, key, value); }
inline void script_tag_imagekey(cJNString& text, const char* key, uint32 group, uint32 instance) {
    TagImageKey(text, key, group, instance);
}
inline void script_tag_textkey(cJNString& text, const char* key, uint32 group, uint32 instance) {
    TagTextKey(text, key, group, instance);
}
inline void script_tag_pair(cJNString& text, const char* key, int32 a, int32 b) { TagPair(text, key, a, b); }
inline void script_tag_quad(cJNString& text, const char* key, int32 left, int32 top, int32 right, int32 bottom) {
    TagQuad(text, key, left, top, right, bottom);
}
inline void script_tag_symbol(cJNString& text, const char* key, const char* word) { TagSymbol(text, key, word); }
inline void script_tag_binary(cJNString& text, const char* key, bool value) { TagBinary(text, key, value); }
inline bool script_tag_quoted(cJNString& text, const char* key, std::string_view value) {
    return TagQuoted(text, key, value);
}
inline void script_tag_simple(cJNString& text, const char* key) { TagSimple(text, key); }
inline bool script_tag_optgrpopt(cJNString& text, const char* key, uint32 id, std::string_view caption, uint32 number,
                                 uint32 group, uint32 instance, int32 left, int32 top, int32 right, int32 bottom) {
    return TagOptGrpOption(text, key, id, caption, number, group, instance, left, top, right, bottom);
}
inline void script_tag_optgrpopt(cJNString& text, const char* key, uint32 id, int32 x, int32 y) {
    TagOptGrpPoint(text, key, id, x, y);
}

} // namespace nKWScriptWriter
