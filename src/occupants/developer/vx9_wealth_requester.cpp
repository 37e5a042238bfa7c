#include "occupants/developer/vx9_wealth_requester.h"

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "networks/interfaces/vx9_network_lot_manager_interface.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "util/system/random/jn_random_super.h"

bool cVX9WealthRequester::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9PropRequesterIID)
        *out = static_cast<cIVX9PropRequester*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9WealthRequester::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9WealthRequester::GetRequestedShare(const VX9Rect<int32>&) const {
    return kVX9WealthRequesterShare;
}

cJNRandomSuper& cVX9WealthRequester::SharedGenerator() {
    static cJNRandomSuper generator(JNRandomCalendarSeconds() ^ 0x4C09C51Fu);
    return generator;
}

void cVX9WealthRequester::SeedSharedGenerator(uint32 seed) {
    SharedGenerator().Seed(seed);
}

uint32 cVX9WealthRequester::WealthOfCell(int32 cellX, int32 cellZ) {
    if (QP::spLotManager) {
        if (cIVX9Lot* lot = QP::spLotManager->GetLot(cellX, cellZ, false)) {
            if (QP::spZoneManager) {
                const uint32 zone = QP::spZoneManager->GetZoneType(cellX, cellZ);
                if (zone == kVX9ZoneTypeAirport || zone == kVX9ZoneTypeSeaport || zone == kVX9ZoneTypePlopped)
                    return 2;
            }
            return lot->GetOccupantWealth();
        }
    }
    return QP::spNetworkLotManager ? QP::spNetworkLotManager->GetWealthForNetwork(cellX, cellZ) : 0;
}

uint32 cVX9WealthRequester::SelectProp(const std::vector<uint32>& candidates, int32 cellX,
                                       int32 cellZ) const {
    if (candidates.empty() || !QP::spPropManager)
        return 0;
    const uint32 wealth = WealthOfCell(cellX, cellZ);
    // Wealths are 1 to 3; an unknown wealth (nothing answered for the cell) matches no prop.
    if (wealth == 0)
        return 0;
    std::vector<uint32> kept;
    for (uint32 type : candidates)
        if (QP::spPropManager->GetPropProfile(type).mWealth == wealth)
            kept.push_back(type);
    if (kept.empty())
        return 0;
    return kept[SharedGenerator().RandomUint32Uniform(static_cast<uint32>(kept.size()))];
}

bool cVX9WealthRequester::Write(cIKWOStream&) const {
    return true;
}

bool cVX9WealthRequester::Read(cIKWIStream&) {
    return true;
}

uint32 cVX9WealthRequester::GetKWCLSID() const {
    return kVX9WealthRequesterCLSID;
}

uint32 KWCOM_cVX9WealthRequesterCLSID() {
    return kVX9WealthRequesterCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9WealthRequester() {
    return static_cast<cIVX9PropRequester*>(new cVX9WealthRequester);
}
