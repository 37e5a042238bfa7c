#include "app/settings/command_line_switches.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app_interface/vx9_preferences.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_class_tables.h"
#include "framework/object/game_directors.h"
#include "os/alerts.h"
#include "os/file_probes.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_path_utils.h"
#include "util/text/jn_cmd_line.h"

namespace {

bool Named(const cIKWCmdLine& cmd, const char* name, cJNString& value) {
    return cmd.IsSwitchPresent(cJNString(name), value, true) && !value.empty();
}

// "on"/"enabled" true, "off"/"disabled" false; anything else leaves `out` alone.
bool ParseBoolean(cJNString value, bool& out) {
    value.MakeLower();
    if (value == cJNString("on") || value == cJNString("enabled")) {
        out = true;
        return true;
    }
    if (value == cJNString("off") || value == cJNString("disabled")) {
        out = false;
        return true;
    }
    return false;
}

bool NamedBoolean(const cIKWCmdLine& cmd, const char* name, bool& out) {
    cJNString value;
    return Named(cmd, name, value) && ParseBoolean(value, out);
}

// The first switch when it is given, else the second.
bool FirstOrSecondBoolean(const cIKWCmdLine& cmd, const char* first, const char* second, bool& out) {
    cJNString value;
    if (Named(cmd, first, value))
        return ParseBoolean(value, out);
    return Named(cmd, second, value) && ParseBoolean(value, out);
}

// Up to three unsigned numbers separated by 'x'; reading stops at the first character that does
// not fit, keeping what was read.
// Returns how many numbers were read.
int ParseResolution(const std::string& text, uint32 (&values)[3]) {
    const char* at = text.data();
    const char* end = text.data() + text.size();
    int read = 0;
    while (read < 3 && at < end) {
        uint32 number = 0;
        auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc() || next == at)
            break;
        values[read++] = number;
        at = next;
        if (at >= end || (*at != 'x' && *at != 'X'))
            break;
        ++at;
    }
    return read;
}

// A value that begins as a number does (a digit, or a sign and a digit) names a size even when no
// number can be read from it: a negative one, or one beyond 32 bits.
bool BeginsAsANumber(const std::string& text) {
    const size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

void StoreName(std::array<char, 64>& field, const std::string& text) {
    field.fill('\0');
    std::memcpy(field.data(), text.data(), std::min<size_t>(text.size(), field.size() - 1));
}

} // namespace

bool IsVX9DriverClass(uint32 clsid) {
    if (clsid == kVX9OpenGLDriverCLSID || clsid == kVX9SoftwareDriverCLSID ||
        clsid == kVX9HardwareDriverCLSID)
        return true;
    if (const tGameClassTable* table = FindGameClassTable(kVX9GDriversCOMDirectorID)) {
        for (const tGameClassRow& row : table->Rows()) {
            if (row.clsid == clsid)
                return true;
        }
    }
    return false;
}

uint32 ParseDriverSwitch(const cJNString& valueIn) {
    cJNString value = valueIn;
    value.MakeLower();
    if (value.Find("opengl", 0, true) != kJNStringNPos)
        return kVX9OpenGLDriverCLSID;
    if (value.Find("soft", 0, true) != kJNStringNPos)
        return kVX9SoftwareDriverCLSID;
    if (value.Find("dx", 0, true) != kJNStringNPos || value.Find("directx", 0, true) != kJNStringNPos)
        return kVX9HardwareDriverCLSID;
    // A class id: only one of the 3D driver family may be named, never any other registered class.
    std::string text = value.str();
    if (text.rfind("0x", 0) == 0)
        text.erase(0, 2);
    uint32 clsid = 0;
    auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), clsid, 16);
    if (error != std::errc() || next != text.data() + text.size() || text.empty())
        return 0;
    return IsVX9DriverClass(clsid) ? clsid : 0;
}

void ApplyDriverOverride(VX9Preferences& prefs, uint32& driverOverride) {
    if (driverOverride == 0)
        return;
    if (driverOverride == kVX9HardwareDriverCLSID && prefs.video.softwareHardware == kVX9DriverSoftware) {
        driverOverride = kVX9SoftwareDriverCLSID;
        return;
    }
    if (driverOverride == kVX9SoftwareDriverCLSID)
        prefs.video.softwareHardware = kVX9DriverSoftware;
    else if (driverOverride == kVX9HardwareDriverCLSID)
        prefs.video.softwareHardware = kVX9DriverHardware;
    else
        prefs.video.softwareHardware = kVX9DriverOther;
}

