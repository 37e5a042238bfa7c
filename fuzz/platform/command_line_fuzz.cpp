// Arbitrary program arguments (NUL-separated, as the system hands them over) and an arbitrary
// command-line text: the line is split, merged with the preference switches as start-up does, the
// data folder is looked up from it, and every switch of the application is read into the
// preferences. Nothing may crash or hang; the language name stays a terminated text of at most 63
// characters; the user folder changes only to the data folder or an absolute path; the program's
// own arguments all come last in the merged line, in their order.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/platform/start_up.h"
#include "app/settings/command_line_switches.h"
#include "app/settings/startup_resolution.h"
#include "app_interface/vx9_preferences.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

void FixResolution(uint32& width, uint32& height, void*) {
    VX9FixStartupResolution(width, height, false);
}

void CheckSwitches(const cJNCmdLine& cmd) {
    VX9Preferences prefs;
    tVX9SwitchState state;
    state.userDataDirectory = cJNString("/home/player/Documents/Veldrane 4/");
    state.dataDirectory = cJNString("/opt/veldrane4/");
    ApplyCommandLineSwitches(cmd, prefs, state, &FixResolution, nullptr);
    if (std::memchr(prefs.app.languageName.data(), '\0', prefs.app.languageName.size()) == nullptr ||
        std::strlen(prefs.app.languageName.data()) > 63)
        std::abort();
    const std::string user = state.userDataDirectory.str();
    if (user != "/home/player/Documents/Veldrane 4/" && user != state.dataDirectory.str() &&
        (user.empty() || user[0] != '/'))
        std::abort();
    uint32 driver = state.driverOverride;
    ApplyDriverOverride(prefs, driver);
    std::array<uint8, kVX9PreferencesBlockSize> block{};
    EncodePreferencesBlock(prefs, block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The whole input as one command-line text (up to its first NUL, as a C text ends).
    CheckSwitches(cJNCmdLine(input.c_str()));

    // The input as program arguments.
    cJNCmdLine arguments;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        arguments.InsertArgument(cJNString(input.substr(start, end - start).c_str()), arguments.argc());
        start = end + 1;
    }
    cJNCmdLine merged;
    MergeCommandLine(cJNString("\"/opt/veldrane4/veldrane4\" -l:English -intro:off -f -r1280x1024 "
                               "-CustomResolution:enabled"),
                     arguments, merged);
    if (merged.argc() < arguments.argc() + 1)
        std::abort();
    for (int32 i = 0; i < arguments.argc(); ++i)
        if (std::strcmp(merged.argv(merged.argc() - arguments.argc() + i), arguments.argv(i)) != 0)
            std::abort();
    CheckSwitches(merged);

    std::string folder;
    FindDataDirectory(arguments, "/nonexistent-veldrane-program/", folder);
    return 0;
}
