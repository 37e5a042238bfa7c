// The lot configuration manager as other components see it: the lot templates of the game's data
// by id. Absent (QP::spLotConfigurationManager null) while no city runs one; callers then find no
// template.
#pragma once

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9LotConfiguration;

// 0xC8EDBEC0, as the city's component table gives it.
inline constexpr uint32 kIVX9LotConfigurationManagerIID = VX9CityComponentIID(kVX9CityLotConfigurationManager);

class cIVX9LotConfigurationManager : public cIKWUnknown {
public:
    // No reference added; null for an unknown id.
    virtual cIVX9LotConfiguration* GetLotConfiguration(uint32 id) const = 0;

protected:
    ~cIVX9LotConfigurationManager() = default;
};
