// Renaming a file to a name that must be free: a save that chose a name no file had, a file set
// aside under a name of its own.
#pragma once

#include <string>

namespace platform {

// Renames `from` to `to` only when nothing has the name `to`: the kernel's no-replace rename, or
// where the file system has none, a hard link made and the old name removed (both refuse a taken
// name in one step). A file system with neither is left a look just before a plain rename. False
// with errno set (EEXIST when the name is taken) when nothing was renamed.
bool RenameNoReplace(const std::string& from, const std::string& to);

} // namespace platform
