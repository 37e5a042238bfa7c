#include "occupants/props/prop_occupant_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "occupants/construction/vx9_construction_occupant.h"
#include "occupants/props/vx9_prop_manager.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/props/vx9_prop_occupant_automata_controller.h"
#include "occupants/props/vx9_prop_occupant_burnt_building.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "occupants/props/vx9_prop_occupant_visual_effect.h"
#include "occupants/props/vx9_prop_placement_properties.h"
#include "occupants/signs/vx9_signpost_occupant.h"
#include "occupants/signs/vx9_text_decal_occupant.h"

bool VX9RegisterPropOccupantClasses() {
    const struct {
        uint32 clsid;
        cJNCOMDllDirector::tPlainFactory make;
    } classes[] = {
        {kVX9PropOccupantCLSID, &KWCOM_CreatecVX9PropOccupant},
        {kVX9PropOccupantTerrainDecalCLSID, &KWCOM_CreatecVX9PropOccupantTerrainDecal},
        {kVX9PropOccupantVisualEffectCLSID, &KWCOM_CreatecVX9PropOccupantVisualEffect},
        {kVX9PropOccupantAutomataControllerCLSID, &KWCOM_CreatecVX9PropOccupantAutomataController},
        {kVX9PropOccupantBurntBuildingCLSID, &KWCOM_CreatecVX9PropOccupantBurntBuilding},
        {kVX9PropPlacementPropertiesFactoryCLSID, &KWCOM_CreatecVX9PropPlacementPropertiesFactory},
        {kVX9ConstructionOccupantCLSID, &KWCOM_CreatecVX9ConstructionOccupant},
        {kVX9TextDecalOccupantCLSID, &KWCOM_CreatecVX9TextDecalOccupant},
        {kVX9SignpostOccupantCLSID, &KWCOM_CreatecVX9SignpostOccupant},
    };
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = true;
    for (const auto& c : classes)
        all &= director->ReplaceCls(c.clsid, c.make);
    return all;
}

bool VX9RegisterPropManagerClass() {
    return VX9GetCOMDirector()->ReplaceCls(kVX9PropManagerCLSID, &KWCOM_CreatecVX9PropManager);
}
