// cVX9Region: one region folder read whole: its settings ("region.ini"), its tiles ("config.bmp")
// and the saved cities ("*.vx9") in it, each matched to its tile by the regional-city record it
// carries. Reading never writes into the folder.
//
// A tile is empty, holds a city, or is blocked: a saved city claims a tile another also claims, or
// claims a rectangle no tile has (the picture changed under it). A blocked tile shows as such and
// cannot be founded on. A saved file whose record cannot be read, or whose rectangle lies off the
// picture, is named among the region's problems.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "region/model/vx9_region_settings.h"
#include "region/model/vx9_region_tiles.h"
#include "region/vx9_region_interface.h"

class cVX9RegionalCity;

enum class eVX9TileState : uint8 { kEmpty, kCity, kClaimedTwice, kMisfit };

struct sVX9RegionTileEntry {
    sVX9RegionTile tile;
    eVX9TileState state = eVX9TileState::kEmpty;
    cJNAutoRefCount<cIVX9RegionalCity> slot;
};

class cVX9Region final : public cIVX9Region {
public:
    // The folder ends in '/'.
    explicit cVX9Region(std::string folder);

    // Reads the folder; false with the reason in `error` when its settings or tiles cannot be used.
    bool Load(std::string& error);

    void GetName(cIKWString& name) const override;
    void GetDirectoryName(cIKWString& name) const override;
    bool GetBoundingRect(int32& minX, int32& minZ, int32& maxX, int32& maxZ) const override;
    int32 GetBaseTerrainHeight() const override { return VX9BaseTerrainHeight(mSettings.terrainType); }
    uint32 GetBaseTerrainType() const override { return mSettings.terrainType; }
    void GetWaterPrefs(uint8& low, uint8& high) const override;
    cJNAutoRefCount<cIVX9RegionalCity>* GetCity(int32 x, int32 z) override;
    void GetAllCities(std::vector<cJNAutoRefCount<cIVX9RegionalCity>>& cities) override;
    bool RemoveCity(cJNAutoRefCount<cIVX9RegionalCity>*& slot) override;
    bool ReloadCity(cJNAutoRefCount<cIVX9RegionalCity>*& slot) override;

    const std::string& Folder() const { return mFolder; }
    const sVX9RegionSettings& Settings() const { return mSettings; }
    const sVX9RegionMap& Map() const { return mMap; }
    const std::deque<sVX9RegionTileEntry>& Tiles() const { return mTiles; }
    // The tile entry holding the cell; null off every tile.
    sVX9RegionTileEntry* TileAt(int32 x, int32 z);
    sVX9RegionTileEntry* EntryOf(const cJNAutoRefCount<cIVX9RegionalCity>* slot);
    // One line for each saved file the region could not place.
    const std::vector<std::string>& Problems() const { return mProblems; }

    // A new regional city for an empty tile, in its slot (null when the tile is not empty).
    cJNAutoRefCount<cIVX9RegionalCity>* PrepareNewCity(sVX9RegionTileEntry& entry);
    // The cities whose tiles touch the rectangle's sides (not only its corners), the city of the
    // rectangle itself left out.
    void GetCitiesBeside(int32 x, int32 z, int32 w, int32 h,
                         std::vector<cJNAutoRefCount<cIVX9RegionalCity>>& out);

private:
    void Place(cVX9RegionalCity* city);
    void ReadCities();

    std::string mFolder;
    sVX9RegionSettings mSettings;
    sVX9RegionMap mMap;
    std::deque<sVX9RegionTileEntry> mTiles;
    // The tile entry of each cell, row by row; -1 off the tiles.
    std::vector<int32> mCellTile;
    std::vector<std::string> mProblems;
};

// The whole file, up to `limit` bytes; false when it cannot be read or is longer.
bool VX9ReadWholeFile(const std::string& path, size_t limit, std::string& out);
