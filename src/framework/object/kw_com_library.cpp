#include "framework/object/kw_com_library.h"

#include <string>

#include "framework/object/jn_com_dll_director.h"
#include "os/alerts.h"
#include "os/shared_library.h"

bool cKWCOMLibrary::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWCOMLibraryIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWCOMLibrary*>(this);
    AddRef();
    return true;
}

bool cKWCOMLibrary::GetPath(cIKWString& out) const {
    out.Copy(mPath);
    return true;
}

bool cKWCOMLibrary::Load() {
    if (mLoaded)
        return true;
    // Symbols stay private to the library, so two plug-ins cannot take over each other's code.
    std::string why;
    void* handle = platform::OpenSharedLibrary(mPath.ToChar(), why);
    if (handle == nullptr) {
        MacDebug::MessageToConsole("The code library \"%s\" was not loaded: %s",
                                   platform::ConsoleName(mPath.ToChar()).c_str(), why.c_str());
        return false;
    }
    auto entry =
        reinterpret_cast<tKWCOMLibraryEntry>(platform::SharedLibrarySymbol(handle, kKWCOMLibraryEntrySymbol));
    cIKWCOMDirector* director = nullptr;
    bool threw = false;
    try {
        director = entry != nullptr ? entry() : nullptr;
    } catch (...) {
        threw = true; // the library's own code failed: it is not loaded, the game goes on
    }
    if (director == nullptr) {
        MacDebug::MessageToConsole(
            threw ? "The code library \"%s\" failed as it gave its class director (%s); it was not loaded."
                  : "The code library \"%s\" has no class director (%s); it was not loaded.",
            platform::ConsoleName(mPath.ToChar()).c_str(), kKWCOMLibraryEntrySymbol);
        platform::CloseSharedLibrary(handle);
        return false;
    }
    mpHandle = handle;
    mpDirector = director;
    mLoaded = true;
    return true;
}

bool cKWCOMLibrary::Free() {
    // The code stays mapped until the process ends: objects the library made (services the
    // framework still holds, say) may outlive the registry, and their code must outlive them.
    if (mLoaded) {
        mpDirector = nullptr;
        mpHandle = nullptr;
        mLoaded = false;
    }
    return true;
}
