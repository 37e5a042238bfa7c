// Arbitrary bytes as a preferences file: reading must either refuse the file, leaving the defaults,
// or take a whole block whose names end in NUL; a block that was taken must save and read back the
// same.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings/preferences_file.h"
#include "app_interface/vx9_preferences.h"
#include "common/fuzz_scratch_file.h"
#include "util/text/jn_string.h"

namespace {

bool Terminated(const char* text, size_t size) {
    return std::memchr(text, '\0', size) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = fuzzfile::ScratchPath("prefs_fuzz_in");
    static const std::string output = fuzzfile::ScratchPath("prefs_fuzz_out");
    if (!fuzzfile::WriteWhole(input, data, size))
        return 0;

    VX9Preferences prefs;
    std::string why;
    if (!ReadPreferencesFile(cJNString(input.c_str()), prefs, why)) {
        if (prefs.video.width != 1024 || why.empty())
            std::abort();
        return 0;
    }
    if (!Terminated(prefs.newCity.lastCityName.data(), 512) ||
        !Terminated(prefs.app.languageName.data(), 64) || !Terminated(prefs.region.regionName.data(), 64))
        std::abort();

    std::array<uint8, kVX9PreferencesBlockSize> first{};
    EncodePreferencesBlock(prefs, first);
    if (!WritePreferencesFile(cJNString(output.c_str()), prefs))
        std::abort();
    VX9Preferences again;
    if (!ReadPreferencesFile(cJNString(output.c_str()), again, why))
        std::abort();
    std::array<uint8, kVX9PreferencesBlockSize> second{};
    EncodePreferencesBlock(again, second);
    if (first != second)
        std::abort();
    return 0;
}
