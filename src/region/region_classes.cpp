#include "region/region_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "region/model/vx9_regional_city.h"
#include "region/neighbors/vx9_neighbors_simulator.h"

namespace {

cIKWUnknown* CreateRegionalCity() {
    return static_cast<cIVX9RegionalCity*>(new cVX9RegionalCity);
}

cIKWUnknown* CreateNeighborsSimulator() {
    return static_cast<cIVX9NeighborsSimulator*>(new cVX9NeighborsSimulator);
}

} // namespace

bool VX9RegisterRegionClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    bool all = director->ReplaceCls(kVX9RegionalCityCLSID, &CreateRegionalCity);
    all &= director->ReplaceCls(kVX9NeighborsSimulatorCLSID, &CreateNeighborsSimulator);
    return all;
}
