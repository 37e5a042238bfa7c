// Removing a file by its path: a file the program made and no longer wants (a temporary copy, a
// new file that was not finished); and an empty folder it made for one.
#pragma once

namespace platform {

// Removes the file at `path` (a symbolic link itself, not what it names). False when it could not
// be removed (errno says why): there was none, it is a folder, or the folder may not be changed.
bool RemoveFile(const char* path);

// Removes the folder at `path` when it is empty. False when it could not be removed (errno says
// why): there was none, it is not a folder, or it still holds something.
bool RemoveEmptyFolder(const char* path);

} // namespace platform
