// Code plug-ins: the "*.so" libraries of the two plug-in folders, each switched off by its own ini
// file ("Admin", "Enabled" = false or 0), handed to the object model, which loads them and makes
// their classes reachable by class id. Code is loaded only from the two plug-in folders and the
// game's own folder, only by a plain file name, and never when other users may change it.
#include <algorithm>
#include <cstdlib>
#include <list>
#include <set>
#include <string>

#include "app/app_names.h"
#include "app/vx9_app.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/kw_com_library.h"
#include "os/alerts.h"
#include "os/file_status.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"

namespace {

bool LibraryCollector(cIKWCOMLibrary* library, void* context) {
    cJNString path;
    if (library != nullptr && library->GetPath(path))
        static_cast<std::set<std::string>*>(context)->insert(path.str());
    return true;
}

// The object model keeps a library that failed to load in its list and answers a second request for
// it with true; whether it is loaded is what counts.
bool IsLibraryLoaded(cIKWCOM* com, const cJNString& path) {
    struct Search {
        std::string path;
        bool loaded = false;
    } search{path.str()};
    com->EnumerateLibraries(
        [](cIKWCOMLibrary* library, void* context) {
            auto* s = static_cast<Search*>(context);
            cJNString libraryPath;
            if (library == nullptr || !library->GetPath(libraryPath) || libraryPath.str() != s->path)
                return true;
            s->loaded = library->IsLoaded();
            return false;
        },
        &search);
    return search.loaded;
}

// The library's ini file says "Admin" "Enabled" = false (any case) or 0.
bool IsSwitchedOffByIni(const cJNString& folder, const cJNString& fileName) {
    cJNString base = fileName;
    const uint32 dot = base.RFind(".", kJNStringNPos, true);
    if (dot != kJNStringNPos)
        base = base.Left(dot);
    cJNString iniPath = folder;
    iniPath += base;
    iniPath += ".ini";
    if (!cJNFile::FileExists(iniPath))
        return false;
    cJNIniFile ini(iniPath);
    cJNString value;
    const bool found = ini.ReadEntry(cJNString("Admin"), cJNString("Enabled"), value);
    ini.Close();
    if (!found)
        return false;
    cJNString lowered = value;
    lowered.MakeLower();
    return lowered == cJNString("false") || value == cJNString("0");
}

// A plain file name: no folder part and no "..".
bool IsPlainFileName(const cJNString& name) {
    return !name.empty() && name.Find("/", 0, true) == kJNStringNPos &&
           name.Find("\\", 0, true) == kJNStringNPos && name.Find("..", 0, true) == kJNStringNPos;
}

// Whether other users of the machine may change what `status` describes: write to it, or own it
// (the superuser's files are the system's).
bool OthersMayChange(const platform::cFileStatus& status) {
    return status.OthersMayWrite() || (status.owner != platform::EffectiveUserId() && status.owner != 0);
}

// Only a regular file (through any links) is handed to the loader: opening a named pipe waits for a
// writer that never comes, and start-up with it. The loaded code runs as the player, so a library
// that other users may change, or one in a folder they may change (they could put any library
// there, under any name), is not loaded either.
bool IsLoadableFile(const cJNString& path) {
    platform::cFileStatus status;
    if (!platform::StatusOfPath(path.ToChar(), status) || !status.IsRegular()) {
        MacDebug::MessageToConsole("The code library \"%s\" is not a file; it was not loaded.",
                                   platform::ConsoleName(path.ToChar()).c_str());
        return false;
    }
    // The folder of the file itself, wherever a link to it lies, and the folder the name lies in:
    // the loader opens the name, so a link there that others may replace could be any library by
    // the time it is opened.
    std::string folder;
    if (char* resolved = ::realpath(path.ToChar(), nullptr)) {
        folder = resolved;
        std::free(resolved);
        folder.erase(folder.rfind('/') + 1);
    }
    std::string named = path.str();
    named.erase(named.rfind('/') + 1);
    platform::cFileStatus folderStatus;
    platform::cFileStatus namedStatus;
    if (OthersMayChange(status) || folder.empty() || !platform::StatusOfPath(folder.c_str(), folderStatus) ||
        OthersMayChange(folderStatus) || named.empty() || !platform::StatusOfPath(named.c_str(), namedStatus) ||
        OthersMayChange(namedStatus)) {
        MacDebug::MessageToConsole("The code library \"%s\" or its folder may be changed by other users of "
                                   "this computer; it was not "
                                   "loaded.",
                                   platform::ConsoleName(path.ToChar()).c_str());
        return false;
    }
    return true;
}

void EnsureTrailingSlash(cJNString& folder) {
    if (!folder.empty() && folder[folder.Strlen() - 1] != '/')
        folder += "/";
}

} // namespace

