#include "occupants/developer/prop_developer_classes.h"

#include "city/city/city_component_hooks.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/developer/vx9_wealth_requester.h"

namespace {

// The city holds its prop developer under the developer's own interface.
cIVX9PropDeveloper* AsDeveloper(cIKWUnknown* component) { return reinterpret_cast<cIVX9PropDeveloper*>(component); }

bool DeveloperInit(cIKWUnknown* component, const cIVX9City&) { return AsDeveloper(component)->Init(); }

void DeveloperShutdown(cIKWUnknown* component) { AsDeveloper(component)->Shutdown(); }

} // namespace

bool VX9RegisterPropDeveloperClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9PropDeveloperCLSID, &KWCOM_CreatecVX9PropDeveloper);
    all &= director->ReplaceCls(kVX9WealthRequesterCLSID, &KWCOM_CreatecVX9WealthRequester);
    const tVX9CityComponentHooks hooks{nullptr, &DeveloperInit, &DeveloperShutdown};
    VX9SetCityComponentHooks(kVX9PropDeveloperCLSID, &hooks);
    return all;
}
