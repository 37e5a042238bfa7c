#include "platform/system/localized_strings.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "os/alerts.h"
#include "os/folders.h"
#include "os/system_lock.h"

namespace platform {
namespace {

constexpr size_t kMaxStringsFileBytes = 256 * 1024;

// The English texts, for when no strings file can be read (the data folder may be the very thing
// that is missing).
const std::map<std::string, std::string>& BuiltInStrings() {
    static const std::map<std::string, std::string> table = {
        {"no-data-folder", "Veldrane 4 cannot find its game data (the folder \"Veldrane 4 Data\" beside the "
                           "program). Reinstall the game, or give the folder with -DataDir:<folder>."},
        {"no-data-folder-named",
         "Veldrane 4 cannot find its game data in the folder that -DataDir names. Name "
         "the game's data folder there, or leave the switch out for the folder "
         "\"Veldrane 4 Data\" beside the program."},
        {"no-display", "Veldrane 4 cannot start: no display is available"},
        {"no-window", "Veldrane 4 cannot start: it could not open its window"},
        {"software-driver-next", "Veldrane 4 will run with the software driver when next launched."},
        {"display-picker", "Veldrane 4 will start on this display from now on. To choose another display, hold "
                           "Shift while the game starts."},
        {"sim-language", "English"},
        {"pick-a-playlist", "Choose a playlist:"},
    };
    return table;
}

std::mutex gMutex;
std::string gFolder;
std::string gLanguageOverride;
std::map<std::string, std::map<std::string, std::string>> gLoaded; // language code -> table

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Reads at most the cap (and one byte more, to tell a file that is larger): never more, whatever the
// file is (one endless line, a device, a pipe). False when it cannot be opened.
bool ReadCapped(const std::string& path, std::string& text, bool& larger) {
    text.clear();
    larger = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char chunk[16384];
    while (text.size() <= kMaxStringsFileBytes) {
        const size_t want = std::min(sizeof chunk, kMaxStringsFileBytes + 1 - text.size());
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    larger = text.size() > kMaxStringsFileBytes;
    text.resize(std::min(text.size(), kMaxStringsFileBytes));
    if (larger) {
        // The line the cap cuts through is dropped with the rest.
        const size_t end = text.rfind('\n');
        text.resize(end == std::string::npos ? 0 : end + 1);
    }
    return true;
}

const std::map<std::string, std::string>& LoadLocked(const std::string& code) {
    auto it = gLoaded.find(code);
    if (it != gLoaded.end())
        return it->second;
    std::map<std::string, std::string>& table = gLoaded[code];
    const std::string folder = gFolder.empty() ? DataDirectory() + "Localized/" : gFolder;
    std::string text;
    bool larger = false;
    if (!ReadCapped(folder + code + ".strings", text, larger))
        return table;
    if (larger)
        MacDebug::MessageToConsole("The strings file for \"%s\" is larger than 256 KiB; the rest is ignored",
                                   code.c_str());
    ParseLocalizedStrings(text, table);
    return table;
}

} // namespace

void ParseLocalizedStrings(std::string_view text, std::map<std::string, std::string>& table) {
    // An editor's UTF-8 byte-order mark is no part of the first line.
    size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Trim(std::string(text.substr(start, end - start)));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        if (!key.empty())
            table.emplace(key, Trim(line.substr(eq + 1)));
    }
}

void SetLocalizedStringsDirectory(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gFolder = folder;
    if (!gFolder.empty() && gFolder.back() != '/')
        gFolder += '/';
    gLoaded.clear();
}

std::string PlayerLanguageCode() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gLanguageOverride.empty())
            return gLanguageOverride;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        if (std::strlen(value) >= 2 && value[0] >= 'a' && value[0] <= 'z' && value[1] >= 'a' && value[1] <= 'z' &&
            (value[2] == '\0' || value[2] == '_' || value[2] == '.' || value[2] == '@'))
            return std::string(value, 2);
        break; // "C", "POSIX" or something else: the default
    }
    return "en";
}

void SetPlayerLanguageCode(const std::string& code) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLanguageOverride = code;
}

std::string LocalizedString(const std::string& key) {
    const std::string code = PlayerLanguageCode();
    std::lock_guard<std::mutex> lock(gMutex);
    for (const std::string& c : {code, std::string("en")}) {
        const auto& table = LoadLocked(c);
        const auto it = table.find(key);
        if (it != table.end())
            return it->second;
    }
    const auto it = BuiltInStrings().find(key);
    return it != BuiltInStrings().end() ? it->second : key;
}

} // namespace platform

namespace MacTools {

bool GetStringResource(const char* key, char* text) {
    if (!key || !text)
        return false;
    const std::string value = platform::LocalizedString(key);
    if (value.size() >= 256) {
        text[0] = '\0';
        return false;
    }
    std::memcpy(text, value.c_str(), value.size() + 1);
    return true;
}

void MessageBoxFromKey(const char* key, bool stop) {
    if (key)
        MessageBoxA(platform::LocalizedString(key).c_str(), stop);
}

void MessageBoxA(const char* text, bool stop) {
    if (!text)
        return;
    // The text always reaches the console, so a player without a display still reads it.
    platform::WriteConsoleLine(text);
    if (!platform::IsMainThread() || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "dummy" || driver == "offscreen" || driver == "evdev")
        return;
    StLockSystem lock;
    SDL_ShowSimpleMessageBox(stop ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                             platform::ApplicationName(), platform::AlertBoxText(text).c_str(), nullptr);
}

} // namespace MacTools
