#include "occupants/developer/prop_developer_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/developer/vx9_wealth_requester.h"

bool VX9RegisterPropDeveloperClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9PropDeveloperCLSID, &KWCOM_CreatecVX9PropDeveloper);
    all &= director->ReplaceCls(kVX9WealthRequesterCLSID, &KWCOM_CreatecVX9WealthRequester);
    return all;
}
