#include "develop/zones/vx9_network_on_cell.h"

#include "framework/core/qp_pointers.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"

namespace {

// Placed network pieces carrying any type of the mask.
class cVX9ZoningNetworkFilter final : public cVX9OccupantFilter {
public:
    explicit cVX9ZoningNetworkFilter(uint32 mask) : mMask(mask) {}
    bool IsOccupantTypeIncluded(uint32 type) override { return type == kVX9OccupantTypeNetwork; }
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
        if (!occupant || occupant->GetType() != kVX9OccupantTypeNetwork || !occupant->IsFlagSet(1))
            return false;
        cJNAutoRefCount<cIVX9NetworkOccupant> piece;
        return occupant->QueryInterface(kIVX9NetworkOccupantIID, piece.AsPPVoidParam()) && piece &&
               (piece->GetNetworkFlag() & mMask) != 0;
    }

private:
    uint32 mMask;
};

} // namespace

tVX9NetworkOnCell VX9FindNetworkOnCell(int32 x, int32 z, uint32 networkMask) {
    tVX9NetworkOnCell found;
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!occupants)
        return found;
    cJNAutoRefCount<cVX9ZoningNetworkFilter> filter(new cVX9ZoningNetworkFilter(networkMask));
    // The query's reference goes straight into `found`.
    if (!occupants->GetFirstOccupantByStandardCityCell(*found.occupant.AsPPTypeParam(), x, z, filter.get()) ||
        !found.occupant)
        return tVX9NetworkOnCell{};
    found.occupant->QueryInterface(kIVX9NetworkOccupantIID, found.piece.AsPPVoidParam());
    return found;
}
