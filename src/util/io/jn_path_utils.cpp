#include "util/io/jn_path_utils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "os/file_status.h"
#include "util/text/jn_string.h"

namespace {

struct PathParts {
    std::string_view directory;
    std::string_view name;
    std::string_view extension;
};

PathParts SplitParts(std::string_view path) {
    PathParts parts;
    const size_t slash = path.rfind('/');
    const size_t restStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.directory = path.substr(0, restStart);
    const std::string_view rest = path.substr(restStart);
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot);
    }
    return parts;
}

void CopyPart(char* out, std::string_view part) {
    if (!out)
        return;
    if (!part.empty())
        std::memcpy(out, part.data(), part.size());
    out[part.size()] = '\0';
}

// Components of a directory path, last first. `slots` is the number of outputs; when one slot is
// left and more than one component remains, the whole remaining front part goes into it. A
// component longer than `maxLength` bytes (with its '/') fails the call; 0 means no limit.
bool SplitDirectoryCore(std::string_view path, int slots, size_t maxLength, std::vector<std::string>& out) {
    out.clear();
    if (path.empty() || slots <= 0)
        return false;
    size_t end = path.size();
    if (path[end - 1] == '/')
        --end; // a single trailing '/' belongs to the last component
    while (end > 0) {
        const std::string_view front = path.substr(0, end);
        const size_t slash = front.rfind('/');
        std::string component;
        if (static_cast<int>(out.size()) == slots - 1 && slash != std::string_view::npos && slash > 0) {
            component.assign(front);
            end = 0;
        } else if (slash == std::string_view::npos) {
            component.assign(front);
            end = 0;
        } else {
            component.assign(front.substr(slash + 1));
            end = slash; // a leading '/' leaves nothing in front and yields no component
        }
        component.push_back('/');
        if (maxLength != 0 && component.size() > maxLength) {
            out.clear();
            return false;
        }
        out.push_back(std::move(component));
    }
    return true;
}

// Joins relative to base (base ignored when relative is absolute) and normalises the result.
bool FullpathCore(std::string_view relative, std::string_view base, std::string& result) {
    if (base.size() > kJNFullpathMaxLength)
        return false;
    std::string combined;
    if (relative.empty() || relative.front() != '/') {
        combined.assign(base);
        if (!combined.empty() && combined.back() != '/')
            combined.push_back('/');
    }
    if (combined.size() + relative.size() > kJNFullpathMaxLength)
        return false;
    combined.append(relative);
    if (combined.empty())
        return false;

    const bool absolute = combined.front() == '/';
    const bool endsInSlash = combined.back() == '/';

    // Split into components; repeated separators give empty components, which are kept.
    std::vector<std::string_view> parts;
    const std::string_view text(combined);
    size_t pos = absolute ? 1 : 0;
    while (pos <= text.size()) {
        size_t next = text.find('/', pos);
        if (next == std::string_view::npos)
            next = text.size();
        const std::string_view token = text.substr(pos, next - pos);
        const bool last = next == text.size();
        if (token == ".") {
            // disappears
        } else if (token == "..") {
            while (!parts.empty() && parts.back().empty())
                parts.pop_back();
            if (!parts.empty())
                parts.pop_back();
            else if (!absolute)
                return false; // climbs above the start of a relative path
            // above the root of an absolute path: stays at the root
        } else if (!(last && token.empty())) {
            parts.push_back(token);
        }
        pos = next + 1;
    }

    result.clear();
    if (absolute)
        result.push_back('/');
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result.push_back('/');
        result.append(parts[i]);
    }
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    if (result.empty())
        result.assign(1, '/');
    if (endsInSlash && result.back() != '/')
        result.push_back('/');
    return result.size() <= kJNFullpathMaxLength;
}

bool CurrentDirectory(std::string& out) {
    return platform::CurrentFolder(out);
}

