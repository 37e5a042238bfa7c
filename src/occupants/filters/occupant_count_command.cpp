#include "occupants/filters/occupant_count_command.h"

#include <list>

#include "framework/object/auto_ref_count.h"
#include "occupants/filters/group_occupant_filters.h"
#include "occupants/vx9_occupant_interface.h"

uint32 cVX9OccupantCountCommand::CountOccupants(const std::vector<cJNString>& specification) {
    cJNAutoRefCount<cVX9StringSpecificationOccupantFilter> filter(
        new cVX9StringSpecificationOccupantFilter(specification));
    std::list<cIVX9Occupant*> found;
    filter->GetOccupantsByBBox(found, 0xFFFFFFFF);
    const auto count = static_cast<uint32>(found.size());
    for (cIVX9Occupant* occupant : found)
        occupant->Release();
    return count;
}

cIKWCommandOccupants* VX9GetOccupantCountCommand() {
    static cVX9OccupantCountCommand command;
    return &command;
}
