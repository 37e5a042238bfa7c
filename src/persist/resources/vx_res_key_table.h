// cVXResKeyTable: an editable list of resource keys that saves itself on a byte stream.
//
// Stored form: a u32 count, then for each key in list order u32 type, u32 group, u32 instance. The
// property form that AddEntries reads is different: an array of u32 taken as triples in the order
// group, type, instance, the order in which the key-table editor writes a table into a property.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/io/kw_stream.h"

class cIKWVariant;
class cIVXResKeyEnumerator;

inline constexpr uint32 kIVXResKeyTableIID = 0x273362A2;
// The most entries SetEntry grows a table to (12 MiB of keys): far more than any key table holds,
// and an index near 2^32 would ask for tens of gigabytes of zero keys.
inline constexpr uint32 kVXResKeyTableMaxGrowth = 1u << 20;

class cIVXResKeyTable : public cIKWSerializable {
public:
    // Copies the entry at the index; false when the index is not below Size().
    virtual bool GetEntry(uint32 index, cKWPersistResourceKey& key) const = 0;
    // Grows the list with zero keys when needed, then stores the key at the index. An index that
    // would grow the list past kVXResKeyTableMaxGrowth entries changes nothing (false).
    virtual bool SetEntry(uint32 index, const cKWPersistResourceKey& key) = 0;
    // Appends the keys of a property value: u32 triples group, type, instance; a partial last
    // triple is ignored. False for a value that is not an array of u32.
    virtual bool AddEntries(const cIKWVariant* propertyValue) = 0;
    virtual bool AddEntry(const cKWPersistResourceKey& key) = 0;
    // An index not below Size() changes nothing (false).
    virtual bool RemoveEntry(uint32 index) = 0;
    // The first entry equal to the key; false when there is none.
    virtual bool RemoveEntry(const cKWPersistResourceKey& key) = 0;
    virtual void EnumEntries(void (*callback)(const cKWPersistResourceKey&, void*), void* context) const = 0;
    // An enumerator over a copy of the entries; the caller owns its one reference.
    virtual bool CreateEnumerator(cIVXResKeyEnumerator** out) const = 0;
    virtual uint32 Size() const = 0;
    // Shrinks to the first n entries, or grows with zero keys; growing past kVXResKeyTableMaxGrowth
    // entries changes nothing (false).
    virtual bool Resize(uint32 n) = 0;
    virtual void Clear() = 0;
    // Always true.
    virtual bool IsExplicit() const = 0;

protected:
    ~cIVXResKeyTable() = default;
};

class cVXResKeyTable : public cIVXResKeyTable, public cJNRefCount {
public:
    // Answers kIKWUnknownIID, kIVXResKeyTableIID and kIKWSerializableIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // True when every value was written and the stream reports no error.
    bool Write(cIKWOStream& stream) const override;
    // Reads the stored form. The count is checked against what the stream still holds before
    // anything is allocated; a count the stream cannot hold, or any failed read, leaves the table as
    // it was and returns false.
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    bool GetEntry(uint32 index, cKWPersistResourceKey& key) const override;
    bool SetEntry(uint32 index, const cKWPersistResourceKey& key) override;
    bool AddEntries(const cIKWVariant* propertyValue) override;
    bool AddEntry(const cKWPersistResourceKey& key) override;
    bool RemoveEntry(uint32 index) override;
    bool RemoveEntry(const cKWPersistResourceKey& key) override;
    void EnumEntries(void (*callback)(const cKWPersistResourceKey&, void*), void* context) const override;
    bool CreateEnumerator(cIVXResKeyEnumerator** out) const override;
    uint32 Size() const override { return static_cast<uint32>(mEntries.size()); }
    bool Resize(uint32 n) override;
    void Clear() override { mEntries.clear(); }
    bool IsExplicit() const override { return true; }

private:
    std::vector<cKWPersistResourceKey> mEntries;
};
