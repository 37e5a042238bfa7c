// The text of a key accelerator table: one accelerator a line, "keys = command", turned into a map
// from accelerator key to toolkit message. Tables are data that plug-ins may supply, so the reader
// is a parser of outside input: lines are at most kMaxLineLength bytes, numbers are read checked,
// and a key code must fit its 16-bit field (a larger one would stand in for the modifier and release
// flags). A line that breaks these rules, or names no key, is refused with the table's name and the
// line's number; the rest of the table is still read.
//
// A line: blanks and tabs round it do not count; empty lines, lines that begin with ";" or "//",
// and lines without "0x" or "=" are not accelerators. The key part (before the first "=", or before
// a second "=" that stands before the first "0x", so that "= = 0x7" names the "=" key) is words:
// "shift", "control", "alt"; "up" / "down" after a key for its release / press; one letter or digit;
// a hexadecimal "0x.." or decimal code; key names (numlock, capslock, scrolllock, back, tab,
// return, enter, pause, break, cancel, esc, space, pageup, pagedown, end, home, left, up, right,
// down, printscreen, insert, delete, help, found anywhere in the word); punctuation; "f1".."fN";
// "numpadN" and "numpad*+-./"; other words are passed over. A modifier alone names the modifier's
// own key. The command part, up to a double quote, gives the message's kind and three data words as
// its first four "0x" numbers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/messages/kw_message.h"

namespace nKWAccelText {

inline constexpr size_t kMaxLineLength = 1024;
// Tables larger than this are not read at all.
inline constexpr size_t kMaxTableSize = 1 << 20;

struct tResult {
    std::map<uint32, cKWMessage> entries;
    // One line of text for each refused line: "<source>, line <n>: <why>".
    std::vector<std::string> problems;
};

// Reads `size` bytes of table text; `source` names the table in the problems. A key given twice
// keeps its first line.
void Parse(const char* text, size_t size, const std::string& source, tResult& result);

} // namespace nKWAccelText
