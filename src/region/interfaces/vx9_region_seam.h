// What the city's life cycle needs of the region: the region screen's regional cities (the tile of
// each city and the summary its saved file carries), the active region and the neighbours
// simulator's list of adjacent cities. The region subsystem installs an implementation once it
// exists; until then there is no region: no city is set up for a tile, none is reloaded or removed,
// no city has neighbours and there is no region folder.
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "region/interfaces/vx9_regional_city_interface.h"

class cIVX9City;
class cJNString;

using tVX9RegionalCitySlot = cJNAutoRefCount<cIVX9RegionalCity>;
using tVX9RegionalCityList = std::vector<cJNAutoRefCount<cIVX9RegionalCity>>;

class cIVX9RegionSeam {
public:
    virtual ~cIVX9RegionSeam() = default;

    // The regional city prepares a newly created city for its tile.
    virtual bool SetupCity(cIVX9RegionalCity* regionalCity, cIVX9City* city) = 0;
    // The city's rectangle in region cells.
    virtual bool GetCityRectangle(cIVX9RegionalCity* regionalCity, int32& x, int32& y, int32& width,
                                  int32& height) = 0;
    // Every city of the active region.
    virtual void GetAllCities(tVX9RegionalCityList& cities) = 0;
    // The region's slot of the city at a cell, null when none.
    virtual tVX9RegionalCitySlot* GetCity(int32 x, int32 y) = 0;
    // Whether the tile at the cell is blocked: saved cities claim it but none can be shown (two claim
    // it, or one no longer fits). False without a region or off every tile.
    virtual bool IsTileBlocked(int32 x, int32 y) { return false; }
    // Drops the city from the region / reads its regional-city record from its saved file again.
    virtual bool RemoveCity(tVX9RegionalCitySlot*& slot) = 0;
    virtual bool ReloadCity(tVX9RegionalCitySlot*& slot) = 0;
    // The regional cities bordering the open city (the neighbours simulator, every such city).
    virtual void GetAdjacentCities(tVX9RegionalCityList& cities) = 0;
    // The active region's folder, ending in '/'; false without an active region.
    virtual bool GetRegionDirectory(cJNString& folder) = 0;

    // What the terrain matches its edges against. The smallest and largest tile coordinates of the
    // region's cities (both inclusive); false without a region.
    virtual bool GetBoundingRect(int32& minX, int32& minZ, int32& maxX, int32& maxZ) { return false; }
    // The region's base terrain height (the terrain scales it to an altitude); false without a region.
    virtual bool GetBaseTerrainHeight(int32& height) { return false; }
    // The region's base terrain type (0 or 1; the progress screen's default pictures); false without
    // a region.
    virtual bool GetBaseTerrainType(uint32& type) { return false; }
    // The regional city of the open city (no reference added); null without a region.
    virtual cIVX9RegionalCity* GetOpenCity() { return nullptr; }
};

inline cIVX9RegionSeam*& VX9RegionSeamSlot() {
    static cIVX9RegionSeam* seam = nullptr;
    return seam;
}
// Installs the region's implementation (not owned); null removes it. Main thread.
inline void VX9SetRegionSeam(cIVX9RegionSeam* seam) {
    VX9RegionSeamSlot() = seam;
}
// The installed implementation, null while there is no region.
inline cIVX9RegionSeam* VX9GetRegionSeam() {
    return VX9RegionSeamSlot();
}