void cVX9App::AddDynamicLibraries() {}

uint32 cVX9App::AddCodePlugins(const cJNString& folderIn) {
    if (folderIn.empty()) {
        uint32 count = 0;
        cJNString folder;
        GetPluginDirectory(folder);
        if (!folder.empty())
            count += AddCodePlugins(folder);
        GetUserPluginDirectory(folder);
        if (!folder.empty())
            count += AddCodePlugins(folder);
        return count;
    }
    cIKWCOM* com = KWCOM();
    cJNString folder = folderIn;
    EnsureTrailingSlash(folder);
    cJNString pluginFolder;
    cJNString userPluginFolder;
    GetPluginDirectory(pluginFolder);
    GetUserPluginDirectory(userPluginFolder);
    if (folder != pluginFolder && folder != userPluginFolder) {
        MacDebug::MessageToConsole("\"%s\" is not a plug-in folder; no code is loaded from it.",
                                   platform::ConsoleName(folder.ToChar()).c_str());
        return 0;
    }
    if (com == nullptr || !cJNDirectory::DoesDirectoryExist(folder))
        return 0;

    std::set<std::string> loaded;
    com->EnumerateLibraries(&LibraryCollector, &loaded);

    cJNDirectory directory(folder);
    directory.SetNewDirectoryEntryFilter(cJNString(SZ_PLUGIN_EXTENSION_FILTER), false);
    std::list<cJNString> names;
    directory.ReadDirectoryFileEntriesIntoStringList(names);
    // A defined order, whatever the file system lists first.
    cJNDirectory::AlphabetizeEntryList(names);

    uint32 count = 0;
    for (const cJNString& name : names) {
        if (!IsPlainFileName(name))
            continue;
        cJNString path = folder;
        path += name;
        if (loaded.count(path.str()) != 0)
            continue;
        if (IsSwitchedOffByIni(folder, name) || !IsLoadableFile(path))
            continue;
        // Only libraries that actually loaded count.
        if (com->AddLibrary(path))
            ++count;
    }
    return count;
}

bool cVX9App::AddDynamicLibraryByName(const cIKWString& nameIn, cJNString* folderIn, bool ignoreIni) {
    const cJNString name(nameIn);
    if (!IsPlainFileName(name)) {
        MacDebug::MessageToConsole(
            "The code library name \"%s\" is not a plain file name; it was not loaded.",
            platform::ConsoleName(name.ToChar()).c_str());
        return false;
    }
    cJNString folder = folderIn != nullptr ? *folderIn : mAppDirectory;
    EnsureTrailingSlash(folder);
    cJNString path = folder;
    path += name;
    cJNString lowered = name;
    lowered.MakeLower();
    if (!lowered.EndsWith(SZ_PLUGIN_EXTENSION, sizeof(SZ_PLUGIN_EXTENSION) - 1))
        path += SZ_PLUGIN_EXTENSION;
    return AddDynamicLibraryByPath(path, ignoreIni);
}

bool cVX9App::AddDynamicLibraryByPath(const cIKWString& pathIn, bool ignoreIni) {
    cIKWCOM* com = KWCOM();
    const cJNString path(pathIn);
    if (com == nullptr || !cJNFile::FileExists(path))
        return false;
    const uint32 slash = path.RFind("/", kJNStringNPos, true);
    if (slash == kJNStringNPos)
        return false;
    const cJNString folder = path.Left(slash + 1);
    const cJNString name = path.Mid(slash + 1, path.Strlen() - slash - 1);
    cJNString pluginFolder;
    cJNString userPluginFolder;
    GetPluginDirectory(pluginFolder);
    GetUserPluginDirectory(userPluginFolder);
    if (!IsPlainFileName(name) || folder.Find("..", 0, true) != kJNStringNPos ||
        (folder != pluginFolder && folder != userPluginFolder && folder != mAppDirectory)) {
        MacDebug::MessageToConsole(
            "The code library \"%s\" is outside the plug-in folders; it was not loaded.",
            platform::ConsoleName(path.ToChar()).c_str());
        return false;
    }
    if ((!ignoreIni && IsSwitchedOffByIni(folder, name)) || !IsLoadableFile(path))
        return false;
    return com->AddLibrary(path) && IsLibraryLoaded(com, path);
}
