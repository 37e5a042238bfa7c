#include "platform/system/localized_strings.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/desktop/alerts.h"
#include "platform/system/folders.h"
#include "platform/loop/system_lock.h"

namespace platform {
namespace {

constexpr size_t kMaxStringsFileBytes = 256 * 1024;

// The English texts, for when no strings file can be read (the data folder may be the very thing
// that is missing).
const std::map<std::string, std::string>& BuiltInStrings() {
    static const std::map<std::string, std::string> table = {
        {"no-data-folder", "Veldrane 4 cannot find its game data (the folder \"Veldrane 4 Data\" beside the "
                           "program). Reinstall the game, or give the folder with -DataDir:<folder>."},
        {"no-display", "Veldrane 4 cannot start: no display is available"},
        {"no-window", "Veldrane 4 cannot start: it could not open its window"},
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

const std::map<std::string, std::string>& LoadLocked(const std::string& code) {
    auto it = gLoaded.find(code);
    if (it != gLoaded.end())
        return it->second;
    std::map<std::string, std::string>& table = gLoaded[code];
    const std::string folder = gFolder.empty() ? DataDirectory() + "Localized/" : gFolder;
    std::ifstream in(folder + code + ".strings", std::ios::binary);
    std::string line;
    size_t total = 0;
    while (in && std::getline(in, line)) {
        total += line.size() + 1;
        if (total > kMaxStringsFileBytes) {
            MacDebug::MessageToConsole("The strings file for \"%s\" is larger than 256 KiB; the rest is ignored",
                                       code.c_str());
            break;
        }
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(text.substr(0, eq));
        if (!key.empty())
            table.emplace(key, Trim(text.substr(eq + 1)));
    }
    return table;
}

} // namespace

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
                             platform::ApplicationName(), text, nullptr);
}

} // namespace MacTools
