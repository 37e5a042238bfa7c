// cVX9Nation: the regions under the player's Regions folder (each a folder with "region.ini" and
// "config.bmp"), the active one (the preferences keep its folder's name), and the answers the
// city's life cycle and the terrain ask of the region (it is the installed region seam).
//
// Where no folder holds a region, a default region is written into a new folder; an existing file
// or folder is never written over. A region that cannot be read is named in one line, and the
// others open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "region/model/vx9_region.h"
#include "region/vx9_nation_interface.h"
#include "region/interfaces/vx9_region_seam.h"
#include "util/text/jn_string.h"

// The preferences key of the active region's folder name.
inline constexpr const char kVX9ActiveRegionPreference[] = "ActiveRegion";
// The folder of the region written where none exists.
inline constexpr const char kVX9DefaultRegionFolder[] = "Veldrane Valley";

class cVX9Nation final : public cIVX9Nation, public cIVX9RegionSeam {
public:
    // The folder ends in '/'.
    explicit cVX9Nation(std::string regionsFolder);

    bool Init() override;
    bool Shutdown() override;
    cIVX9Region* GetActiveRegion() const override { return mActive; }
    const cIKWString* GetRegionDirectory() const override { return &mFolderText; }
    float GetEconomyModifier(uint32 developerType) const override { return 1.0f; }
    bool ResetTutorialCities() override;

    // The region seam.
    bool SetupCity(cIVX9RegionalCity* regionalCity, cIVX9City* city) override;
    bool GetCityRectangle(cIVX9RegionalCity* regionalCity, int32& x, int32& y, int32& width,
                          int32& height) override;
    void GetAllCities(tVX9RegionalCityList& cities) override;
    tVX9RegionalCitySlot* GetCity(int32 x, int32 y) override;
    bool IsTileBlocked(int32 x, int32 y) override;
    bool RemoveCity(tVX9RegionalCitySlot*& slot) override;
    bool ReloadCity(tVX9RegionalCitySlot*& slot) override;
    void GetAdjacentCities(tVX9RegionalCityList& cities) override;
    bool GetRegionDirectory(cJNString& folder) override;
    bool GetBoundingRect(int32& minX, int32& minZ, int32& maxX, int32& maxZ) override;
    bool GetBaseTerrainHeight(int32& height) override;
    bool GetBaseTerrainType(uint32& type) override;
    cIVX9RegionalCity* GetOpenCity() override;

    cVX9Region* ActiveRegion() const { return mActive; }
    const std::vector<std::unique_ptr<cVX9Region>>& Regions() const { return mRegions; }
    // One line for each region that could not be read.
    const std::vector<std::string>& Problems() const { return mProblems; }
    // Makes the region of that folder name active (and remembers it); false when there is none.
    bool SetActiveRegion(const std::string& folderName);
    // Reads the regions again.
    bool Reload();

private:
    bool WriteDefaultRegion();

    std::string mFolder;
    cJNString mFolderText;
    std::vector<std::unique_ptr<cVX9Region>> mRegions;
    cVX9Region* mActive = nullptr;
    std::vector<std::string> mProblems;
    bool mStarted = false;
};

// The settings and tiles of the region written where none exists.
sVX9RegionSettings VX9DefaultRegionSettings();
sVX9RegionMap VX9DefaultRegionMap();

// The nation the game holds, for the region screen; null until the application makes it.
inline cVX9Nation*& VX9NationSlot() {
    static cVX9Nation* nation = nullptr;
    return nation;
}
inline void VX9SetNation(cVX9Nation* nation) {
    VX9NationSlot() = nation;
}
inline cVX9Nation* VX9GetNation() {
    return VX9NationSlot();
}
