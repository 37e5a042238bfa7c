#include "region/neighbors/vx9_neighbor_deal.h"

#include <algorithm>

#include "region/neighbors/vx9_neighbor_connection.h"
#include "region/neighbors/vx9_neighbors_simulator.h"

bool VX9WriteNeighborDeal(cIKWOStream& stream, const sVX9NeighborDealTerms& t) {
    return stream.SetUint32(t.type) && stream.SetSint32(t.x) && stream.SetSint32(t.z) &&
           stream.SetUint32(t.citySerial) && stream.SetSint32(t.amount) && stream.SetSint32(t.amountUsed) &&
           stream.SetSint64(t.cost) && stream.SetUint32(t.flags);
}

bool VX9ReadNeighborDeal(cIKWIStream& stream, sVX9NeighborDealTerms& terms) {
    sVX9NeighborDealTerms t;
    if (!(stream.GetUint32(t.type) && stream.GetSint32(t.x) && stream.GetSint32(t.z) &&
          stream.GetUint32(t.citySerial) && stream.GetSint32(t.amount) && stream.GetSint32(t.amountUsed) &&
          stream.GetSint64(t.cost) && stream.GetUint32(t.flags)))
        return false;
    if (!VX9IsDealType(t.type) || !VX9IsStoredConnectionCell(t.x, t.z) || t.amount < 0 || t.amountUsed < 0 ||
        t.amountUsed > t.amount || t.cost < 0 || (t.flags & ~kVX9DealKnownFlags) != 0)
        return false;
    terms = t;
    return true;
}

void VX9TellNeighborDealStatus(cIVX9NeighborDeal* deal, uint32 status) {
    VX9TellNeighbourMessage(kVX9MsgNeighborDealStatus, status, 0, 0, deal);
}

bool cVX9NeighborDeal::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9NeighborDealIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIVX9NeighborDeal*>(this);
    AddRef();
    return true;
}

uint32 cVX9NeighborDeal::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cIVX9RegionalCity* cVX9NeighborDeal::GetCityOnOtherSideOfConnection() const {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    if (!VX9OpenCityCells(ox, oz, cx, cz))
        return nullptr;
    cIVX9RegionalCity* city = VX9RegionalCityAtCell(int64(ox) + mTerms.x, int64(oz) + mTerms.z);
    if (city == nullptr || (mTerms.citySerial != 0 && city->GetCitySerialNumber() != mTerms.citySerial))
        return nullptr;
    return city;
}

void cVX9NeighborDeal::SetAmountUsed(int32 used) {
    mTerms.amountUsed = std::clamp(used, int32(0), mTerms.amount);
}

void cVX9NeighborDeal::SetFlags(uint32 flags, bool on) {
    flags &= kVX9DealKnownFlags;
    mTerms.flags = on ? (mTerms.flags | flags) : (mTerms.flags & ~flags);
}

void cVX9NeighborDeal::Cancel() {
    if (mCancelled)
        return;
    mCancelled = true;
    mTerms.flags &= ~kVX9DealFlagActive;
    VX9TellNeighborDealStatus(this, kVX9DealStatusChanged);
}
