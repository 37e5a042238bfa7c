// Loading code libraries (plug-ins) into the process: the system's dynamic loader, each library's
// symbols kept to itself.
#pragma once

#include <string>

namespace platform {

// Loads the library at `path` with every symbol bound now and private to it, so that two plug-ins
// cannot take over each other's code. Null when it cannot be loaded; `why` then says why.
void* OpenSharedLibrary(const char* path, std::string& why);
// The address of the library's symbol `name`, or null when it has none.
void* SharedLibrarySymbol(void* library, const char* name);
// Unloads a library opened here.
void CloseSharedLibrary(void* library);

} // namespace platform
