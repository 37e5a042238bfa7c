// The names a folder holds, read through the system's calls: the standard library's directory
// iterator ends the program when it runs out of memory (its forms that answer through an error code
// are declared not to throw), where these throw std::bad_alloc for the caller to handle.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The names of the entries of `folder` ("." and ".." among them, in the order the system gives
// them); empty when it cannot be opened. Throws std::bad_alloc when memory runs out, with the
// folder closed.
std::vector<std::string> FolderEntryNames(const char* folder);

// FolderEntryNames that tells a folder it could not open: false with errno set (ENOMEM when the
// system had no memory to open it), `names` then empty.
bool ReadFolderEntryNames(const char* folder, std::vector<std::string>& names);

} // namespace platform
