// Cursor resources (type kJNCursorResourceType) for the resource manager, and their factory (class
// kJNCursorResourceFactoryCLSID). A resource holds one cursor. Cursors are not read from resource
// records this way: the game's cursor records are loaded by the cursor holder
// (gfx2d/holders/qp_cursor.h), so reading a resource from a record reports failure.
#pragma once

#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_factory_base.h"

class cIKWCursor;
class cIKWPersistDBSerialRecord;

inline constexpr uint32 kJNCursorResourceType = 0x686aa4b0;
inline constexpr uint32 kIKWCursorResourceIID = 0x88696706;
inline constexpr uint32 kIKWCursorResourceFactoryIID = 0x08696779;

class cIKWCursorResource : public cIKWUnknown {
public:
    virtual bool SetCursor(cIKWCursor* cursor) = 0;
    // The cursor with a reference for the caller; false without one.
    virtual bool GetCursor(cIKWCursor** out) = 0;
    virtual bool GetCursorAs(uint32 iid, void** out) = 0;
    virtual bool LoadFromSerialRecord(cIKWPersistDBSerialRecord* record) = 0;

protected:
    ~cIKWCursorResource() = default;
};

class cIKWCursorResourceFactory : public cIKWUnknown {
public:
    virtual bool LoadFromSerialRecord(cIKWCursor** out, cIKWPersistDBSerialRecord* record) = 0;

protected:
    ~cIKWCursorResourceFactory() = default;
};

class cJNCursorResource : public cKWPersistResource, public cIKWCursorResource {
public:
    // Holds a new empty cursor.
    cJNCursorResource();
    ~cJNCursorResource() override;

    // The held cursor's interfaces first, then the resource's own, then the base resource's.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    bool SetCursor(cIKWCursor* cursor) override;
    bool GetCursor(cIKWCursor** out) override;
    bool GetCursorAs(uint32 iid, void** out) override;
    bool LoadFromSerialRecord(cIKWPersistDBSerialRecord*) override { return false; }

private:
    cIKWCursor* mpCursor = nullptr;
};

class cJNCursorResourceFactory : public cKWPersistResourceFactory, public cIKWCursorResourceFactory {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResourceFactory::AddRef(); }
    uint32 Release() override { return cKWPersistResourceFactory::Release(); }

    using cKWPersistResourceFactory::CreateInstance;
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource&, cIKWPersistDBSerialRecord&) override { return false; }
    bool LoadFromSerialRecord(cIKWCursor** out, cIKWPersistDBSerialRecord* record) override;
};

cIKWUnknown* KWCOM_CreatecJNCursorResourceFactory();
