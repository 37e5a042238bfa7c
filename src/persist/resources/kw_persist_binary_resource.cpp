#include "persist/resources/kw_persist_binary_resource.h"

#include <cstring>

cKWPersistBinaryResource::~cKWPersistBinaryResource() { SetData(nullptr, 0); }

bool cKWPersistBinaryResource::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPersistBinaryResourceIID) {
        if (out == nullptr)
            return false;
        *out = static_cast<cIKWPersistBinaryResource*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResource::QueryInterface(iid, out);
}

bool cKWPersistBinaryResource::SetData(const void* bytes, uint32 length) {
    if (bytes == nullptr || length == 0) {
        mData.reset();
        mCapacity = 0;
        mLength = 0;
        return true;
    }
    if (mCapacity < length) {
        mData.reset();
        mData.reset(new uint8[length]);
        mCapacity = length;
    }
    std::memcpy(mData.get(), bytes, length);
    mLength = length;
    return true;
}
