#include "os/shared_library.h"

#include <dlfcn.h>

namespace platform {

void* OpenSharedLibrary(const char* path, std::string& why) {
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        why = error != nullptr ? error : "unknown error";
    }
    return handle;
}

void* SharedLibrarySymbol(void* library, const char* name) {
    return ::dlsym(library, name);
}

void CloseSharedLibrary(void* library) {
    ::dlclose(library);
}

} // namespace platform
