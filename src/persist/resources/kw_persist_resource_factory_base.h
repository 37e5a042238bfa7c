// cKWPersistResourceFactory: the base of every resource factory. A concrete factory supplies three
// operations: make an empty resource of a type, read one from a serial record, write one to a
// serial record. The base does the rest, one call at a time under the factory's recursive critical
// section, so SerialRead and SerialWrite are never entered by two threads at once.
#pragma once

#include <atomic>

#include "persist/resources/kw_persist_resource_factory.h"
#include "util/system/threads/jn_critical_section.h"

class cIKWPersistDBSerialRecord;

class cKWPersistResourceFactory : public cIKWPersistResourceFactory {
public:
    cKWPersistResourceFactory() = default;
    cKWPersistResourceFactory(const cKWPersistResourceFactory&) = delete;
    cKWPersistResourceFactory& operator=(const cKWPersistResourceFactory&) = delete;

    // Answers kIKWPersistResourceFactoryIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    // Atomic, without the critical section (the resource manager takes references under its own
    // locks while a factory may call the manager mid-read); Release deletes the factory below a
    // count of 2 and returns 0.
    uint32 AddRef() override;
    uint32 Release() override;

    // Calls the three-argument form; the creation pair is ignored.
    bool CreateInstance(uint32 type, uint32 iid, void** out, uint32 creationWord,
                        cIKWUnknown* creationObject) override;
    // Makes an empty resource of the record's type (through the five-argument type form when the
    // creation pair is given), keys it as the record and reads it; hands it out only when the read
    // succeeded and the resource answers `iid`. On failure *out is untouched.
    bool CreateInstance(cIKWPersistDBRecord& record, uint32 iid, void** out, uint32 creationWord,
                        cIKWUnknown* creationObject) override;
    // Through the record's serial face; false when it has none.
    bool Read(cIKWPersistResource& resource, cIKWPersistDBRecord& record) override;
    bool Write(const cIKWPersistResource& resource, cIKWPersistDBRecord& record) override;

    virtual ~cKWPersistResourceFactory();
    // An empty resource of the type, as the asked interface.
    virtual bool CreateInstance(uint32 type, uint32 iid, void** out) = 0;
    // The five-argument record form with 0 and null.
    virtual bool CreateInstance(cIKWPersistDBRecord& record, uint32 iid, void** out);
    virtual bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) = 0;
    virtual bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) = 0;

protected:
    std::atomic<uint32> mRefCount{0};
    cJNCriticalSection mLock;
};
