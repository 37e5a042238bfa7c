#include "framework/commands/user_data_path.h"

#include <cstring>
#include <string>

#include "util/io/jn_path_utils.h"
#include "util/io/jn_temp_name.h"
#include "util/text/jn_string.h"

bool VX9GetUserDataFilePath(const cJNString& path, cJNString& out) {
    if (path.empty() || std::strlen(path.ToChar()) != path.Strlen())
        return false;
    cJNString folder;
    JNGetUserDataDirectory(folder, true);
    std::string base = folder.str();
    if (base.empty())
        return false;
    if (base.back() != '/')
        base += '/';

    cJNString adjusted(path);
    JNAdjustPathSeparators(adjusted);
    std::string rest = adjusted.str();
    if (rest.front() == '/') {
        if (rest.compare(0, base.size(), base) != 0)
            return false;
        rest.erase(0, base.size());
    }
    if (rest.empty() || rest.back() == '/')
        return false;

    std::string relative;
    size_t begin = 0;
    while (begin <= rest.size()) {
        size_t end = rest.find('/', begin);
        if (end == std::string::npos)
            end = rest.size();
        const std::string part = rest.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        if (!relative.empty())
            relative += '/';
        relative += part;
    }
    if (relative.empty())
        return false;
    out = cJNString(base + relative);
    return true;
}

bool VX9GetUserOutputFilePath(const cJNString& path, const char* const* extensions, size_t count, cJNString& out) {
    cJNString full;
    if (!VX9GetUserDataFilePath(path, full))
        return false;
    cJNString folder;
    JNGetUserDataDirectory(folder, true);
    std::string base = folder.str();
    if (base.back() != '/')
        base += '/';
    const std::string relative = full.str().substr(base.size());
    const size_t slash = relative.find('/');
    if (slash != std::string::npos) {
        const std::string top = relative.substr(0, slash);
        if (JNStricmpAImp(top.c_str(), "Regions") == 0 || JNStricmpAImp(top.c_str(), "Plugins") == 0)
            return false;
    }
    const size_t nameStart = slash == std::string::npos ? 0 : relative.rfind('/') + 1;
    const std::string name = relative.substr(nameStart);
    for (size_t i = 0; i < count; ++i) {
        const size_t length = std::strlen(extensions[i]);
        if (name.size() > length && JNStricmpAImp(name.c_str() + name.size() - length, extensions[i]) == 0) {
            out = full;
            return true;
        }
    }
    return false;
}