bool ApplyUserDirectorySwitch(const cIKWCmdLine& cmd, tVX9SwitchState& state, std::string* refused) {
    if (refused != nullptr)
        refused->clear();
    cJNString value;
    if (!Named(cmd, "UserDir", value))
        return false;
    cJNString lowered = value;
    lowered.MakeLower();
    if (lowered == cJNString("off") || lowered == cJNString("disabled")) {
        state.userDataDirectory = state.dataDirectory;
        return true;
    }
    // Only a folder that exists and that this user can write to.
    const char* why = !IsFullPath(value)                            ? "it is not a full path"
                      : !cJNDirectory::DoesDirectoryExist(value)    ? "there is no folder there"
                      : !platform::MayWriteInFolder(value.ToChar()) ? "this user may not write to it"
                                                                    : nullptr;
    if (why != nullptr) {
        if (refused != nullptr)
            *refused = why;
        return false;
    }
    cJNString folder = value;
    if (folder[folder.Strlen() - 1] != '/')
        folder += "/";
    state.userDataDirectory = folder;
    return true;
}

void ApplyCommandLineSwitches(const cIKWCmdLine& cmd, VX9Preferences& prefs, tVX9SwitchState& state,
                              tVX9ResolutionFixer fixResolution, void* context) {
    bool flag = false;
    cJNString value;

    if (NamedBoolean(cmd, "IME", flag))
        prefs.app.inputMethodEnabled = flag ? 1 : 0;

    // A value that does not begin with a number is another switch that begins with r ("-radio",
    // "-Restart"): the size is the first argument of the letter form that gives one.
    uint32 values[3] = {prefs.video.width, prefs.video.height, prefs.video.depth};
    bool sized = false;
    for (int32 i = 0; i < cmd.argc() && !sized; ++i) {
        cJNCmdLine single;
        single.InsertArgument(cJNString(cmd.argv(i)), 0);
        if (!single.IsSwitchPresent('r', value, true))
            continue;
        sized = ParseResolution(value.str(), values) > 0;
        if (!sized && BeginsAsANumber(value.str()))
            MacDebug::MessageToConsole("The size \"%s\" of the switch -r is not one a screen can have; the size "
                                       "%u x %u is kept.",
                                       value.ToChar(), prefs.video.width, prefs.video.height);
    }
    if (sized) {
        if (values[0] == 0 || values[1] == 0) {
            values[0] = prefs.video.width;
            values[1] = prefs.video.height;
        }
        if (fixResolution != nullptr)
            fixResolution(values[0], values[1], context);
        if (values[2] == 0)
            values[2] = prefs.video.depth;
        prefs.video.width = values[0];
        prefs.video.height = values[1];
        prefs.video.depth = values[2];
    }

    if (cmd.IsSwitchPresent(cJNString("f")))
        prefs.video.fullScreen = 1;
    if (cmd.IsSwitchPresent(cJNString("w")))
        prefs.video.fullScreen = 0;

    if (Named(cmd, "g", value) && (value[0] == 'p' || value[0] == 'P'))
        prefs.app.pauseOnFocusLoss = 1;

    state.driverOverride = 0;
    if (Named(cmd, "d", value))
        state.driverOverride = ParseDriverSwitch(value);

    if (Named(cmd, "l", value)) {
        std::string name = value.str();
        if (!name.empty() && name.front() == ':')
            name.erase(0, 1);
        if (!name.empty() && name.front() == '"')
            name.erase(0, 1);
        if (!name.empty() && name.back() == '"')
            name.pop_back();
        StoreName(prefs.app.languageName, name);
    }

    if (FirstOrSecondBoolean(cmd, "audio", "sound", flag)) {
        prefs.audio.soundEffectsOn = flag ? 1 : 0;
        prefs.audio.audioSystemOn = flag ? 1 : 0;
    }
    if (FirstOrSecondBoolean(cmd, "radio", "music", flag))
        prefs.audio.musicOn = flag ? 1 : 0;

    if (Named(cmd, "sim", value)) {
        float share = 0.0f;
        const std::string& text = value.str();
        auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), share);
        // "nan" and "inf" are words, not decimal numbers: the share would be saved as one.
        if (error == std::errc() && next != text.data() && std::isfinite(share))
            prefs.simulator.cpuShare = share;
    }

    if (NamedBoolean(cmd, "XDD", flag))
        prefs.debug.debugDisplayShown = flag ? 1 : 0;

    ApplyUserDirectorySwitch(cmd, state);

    if (Named(cmd, "CPUCount", value)) {
        int32 count = 0;
        const std::string& text = value.str();
        auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), count);
        if (error == std::errc() && next != text.data()) {
            state.hasCPUCount = true;
            state.cpuCount = count;
        }
    }

    if (NamedBoolean(cmd, "AutoZoomChange", flag)) {
        state.hasAutoZoomChange = true;
        state.autoZoomChange = flag;
    }
}
