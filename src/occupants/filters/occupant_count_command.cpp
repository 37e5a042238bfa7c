#include "occupants/filters/occupant_count_command.h"

#include <list>
#include <new>

#include "ground/auto_ref_count.h"
#include "occupants/filters/group_occupant_filters.h"
#include "occupants/vx9_occupant_interface.h"

bool cVX9OccupantCountCommand::CountOccupants(const std::vector<cJNString>& specification, uint32& count) {
    count = 0;
    std::list<cIVX9Occupant*> found;
    bool listed = false;
    try {
        cJNAutoRefCount<cVX9StringSpecificationOccupantFilter> filter(
            new cVX9StringSpecificationOccupantFilter(specification));
        // A query without memory for its list answers false and lists nothing.
        listed = filter->GetOccupantsByBBox(found, 0xFFFFFFFF);
    } catch (const std::bad_alloc&) {
    }
    if (listed)
        count = static_cast<uint32>(found.size());
    for (cIVX9Occupant* occupant : found)
        occupant->Release();
    return listed;
}

cIKWCommandOccupants* VX9GetOccupantCountCommand() {
    static cVX9OccupantCountCommand command;
    return &command;
}
