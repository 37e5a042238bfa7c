#include "framework/core/kw_file_system.h"

#include "os/folders.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_ini_file.h"
#include "util/io/jn_path_utils.h"

namespace {

constexpr const char* kDirectoriesSection = "Directories";

void EndWithSlash(cJNString& path) {
    if (!path.empty() && path[path.Strlen() - 1] != '/')
        path += "/";
}

} // namespace

cKWFileSystem::cKWFileSystem() : cJNSystemService(kKWFileSystemServiceID, kKWFileSystemServicePriority) {}

bool cKWFileSystem::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWFileSystemIID) {
        *out = static_cast<cIKWFileSystem*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

cJNString cKWFileSystem::ApplicationPath() {
    return cJNString(platform::ApplicationPath());
}

void cKWFileSystem::GetAndSplitApplicationPath() {
    if (mPathSplit)
        return;
    // The string forms have no length limit, so a long install path is split whole.
    Splitpath(ApplicationPath(), &mAppDrive, &mAppDirectory, &mAppName, &mAppExtension);
    mPathSplit = true;
}

const char* cKWFileSystem::AppDrive() {
    cJNLock lock(mCS);
    GetAndSplitApplicationPath();
    return mAppDrive.ToChar();
}

const char* cKWFileSystem::AppDirectory() {
    cJNLock lock(mCS);
    GetAndSplitApplicationPath();
    return mAppDirectory.ToChar();
}

const char* cKWFileSystem::AppName() {
    cJNLock lock(mCS);
    GetAndSplitApplicationPath();
    return mAppName.ToChar();
}

const char* cKWFileSystem::AppExtension() {
    cJNLock lock(mCS);
    GetAndSplitApplicationPath();
    return mAppExtension.ToChar();
}

cJNString cKWFileSystem::IniPath() {
    GetAndSplitApplicationPath();
    return mAppDrive + mAppDirectory + mAppName + ".ini";
}

// The entry's text with backslashes (from folders written for another platform) turned into '/';
// empty when the file or the entry is missing.
cJNString cKWFileSystem::ReadDirectoriesEntry(const char* key) {
    cJNIniFile ini(IniPath());
    cJNString value;
    if (!ini.ReadEntry(kDirectoriesSection, key, value))
        value.FromChar("");
    JNAdjustPathSeparators(value);
    return value;
}

const char* cKWFileSystem::DataDirectory() {
    cJNLock lock(mCS);
    if (!mDataKnown) {
        const cJNString value = ReadDirectoriesEntry("Data");
        GetAndSplitApplicationPath();
        const cJNString base = mAppDrive + mAppDirectory;
        if (value.empty() || !ResolvePath(mDataDirectory, value, &base))
            mDataDirectory = base;
        EndWithSlash(mDataDirectory);
        mDataKnown = true;
    }
    return mDataDirectory.ToChar();
}

const char* cKWFileSystem::PlugInDirectory() {
    cJNLock lock(mCS);
    if (!mPlugInKnown) {
        mPlugInDirectory = ReadDirectoriesEntry("PlugIn");
        if (mPlugInDirectory.empty()) {
            GetAndSplitApplicationPath();
            mPlugInDirectory = mAppDrive + mAppDirectory + mPlugInDirectoryName;
        }
        EndWithSlash(mPlugInDirectory);
        mPlugInKnown = true;
    }
    return mPlugInDirectory.ToChar();
}

// A folder as given, ending in '/' like every folder the service hands out; an empty text names no
// folder (the existence test would take it for the root).
bool cKWFileSystem::StoreFolder(const cIKWString& path, cJNString& folder) {
    folder = cJNString(path);
    EndWithSlash(folder);
    return !folder.empty() && cJNDirectory::DoesDirectoryExist(folder);
}

bool cKWFileSystem::SetDataDirectory(const cIKWString& path) {
    cJNLock lock(mCS);
    mDataKnown = StoreFolder(path, mDataDirectory);
    return mDataKnown;
}

bool cKWFileSystem::SetPluginDirectory(const cIKWString& path) {
    cJNLock lock(mCS);
    mPlugInKnown = StoreFolder(path, mPlugInDirectory);
    return mPlugInKnown;
}

void cKWFileSystem::GetPluginDirectoryName(cIKWString& out) {
    cJNLock lock(mCS);
    out.Copy(mPlugInDirectoryName);
}

void cKWFileSystem::SetPluginDirectoryName(const cIKWString& name) {
    cJNLock lock(mCS);
    mPlugInDirectoryName = cJNString(name);
}
