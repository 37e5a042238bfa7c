// A property holder: a set of properties unique by id, kept in a contiguous table sorted by id, so
// that a lookup is one binary search. It is the base of everything that carries properties at run
// time (the city, occupants through the exemplar-backed holder, exemplar resources).
//
// The holder keeps one reference to each of its properties; a property object may be shared with
// other holders. The notify flag of the adders and removers means nothing to the plain holder; the
// exemplar resources use it to announce changes.
#pragma once

#include <atomic>

#include <vector>

#include "ground/kw_unknown.h"

class cIKWString;
class cIKWVariant;
class cIKWUnknownList;
class cIKWOStream;
class cIKWIStream;
class cIVXProperty;

inline constexpr uint32 kIVXPropertyHolderIID = 0x25216283;

class cIVXPropertyHolder : public cIKWUnknown {
public:
    using tEnumCallback = void (*)(cIVXProperty* property, void* context);
    using tEnumFilter = bool (*)(cIVXProperty* property, void* context);

    virtual bool HasProperty(uint32 id) const = 0;
    // A new list (one reference for the caller) of every property, in descending id order.
    virtual bool GetPropertyList(cIKWUnknownList** out) const = 0;
    // Borrowed: no reference is added. Null when absent.
    virtual cIVXProperty* GetProperty(uint32 id) const = 0;
    // Typed reads through GetProperty(id): false when absent or not available in that form.
    virtual bool GetProperty(uint32 id, uint32& value) const = 0;
    virtual bool GetProperty(uint32 id, cIKWString& value) const = 0;
    virtual bool GetProperty(uint32 id, uint32 iid, void** out) const = 0;
    virtual bool GetProperty(uint32 id, void* buffer, uint32& size) const = 0;
    virtual bool AddProperty(cIVXProperty* property, bool notify) = 0;
    virtual bool AddProperty(uint32 id, const cIKWVariant* value, bool notify) = 0;
    virtual bool AddProperty(uint32 id, uint32 value, bool notify) = 0;
    virtual bool AddProperty(uint32 id, const cIKWString& value, bool notify) = 0;
    virtual bool AddProperty(uint32 id, cIKWUnknown* object, bool notify) = 0;
    virtual bool AddProperty(uint32 id, const void* data, uint32 size, bool notify) = 0;
    // Adds a new property with a copy of the source's id and value; the source is never shared.
    virtual bool CopyAddProperty(cIVXProperty* source, bool notify) = 0;
    virtual bool RemoveProperty(uint32 id, bool notify) = 0;
    virtual bool RemoveAllProperties(bool notify) = 0;
    // Ascending id order.
    virtual bool EnumProperties(tEnumCallback callback, void* context) const = 0;
    virtual bool EnumProperties(tEnumFilter filter, tEnumCallback action, void* context) const = 0;
    virtual bool CompactProperties() = 0;

protected:
    ~cIVXPropertyHolder() = default;
};

class cVXPropertyHolder : public cIVXPropertyHolder {
public:
    struct PropertyData {
        uint32 id;
        cIVXProperty* property; // one reference
    };
    using tTable = std::vector<PropertyData>;

    // The stored form's version.
    static constexpr uint16 kVersion = 2;

    cVXPropertyHolder() = default;
    // Shares the other holder's property objects, each with a reference of its own.
    cVXPropertyHolder(const cVXPropertyHolder& other);
    cVXPropertyHolder& operator=(const cVXPropertyHolder&) = delete;
    virtual ~cVXPropertyHolder();

    bool QueryInterface(uint32 iid, void** out) override;
    // The count is atomic: occupants are property holders, and the model loader's worker takes and
    // gives back references to them while the main thread does.
    uint32 AddRef() override { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 Release() override;

    bool HasProperty(uint32 id) const override;
    bool GetPropertyList(cIKWUnknownList** out) const override;
    cIVXProperty* GetProperty(uint32 id) const override;
    bool GetProperty(uint32 id, uint32& value) const override;
    bool GetProperty(uint32 id, cIKWString& value) const override;
    bool GetProperty(uint32 id, uint32 iid, void** out) const override;
    bool GetProperty(uint32 id, void* buffer, uint32& size) const override;
    bool AddProperty(cIVXProperty* property, bool notify) override;
    bool AddProperty(uint32 id, const cIKWVariant* value, bool notify) override;
    bool AddProperty(uint32 id, uint32 value, bool notify) override;
    bool AddProperty(uint32 id, const cIKWString& value, bool notify) override;
    bool AddProperty(uint32 id, cIKWUnknown* object, bool notify) override;
    bool AddProperty(uint32 id, const void* data, uint32 size, bool notify) override;
    bool CopyAddProperty(cIVXProperty* source, bool notify) override;
    bool RemoveProperty(uint32 id, bool notify) override;
    bool RemoveAllProperties(bool notify) override;
    bool EnumProperties(tEnumCallback callback, void* context) const override;
    bool EnumProperties(tEnumFilter filter, tEnumCallback action, void* context) const override;
    bool CompactProperties() override;

    // u16 version 2, u32 count, then per entry its id and the property's own record. Property
    // values travel only on the saved-city streams; on another stream a holder with values fails
    // to write.
    virtual bool Write(cIKWOStream& stream) const;
    // Rejects any version but 2 and leaves the holder unchanged then. The count is checked against
    // what the stream still holds before anything is read; properties whose value comes back empty
    // are dropped.
    virtual bool Read(cIKWIStream& stream);

    uint32 OwnCount() const { return static_cast<uint32>(mTable.size()); }
    const tTable& OwnTable() const { return mTable; }

    // Sorted-table helpers shared with the exemplar resources' inherited views. Find answers the
    // entry's property or null; Put inserts or replaces the entry (taking a reference to the new
    // property and releasing the old one); Erase removes it.
    static cIVXProperty* Find(const tTable& table, uint32 id);
    static void Put(tTable& table, uint32 id, cIVXProperty* property);
    static bool Erase(tTable& table, uint32 id);
    static void Clear(tTable& table);

protected:
    // The own entry with that id, or null; never inherited.
    cIVXProperty* FindOwn(uint32 id) const { return Find(mTable, id); }
    // Sets a typed value in place when the own table has the id, else adds a new property through
    // the overridable AddProperty(property, notify).
    template <typename tSet> bool AddTyped(uint32 id, bool notify, tSet set);

    tTable mTable;
    std::atomic<uint32> mRefCount{0};
};
