// The text helpers of the script windows: a script file read into a string, up to a limit, and the
// walk of a script's text line by line. The console and the debugger windows show a script's text
// with them; the script server itself runs files through its own reader, which refuses a file past
// its limit rather than running it cut short.
#pragma once

#include "util/base/types.h"
#include "util/text/jn_string.h"

// Reads the first min(length, maximum) bytes of the file at `path` into `text`. False when the file
// cannot be opened or read; `text` is then empty.
bool ReadFileIntoString(const char* path, cJNString& text, uint32 maximum);

// The lines of a text, each with its line end. A line ends at a carriage return or a line feed; the
// other one of the two right after it (CR LF or LF CR) belongs to the same line end, while two equal
// ones end two lines. A last line without a line end is a line too.
class cJNTextLineIterator {
public:
    explicit cJNTextLineIterator(const cIKWString& text) : mText(text) {}

    // Copies the next line, line end included, and moves past it; false at the end of the text.
    bool GetNextLine(cIKWString& line);

private:
    cJNString mText;
    uint32 mPosition = 0;
};
