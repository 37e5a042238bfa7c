#include "develop/develop_classes.h"

#include "develop/buildings/vx9_building_development_simulator.h"
#include "develop/configurations/vx9_lot_configuration_manager.h"
#include "develop/growth/vx9_growth_developer.h"
#include "develop/lot_developer/vx9_lot_developer.h"
#include "develop/lots/vx9_business_unit.h"
#include "develop/lots/vx9_lot.h"
#include "develop/parcels/vx9_zone_developer.h"
#include "develop/tracts/vx9_tract_developer.h"
#include "develop/zones/vx9_zone_manager.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"

bool VX9RegisterDevelopClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9ZoneManagerCLSID, &KWCOM_CreatecVX9ZoneManager);
    all &= director->ReplaceCls(kVX9LotCLSID, &KWCOM_CreatecVX9Lot);
    all &= director->ReplaceCls(kVX9ZoneDeveloperCLSID, &KWCOM_CreatecVX9ZoneDeveloper);
    all &= director->ReplaceCls(kVX9BusinessUnitCLSID, &KWCOM_CreatecVX9BusinessUnit);
    all &= director->ReplaceCls(kVX9LotConfigurationManagerCLSID, &KWCOM_CreatecVX9LotConfigurationManager);
    all &= director->ReplaceCls(kVX9LotDeveloperCLSID, &KWCOM_CreatecVX9LotDeveloper);
    all &= director->ReplaceCls(kVX9BuildingDevelopmentSimulatorCLSID, &KWCOM_CreatecVX9BuildingDevelopmentSimulator);
    all &= director->ReplaceCls(kVX9TractDeveloperCLSID, &KWCOM_CreatecVX9TractDeveloper);
    all &= director->ReplaceCls(kVX9GrowthDeveloperCLSID, &KWCOM_CreatecVX9GrowthDeveloper);
    return all;
}
