#include "occupants/occupant_box_query.h"

namespace {

tVX9OccupantsByBBox& Query() {
    static tVX9OccupantsByBBox query = nullptr;
    return query;
}

} // namespace

void VX9SetOccupantsByBBox(tVX9OccupantsByBBox query) {
    Query() = query;
}

bool VX9GetOccupantsByBBox(std::list<cIVX9Occupant*>& out, const float min[3], const float max[3],
                           cIVX9OccupantFilter* filter, uint32 limit) {
    tVX9OccupantsByBBox query = Query();
    return query && query(out, min, max, filter, limit);
}
