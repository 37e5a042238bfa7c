// Texts shown to the player, loaded from text string resources (type 0x2026960B) in the current
// language: the copy at group + language id, else the language-neutral copy at the group itself.
// Tokens are expanded with a detokenizer (the application's by default), and bullets (U+2022)
// become zero-width spaces (U+200B).
//
// A token that nothing resolves leaves its own name in the text; the text is kept, so a line such
// as "100# of #2" is shown rather than lost.
#pragma once

#include "ground/types.h"

class cIKWString;
class cIVXStringDetokenizer;
class cIVXPropertyHolder;
class cJNString;
class cKWPersistResourceKey;

inline constexpr uint32 kVX9TextStringType = 0x2026960B;

// Loads (0x2026960B, group + language, instance) or the neutral copy into `out` and expands its
// tokens with `detok`, or with the application's detokenizer when null. False, with `out` emptied,
// when there is no resource manager or neither copy exists.
bool VX9LoadString(cIKWString& out, uint32 group, uint32 instance, cIVXStringDetokenizer* detok);

// The text copy of the resource at `key` in the current language, else the neutral copy, without
// token expansion; false when neither exists. Shared by the loaders of this folder.
bool VX9FetchLocalisedText(const cKWPersistResourceKey& key, cJNString& out);

// Replaces every bullet by a zero-width space.
void VX9ReplaceBullets(cJNString& text);

// Reads the property as a resource key (the first three elements of a 32-bit array: type, group,
// instance) and loads the text string (0x2026960B, key group, key instance), whatever type the key
// names. False, with `out` untouched, when the holder lacks the property or it is no key.
bool VX9LoadExemplarString(cIKWString& out, cIVXPropertyHolder* holder, uint32 propertyId,
                           cIVXStringDetokenizer* detok);
// The same on the property holder of the exemplar (0x6534284A, group, instance); false, with `out`
// untouched, when there is no such exemplar.
bool VX9LoadExemplarString(cIKWString& out, uint32 group, uint32 instance, uint32 propertyId,
                           cIVXStringDetokenizer* detok);
