// cQPTokenResourceFactory: the resource factory of resources that store themselves as token
// records. Such a resource offers cIKWPersistTokenResource; the factory binds a token record to the
// serial record and lets the resource read or fill it. No resource class of the game uses it yet.
#pragma once

#include "persist/resources/kw_persist_resource_factory_base.h"

class cIKWPersistTokenRecord;

inline constexpr uint32 kIKWPersistTokenResourceIID = 0xA2ACE668;

class cIKWPersistTokenResource : public cIKWUnknown {
public:
    virtual bool ReadFromTokenRecord(cIKWPersistTokenRecord& record) = 0;
    virtual bool WriteToTokenRecord(cIKWPersistTokenRecord& record) = 0;
    // Left to the resource classes.
    virtual bool Reserved() = 0;
    // True when the resource is to be written in the text form.
    virtual bool UsesTextTokenFormat() = 0;

protected:
    ~cIKWPersistTokenResource() = default;
};

class cQPTokenResourceFactory : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;

    // The class whose class id equals the resource type, made through the object model with the asked
    // interface; false when there is no object model or no such class.
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    // An empty record (cookie 0) reads as nothing, successfully.
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    // True when the resource filled its tokens and the whole record was written.
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;

    // The record's first 32-bit field, or 0 when it cannot be read.
    virtual uint32 ReadCookie(cIKWPersistDBSerialRecord& record);
};
