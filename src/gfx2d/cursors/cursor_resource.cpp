#include "gfx2d/cursors/cursor_resource.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/cursors/jn_cursor.h"

cJNCursorResource::cJNCursorResource() {
    void* out = nullptr;
    if (cIKWCOM* com = KWCOM(); com && com->GetClassObject(kJNCursorCLSID, kIKWCursorIID, &out) && out)
        mpCursor = static_cast<cIKWCursor*>(out);
    else {
        mpCursor = new cJNCursor;
        mpCursor->AddRef();
    }
}

cJNCursorResource::~cJNCursorResource() {
    if (mpCursor)
        mpCursor->Release();
}

bool cJNCursorResource::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    if (mpCursor && iid != kIKWUnknownIID && mpCursor->QueryInterface(iid, out))
        return true;
    if (iid == kIKWCursorResourceIID) {
        *out = static_cast<cIKWCursorResource*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResource::QueryInterface(iid, out);
}

bool cJNCursorResource::SetCursor(cIKWCursor* cursor) {
    if (cursor)
        cursor->AddRef();
    if (mpCursor)
        mpCursor->Release();
    mpCursor = cursor;
    return true;
}

bool cJNCursorResource::GetCursor(cIKWCursor** out) {
    return GetCursorAs(kIKWCursorIID, reinterpret_cast<void**>(out));
}

bool cJNCursorResource::GetCursorAs(uint32 iid, void** out) {
    return mpCursor != nullptr && out != nullptr && mpCursor->QueryInterface(iid, out);
}

bool cJNCursorResourceFactory::QueryInterface(uint32 iid, void** out) {
    if (out && iid == kIKWCursorResourceFactoryIID) {
        *out = static_cast<cIKWCursorResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceFactory::QueryInterface(iid, out);
}

bool cJNCursorResourceFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (type != kJNCursorResourceType || out == nullptr)
        return false;
    auto* resource = new cJNCursorResource;
    resource->AddRef();
    resource->SetType(type);
    const bool answered = resource->QueryInterface(iid, out);
    resource->Release();
    return answered;
}

bool cJNCursorResourceFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    if (resource.GetType() != kJNCursorResourceType)
        return false;
    void* out = nullptr;
    if (!resource.QueryInterface(kIKWCursorResourceIID, &out) || out == nullptr)
        return false;
    auto* cursorResource = static_cast<cIKWCursorResource*>(out);
    const bool loaded = cursorResource->LoadFromSerialRecord(&record);
    cursorResource->Release();
    return loaded;
}

bool cJNCursorResourceFactory::LoadFromSerialRecord(cIKWCursor** out, cIKWPersistDBSerialRecord* record) {
    if (out == nullptr)
        return false;
    cJNCursorResource resource;
    if (record == nullptr || !resource.LoadFromSerialRecord(record))
        return false;
    return resource.GetCursor(out);
}

cIKWUnknown* KWCOM_CreatecJNCursorResourceFactory() {
    return static_cast<cIKWPersistResourceFactory*>(new cJNCursorResourceFactory);
}
