// The flora types the flora simulator knows: one shared record per type id (ascending), the ids in
// the order they were registered, and the types of each family. Records are built from the flora
// exemplars (exemplar type 15) of the resource manager; the type-0 record holds the defaults and
// stands for "no better type" in the location scoring.
//
// A reload (after a flora exemplar changed) lets go of the old records, keeps the type-0 record and
// builds the others again; plants still attached to an old record keep it alive until they go.
#pragma once

#include <map>
#include <unordered_set>
#include <vector>

#include "ground/types.h"

class cIVXResExemplar;
class cVX9StaticFloraData;

inline constexpr uint32 kVX9FloraExemplarType = 15;
// Posted when the flora types were (re)loaded; data 2 the number of types.
inline constexpr uint32 kVX9MsgFloraTypesUpdated = 0x87A6277F;

class cVX9FloraTypes {
public:
    cVX9FloraTypes();
    ~cVX9FloraTypes();
    cVX9FloraTypes(const cVX9FloraTypes&) = delete;
    cVX9FloraTypes& operator=(const cVX9FloraTypes&) = delete;

    // Registers a record (one reference taken); false when its type id is registered already.
    bool Add(cVX9StaticFloraData* data);
    // Builds a record from the exemplar and registers it; false when the exemplar is null or the
    // type is registered already (the record is then dropped).
    bool AddFromExemplar(cIVXResExemplar* exemplar);
    // Every flora exemplar (exemplar type 15) of the resource manager; the number added.
    uint32 LoadAllStandardFloraTypes();
    // Lets go of every record but type 0 and loads the standard types again.
    void Reload();
    // Lets go of every record, type 0 included.
    void Clear();

    // No reference added; null for an unknown type.
    cVX9StaticFloraData* Get(uint32 type) const;
    bool IsValid(uint32 type) const { return mData.count(type) != 0; }
    bool IsFamilyValid(uint32 id) const { return mFamilies.count(id) != 0 || IsValid(id); }
    // The registered ids in registration order (type 0 not among them).
    const std::vector<uint32>& Types() const { return mOrder; }
    std::vector<uint32> Families() const;
    // Inserts the family's types; their number, 0 for an unknown family.
    uint32 TypesOfFamily(std::unordered_set<uint32>& out, uint32 family) const;

    uint32 NextClusterType(uint32 type) const;
    // The type a merged pair becomes: along a's chain to b gives b's next type, along b's chain to a
    // gives a's next type, else 0. A chain that comes back on itself ends there.
    uint32 AdvanceClusterType(uint32 a, uint32 b) const;

private:
    void AddDefault();

    std::map<uint32, cVX9StaticFloraData*> mData;
    std::vector<uint32> mOrder;
    std::map<uint32, std::vector<uint32>> mFamilies;
};
