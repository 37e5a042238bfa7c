// Listing the data packer's sources: the files (or folders) of one kind under a folder, sorted so
// that the order never depends on the file system. What cannot be looked at is reported by name
// instead of being left out of the data without a word.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/data_packer/data_packer.h"

enum class eVXSourceEntry { kFile, kFolder };

// The entries of `kind` under `root` whose extension is `extension` (any when empty), through every
// subfolder when `recursive`; none when `root` is no folder. A link that leads to nothing or round
// in a circle (of that extension) and a folder that cannot be listed are reported "cannot be read",
// and an entry of that extension of the other kind (a folder "a.skin") is reported too, as is a
// link to a folder in a walk through subfolders, which does not follow it; all named relative to
// `sources`.
std::vector<std::filesystem::path> VXListSources(const std::filesystem::path& sources,
                                                 const std::filesystem::path& root, const std::string& extension,
                                                 bool recursive, eVXSourceEntry kind,
                                                 std::vector<tVXPackError>& errors);
