#include "region/model/vx9_nation.h"

#include <algorithm>
#include <filesystem>

#include "os/alerts.h"
#include "os/folders.h"
#include "os/preferences_store.h"
#include "region/model/vx9_regional_city.h"
#include "region/vx9_region_host.h"
#include "util/io/jn_file.h"

sVX9RegionSettings VX9DefaultRegionSettings() {
    sVX9RegionSettings settings;
    settings.name = "Veldrane Valley";
    settings.terrainType = 0;
    settings.waterMin = 96;
    settings.waterMax = 160;
    return settings;
}

sVX9RegionMap VX9DefaultRegionMap() {
    // Eight tiles by six: a large city, four medium ones beside it and two rows of small ones.
    sVX9RegionMap map;
    map.width = 8;
    map.height = 6;
    map.tiles.push_back({0, 0, 4});
    for (int32 z = 0; z < 4; z += 2)
        for (int32 x = 4; x < 8; x += 2)
            map.tiles.push_back({x, z, 2});
    for (int32 z = 4; z < 6; ++z)
        for (int32 x = 0; x < 8; ++x)
            map.tiles.push_back({x, z, 1});
    return map;
}

cVX9Nation::cVX9Nation(std::string regionsFolder) : mFolder(std::move(regionsFolder)) {
    if (!mFolder.empty() && mFolder.back() != '/')
        mFolder.push_back('/');
    mFolderText = cJNString(mFolder.c_str());
}

bool cVX9Nation::Init() {
    if (mStarted)
        return true;
    mStarted = true;
    return Reload();
}

bool cVX9Nation::Shutdown() {
    mActive = nullptr;
    mRegions.clear();
    mStarted = false;
    return true;
}

bool cVX9Nation::WriteDefaultRegion() {
    const std::string folder = mFolder + kVX9DefaultRegionFolder + "/";
    std::error_code code;
    if (std::filesystem::exists(folder, code))
        return false; // something of the player's is there: it stays as it is
    if (!platform::MakeDirectories(folder, 0755))
        return false;
    const std::string ini = VX9RegionSettingsText(VX9DefaultRegionSettings());
    const std::vector<uint8> bitmap = VX9RegionMapBitmap(VX9DefaultRegionMap());
    return cJNFile::WriteFileAtomically(cJNString((folder + "region.ini").c_str()), ini.data(),
                                        uint32(ini.size())) &&
           cJNFile::WriteFileAtomically(cJNString((folder + "config.bmp").c_str()), bitmap.data(),
                                        uint32(bitmap.size()));
}

bool cVX9Nation::Reload() {
    std::string previous;
    if (mActive != nullptr)
        previous = std::filesystem::path(mActive->Folder()).parent_path().filename().string();
    mActive = nullptr;
    mRegions.clear();
    mProblems.clear();
    if (mFolder.empty())
        return false;
    const auto listFolders = [&] {
        std::vector<std::string> folders;
        std::error_code code;
        for (std::filesystem::directory_iterator it(mFolder, code), end; !code && it != end;
             it.increment(code)) {
            std::error_code ignored;
            if (it->is_directory(ignored) && std::filesystem::exists(it->path() / "region.ini", ignored))
                folders.push_back(it->path().filename().string());
        }
        std::sort(folders.begin(), folders.end());
        return folders;
    };
    std::vector<std::string> folders = listFolders();
    if (folders.empty()) {
        platform::MakeDirectories(mFolder, 0755);
        if (WriteDefaultRegion())
            folders = listFolders();
    }
    for (const std::string& name : folders) {
        auto region = std::make_unique<cVX9Region>(mFolder + name + "/");
        std::string error;
        if (!region->Load(error)) {
            mProblems.push_back("The region " + name + " cannot be opened: " + error + ".");
            MacDebug::MessageToConsole("%s", mProblems.back().c_str());
            continue;
        }
        for (const std::string& line : region->Problems())
            MacDebug::MessageToConsole("The region %s: %s.", name.c_str(), line.c_str());
        mRegions.push_back(std::move(region));
    }
    const std::string wanted =
        previous.empty() ? MacPreferences::GetText(kVX9ActiveRegionPreference, "") : previous;
    for (const auto& region : mRegions)
        if (std::filesystem::path(region->Folder()).parent_path().filename().string() == wanted)
            mActive = region.get();
    if (mActive == nullptr && !mRegions.empty())
        mActive = mRegions.front().get();
    return mActive != nullptr;
}

