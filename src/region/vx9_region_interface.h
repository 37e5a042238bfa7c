// What the game asks of a region: its name and folder, its tiles' extent, base ground and water,
// and its regional cities by tile. The region is the active one of the nation (vx9_nation_interface.h).
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "region/interfaces/vx9_regional_city_interface.h"

class cIKWString;

class cIVX9Region {
public:
    virtual ~cIVX9Region() = default;

    // The region's name, as its settings give it.
    virtual void GetName(cIKWString& name) const = 0;
    // The region's folder name (its last component, without a slash).
    virtual void GetDirectoryName(cIKWString& name) const = 0;
    // The smallest and largest tile coordinates of its tiles (both inclusive); all zero, and false,
    // for a region without tiles.
    virtual bool GetBoundingRect(int32& minX, int32& minZ, int32& maxX, int32& maxZ) const = 0;
    virtual int32 GetBaseTerrainHeight() const = 0;
    virtual uint32 GetBaseTerrainType() const = 0;
    virtual void GetWaterPrefs(uint8& low, uint8& high) const = 0;
    // The slot of the tile that holds the cell (its city or null); null off every tile.
    virtual cJNAutoRefCount<cIVX9RegionalCity>* GetCity(int32 x, int32 z) = 0;
    virtual void GetAllCities(std::vector<cJNAutoRefCount<cIVX9RegionalCity>>& cities) = 0;
    virtual bool RemoveCity(cJNAutoRefCount<cIVX9RegionalCity>*& slot) = 0;
    virtual bool ReloadCity(cJNAutoRefCount<cIVX9RegionalCity>*& slot) = 0;
};
