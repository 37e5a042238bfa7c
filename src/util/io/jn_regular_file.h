// Opening files without waiting: a named pipe where a file is expected would hold a blocking open,
// and the game, until some writer came. The files a player fills (plug-in folders, the game's own
// folders) are opened so; fonts, cursors and masks must moreover be regular files.
#pragma once

#include <cstdio>

#include "ground/types.h"
#include "os/open_file.h"

// Opens `path` (platform::eOpenFlags, and the mode of open(2)) without waiting for the other end
// of a named pipe: a pipe fails at once with ESPIPE, as it cannot be positioned. Every other file
// keeps blocking I/O. `regular`, when given, tells whether the file opened is a regular file. -1 with errno set
// when it cannot be opened.
int JNOpenWithoutWaiting(const char* path, uint32 flags, uint32 mode, bool* regular = nullptr);

// The file at `path` opened to read ("rb", blocking reads from there on); null, with errno set
// (EINVAL for something other than a regular file), when it cannot be opened or is no regular file.
std::FILE* JNOpenRegularFileToRead(const char* path);
