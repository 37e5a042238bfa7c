#include "region/model/vx9_region.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "persist/savegame/vx9_regional_city_record.h"
#include "region/model/vx9_regional_city.h"
#include "util/text/jn_string.h"

namespace {

std::string RegionFolderName(const std::string& folder) {
    std::string trimmed = folder;
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

bool VX9ReadWholeFile(const std::string& path, size_t limit, std::string& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string text;
    char chunk[16384];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) {
            ok = !std::ferror(file);
            break;
        }
        if (text.size() + got > limit) {
            ok = false;
            break;
        }
        text.append(chunk, got);
    }
    std::fclose(file);
    if (ok)
        out = std::move(text);
    return ok;
}

cVX9Region::cVX9Region(std::string folder) : mFolder(std::move(folder)) {
    if (mFolder.empty() || mFolder.back() != '/')
        mFolder.push_back('/');
}

bool cVX9Region::Load(std::string& error) {
    std::string text;
    if (!VX9ReadWholeFile(mFolder + "region.ini", kVX9MaxRegionIniBytes, text)) {
        error = "region.ini cannot be read, or is longer than " + std::to_string(kVX9MaxRegionIniBytes) +
                " bytes";
        return false;
    }
    if (!VX9ParseRegionSettings(text, mSettings, error))
        return false;
    std::string bitmap;
    if (!VX9ReadWholeFile(mFolder + "config.bmp", kVX9MaxConfigBitmapBytes, bitmap)) {
        error = "config.bmp cannot be read, or is longer than " + std::to_string(kVX9MaxConfigBitmapBytes) +
                " bytes";
        return false;
    }
    if (!VX9ReadRegionMap(reinterpret_cast<const uint8*>(bitmap.data()), bitmap.size(), mMap, error))
        return false;
    mTiles.clear();
    mCellTile.assign(size_t(mMap.width) * mMap.height, -1);
    for (const sVX9RegionTile& tile : mMap.tiles) {
        for (int32 dz = 0; dz < tile.size; ++dz)
            for (int32 dx = 0; dx < tile.size; ++dx)
                mCellTile[size_t(tile.z + dz) * mMap.width + size_t(tile.x + dx)] = int32(mTiles.size());
        mTiles.push_back({tile, eVX9TileState::kEmpty, {}});
    }
    ReadCities();
    return true;
}

void cVX9Region::ReadCities() {
    mProblems.clear();
    std::vector<std::string> files;
    std::error_code code;
    for (std::filesystem::directory_iterator it(mFolder, code), end; !code && it != end; it.increment(code)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() == kFileExtensionVX9 && it->is_regular_file(code))
            files.push_back(path.string());
    }
    // Always the same order, so that the same folder gives the same tiles.
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
        cIVX9RegionalCity* read = nullptr;
        bool ok = false;
        try {
            ok = VX9ReadRegionalCity(cJNString(path.c_str()), read);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            ok = false;
        }
        cVX9RegionalCity* city = ok ? VX9AsRegionalCity(read) : nullptr;
        if (city == nullptr) {
            if (read != nullptr)
                read->Release();
            mProblems.push_back(RegionFolderName(path) + ": its region record cannot be read");
            continue;
        }
        city->SetCitySaveFilePath(path);
        Place(city);
        city->Release();
    }
}

void cVX9Region::Place(cVX9RegionalCity* city) {
    const sVX9RegionalCityBody& body = city->Body();
    const int64 right = int64(body.tileX) + body.sizeX, bottom = int64(body.tileZ) + body.sizeZ;
    if (right > mMap.width || bottom > mMap.height) {
        mProblems.push_back(RegionFolderName(city->SavePath()) + ": its tile lies off the region");
        return;
    }
    sVX9RegionTileEntry* exact = TileAt(body.tileX, body.tileZ);
    if (exact != nullptr && exact->tile.x == body.tileX && exact->tile.z == body.tileZ &&
        exact->tile.size == body.sizeX && body.sizeX == body.sizeZ) {
        if (exact->state == eVX9TileState::kEmpty) {
            exact->state = eVX9TileState::kCity;
            exact->slot = city;
        } else {
            // Two files for one tile: neither is shown as the tile's city, nor is either lost.
            exact->state = eVX9TileState::kClaimedTwice;
            exact->slot = nullptr;
            mProblems.push_back(RegionFolderName(city->SavePath()) +
                                ": its tile is claimed by another city too");
        }
        return;
    }
    // The rectangle fits no tile: every tile under it is blocked.
    for (int32 z = body.tileZ; z < bottom; ++z)
        for (int32 x = body.tileX; x < right; ++x)
            if (sVX9RegionTileEntry* entry = TileAt(x, z)) {
                entry->state = entry->state == eVX9TileState::kEmpty || entry->state == eVX9TileState::kMisfit
                                   ? eVX9TileState::kMisfit
                                   : eVX9TileState::kClaimedTwice;
            }
    mProblems.push_back(RegionFolderName(city->SavePath()) + ": its city no longer fits the region's tiles");
}

void cVX9Region::GetName(cIKWString& name) const {
    name.FromChar(mSettings.name.c_str(), uint32(mSettings.name.size()));
}

