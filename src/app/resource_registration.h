// Registration of one packed file (or a folder tree of them) with the resource manager.
#pragma once

#include <string>

class cJNString;

// Opens `path` read-only as a packed database file, or with `multiFile` the folder tree below it
// as one multi-file segment, and registers it with the resource manager. With `checkIsDatabase`
// a file that holds no packed database is skipped. True when the segment was registered; otherwise
// `why` (when given) says what went wrong.
bool SetupPackedFileSegment(const cJNString& path, bool multiFile, bool checkIsDatabase,
                            std::string* why = nullptr);
