#include "app/city_life/city_save_path.h"

#include <string>

#include "persist/savegame/vx9_regional_city_record.h"
#include "region/interfaces/vx9_region_seam.h"
#include "region/interfaces/vx9_regional_city_interface.h"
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

namespace {

// Where the copy number (" (" digits ")" right before the extension) of the path starts and ends;
// false when it has none.
bool FindCopyNumber(const std::string& text, size_t& start, size_t& end) {
    size_t dot = text.rfind('.');
    if (dot == std::string::npos || text.find('/', dot) != std::string::npos)
        dot = text.size();
    if (dot < 4 || text[dot - 1] != ')')
        return false;
    size_t open = dot - 2;
    while (open > 0 && text[open] >= '0' && text[open] <= '9')
        --open;
    if (!(open + 2 < dot && open >= 1 && text[open] == '(' && text[open - 1] == ' '))
        return false;
    start = open - 1;
    end = dot;
    return true;
}

// True when the path is the file of one of the copy numbers the city's name leads to. A long name is
// cut by a different length for each count of digits, so the paths cannot be compared without their
// numbers.
bool IsNumberedFileOfName(const cJNString& folder, const cJNString& cityName, const cJNString& path) {
    const std::string text = path.str();
    size_t start = 0, end = 0;
    if (!FindCopyNumber(text, start, end) || end - start > 3 + 9)
        return false;
    const uint32 copy = uint32(std::stoul(text.substr(start + 2, end - start - 3)));
    if (copy < 2)
        return false;
    cJNString numbered;
    VX9CreateSavePathForCityCopy(folder, cityName, copy, numbered);
    return numbered.str() == text;
}

} // namespace

void VX9StripCitySaveCopyNumber(const cJNString& path, cJNString& out) {
    std::string text = path.str();
    size_t start = 0, end = 0;
    if (FindCopyNumber(text, start, end))
        text.erase(start, end - start);
    out = cJNString(text.c_str());
}

void VX9CreateSavePathForCity(const cIKWString& cityName, uint32 serialNumber, cJNString& out) {
    cJNString folder;
    cIVX9RegionSeam* region = VX9GetRegionSeam();
    if (region == nullptr || !region->GetRegionDirectory(folder)) {
        out = cJNString();
        return;
    }
    VX9CreateSavePathForCity(folder, cityName, serialNumber, out);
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
        if (previousBase.str() == freshBase.str() || IsNumberedFileOfName(folder, cityName, previousPath)) {
            out = previousPath;
            return;
        }
    }
    out = fresh;
}
