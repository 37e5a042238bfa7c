// A list of resource keys in insertion order, filled by segments, cache strategies and the resource
// manager when asked which keys they hold. A key may be present several times. No lock: a list
// belongs to one thread at a time.
#pragma once

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

inline constexpr uint32 kIKWPersistResourceKeyListIID = 0x656B8F12;

class cIKWPersistResourceKeyList : public cIKWUnknown {
public:
    using EnumCallback = void (*)(const cKWPersistResourceKey& key, void* context);

    // Appends the key, also when it is already present; true.
    virtual bool Insert(const cKWPersistResourceKey& key) = 0;
    // Appends every key of the other list in its order; true.
    virtual bool Insert(const cIKWPersistResourceKeyList& other) = 0;
    // Removes the first equal key; true whether or not one was found.
    virtual bool Erase(const cKWPersistResourceKey& key) = 0;
    virtual bool EraseAll() = 0;
    // Calls the callback with each key, first to last, and the context.
    virtual void EnumKeys(EnumCallback callback, void* context) const = 0;
    virtual bool IsPresent(const cKWPersistResourceKey& key) const = 0;
    virtual uint32 Size() const = 0;
    // The key at the index; the caller keeps the index below Size().
    virtual const cKWPersistResourceKey& GetKey(uint32 index) const = 0;

protected:
    ~cIKWPersistResourceKeyList() = default;
};