bool cVX9Nation::SetActiveRegion(const std::string& folderName) {
    for (const auto& region : mRegions) {
        if (std::filesystem::path(region->Folder()).parent_path().filename().string() == folderName) {
            mActive = region.get();
            MacPreferences::PutString(kVX9ActiveRegionPreference, folderName.c_str());
            return true;
        }
    }
    return false;
}

bool cVX9Nation::ResetTutorialCities() {
    // The open city's tile holds its regional city: the region is not read again under it.
    if (GetOpenCity() != nullptr)
        return false;
    // No tutorial cities ship, so none is restored; the region is read again from its folder and
    // shown on a new region screen.
    const bool read = Reload();
    if (cIVX9RegionHost* host = VX9GetRegionHost())
        host->ShowRegionScreen();
    return read;
}

bool cVX9Nation::SetupCity(cIVX9RegionalCity* regionalCity, cIVX9City* city) {
    return regionalCity != nullptr && regionalCity->SetupCity(city);
}

bool cVX9Nation::GetCityRectangle(cIVX9RegionalCity* regionalCity, int32& x, int32& y, int32& width,
                                  int32& height) {
    return regionalCity != nullptr && regionalCity->GetPosition(x, y) &&
           regionalCity->GetCitySize(width, height);
}

void cVX9Nation::GetAllCities(tVX9RegionalCityList& cities) {
    cities.clear();
    if (mActive != nullptr)
        mActive->GetAllCities(cities);
}

tVX9RegionalCitySlot* cVX9Nation::GetCity(int32 x, int32 y) {
    return mActive != nullptr ? mActive->GetCity(x, y) : nullptr;
}

bool cVX9Nation::IsTileBlocked(int32 x, int32 y) {
    const sVX9RegionTileEntry* entry = mActive != nullptr ? mActive->TileAt(x, y) : nullptr;
    return entry != nullptr &&
           (entry->state == eVX9TileState::kClaimedTwice || entry->state == eVX9TileState::kMisfit);
}

bool cVX9Nation::RemoveCity(tVX9RegionalCitySlot*& slot) {
    return mActive != nullptr && mActive->RemoveCity(slot);
}

bool cVX9Nation::ReloadCity(tVX9RegionalCitySlot*& slot) {
    return mActive != nullptr && mActive->ReloadCity(slot);
}

void cVX9Nation::GetAdjacentCities(tVX9RegionalCityList& cities) {
    cities.clear();
    cIVX9RegionalCity* open = GetOpenCity();
    int32 x = 0, z = 0, w = 0, h = 0;
    if (mActive == nullptr || open == nullptr || !GetCityRectangle(open, x, z, w, h))
        return;
    mActive->GetCitiesBeside(x, z, w, h, cities);
    cities.erase(std::remove_if(cities.begin(), cities.end(),
                                [&](const cJNAutoRefCount<cIVX9RegionalCity>& c) { return c.get() == open; }),
                 cities.end());
}

bool cVX9Nation::GetRegionDirectory(cJNString& folder) {
    if (mActive == nullptr)
        return false;
    folder = cJNString(mActive->Folder().c_str());
    return true;
}

bool cVX9Nation::GetBoundingRect(int32& minX, int32& minZ, int32& maxX, int32& maxZ) {
    return mActive != nullptr && mActive->GetBoundingRect(minX, minZ, maxX, maxZ);
}

bool cVX9Nation::GetBaseTerrainHeight(int32& height) {
    if (mActive == nullptr)
        return false;
    height = mActive->GetBaseTerrainHeight();
    return true;
}

bool cVX9Nation::GetBaseTerrainType(uint32& type) {
    if (mActive == nullptr)
        return false;
    type = mActive->GetBaseTerrainType();
    return true;
}

cIVX9RegionalCity* cVX9Nation::GetOpenCity() {
    cIVX9RegionHost* host = VX9GetRegionHost();
    return host != nullptr ? host->GetOpenRegionalCity() : nullptr;
}
