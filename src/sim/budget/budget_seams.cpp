#include "sim/budget/budget_seams.h"

namespace {

tVX9LandValueSource sLandValueSource = nullptr;
tVX9DisasterStarter sDisasterStarter = nullptr;

} // namespace

void VX9SetBudgetLandValueSource(tVX9LandValueSource source) { sLandValueSource = source; }
void VX9SetBudgetDisasterStarter(tVX9DisasterStarter starter) { sDisasterStarter = starter; }

bool VX9BudgetLandValue(int32 x, int32 z, uint8& value) {
    return sLandValueSource != nullptr && sLandValueSource(x, z, value);
}

bool VX9BudgetStartDisaster(uint32 disasterId, int32 x, int32 z) {
    return sDisasterStarter != nullptr && sDisasterStarter(disasterId, x, z);
}
