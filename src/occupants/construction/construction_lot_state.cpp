#include "occupants/construction/construction_lot_state.h"

namespace {

tVX9LotStateSetter sSetter = nullptr;

} // namespace

void VX9SetConstructionLotStateSetter(tVX9LotStateSetter setter) {
    sSetter = setter;
}

bool VX9SetConstructionLotState(cIVX9Lot* lot, uint32 state) {
    return lot && sSetter && sSetter(lot, state);
}
