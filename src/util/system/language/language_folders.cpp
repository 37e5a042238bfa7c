#include "util/system/language/language_folders.h"

#include <string>

#include "util/io/jn_directory.h"
#include "util/system/language/kw_language_manager.h"
#include "util/system/language/language_tables.h"
#include "util/text/jn_string.h"

bool JNLanguageFolderHasLanguageFiles(const cIKWString& folder) {
    std::string path(folder.Data(), folder.Strlen());
    if (path.empty())
        return false;
    if (path.back() != '/')
        path += '/';
    return cJNDirectory::DoesAnyEntryExistThatMatchesPattern(cJNString(path + "*.str*")) ||
           cJNDirectory::DoesAnyEntryExistThatMatchesPattern(cJNString(path + "*.dat"));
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
