#include "occupants/props/vx9_prop_occupant_filter.h"

#include <algorithm>

#include "ground/auto_ref_count.h"
#include "framework/object/unknown_auto.h"
#include "occupants/props/vx9_prop_manager.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "props/vx_property_holder.h"
#include "util/data/jn_containers.h"

bool cVX9PropOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant || occupant->GetType() != kVX9OccupantTypeProp)
        return false;
    if (mUsage == 0)
        return true;
    cJNAutoRefCount<cIVX9PropOccupant> prop;
    if (!occupant->QueryInterface(kIVX9PropOccupantIID, prop.AsPPVoidParam()) || !prop ||
        prop->GetPropUsage() != mUsage)
        return false;
    if (mUsage == kVX9PropUsageBuilding && mOwnerBuilding) {
        cIVXPropertyHolder* holder = mOwnerBuilding->AsPropertyHolder();
        cJNAutoRefCount<cIKWUnknown> object;
        if (!holder || !holder->GetProperty(kVX9PropertyBuildingProps, kIKWUnknownIID, object.AsPPVoidParam()))
            return false;
        auto* list = dynamic_cast<cJNUnknownAutoObject<ivector<cIVX9Occupant*>>*>(object.get());
        if (!list)
            return false;
        const auto& props = list->Value();
        return std::find(props.begin(), props.end(), occupant) != props.end();
    }
    return true;
}
