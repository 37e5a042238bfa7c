// Clearing away the new files that writes cut short (the game killed while it wrote) left beside
// what they wrote.
#pragma once

#include <string>

namespace platform {

// A write takes well under a second; a new file last changed an hour ago or more was left by a
// write cut short, not by another copy of the game writing beside this one at this moment.
inline constexpr long kLeftoverFileAgeSeconds = 60 * 60;

// Which names in the folder are a write's new files.
using LeftoverNameTest = bool (*)(const char* name, const void* context);

// Removes from `folder` (an empty name is the current folder) the regular files of this user whose
// names `isLeftover` accepts and that were last changed kLeftoverFileAgeSeconds ago or more.
// Links, folders and every other name stay. A folder that cannot be read is left as it is.
void RemoveLeftoverFiles(const std::string& folder, LeftoverNameTest isLeftover, const void* context);

} // namespace platform
