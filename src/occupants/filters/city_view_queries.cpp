#include "occupants/filters/city_view_queries.h"

namespace {

tVX9LotStateAtPosition& LotQuery() {
    static tVX9LotStateAtPosition query = nullptr;
    return query;
}
tVX9NetworkFlagsOf& NetworkQuery() {
    static tVX9NetworkFlagsOf query = nullptr;
    return query;
}

} // namespace

void VX9SetLotStateAtPosition(tVX9LotStateAtPosition query) {
    LotQuery() = query;
}
void VX9SetNetworkFlagsOf(tVX9NetworkFlagsOf query) {
    NetworkQuery() = query;
}

bool VX9LotStateAtPosition(float x, float z, uint32& state) {
    tVX9LotStateAtPosition query = LotQuery();
    return query && query(x, z, state);
}

bool VX9NetworkFlagsOf(cIVX9Occupant* occupant, uint32& flags) {
    tVX9NetworkFlagsOf query = NetworkQuery();
    return query && query(occupant, flags);
}
