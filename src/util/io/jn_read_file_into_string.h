// A file read into a string, up to a limit: what the script windows show of a script file.
#pragma once

#include "ground/types.h"

class cJNString;

// Reads the first min(length, maximum) bytes of the file at `path` into `text`. False when the file
// cannot be opened or read; `text` is then empty.
bool ReadFileIntoString(const char* path, cJNString& text, uint32 maximum);
