#include "framework/messages/kw_clipboard_manager_clipboard_data.h"

cKWClipboardManagerClipboardData::cKWClipboardManagerClipboardData(uint32 type, cIKWUnknown* object)
    : mType(type), mpObject(object) {
    if (mpObject)
        mpObject->AddRef();
}

cKWClipboardManagerClipboardData::~cKWClipboardManagerClipboardData() {
    if (mpObject)
        mpObject->Release();
}

bool cKWClipboardManagerClipboardData::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWUnknownIID && iid != kIKWClipboardDataIID)
        return false;
    *out = static_cast<cIKWClipboardData*>(this);
    AddRef();
    return true;
}

uint32 cKWClipboardManagerClipboardData::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWClipboardManagerClipboardData::GetData(uint32 iid, void** out) {
    return mpObject != nullptr && mpObject->QueryInterface(iid, out);
}
