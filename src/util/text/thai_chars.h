// Thai characters: their types, the marks that stack above and below a consonant, the vertical
// level at which a mark stands, and the character groups (a base with its marks) that the caret
// and glyph placement treat as one. Characters are UTF-16 units, one unit per character.
#pragma once

#include "ground/types.h"

// U+0E00 to U+0E7F.
bool UTF16IsThaiChar(uint16 c);

// The class of a Thai character; 0 for every unlisted code point and everything outside the block.
//   1 consonants (U+0E01-U+0E23, U+0E25, U+0E27-U+0E2E)    2 leading vowels (U+0E40-U+0E44)
//   3 SARA A, SARA AA, SARA AM (U+0E30, U+0E32, U+0E33)    4 LAKKHANGYAO (U+0E45)
//   5 RU, LU (U+0E24, U+0E26)     6 SARA U (U+0E38)       7 SARA UU (U+0E39)      8 PHINTHU (U+0E3A)
//   9 tone marks (U+0E48-U+0E4B)  10 THANTHAKHAT, NIKHAHIT (U+0E4C, U+0E4D)       11 MAITAIKHU (U+0E47)
//   12 YAMAKKAN (U+0E4E)          13 SARA I (U+0E34)      14 MAI HAN-AKAT, SARA UE (U+0E31, U+0E36)
//   15 SARA II, SARA UEE (U+0E35, U+0E37)                 16 digits (U+0E50-U+0E59)
//   17 signs (U+0E2F, U+0E3F, U+0E46, U+0E4F, U+0E5A, U+0E5B)
uint32 UTF16GetThaiCharType(uint16 c);

// The marks of types 6 to 15, which stand above or below the character before them. SARA AM
// (U+0E33) is not one of them, though groups and levels treat it specially.
bool UTF16IsThaiDecorationChar(uint16 c);

// The vertical level of c standing after `previous`, with `next` the character after c:
// 4 on the base line, 5 below its consonant, 3 directly above it, 2 above an upper vowel (or a tone
// mark raised over a following SARA AM), 0 when c may not follow `previous` at all.
uint32 UTF16GetThaiCharLevel(uint16 c, uint16 previous, uint16 next);

// The number of units (0 to 4) of the group that starts at units, count units being available:
// the first unit as the base, at most two marks, and a closing SARA AM.
uint32 UTF16ThaiCharGroupLength(const uint16* units, uint32 count);
