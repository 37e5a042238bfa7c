#include "persist/resources/vx_res_key_enumerator.h"

#include <new>

bool cVXResKeyEnumerator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXResKeyEnumeratorIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVXResKeyEnumerator*>(this);
        AddRef();
        return true;
    }
    return false;
}

bool cVXResKeyEnumerator::Next(uint32 n, cKWPersistResourceKey** keys, uint32& fetched) {
    fetched = 0;
    if (!keys)
        return n == 0;
    while (fetched < n && mPosition < mKeys.size())
        keys[fetched++] = &mKeys[mPosition++];
    return fetched == n;
}

bool cVXResKeyEnumerator::Skip(uint32 n) {
    if (mPosition + n >= mKeys.size())
        return false;
    mPosition += n;
    return true;
}

bool cVXResKeyEnumerator::Reset() {
    mPosition = 0;
    return true;
}

bool cVXResKeyEnumerator::Clone(cIVXResKeyEnumerator** out) {
    if (!out)
        return false;
    auto* clone = new (std::nothrow) cVXResKeyEnumerator(mKeys);
    if (!clone)
        return false;
    clone->AddRef();
    *out = clone;
    return true;
}
