// Arbitrary values of the environment variables the game reads (the input's parts between NUL
// bytes, in the order of kVariables; a missing part leaves the variable unset): the folders taken
// from them are absolute or none, folder paths end in '/', and the language is two lower-case
// letters whatever the locale variables hold. Nothing is made on disk: the folders are asked for
// without being created.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <string>

#include "os/folders.h"
#include "platform/system/localized_strings.h"
#include "util/text/jn_encoding.h"

namespace {

constexpr const char* kVariables[] = {"HOME",   "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME",
                                      "LC_ALL", "LC_MESSAGES",       "LC_CTYPE",        "LANG"};

bool IsFolder(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.back() == '/';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (const char* name : kVariables) {
        if (start > input.size()) {
            ::unsetenv(name);
            continue;
        }
        const size_t end = input.find('\0', start);
        ::setenv(name,
                 input.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str(), 1);
        start = end == std::string::npos ? input.size() + 1 : end + 1;
    }

    const std::string home = platform::HomeDirectory();
    if (!home.empty() && home.front() != '/')
        __builtin_trap();
    const std::string documents = platform::DocumentsDirectory();
    if (!documents.empty() && !IsFolder(documents))
        __builtin_trap();
    // Without a documents folder (or below a home that is not there) the player's files go to the
    // folder "Veldrane 4" of the data folder beside the program, which is relative only when the
    // program's own path cannot be read.
    const std::string user = platform::UserDataDirectory(false);
    if (user.empty() || user.back() != '/' ||
        (!documents.empty() && user.rfind(documents, 0) != 0 && user != platform::DataDirectory() + "Veldrane 4/"))
        __builtin_trap();
    const std::string desktop = platform::DesktopDirectory();
    if (desktop.empty() || desktop.back() != '/')
        __builtin_trap();
    const std::string preferences = platform::PreferencesDirectory(false);
    if (!preferences.empty() && !IsFolder(preferences))
        __builtin_trap();
    const std::string language = platform::PlayerLanguageCode();
    if (language.size() != 2 || language[0] < 'a' || language[0] > 'z' || language[1] < 'a' ||
        language[1] > 'z')
        __builtin_trap();
    (void)JNCodePageFromEnvironment();
    return 0;
}
