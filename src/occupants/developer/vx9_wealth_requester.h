// cVX9WealthRequester: the prop requester that the prop developer makes for itself. It claims a
// share of 10 in every tract and, for each slot, chooses a prop whose wealth (1 low, 2 medium,
// 3 high) matches that of the lot or street under the slot, so rich lots get rich-looking props.
// Because the developer also asks it whether a developed prop may stay, a wealth prop goes once the
// wealth of its lot no longer matches.
//
// It holds no state: the stored record is empty, and a loaded one is made again by its class id.
#pragma once

#include "occupants/developer/vx9_prop_requester_interface.h"
#include "util/io/kw_stream.h"

class cJNRandomSuper;

inline constexpr uint32 kVX9WealthRequesterShare = 10;
// Prop exemplars whose requester satisfaction id (property 0x49A1E05A) holds this are wealth props.
inline constexpr uint32 kVX9WealthSatisfactionId = 0x49A1E995;

class cVX9WealthRequester final : public cIVX9PropRequester, public cIKWSerializable {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    uint32 GetRequestedShare(const VX9Rect<int32>& tractCells) const override;
    uint32 GetRequesterSatisfactionId() const override { return kVX9WealthSatisfactionId; }
    bool UsesCustomPropSelector() const override { return true; }
    uint32 SelectProp(const std::vector<uint32>& candidates, int32 cellX, int32 cellZ) const override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    // The wealth of the lot or street on a cell (0 when nothing answers).
    static uint32 WealthOfCell(int32 cellX, int32 cellZ);
    // The generator all wealth requesters share, seeded once from the clock at first use.
    static cJNRandomSuper& SharedGenerator();
    static void SeedSharedGenerator(uint32 seed);

private:
    ~cVX9WealthRequester() = default;

    uint32 mRefCount = 0;
};

cIKWUnknown* KWCOM_CreatecVX9WealthRequester();
uint32 KWCOM_cVX9WealthRequesterCLSID();
