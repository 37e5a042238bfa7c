// The full path of the running program's executable.
#pragma once

#include "ground/types.h"

class cIKWString;

// Replaces path with the executable's path; on failure path is left as it was. Returns the length
// of path afterwards.
uint32 JNGetCurrentAppPath(cIKWString& path);

// Copies the executable's path and a NUL into buffer when size is greater than its length and
// returns the length. Otherwise (buffer too small, or no path) returns 0 and leaves buffer untouched:
// a caller reads it only after a non-zero answer.
uint32 JNGetCurrentAppPath(char* buffer, uint32 size);
