#include "develop/lots/vx9_business_unit.h"

#include <algorithm>

#include "develop/interfaces/vx9_lot_interface.h"
#include "framework/object/game_class_ids.h"
#include "occupants/timers/stored_references.h"
#include "persist/savegame/vx9_serializable_refs.h"

bool cVX9BusinessUnit::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9BusinessUnitIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9BusinessUnit*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9BusinessUnit::Release() {
    if (mRefs < 2) {
        mRefs = 1;
        delete this;
        return 0;
    }
    return --mRefs;
}

uint32 cVX9BusinessUnit::GetKWCLSID() const {
    return kVX9BusinessUnitCLSID;
}

bool cVX9BusinessUnit::Add(cIVX9Lot* lot) {
    if (!lot)
        return false;
    if (std::none_of(mMembers.begin(), mMembers.end(), [lot](const auto& m) { return m.get() == lot; }))
        mMembers.emplace_back(lot);
    lot->SetUnit(this);
    return true;
}

bool cVX9BusinessUnit::Remove(cIVX9Lot* lot) {
    if (!lot)
        return false;
    // The unit holds itself: the lot's reference to it may be the last.
    cJNAutoRefCount<cIVX9BusinessUnit> self(this);
    cJNAutoRefCount<cIVX9Lot> held(lot);
    std::erase_if(mMembers, [lot](const auto& m) { return m.get() == lot; });
    lot->SetUnit(nullptr);
    lot->SetTravelDesignate(nullptr);
    return true;
}

bool cVX9BusinessUnit::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    stream.SetUint32(static_cast<uint32>(mMembers.size()));
    for (const auto& lot : mMembers)
        if (!VX9WriteKWSerializable(stream, lot.get()))
            return false;
    return !stream.GetError();
}

bool cVX9BusinessUnit::Read(cIKWIStream& stream) {
    uint16 version = 0;
    uint32 count = 0;
    if (!stream.GetUint16(version) || version != kStoredVersion || !stream.GetUint32(count) ||
        count > kMostMembers || !stream.CheckCount(count, 4))
        return false;
    std::vector<cJNAutoRefCount<cIVX9Lot>> members;
    for (uint32 i = 0; i < count; ++i) {
        cIVX9Lot* lot = nullptr;
        if (!VX9ReadStoredReference(stream, kIVX9LotIID, reinterpret_cast<void**>(&lot)) || !lot)
            return false;
        members.emplace_back(lot);
        lot->Release();
    }
    if (stream.GetError())
        return false;
    mMembers.swap(members);
    return true;
}

uint32 KWCOM_cVX9BusinessUnitCLSID() {
    return kVX9BusinessUnitCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9BusinessUnit() {
    return static_cast<cIVX9BusinessUnit*>(new cVX9BusinessUnit);
}
