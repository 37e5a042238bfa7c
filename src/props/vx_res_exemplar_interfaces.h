// The exemplar and cohort resource interfaces. An exemplar carries the parameters of one kind of
// thing as properties and names one cohort; a cohort names one parent cohort; each sees the
// properties of its whole ancestry unless it sets them itself.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/io/kw_stream.h"

class cIVXPropertyHolder;
class cIVXResExemplarCohort;

inline constexpr uint32 kExemplarTypeID = 0x6534284A;
inline constexpr uint32 kExemplarCohortTypeID = 0x05342861;
inline constexpr uint32 kIVXResExemplarIID = 0xA52160F5;
inline constexpr uint32 kIVXResExemplarCohortIID = 0x452160FB;
// Posted on message server 2 with the resource's group and instance as data words 1 and 2.
inline constexpr uint32 kMessageExemplarChanged = 0xC53D10AA;
inline constexpr uint32 kMessageExemplarCohortChanged = 0x853D11F1;

class cIVXResExemplar : public cIKWSerializable {
public:
    virtual cIVXPropertyHolder* AsIVXPropertyHolder() = 0;
    virtual const cIVXPropertyHolder* AsIVXPropertyHolder() const = 0;
    // True when the exemplar sets the id itself.
    virtual bool IsPropertyLocal(uint32 id) const = 0;
    // No reference added.
    virtual cIVXResExemplarCohort* GetCohort() const = 0;
    // False when the cohort would make the chain of parents a cycle.
    virtual bool SetCohort(cIVXResExemplarCohort* cohort, bool notify) = 0;
    virtual bool GetKey(cKWPersistResourceKey& key) const = 0;
    virtual bool SetKey(const cKWPersistResourceKey& key) = 0;
    // Trims the own table and the inherited view, then the whole ancestry.
    virtual bool CompactProperties() = 0;

protected:
    ~cIVXResExemplar() = default;
};

class cIVXResExemplarCohort : public cIKWSerializable {
public:
    virtual cIVXResExemplarCohort* GetParent() const = 0;
    virtual bool SetParent(cIVXResExemplarCohort* parent, bool notify) = 0;
    virtual cIVXPropertyHolder* AsIVXPropertyHolder() = 0;
    virtual const cIVXPropertyHolder* AsIVXPropertyHolder() const = 0;
    virtual bool IsPropertyLocal(uint32 id) const = 0;
    virtual bool GetKey(cKWPersistResourceKey& key) const = 0;
    virtual bool SetKey(const cKWPersistResourceKey& key) = 0;
    virtual bool CompactProperties() = 0;

protected:
    ~cIVXResExemplarCohort() = default;
};
