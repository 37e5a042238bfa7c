#include "util/system/language_folders.h"

#include <dirent.h>
#include <fnmatch.h>

#include <string>

#include "util/system/kw_language_manager.h"
#include "util/system/language_tables.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace {

// True when an entry of the folder matches the pattern, letter case ignored.
bool FolderHolds(const std::string& folder, const char* pattern) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::fnmatch(pattern, entry->d_name, FNM_CASEFOLD) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

bool JNLanguageFolderHasLanguageFiles(const cIKWString& folder) {
    // File-system calls take the system code page.
    cJNString path;
    if (!ConvertStringEncoding(folder, path, kJNCodePageSystem))
        path.FromChar(folder.Data(), folder.Strlen());
    std::string dir = path.str();
    if (dir.empty())
        return false;
    return FolderHolds(dir, "*.str*") || FolderHolds(dir, "*.dat");
}

uint32 JNFindAndRegisterAllAvailableLanguages(cIKWLanguageManager& manager, const cIKWString& dataDirectory) {
    std::string base(dataDirectory.Data(), dataDirectory.Strlen());
    if (!base.empty() && base.back() != '/')
        base += '/';
    uint32 registered = 0;
    for (uint32 id = 1; id <= kJNLanguageCount; ++id) {
        cJNString name;
        if (!manager.GetLanguageDirectoryName(name, id))
            continue;
        const cJNString folder(base + name.str() + "/");
        if (JNLanguageFolderHasLanguageFiles(folder) && manager.AddAvailableLanguage(id))
            ++registered;
    }
    return registered;
}
