#include "persist/resources/kw_resid_to_extension_map.h"

bool cKWRESIDtoExtensionMap::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistRESIDtoExtensionMapIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistRESIDtoExtensionMap*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWRESIDtoExtensionMap::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWRESIDtoExtensionMap::AddRESIDtoExtensionAssociation(uint32 type, const cIKWString& extension) {
    // A multimap inserts behind the equal keys already present: one type keeps its order.
    mAssociations.emplace(type, cJNString(extension));
    return true;
}

bool cKWRESIDtoExtensionMap::ExtensionToRESID(const cIKWString& extension, uint32& type) const {
    const char* text = extension.ToChar();
    const uint32 length = extension.Strlen();
    const bool dotted = length > 0 && text[0] == '.';
    for (const auto& [id, stored] : mAssociations) {
        if (stored.IsEqual(text, length, false) ||
            (dotted && stored.Strlen() + 1 == length && stored.IsEqual(text + 1, length - 1, false))) {
            type = id;
            return true;
        }
    }
    return false;
}

bool cKWRESIDtoExtensionMap::RESIDToExtension(const uint32& type, cIKWString& extension) const {
    const auto it = mAssociations.find(type);
    if (it == mAssociations.end())
        return false;
    extension.Copy(it->second);
    return true;
}

bool cKWRESIDtoExtensionMap::EraseAll() {
    mAssociations.clear();
    return true;
}

bool cKWRESIDtoExtensionMap::Copy(cIKWPersistRESIDtoExtensionMap* other) {
    const auto* source = dynamic_cast<const cKWRESIDtoExtensionMap*>(other);
    if (!source)
        return false;
    if (source != this)
        mAssociations = source->mAssociations;
    return true;
}