char* DeliverFullpath(char* out, const std::string& result, uint32 size) {
    if (!out) {
        char* copy = static_cast<char*>(std::malloc(result.size() + 1));
        if (copy)
            std::memcpy(copy, result.c_str(), result.size() + 1);
        return copy;
    }
    if (result.size() + 1 > size)
        return nullptr;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

bool OnlyDotsAndSpaces(std::string_view name) {
    for (char c : name)
        if (c != '.' && c != ' ')
            return false;
    return true;
}

constexpr const char* kReservedNames[] = {"con",  "prn",  "aux",  "clock$", "nul",  "com1", "com2", "com3",
                                          "com4", "com5", "com6", "com7",   "com8", "com9", "lpt1", "lpt2",
                                          "lpt3", "lpt4", "lpt5", "lpt6",   "lpt7", "lpt8", "lpt9"};

// Drops the end of the text when the cut at its end split a UTF-8 sequence.
void DropSplitSequence(std::string& s) {
    size_t i = s.size();
    size_t continuation = 0;
    while (i > 0 && continuation < 4 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    size_t needed = 1;
    if (lead >= 0xF0)
        needed = 4;
    else if (lead >= 0xE0)
        needed = 3;
    else if (lead >= 0xC0)
        needed = 2;
    if (needed > continuation + 1)
        s.resize(i - 1);
}

} // namespace

bool Splitpath(const char* path, char* drive, char* directory, char* name, char* extension) {
    if (drive)
        drive[0] = '\0';
    const PathParts parts = SplitParts(path ? std::string_view(path) : std::string_view());
    const size_t limit = kJNPathPartBufferSize - 1;
    if ((directory && parts.directory.size() > limit) || (name && parts.name.size() > limit) ||
        (extension && parts.extension.size() > limit)) {
        CopyPart(directory, {});
        CopyPart(name, {});
        CopyPart(extension, {});
        return false;
    }
    CopyPart(directory, parts.directory);
    CopyPart(name, parts.name);
    CopyPart(extension, parts.extension);
    return true;
}

bool Splitpath(const cJNString& path, cJNString* drive, cJNString* directory, cJNString* name,
               cJNString* extension) {
    const PathParts parts = SplitParts(std::string_view(path.Data(), path.Strlen()));
    if (drive)
        drive->FromChar("");
    if (directory)
        directory->FromChar(parts.directory.data(), static_cast<uint32>(parts.directory.size()));
    if (name)
        name->FromChar(parts.name.data(), static_cast<uint32>(parts.name.size()));
    if (extension)
        extension->FromChar(parts.extension.data(), static_cast<uint32>(parts.extension.size()));
    return true;
}

bool SplitDirectory(const char* path, char (*components)[kJNPathPartBufferSize], int& count) {
    std::vector<std::string> found;
    if (!path || !components || !SplitDirectoryCore(path, count, kJNPathPartBufferSize - 1, found)) {
        count = 0;
        return false;
    }
    for (size_t i = 0; i < found.size(); ++i)
        CopyPart(components[i], found[i]);
    count = static_cast<int>(found.size());
    return true;
}

bool SplitDirectory(const cJNString& path, cJNString* components, int& count) {
    std::vector<std::string> found;
    if (!components || !SplitDirectoryCore(std::string_view(path.Data(), path.Strlen()), count, 0, found)) {
        count = 0;
        return false;
    }
    for (size_t i = 0; i < found.size(); ++i)
        components[i].FromChar(found[i].data(), static_cast<uint32>(found[i].size()));
    count = static_cast<int>(found.size());
    return true;
}

char* Fullpath(char* out, const char* relative, uint32 size) {
    std::string base;
    if (!relative || !CurrentDirectory(base))
        return nullptr;
    return Fullpath(out, relative, size, base.c_str());
}

char* Fullpath(char* out, const char* relative, uint32 size, const char* base) {
    std::string result;
    if (!relative || !FullpathCore(relative, base ? base : "", result))
        return nullptr;
    return DeliverFullpath(out, result, size);
}

bool Fullpath(cJNString& out, const cJNString& relative) {
    std::string base;
    if (!CurrentDirectory(base))
        return false;
    const cJNString baseText(base);
    return Fullpath(out, relative, &baseText);
}

bool Fullpath(cJNString& out, const cJNString& relative, const cJNString* base) {
    std::string result;
    const std::string_view baseText =
        base ? std::string_view(base->Data(), base->Strlen()) : std::string_view();
    if (!FullpathCore(std::string_view(relative.Data(), relative.Strlen()), baseText, result))
        return false;
    out.FromChar(result.data(), static_cast<uint32>(result.size()));
    return true;
}

bool IsFullPath(const char* path) {
    return path && path[0] == '/';
}

bool IsFullPath(const cJNString& path) {
    return path.Strlen() > 0 && path[0] == '/';
}

bool ResolvePath(cJNString& out, const cJNString& path, const cJNString* base) {
    if (IsFullPath(path)) {
        out = path;
        return true;
    }
    if (base)
        return Fullpath(out, path, base);
    return Fullpath(out, path);
}

bool IsValidFileNameChar(char c, const cJNString* /*fileSystem*/) {
    switch (c) {
    case '"':
    case '*':
    case '/':
    case '?':
    case '|':
    case '\\':
    case '\0':
        return false;
    default:
        return true;
    }
}

bool IsFileNameValid(const cJNString& name, const cJNString* fileSystem) {
    const std::string& text = name.str();
    if (text.size() > kJNMaxFileNameLength)
        return false;
    for (char c : text)
        if (!IsValidFileNameChar(c, fileSystem))
            return false;
    if (fileSystem &&
        (fileSystem->str() == "FAT" || fileSystem->str() == "HPFS" || fileSystem->str() == "NTFS")) {
        std::string stem = text.substr(0, text.find('.'));
        for (char& c : stem)
            c = static_cast<char>(JNTolowerWImp(static_cast<unsigned char>(c)));
        for (const char* reserved : kReservedNames)
            if (stem == reserved)
                return false;
    }
    return !OnlyDotsAndSpaces(text);
}

bool MakeFileNameValid(const cJNString& name, cJNString& out, const cJNString* fileSystem) {
    // The system code page is UTF-8 here, so the round trip through it changes nothing.
    std::string result;
    result.reserve(name.Strlen());
    for (char c : name.str())
        if (IsValidFileNameChar(c, fileSystem))
            result.push_back(c);
    if (result.size() > kJNMaxFileNameLength) {
        result.resize(kJNMaxFileNameLength);
        DropSplitSequence(result);
    }
    // "", "." and ".." name no file of their own; a name of dots and spaces is not portable either.
    if (OnlyDotsAndSpaces(result)) {
        for (char& c : result)
            c = '_';
        if (result.empty())
            result.assign(1, '_');
    }
    out.FromChar(result.data(), static_cast<uint32>(result.size()));
    return true;
}

bool MatchPattern(const char* text, const char* pattern) {
    if (!text || !pattern)
        return false;
    const char* t = text;
    const char* p = pattern;
    const char* star = nullptr; // the last '*' met, whose run is being widened on a mismatch
    const char* mark = nullptr; // where that run ends now
    for (;;) {
        if (*t == '\0') {
            if (*p == '\0' || (p[0] == '*' && p[1] == '\0'))
                return true;
        } else if (*p == '*') {
            if (p[1] == '\0')
                return true;
            star = p++;
            mark = t;
            continue;
        } else if (*p != '\0' && (*p == '?' || *p == *t)) {
            ++p;
            ++t;
            continue;
        }
        if (!star || *mark == '\0')
            return false;
        p = star + 1;
        t = ++mark;
    }
}

bool WildcardMatch(const cJNString& text, const cJNString& pattern, bool caseSensitive) {
    if (caseSensitive)
        return MatchPattern(text.ToChar(), pattern.ToChar());
    cJNString lowText(text);
    cJNString lowPattern(pattern);
    lowText.MakeLower();
    lowPattern.MakeLower();
    return MatchPattern(lowText.ToChar(), lowPattern.ToChar());
}

void JNAdjustPathSeparators(cJNString& path) {
    std::string text = path.str();
    bool changed = false;
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
            changed = true;
        }
    }
    if (changed)
        path.FromChar(text.data(), static_cast<uint32>(text.size()));
}

void VX9AdjustPathSeparatorsForPlatform(const cJNString& in, cJNString& out) {
    if (&out != &in)
        out = in;
    JNAdjustPathSeparators(out);
}

bool JNPathToSystem(const cIKWString& path, std::string& out) {
    const uint32 n = path.Strlen();
    if (std::memchr(path.Data(), '\0', n)) {
        errno = EINVAL;
        return false;
    }
    out.assign(path.Data(), n);
    return true;
}
