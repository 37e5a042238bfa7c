#include "occupants/manager/occupant_manager_classes.h"

#include "city/city/city_component_hooks.h"
#include "city/city/vx9_city_interface.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_foundation_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"

namespace {

cIVX9OccupantManager* AsManager(cIKWUnknown* component) {
    // The city holds the face it asked for by the manager's interface id.
    return reinterpret_cast<cIVX9OccupantManager*>(component);
}

void ManagerCreated(cIKWUnknown* component, const cIVX9City& city) {
    AsManager(component)->SetCitySize(city.SizeX(), city.SizeZ());
}

bool ManagerInit(cIKWUnknown* component, const cIVX9City& city) {
    cIVX9OccupantManager* manager = AsManager(component);
    manager->SetCitySize(city.SizeX(), city.SizeZ());
    return manager->Init();
}

void ManagerShutdown(cIKWUnknown* component) {
    AsManager(component)->Shutdown();
}

} // namespace

bool VX9RegisterOccupantManagerClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9OccupantManagerCLSID, &KWCOM_CreatecVX9OccupantManager);
    all &= director->ReplaceCls(kVX9BuildingOccupantCLSID, &KWCOM_CreatecVX9BuildingOccupant);
    all &= director->ReplaceCls(kVX9FoundationOccupantCLSID, &KWCOM_CreatecVX9FoundationOccupant);
    const tVX9CityComponentHooks hooks{&ManagerCreated, &ManagerInit, &ManagerShutdown};
    VX9SetCityComponentHooks(kVX9OccupantManagerCLSID, &hooks);
    return all;
}
