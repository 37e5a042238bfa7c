#include "framework/object/kw_com_library.h"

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
    // No code library can be loaded in this build; the library stays recorded and unloaded.
    Free();
    return false;
}

bool cKWCOMLibrary::Free() {
    if (mLoaded) {
        mpDirector = nullptr;
        mpHandle = nullptr;
        mLoaded = false;
    }
    return true;
}
