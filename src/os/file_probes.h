// Asking the system about a path before reading it: whether anything is there at all, and whether
// the file opens now, for the readers that tell "missing" from "cannot be read now" from "damaged".
#pragma once

namespace platform {

// True when the path names nothing at all: no file, no folder, not even a link whose target has
// gone. False for anything else, and when the system cannot tell (a folder on the way may not be
// searched, say).
bool NothingAtPath(const char* path);

// True when the path names something other than a regular file (a folder, a device, a link of
// any kind); false for a regular file and for nothing at all.
bool SomethingOtherThanAFileAtPath(const char* path);

// True when this user may make and remove entries in the folder (write and search it).
bool MayWriteInFolder(const char* folder);

// Opens the file for reading (without waiting on a pipe or a device) and closes it at once: 0 when
// it opened, otherwise the errno of the failure (EMFILE, ENFILE and ENOMEM say that it may well
// open later).
int OpenForReadingError(const char* path);

} // namespace platform
