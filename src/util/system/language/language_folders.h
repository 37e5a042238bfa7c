// Finding the installed languages: a language counts as installed when its folder in the data
// directory holds string files ("*.str*") or, failing that, data files ("*.dat").
#pragma once

#include "ground/types.h"

class cIKWLanguageManager;
class cIKWString;

// True when the folder (a path ending in '/' or not) holds an entry whose name matches "*.str*" or
// "*.dat", letter case ignored. A folder that cannot be read holds nothing.
bool JNLanguageFolderHasLanguageFiles(const cIKWString& folder);

// For every language 1 to 44 with a folder name, registers the language with the manager
// (AddAvailableLanguage) when its folder below `dataDirectory` holds language files. Returns the
// number of languages registered.
uint32 JNFindAndRegisterAllAvailableLanguages(cIKWLanguageManager& manager, const cIKWString& dataDirectory);