void cVX9Region::GetDirectoryName(cIKWString& name) const {
    const std::string last = RegionFolderName(mFolder);
    name.FromChar(last.c_str(), uint32(last.size()));
}

bool cVX9Region::GetBoundingRect(int32& minX, int32& minZ, int32& maxX, int32& maxZ) const {
    minX = minZ = maxX = maxZ = 0;
    if (mTiles.empty())
        return false;
    minX = minZ = INT32_MAX;
    maxX = maxZ = INT32_MIN;
    for (const sVX9RegionTileEntry& e : mTiles) {
        minX = std::min(minX, e.tile.x);
        minZ = std::min(minZ, e.tile.z);
        maxX = std::max(maxX, e.tile.x + e.tile.size - 1);
        maxZ = std::max(maxZ, e.tile.z + e.tile.size - 1);
    }
    return true;
}

void cVX9Region::GetWaterPrefs(uint8& low, uint8& high) const {
    low = mSettings.waterMin;
    high = mSettings.waterMax;
}

sVX9RegionTileEntry* cVX9Region::TileAt(int32 x, int32 z) {
    if (x < 0 || z < 0 || uint32(x) >= mMap.width || uint32(z) >= mMap.height)
        return nullptr;
    const int32 index = mCellTile[size_t(z) * mMap.width + size_t(x)];
    return index < 0 ? nullptr : &mTiles[size_t(index)];
}

sVX9RegionTileEntry* cVX9Region::EntryOf(const cJNAutoRefCount<cIVX9RegionalCity>* slot) {
    for (sVX9RegionTileEntry& e : mTiles)
        if (&e.slot == slot)
            return &e;
    return nullptr;
}

cJNAutoRefCount<cIVX9RegionalCity>* cVX9Region::GetCity(int32 x, int32 z) {
    sVX9RegionTileEntry* entry = TileAt(x, z);
    return entry != nullptr ? &entry->slot : nullptr;
}

void cVX9Region::GetAllCities(std::vector<cJNAutoRefCount<cIVX9RegionalCity>>& cities) {
    cities.clear();
    for (sVX9RegionTileEntry& e : mTiles)
        if (e.state == eVX9TileState::kCity && e.slot)
            cities.push_back(e.slot);
}

bool cVX9Region::RemoveCity(cJNAutoRefCount<cIVX9RegionalCity>*& slot) {
    sVX9RegionTileEntry* entry = EntryOf(slot);
    if (entry == nullptr || entry->state != eVX9TileState::kCity)
        return false;
    entry->slot = nullptr;
    entry->state = eVX9TileState::kEmpty;
    return true;
}

bool cVX9Region::ReloadCity(cJNAutoRefCount<cIVX9RegionalCity>*& slot) {
    sVX9RegionTileEntry* entry = EntryOf(slot);
    if (entry == nullptr || !entry->slot)
        return false;
    cJNString path;
    entry->slot->GetCitySaveFilePath(path);
    if (path.Strlen() == 0)
        return false;
    std::error_code code;
    if (!std::filesystem::exists(path.str(), code)) {
        // The city never reached its file (its save failed): its tile is free again.
        return RemoveCity(slot);
    }
    cIVX9RegionalCity* read = nullptr;
    if (!VX9ReadRegionalCity(path, read))
        return false;
    cVX9RegionalCity* city = VX9AsRegionalCity(read);
    if (city == nullptr) {
        read->Release();
        return false;
    }
    city->SetCitySaveFilePath(path.str());
    // The record is kept only where it still names this tile.
    const sVX9RegionalCityBody& body = city->Body();
    const bool same =
        body.tileX == entry->tile.x && body.tileZ == entry->tile.z && body.sizeX == entry->tile.size;
    if (same)
        entry->slot = city;
    city->Release();
    return same;
}

cJNAutoRefCount<cIVX9RegionalCity>* cVX9Region::PrepareNewCity(sVX9RegionTileEntry& entry) {
    if (entry.state != eVX9TileState::kEmpty)
        return nullptr;
    cJNAutoRefCount<cVX9RegionalCity> city(new cVX9RegionalCity);
    city->SetTile(entry.tile.x, entry.tile.z, entry.tile.size);
    entry.slot = city.get();
    entry.state = eVX9TileState::kCity;
    return &entry.slot;
}

void cVX9Region::GetCitiesBeside(int32 x, int32 z, int32 w, int32 h,
                                 std::vector<cJNAutoRefCount<cIVX9RegionalCity>>& out) {
    out.clear();
    const auto add = [&](int32 cx, int32 cz) {
        sVX9RegionTileEntry* e = TileAt(cx, cz);
        if (e == nullptr || e->state != eVX9TileState::kCity || !e->slot)
            return;
        const auto same = [&](const cJNAutoRefCount<cIVX9RegionalCity>& c) {
            return c.get() == e->slot.get();
        };
        if (std::find_if(out.begin(), out.end(), same) == out.end())
            out.push_back(e->slot);
    };
    for (int32 i = 0; i < w; ++i) {
        add(x + i, z - 1);
        add(x + i, z + h);
    }
    for (int32 i = 0; i < h; ++i) {
        add(x - 1, z + i);
        add(x + w, z + i);
    }
}
