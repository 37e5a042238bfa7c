// Making the changes to a folder's entries (a rename, a removal) outlast a power loss.
#pragma once

#include <string>

namespace platform {

// Syncs the folder `folder` (an empty name is the current folder). False with errno set when it
// cannot be opened or the system reports a failure; a file system that has no way to sync a folder
// (EINVAL) counts as done.
bool SyncFolder(const std::string& folder);

} // namespace platform
