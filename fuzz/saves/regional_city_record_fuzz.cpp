// Arbitrary bytes as the saved city file of a neighbouring tile, which the game reads for its
// regional-city record (to name a save file and to write a neighbour's record into it) through the
// region's own regional city and its body: reading gives a city or nothing, writing this city's
// record into the file is all-or-nothing (refused with the file byte for byte as it was, or done so
// that the record reads back whole), and naming a save file beside it always ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "common/fuzz_scratch_folder.h"
#include "framework/core/kw_framework.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "region/model/vx9_regional_city.h"
#include "region/region_classes.h"
#include "util/text/jn_string.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        JNGetCOMDllDirector()->AddDirector(VX9GetCOMDirector());
        VX9RegisterRegionClasses();
        return fw;
    }();
    (void)framework;
    static const std::string folder = fuzzfile::ScratchFolder("regional_city_fuzz") + "/";
    const std::string path = folder + "City - Harbour.vx9";
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const cJNString pathText(path.c_str());

    uint32 storedSerial = 0;
    cIVX9RegionalCity* stored = nullptr;
    if (VX9ReadRegionalCity(pathText, stored)) {
        storedSerial = stored->GetCitySerialNumber();
        stored->Shutdown();
        stored->Release();
    }

    // A save path for a city of the stored serial (its own file) or of another.
    cJNString chosen;
    VX9CreateSavePathForCity(cJNString(folder.c_str()), cJNString("Harbour"), storedSerial ^ 1, chosen);
    if (chosen.str() == path)
        std::abort(); // another city's (or an unknown owner's) file is never reused

    const std::string before = ReadAll(path);
    cJNAutoRefCount<cVX9RegionalCity> city(new cVX9RegionalCity);
    city->SetCitySerialNumber(0x5EED0001);
    city->SetTile(2, 3, 2);
    city->SetCityName("Harbour");
    city->SetConnections({{2, -1, 5, 0x5EED0002}, {4, 128, 0, 0}});
    if (!VX9WriteRegionalCity(pathText, city)) {
        if (ReadAll(path) != before)
            std::abort(); // a refused write leaves the file as it was
    } else {
        cIVX9RegionalCity* back = nullptr;
        if (!VX9ReadRegionalCity(pathText, back) || VX9AsRegionalCity(back) == nullptr ||
            !(VX9AsRegionalCity(back)->Body() == city->Body()))
            std::abort(); // a write that succeeded reads back whole
        back->Shutdown();
        back->Release();
    }
    std::remove(path.c_str());
    return 0;
}
