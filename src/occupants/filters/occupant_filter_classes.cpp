#include "occupants/filters/occupant_filter_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "occupants/filters/group_occupant_filters.h"
#include "occupants/filters/occupant_type_filters.h"
#include "occupants/filters/view_occupant_filters.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"
#include "occupants/manager/occupant_manager_classes.h"
#include "occupants/vx9_occupant.h"
#include "occupants/walls/vx9_lot_retaining_wall_occupant.h"

namespace {

template <typename T> cIKWUnknown* Make() {
    return static_cast<cIVX9OccupantFilter*>(new T);
}

} // namespace

cIKWUnknown* KWCOM_CreatecVX9OccupantFilter() {
    return Make<cVX9OccupantFilter>();
}
cIKWUnknown* KWCOM_CreatecVX9DefaultOccupantFilter() {
    return Make<cVX9DefaultOccupantFilter>();
}
cIKWUnknown* KWCOM_CreatecVX9OccupantTypeFilter() {
    return Make<cVX9OccupantTypeFilter>();
}
cIKWUnknown* KWCOM_CreatecVX9OccupantTypesFilter() {
    return Make<cVX9OccupantTypesFilter>();
}
cIKWUnknown* KWCOM_CreatecVX9OccupantTypesFilterHashed() {
    return Make<cVX9OccupantTypesFilterHashed>();
}
cIKWUnknown* KWCOM_CreatecVX9RealisticOccupantFilter() {
    return Make<cVX9RealisticOccupantFilter>();
}
cIKWUnknown* KWCOM_CreatecVX9NetworkOccupantFilter() {
    return Make<cVX9NetworkOccupantFilter>();
}
cIKWUnknown* KWCOM_CreatecVX9ViewLevelOccupantFilter() {
    return Make<cVX9ViewLevelOccupantFilter>();
}
cIKWUnknown* KWCOM_CreatecVX9StringSpecificationOccupantFilter() {
    return Make<cVX9StringSpecificationOccupantFilter>();
}
cIKWUnknown* KWCOM_CreatecVX9OccupantGroupOccupantFilter() {
    return Make<cVX9OccupantGroupOccupantFilter>();
}

uint32 KWCOM_cVX9OccupantFilterCLSID() {
    return kVX9OccupantFilterCLSID;
}
uint32 KWCOM_cVX9DefaultOccupantFilterCLSID() {
    return kVX9DefaultOccupantFilterCLSID;
}
uint32 KWCOM_cVX9OccupantTypeFilterCLSID() {
    return kVX9OccupantTypeFilterCLSID;
}
uint32 KWCOM_cVX9OccupantTypesFilterCLSID() {
    return kVX9OccupantTypesFilterCLSID;
}
uint32 KWCOM_cVX9OccupantTypesFilterHashedCLSID() {
    return kVX9OccupantTypesFilterHashedCLSID;
}
uint32 KWCOM_cVX9RealisticOccupantFilterCLSID() {
    return kVX9RealisticOccupantFilterCLSID;
}
uint32 KWCOM_cVX9NetworkOccupantFilterCLSID() {
    return kVX9NetworkOccupantFilterCLSID;
}
uint32 KWCOM_cVX9ViewLevelOccupantFilterCLSID() {
    return kVX9ViewLevelOccupantFilterCLSID;
}
uint32 KWCOM_cVX9StringSpecificationOccupantFilterCLSID() {
    return kVX9StringSpecificationOccupantFilterCLSID;
}
uint32 KWCOM_cVX9OccupantGroupOccupantFilterCLSID() {
    return kVX9OccupantGroupOccupantFilterCLSID;
}

bool VX9RegisterOccupantClasses() {
    const struct {
        uint32 clsid;
        cJNCOMDllDirector::tPlainFactory make;
    } classes[] = {
        {kVX9OccupantCLSID, &KWCOM_CreatecVX9Occupant},
        {kVX9FloraOccupantCLSID, &KWCOM_CreatecVX9FloraOccupant},
        {kVX9LotBaseTextureOccupantCLSID, &KWCOM_CreatecVX9LotBaseTextureOccupant},
        {kVX9LotRetainingWallOccupantCLSID, &KWCOM_CreatecVX9LotRetainingWallOccupant},
        {kVX9OccupantFilterCLSID, &KWCOM_CreatecVX9OccupantFilter},
        {kVX9DefaultOccupantFilterCLSID, &KWCOM_CreatecVX9DefaultOccupantFilter},
        {kVX9OccupantTypeFilterCLSID, &KWCOM_CreatecVX9OccupantTypeFilter},
        {kVX9OccupantTypesFilterCLSID, &KWCOM_CreatecVX9OccupantTypesFilter},
        {kVX9OccupantTypesFilterHashedCLSID, &KWCOM_CreatecVX9OccupantTypesFilterHashed},
        {kVX9RealisticOccupantFilterCLSID, &KWCOM_CreatecVX9RealisticOccupantFilter},
        {kVX9NetworkOccupantFilterCLSID, &KWCOM_CreatecVX9NetworkOccupantFilter},
        {kVX9ViewLevelOccupantFilterCLSID, &KWCOM_CreatecVX9ViewLevelOccupantFilter},
        {kVX9StringSpecificationOccupantFilterCLSID, &KWCOM_CreatecVX9StringSpecificationOccupantFilter},
        {kVX9OccupantGroupOccupantFilterCLSID, &KWCOM_CreatecVX9OccupantGroupOccupantFilter},
    };
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = true;
    for (const auto& c : classes)
        all &= director->ReplaceCls(c.clsid, c.make);
    all &= VX9RegisterOccupantManagerClasses();
    return all;
}
