// The lines of a text, each with its line end. A line ends at a carriage return or a line feed; the
// other one of the two right after it (CR LF or LF CR) belongs to the same line end, while two equal
// ones end two lines. A last line without a line end is a line too.
#pragma once

#include "ground/types.h"
#include "util/text/jn_string.h"

class cJNTextLineIterator {
public:
    explicit cJNTextLineIterator(const cIKWString& text) : mText(text) {}

    // Copies the next line, line end included, and moves past it; false at the end of the text.
    bool GetNextLine(cIKWString& line);

private:
    cJNString mText;
    uint32 mPosition = 0;
};
