// cVX9BusinessUnit: the members of one business, in the order they joined, saved with the city.
//
// Stored form, version 1 (little-endian): u16 version, u32 member count (at most kMostMembers),
// each member as an object reference, then nothing else. A member that is no lot is refused.
#pragma once

#include <vector>

#include "develop/lots/vx9_business_unit_interface.h"
#include "props/vx_property_holder.h"
#include "util/io/kw_stream.h"

class cVX9BusinessUnit final : public cIVX9BusinessUnit, public cIKWSerializable, public cVXPropertyHolder {
public:
    static constexpr uint16 kStoredVersion = 1;
    // No city holds more lots than it has cells.
    static constexpr uint32 kMostMembers = 256 * 256;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefs; }
    uint32 Release() override;

    bool Add(cIVX9Lot* lot) override;
    bool Remove(cIVX9Lot* lot) override;
    const std::vector<cJNAutoRefCount<cIVX9Lot>>& GetMembers() const override { return mMembers; }

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    uint32 mRefs = 0;
    std::vector<cJNAutoRefCount<cIVX9Lot>> mMembers;
};

uint32 KWCOM_cVX9BusinessUnitCLSID();
cIKWUnknown* KWCOM_CreatecVX9BusinessUnit();
