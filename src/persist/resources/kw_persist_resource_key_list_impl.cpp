#include "persist/resources/kw_persist_resource_key_list_impl.h"

#include <algorithm>

bool cKWPersistResourceKeyList::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistResourceKeyListIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWPersistResourceKeyList*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWPersistResourceKeyList::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWPersistResourceKeyList::Insert(const cKWPersistResourceKey& key) {
    mKeys.push_back(key);
    return true;
}

bool cKWPersistResourceKeyList::Insert(const cIKWPersistResourceKeyList& other) {
    // Inserting a list into itself must not walk keys it is appending.
    if (&other == static_cast<const cIKWPersistResourceKeyList*>(this)) {
        const std::size_t count = mKeys.size();
        for (std::size_t i = 0; i < count; ++i)
            mKeys.push_back(mKeys[i]);
        return true;
    }
    other.EnumKeys(
        [](const cKWPersistResourceKey& key, void* context) {
            static_cast<cKWPersistResourceKeyList*>(context)->mKeys.push_back(key);
        },
        this);
    return true;
}

bool cKWPersistResourceKeyList::Erase(const cKWPersistResourceKey& key) {
    const auto it = std::find(mKeys.begin(), mKeys.end(), key);
    if (it != mKeys.end())
        mKeys.erase(it);
    return true;
}

bool cKWPersistResourceKeyList::EraseAll() {
    mKeys.clear();
    return true;
}

void cKWPersistResourceKeyList::EnumKeys(EnumCallback callback, void* context) const {
    if (!callback)
        return;
    for (const cKWPersistResourceKey& key : mKeys)
        callback(key, context);
}

bool cKWPersistResourceKeyList::IsPresent(const cKWPersistResourceKey& key) const {
    return std::find(mKeys.begin(), mKeys.end(), key) != mKeys.end();
}

const cKWPersistResourceKey& cKWPersistResourceKeyList::GetKey(uint32 index) const {
    static const cKWPersistResourceKey kNone;
    return index < mKeys.size() ? mKeys[index] : kNone;
}
