#include "app/platform/start_up.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "app/platform/platform_preference_keys.h"
#include "os/alerts.h"
#include "os/descriptor_calls.h"
#include "os/file_status.h"
#include "os/folder_sync.h"
#include "os/folders.h"
#include "os/open_file.h"
#include "os/open_file_limit.h"
#include "os/preferences_store.h"
#include "platform/desktop/display.h"
#include "platform/desktop/outside_music_player.h"
#include "platform/input/input_events.h"
#include "platform/system/exit_on_termination.h"
#include "platform/system/localized_strings.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_app_path.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

std::string gDataDirectory;
std::function<bool()> gConfigurationDialog;

bool IsDirectory(const std::string& path) {
    return !path.empty() && platform::IsFolderAtPath(path.c_str());
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

// A value for the command-line text: quoted when it holds white space, so it stays one argument.
// The command-line text has no escape for '"' (a stray one joins every later switch into one
// argument, a pair lets the value split into switches of its own), so the value's own quotes are
// left out.
std::string CommandLineValue(std::string value) {
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    if (value.find_first_of(" \t\n") == std::string::npos)
        return value;
    return "\"" + value + "\"";
}

// The name of a switch argument, lower-cased ("" for an argument that is no switch): the text
// after the prefix up to ':', or the letter of a one-letter switch with its value attached (-r800x600).
// -w and -f share the name "screen mode".
std::string SwitchName(const char* arg) {
    if (!arg || (arg[0] != '-' && arg[0] != '/' && arg[0] != '\\') || arg[1] == '\0')
        return {};
    std::string name;
    const char* p = arg + 1;
    if (((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')) && p[1] >= '0' && p[1] <= '9')
        name.assign(p, 1);
    else
        for (; *p && *p != ':'; ++p)
            name += *p;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (name == "w" || name == "f")
        return "screen mode";
    return name;
}

// An argument that names the switch with no value at all: -name or -name: (any prefix, any case).
bool NamesSwitchWithoutValue(const cJNCmdLine& arguments, const char* name) {
    const size_t n = std::strlen(name);
    for (int32 i = 0; i < arguments.argc(); ++i) {
        const char* arg = arguments.argv(i);
        if ((arg[0] != '-' && arg[0] != '/' && arg[0] != '\\') || ::strncasecmp(arg + 1, name, n) != 0)
            continue;
        if (arg[n + 1] == '\0' || (arg[n + 1] == ':' && arg[n + 2] == '\0'))
            return true;
    }
    return false;
}

} // namespace

void MergeCommandLine(const cJNString& text, const cJNCmdLine& arguments, cJNCmdLine& out) {
    out = cJNCmdLine(text.ToChar());
    for (int32 i = out.argc() - 1; i >= 1; --i) {
        const std::string name = SwitchName(out.argv(i));
        if (name.empty())
            continue;
        for (int32 j = 0; j < arguments.argc(); ++j) {
            if (SwitchName(arguments.argv(j)) == name) {
                out.EraseArgument(i);
                break;
            }
        }
    }
    for (int32 i = 0; i < arguments.argc(); ++i)
        out.InsertArgument(arguments[i], out.argc());
}

bool FindDataDirectory(const cJNCmdLine& arguments, const std::string& programFolder, std::string& folder) {
    cJNString value;
    const bool named = arguments.IsSwitchPresent("DataDir", value, true);
    if (named && !value.empty()) {
        std::string path = value.str();
        if (path[0] != '/')
            path = programFolder + path;
        folder = WithSlash(path);
        return IsDirectory(folder);
    }
    // -DataDir:"" names no folder (an unset variable in a launcher's line, say); taken as a relative
    // path it would make the program's own folder the data folder. -DataDir and -DataDir: name none
    // either: the player meant one, so it is said that the usual folder is taken.
    if (named || NamesSwitchWithoutValue(arguments, "DataDir"))
        platform::WriteConsoleLine("The switch -DataDir names no folder (write -DataDir:<folder>); it is not used.");
    cJNIniFile ini(cJNString((programFolder + platform::ApplicationName() + ".ini").c_str()));
    if (ini.ReadEntry("Directories", "Data", value) && !value.empty()) {
        std::string path = value.str();
        if (path[0] != '/')
            path = programFolder + path;
        if (IsDirectory(path)) {
            folder = WithSlash(path);
            return true;
        }
    }
    folder = programFolder + platform::ApplicationName() + " Data/";
    return IsDirectory(folder);
}

const std::string& VX9StartUpDataDirectory() {
    return gDataDirectory;
}

void VX9SetStartUpDataDirectory(const std::string& folder) {
    gDataDirectory = folder;
}

void SetConfigurationDialog(std::function<bool()> dialog) {
    gConfigurationDialog = std::move(dialog);
}

bool InitPreferences() {
    using namespace MacPreferences;
    if (GetBoolean(kFirstTimeKey, true)) {
        PutBoolean(kShowIntroKey, true);
        PutBoolean(kWindowModeKey, false);
        PutBoolean(kFullscreenModeKey, true);
        PutBoolean(kCustomResolutionKey, false);
        PutInteger(kCustomWidthKey, 1024);
        PutInteger(kCustomHeightKey, 768);
        PutBoolean(kUseVertexArray, false);
        PutBoolean(kShowFps, false);
        PutBoolean(kUseITunesKey, false);
        PutBoolean(kITunesShuffleKey, false);
        PutBoolean(kITunesRepeatKey, true);
        Synchronize();
    }
    bool result = true;
    const uint32 held = platform::HeldModifiers();
    const bool askFor = (held & (platform::kModifierOption | platform::kModifierCommand)) != 0;
    if (gConfigurationDialog && (GetBoolean(kFirstTimeKey, true) || askFor))
        result = gConfigurationDialog();
    PutBoolean(kFirstTimeKey, false);
    Synchronize();
    return result;
}

void BuildCommandLine(cJNString& commandLine) {
    using namespace MacPreferences;
    cJNString path;
    JNGetCurrentAppPath(path);
    commandLine = CommandLineValue(path.empty() ? std::string("/") : path.str()).c_str();
    // No driver switch here: the driver the preferences file holds (the software fallback after a
    // failed hardware start among them) is the one the game starts with.
    char language[256];
    if (MacTools::GetStringResource("sim-language", language) && language[0] != '\0')
        commandLine += (" -l:" + CommandLineValue(language)).c_str();
    if (!GetBoolean(kShowIntroKey, false))
        commandLine += " -intro:off";
    if (GetBoolean(kWindowModeKey, false))
        commandLine += " -w";
    if (GetBoolean(kFullscreenModeKey, true))
        commandLine += " -f";
    if (GetBoolean(kCustomResolutionKey, false)) {
        cJNString resolution;
        resolution.Sprintf(" -r%dx%d", GetInteger(kCustomWidthKey, 1024), GetInteger(kCustomHeightKey, 768));
        commandLine += resolution;
        commandLine += " -CustomResolution:enabled";
    }
}

void FinishInstallation(const std::string& dataFolder) {
    static const char* const kCities[] = {"Getting Started", "Making Money", "Terraforming"};
    const std::string folder = dataFolder + "Regions/Timbuktu";
    for (const char* city : kCities) {
        const std::string base = folder + "/City - " + city;
        const std::string temporary = base + " ___.vx9";
        const std::string final = base + " Tutorial.vx9";
        if (!platform::PathLeadsSomewhere(temporary.c_str()))
            continue;
        // The installer's bytes reach the disk before the file takes the final name, and the name
        // before the game goes on, as every writer of the game's files does: a power cut leaves the
        // city whole under one name or the other. A city whose bytes the disk does not confirm keeps
        // its temporary name and is tried again at the next start. rename replaces an existing
        // final file in one step. The open does not wait: a named pipe under the name would hold
        // start-up there until some writer came (its sync then fails, and it keeps its name).
        const int fd = platform::OpenFileRetrying(temporary.c_str(),
                                                  platform::kOpenRead | platform::kOpenNoFollow | platform::kOpenNoWait);
        bool synced = fd >= 0 && platform::SyncDescriptor(fd);
        if (fd >= 0)
            synced = platform::CloseDescriptor(fd) && synced;
        if (!synced || ::rename(temporary.c_str(), final.c_str()) != 0) {
            MacDebug::MessageToConsole("The tutorial city %s could not be installed: %s",
                                       platform::ConsoleName(final.c_str()).c_str(), std::strerror(errno));
            continue;
        }
        if (!platform::SyncFolder(folder))
            MacDebug::MessageToConsole("The tutorial city %s was installed, but the disk did not confirm its "
                                       "new name: %s",
                                       platform::ConsoleName(final.c_str()).c_str(), std::strerror(errno));
    }
}

void ReportStartUpFailure(const char* key, const std::string& detail, const char* nextKey) {
    std::string text = platform::LocalizedString(key);
    if (!detail.empty())
        text += " (" + detail + ")";
    if (nextKey != nullptr)
        text += ". " + platform::LocalizedString(nextKey);
    // An alert needs the display; start it for the message when it is not running yet.
    std::string ignored;
    if (platform::DisplayDriverName().empty())
        platform::StartDisplay(ignored);
    MacTools::MessageBoxA(text.c_str(), true);
}

eVX9StartUp Initialize(cJNString& commandLine, const cJNCmdLine& arguments) {
    std::string data;
    if (!FindDataDirectory(arguments, platform::ExecutableDirectory(), data)) {
        // Nothing has started that could be saved or closed: a request to quit while the box waits
        // for the player ends the game as the failure does.
        const platform::ScopedExitOnTermination exitOnQuit(1);
        // A folder the player named is the only one looked at: the message speaks of it.
        cJNString named;
        const bool givenFolder = arguments.IsSwitchPresent("DataDir", named, true) && !named.empty();
        ReportStartUpFailure(givenFolder ? "no-data-folder-named" : "no-data-folder", data);
        return eVX9StartUp::kFail;
    }
    gDataDirectory = data;
    platform::SetLocalizedStringsDirectory(data + "Localized/");

    FinishInstallation(data);
    platform::RaiseOpenFileLimit(); // a failure leaves the limit as it was; start-up goes on
    ::tzset();

    std::string reason;
    if (!platform::StartDisplay(reason)) {
        platform::WriteConsoleLine(platform::LocalizedString("no-display") + " (" + reason + ")");
        return eVX9StartUp::kFail;
    }
    if (!InitPreferences())
        return eVX9StartUp::kQuit;
    if (UsingITunes())
        iTunesPlayer::Init();
    else
        VAvududInit();
    BuildCommandLine(commandLine);
    // A quit (window close, SIGTERM) that came during start-up is kept, not flushed with the rest:
    // the game ends here, before the framework starts, as the player asked.
    if (platform::FlushPendingEvents()) {
        platform::WriteConsoleLine("Veldrane 4 was asked to quit while it started; it ends now.");
        return eVX9StartUp::kQuit;
    }
    platform::SetSystemCursorVisible(false);
    return eVX9StartUp::kStart;
}
