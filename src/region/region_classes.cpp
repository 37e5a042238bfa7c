#include "region/region_classes.h"

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "region/model/vx9_regional_city.h"

namespace {

cIKWUnknown* CreateRegionalCity() {
    return static_cast<cIVX9RegionalCity*>(new cVX9RegionalCity);
}

} // namespace

bool VX9RegisterRegionClasses() {
    cJNCOMDllDirector* director = VX9GetCOMDirector();
    return director->ReplaceCls(kVX9RegionalCityCLSID, &CreateRegionalCity);
}
