// Opening a file to read that must be a regular file (a font, a cursor): the open does not wait, so
// that a named pipe of that name (which would hold a blocking open, and the game, until some writer
// came) or a device is refused at once instead.
#pragma once

#include <cstdio>

// The file at `path` opened to read ("rb", blocking reads from there on); null, with errno set
// (EINVAL for something other than a regular file), when it cannot be opened or is no regular file.
std::FILE* JNOpenRegularFileToRead(const char* path);
