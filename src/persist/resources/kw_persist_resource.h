// A resource handed out by the resource manager: an object with a key and a reference count.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

inline constexpr uint32 kIKWPersistResourceIID = 0x456B8F1D;

class cIKWPersistResource : public cIKWUnknown {
public:
    virtual cKWPersistResourceKey GetKey() const = 0;
    virtual bool SetKey(const cKWPersistResourceKey& key) = 0;
    virtual uint32 GetType() const = 0;
    virtual uint32 GetGroup() const = 0;
    virtual uint32 GetInstance() const = 0;
    virtual bool SetType(uint32 type) = 0;
    virtual bool SetGroup(uint32 group) = 0;
    virtual bool SetInstance(uint32 instance) = 0;
    virtual uint32 GetRefCount() const = 0;

protected:
    ~cIKWPersistResource() = default;
};
