#include "occupants/manager/occupant_manager_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_foundation_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"

bool VX9RegisterOccupantManagerClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9OccupantManagerCLSID, &KWCOM_CreatecVX9OccupantManager);
    all &= director->ReplaceCls(kVX9BuildingOccupantCLSID, &KWCOM_CreatecVX9BuildingOccupant);
    all &= director->ReplaceCls(kVX9FoundationOccupantCLSID, &KWCOM_CreatecVX9FoundationOccupant);
    return all;
}
