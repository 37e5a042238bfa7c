#include "os/folder_entries.h"

#include <dirent.h>

#include <memory>

namespace platform {

std::vector<std::string> FolderEntryNames(const char* folder) {
    std::vector<std::string> names;
    ReadFolderEntryNames(folder, names);
    return names;
}

bool ReadFolderEntryNames(const char* folder, std::vector<std::string>& names) {
    names.clear();
    DIR* const dir = ::opendir(folder);
    if (dir == nullptr)
        return false;
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, &::closedir);
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    return true;
}

} // namespace platform
