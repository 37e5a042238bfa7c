#include "os/folder_entries.h"

#include <dirent.h>

#include <memory>

namespace platform {

std::vector<std::string> FolderEntryNames(const char* folder) {
    std::vector<std::string> names;
    if (DIR* const dir = ::opendir(folder)) {
        const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, &::closedir);
        while (const dirent* entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
    }
    return names;
}

} // namespace platform
