// Where text in Chinese, Japanese, Korean and Thai may be wrapped. Blanks alone do not do it: CJK
// text may break between any two characters, except before a character that may not begin a line
// (closing punctuation, small kana) and after one that may not end a line (opening brackets,
// currency signs). One set of each serves every language; the language of the text does not
// select a table. Characters are UTF-16 units, one unit per character.
#pragma once

#include "ground/types.h"

// U+2E80-U+E000 (both ends included), U+F900-U+FAFF, U+FE30-U+FE4F and U+FF10-U+FFEE.
bool UTF16IsAsianCJKVChar(uint16 c);

// False exactly for the characters that may not begin (end) a line.
bool UTF16IsAllowedToBeginLine(uint16 c);
bool UTF16IsAllowedToEndLine(uint16 c);

// U+000A, U+000D, U+0085, U+2028, U+2029.
bool IsCharNewline(uint16 c);

// Blanks, the hyphen, U+0082 and the control codes except line feed and carriage return; above
// U+00FF the typographic spaces and dashes, U+203E, U+3000, U+301C, U+FE31, U+FE32 and U+FE58.
bool IsCharWordBreaking(uint16 c);

// The length in units of the first unbreakable word of the text; 0 for an empty text. A newline is
// a word of its own, blanks stay at the end of the word they follow, CJK text breaks between any
// two characters the line-begin and line-end rules allow, a Thai MAIYAMOK (U+0E46) ends the word
// after itself, and other text without breaking characters (Thai among it) stays one word.
uint32 UTF16GetWord(const uint16* units, uint32 count);
