// Splitting one line of delimited text into fields, for comma-separated lists and for blank-
// separated command text.
#pragma once

#include "ground/types.h"

class cJNString;

// Splits length bytes of text at separator into fields. On entry count is the number of elements
// of fields; on return it is the number filled. Blanks and tabs around fields are removed; a field
// that starts and ends with a double quote loses both quotes, and a separator between an odd
// number of quotes belongs to the field. With a blank as separator, runs of blanks and tabs
// separate; with any other separator two adjacent separators make an empty field and a separator
// at the end makes none. Returns true when the whole text was split, false when text was left over
// for lack of fields.
bool JNParseDelimitedText(const char* text, uint32 length, char separator, cJNString* fields, uint32& count);
