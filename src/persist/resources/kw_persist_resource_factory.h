// A resource factory: makes resource objects of the types it is registered for and moves them
// between a database record and the object.
#pragma once

#include "ground/kw_unknown.h"

class cIKWPersistResource;
class cIKWPersistDBRecord;

inline constexpr uint32 kIKWPersistResourceFactoryIID = 0xA56B8F17;

class cIKWPersistResourceFactory : public cIKWUnknown {
public:
    // A new empty resource of the type, as the asked interface; the creation word and object are
    // the factory's to interpret.
    virtual bool CreateInstance(uint32 type, uint32 iid, void** out, uint32 creationWord,
                                cIKWUnknown* creationObject) = 0;
    // A new resource read from the record, keyed as the record; nothing is handed out when it cannot
    // be read.
    virtual bool CreateInstance(cIKWPersistDBRecord& record, uint32 iid, void** out, uint32 creationWord,
                                cIKWUnknown* creationObject) = 0;
    // Fills the resource from the record.
    virtual bool Read(cIKWPersistResource& resource, cIKWPersistDBRecord& record) = 0;
    // Writes the resource into the record.
    virtual bool Write(const cIKWPersistResource& resource, cIKWPersistDBRecord& record) = 0;

protected:
    ~cIKWPersistResourceFactory() = default;
};
