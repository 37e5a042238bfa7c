// What the region's tests share: a scratch folder of each test's own, region folders written into
// it, and saved cities that carry only their regional-city record.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "ground/auto_ref_count.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "region/model/vx9_region_settings.h"
#include "region/model/vx9_region_tiles.h"
#include "region/model/vx9_regional_city.h"
#include "region/region_classes.h"
#include "util/text/jn_string.h"

namespace regiontest {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = testing::TempDir();
        if (pattern.empty() || pattern.back() != '/')
            pattern.push_back('/');
        pattern += "region_XXXXXX";
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make a test folder from " << pattern;
        mPath = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends in '/'.
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(mPath + name).parent_path());
        std::ofstream(mPath + name, std::ios::binary) << bytes;
    }

private:
    std::string mPath;
};

// The region's classes in the game's director, and that director reachable through the object model.
inline void RegisterRegionClasses() {
    JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
    VX9RegisterRegionClasses();
}

// A framework of the test's own (the object model reads saved cities through it), the region's
// classes registered.
class RegionTest : public fwtest::FrameworkTest {
protected:
    RegionTest() { RegisterRegionClasses(); }
};

inline std::string Bytes(const std::vector<uint8>& v) {
    return std::string(v.begin(), v.end());
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A region folder `name` under the folder with these settings and tiles.
inline void WriteRegion(const ScratchFolder& folder, const std::string& name, const sVX9RegionMap& map,
                        const std::string& title = "Test Region") {
    sVX9RegionSettings settings;
    settings.name = title;
    folder.Write(name + "/region.ini", VX9RegionSettingsText(settings));
    folder.Write(name + "/config.bmp", Bytes(VX9RegionMapBitmap(map)));
}

// A saved city holding only its regional-city record, at `path`.
inline bool WriteSavedCity(const std::string& path, uint32 serial, int32 x, int32 z, int32 size,
                           const std::string& name = "Town",
                           std::vector<sVX9RegionalConnection> connections = {}) {
    RegisterRegionClasses();
    cJNAutoRefCount<cVX9RegionalCity> city(new cVX9RegionalCity);
    city->SetCitySerialNumber(serial);
    city->SetTile(x, z, size);
    city->SetCityName(name);
    city->SetConnections(std::move(connections));
    return VX9WriteRegionalCity(cJNString(path.c_str()), city.get());
}

} // namespace regiontest
