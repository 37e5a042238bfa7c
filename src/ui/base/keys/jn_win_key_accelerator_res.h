// Key accelerator tables as resources: cJNWinKeyAcceleratorRes is what the resource manager makes
// from a text record of type kKeyAcceleratorResourceType (accelerator_text.h gives the text's
// form), and RegisterResources copies its table into a key accelerator. Its factory,
// cKWWinKeyAcceleratorResFactory, is registered with the resource manager for that type. Tables are
// read only, never written.
#pragma once

#include <map>

#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_factory_base.h"
#include "ui/base/keys/kw_win_key_accelerator_interface.h"

inline constexpr uint32 kKeyAcceleratorResourceType = 0xa2e3d533;
inline constexpr uint32 kIKWWinKeyAcceleratorResIID = 0x42e3ea4b;
inline constexpr uint32 kKWWinKeyAcceleratorResFactoryClassID = 0x42e411c2;

class cIKWString;

class cIKWWinKeyAcceleratorRes : public cIKWUnknown {
public:
    // Registers every entry with the accelerator, in ascending key order.
    virtual bool RegisterResources(cIKWWinKeyAccelerator* accelerator) = 0;

protected:
    ~cIKWWinKeyAcceleratorRes() = default;
};

class cJNWinKeyAcceleratorRes : public cIKWWinKeyAcceleratorRes, public cKWPersistResource {
public:
    cJNWinKeyAcceleratorRes() = default;
    ~cJNWinKeyAcceleratorRes() override = default;

    // kIKWWinKeyAcceleratorResIID; every other id as a persistent resource.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }

    bool RegisterResources(cIKWWinKeyAccelerator* accelerator) override;

    // Reads the table text from the record's position to its end. Refused lines are reported on
    // the console with the table's key and line number and leave the rest of the table alone;
    // false only when the record cannot be read or is larger than a table may be.
    bool SerialRead(cIKWPersistDBSerialRecord& record);
    bool SerialWrite(cIKWPersistDBSerialRecord&) { return false; }
    bool DebugClassTag(cIKWString& text) const;

    const std::map<uint32, cKWMessage>& Entries() const { return mMap; }

private:
    std::map<uint32, cKWMessage> mMap;
};

class cKWWinKeyAcceleratorResFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;

    // An empty table for the accelerator type; false, making nothing, for any other type.
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
};
