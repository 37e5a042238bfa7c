#include "sim/budget/budget_seams.h"

#include "framework/core/qp_pointers.h"
#include "sim/services/vx9_land_value_simulator_interface.h"
#include "sim/services/vx9_neighbors_simulator_interface.h"

namespace {

tVX9LandValueSource sLandValueSource = nullptr;
tVX9DisasterStarter sDisasterStarter = nullptr;

} // namespace

void VX9SetBudgetLandValueSource(tVX9LandValueSource source) { sLandValueSource = source; }
void VX9SetBudgetDisasterStarter(tVX9DisasterStarter starter) { sDisasterStarter = starter; }

bool VX9BudgetLandValue(int32 x, int32 z, uint8& value) {
    if (sLandValueSource != nullptr)
        return sLandValueSource(x, z, value);
    if (QP::spLandValueSim == nullptr)
        return false;
    value = QP::spLandValueSim->GetLandValue(x, z);
    return true;
}

bool VX9BudgetStartDisaster(uint32 disasterId, int32 x, int32 z) {
    return sDisasterStarter != nullptr && sDisasterStarter(disasterId, x, z);
}

int64 VX9BudgetNeighborDealIncome() {
    return QP::spNeighborsSim != nullptr ? QP::spNeighborsSim->GetTotalMonthlyNeighborDealIncome() : 0;
}

int64 VX9BudgetNeighborDealExpense() {
    return QP::spNeighborsSim != nullptr ? QP::spNeighborsSim->GetTotalMonthlyNeighborDealExpense() : 0;
}
