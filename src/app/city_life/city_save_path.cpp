#include "app/city_life/city_save_path.h"

#include <string>

#include "app/seams/vx9_region_seam.h"
#include "persist/savegame/vx9_regional_city.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "util/text/jn_string.h"

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

void VX9CitySaveFolder(const cJNString& previousPath, const cIVX9RegionalCity* regionalCity,
                       const cJNString& regionsFolder, cJNString& folder) {
    std::string found = FolderOf(previousPath.str());
    if (found.empty() && regionalCity != nullptr) {
        cJNString tilePath;
        if (regionalCity->GetCitySaveFilePath(tilePath))
            found = FolderOf(tilePath.str());
    }
    if (found.empty()) {
        cJNString regionFolder;
        if (cIVX9RegionSeam* region = VX9GetRegionSeam(); region != nullptr && region->GetRegionDirectory(regionFolder))
            found = regionFolder.str();
    }
    if (found.empty())
        found = regionsFolder.str();
    if (!found.empty() && found.back() != '/')
        found.push_back('/');
    folder = cJNString(found.c_str());
}

void VX9StripCitySaveCopyNumber(const cJNString& path, cJNString& out) {
    std::string text = path.str();
    size_t dot = text.rfind('.');
    if (dot == std::string::npos || text.find('/', dot) != std::string::npos)
        dot = text.size();
    // " (" digits ")" right before the extension.
    if (dot >= 4 && text[dot - 1] == ')') {
        size_t open = dot - 2;
        while (open > 0 && text[open] >= '0' && text[open] <= '9')
            --open;
        if (open + 2 < dot && open >= 1 && text[open] == '(' && text[open - 1] == ' ')
            text.erase(open - 1, dot - (open - 1));
    }
    out = cJNString(text.c_str());
}

void VX9ChooseCitySavePath(const cJNString& folder, const cJNString& cityName, uint32 serialNumber,
                           const cJNString& previousPath, cJNString& out) {
    cJNString fresh;
    VX9CreateSavePathForCity(folder, cityName, serialNumber, fresh);
    if (previousPath.Strlen() != 0) {
        cJNString previousBase;
        cJNString freshBase;
        VX9StripCitySaveCopyNumber(previousPath, previousBase);
        VX9StripCitySaveCopyNumber(fresh, freshBase);
        if (previousBase.str() == freshBase.str()) {
            out = previousPath;
            return;
        }
    }
    out = fresh;
}
