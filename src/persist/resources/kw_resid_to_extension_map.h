// The map between resource type ids and file-name extensions through which a folder of loose files
// turns a file's extension into the type of its key, and a key's type back into an extension.
//
// Associations are kept in type order; associations of one type keep the order they were added in,
// so the first extension added for a type is the one new files of that type get. Extensions are
// stored without their leading dot and compared without regard to letter case.
#pragma once

#include <map>

#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

inline constexpr uint32 kIKWPersistRESIDtoExtensionMapIID = 0xA56C8CFD;

class cIKWPersistRESIDtoExtensionMap : public cIKWUnknown {
public:
    // Always adds, also a pair that is already present; true.
    virtual bool AddRESIDtoExtensionAssociation(uint32 type, const cIKWString& extension) = 0;
    // The type of the first association (in type order) whose extension equals the text, or ".text";
    // false when none does.
    virtual bool ExtensionToRESID(const cIKWString& extension, uint32& type) const = 0;
    // The first extension associated with the type; false when there is none.
    virtual bool RESIDToExtension(const uint32& type, cIKWString& extension) const = 0;
    virtual bool EraseAll() = 0;
    // Replaces every association with those of the other map, in its order. False (this map left
    // as it was) for a null map or one of a foreign implementation.
    virtual bool Copy(cIKWPersistRESIDtoExtensionMap* other) = 0;

protected:
    ~cIKWPersistRESIDtoExtensionMap() = default;
};

class cKWRESIDtoExtensionMap : public cIKWPersistRESIDtoExtensionMap {
public:
    cKWRESIDtoExtensionMap() = default;
    cKWRESIDtoExtensionMap(const cKWRESIDtoExtensionMap&) = delete;
    cKWRESIDtoExtensionMap& operator=(const cKWRESIDtoExtensionMap&) = delete;
    virtual ~cKWRESIDtoExtensionMap() = default;

    // Answers kIKWPersistRESIDtoExtensionMapIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the map when the count reaches zero.
    uint32 Release() override;

    bool AddRESIDtoExtensionAssociation(uint32 type, const cIKWString& extension) override;
    bool ExtensionToRESID(const cIKWString& extension, uint32& type) const override;
    bool RESIDToExtension(const uint32& type, cIKWString& extension) const override;
    bool EraseAll() override;
    bool Copy(cIKWPersistRESIDtoExtensionMap* other) override;

    // The number of associations.
    uint32 Size() const { return static_cast<uint32>(mAssociations.size()); }

private:
    uint32 mRefCount = 0;
    std::multimap<uint32, cJNString> mAssociations;
};
