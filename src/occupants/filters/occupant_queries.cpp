#include "occupants/filters/occupant_queries.h"

#include "occupants/vx9_occupant_interface.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"

namespace vx9occupantquery {

bool Answers(cIVX9Occupant* occupant, uint32 iid) {
    void* face = nullptr;
    if (!occupant || !occupant->QueryInterface(iid, &face) || !face)
        return false;
    static_cast<cIKWUnknown*>(face)->Release();
    return true;
}

bool InSubwayGroup(cIVX9Occupant* occupant) {
    for (uint32 group : kGroupSubway)
        if (occupant->IsOccupantGroup(group))
            return true;
    return false;
}

bool HasProperty(const cIVXPropertyHolder* holder, uint32 id) {
    return holder && holder->HasProperty(id);
}

bool BoolProperty(const cIVXPropertyHolder* holder, uint32 id) {
    bool value = false;
    return holder && cVXPropertyHelp::GetPropertyValue(holder, id, value) && value;
}

} // namespace vx9occupantquery
