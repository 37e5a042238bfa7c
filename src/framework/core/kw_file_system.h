// The file-system service: where the application lives and where its data and plug-in folders are.
// The application's path is split on first use; the data and plug-in folders come from the section
// "Directories" (keys "Data" and "PlugIn") of the application's ini file beside the program, unless
// the application sets them.
#pragma once

#include "framework/core/jn_system_service.h"
#include "util/system/threads/jn_critical_section.h"
#include "util/text/jn_string.h"

inline constexpr uint32 kIKWFileSystemIID = 0xe0203660;
inline constexpr uint32 kKWFileSystemServiceID = 0x2073215d;
inline constexpr int32 kKWFileSystemServicePriority = 2000000;

class cIKWFileSystem : public cIKWUnknown {
public:
    // Parts of the application's path: drive (always empty), directory (ending in '/'), name and
    // extension (with its '.').
    virtual const char* AppDrive() = 0;
    virtual const char* AppDirectory() = 0;
    virtual const char* AppName() = 0;
    virtual const char* AppExtension() = 0;
    virtual const char* DataDirectory() = 0;
    virtual const char* PlugInDirectory() = 0;
    // Store the folder (with a closing '/' added when it has none); true (and the folder is used
    // from then on) only when it exists.
    virtual bool SetDataDirectory(const cIKWString& path) = 0;
    virtual bool SetPluginDirectory(const cIKWString& path) = 0;
    virtual void GetPluginDirectoryName(cIKWString& out) = 0;
    virtual void SetPluginDirectoryName(const cIKWString& name) = 0;

protected:
    ~cIKWFileSystem() = default;
};

class cKWFileSystem : public cJNSystemService, public cIKWFileSystem {
public:
    cKWFileSystem();
    ~cKWFileSystem() override = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    const char* AppDrive() override;
    const char* AppDirectory() override;
    const char* AppName() override;
    const char* AppExtension() override;
    // The ini's "Data" made absolute against the application directory and ending in '/'; the
    // application directory when there is none.
    const char* DataDirectory() override;
    // The ini's "PlugIn" as written (ending in '/'); the application directory + the plug-in folder
    // name + '/' when there is none.
    const char* PlugInDirectory() override;
    bool SetDataDirectory(const cIKWString& path) override;
    bool SetPluginDirectory(const cIKWString& path) override;
    void GetPluginDirectoryName(cIKWString& out) override;
    void SetPluginDirectoryName(const cIKWString& name) override;

protected:
    // The application's path: the program's folder followed by the application's name (not the
    // executable's own file name), so that the ini file is "<folder>/<application name>.ini".
    // Tests replace it.
    virtual cJNString ApplicationPath();

private:
    void GetAndSplitApplicationPath();
    cJNString IniPath();
    cJNString ReadDirectoriesEntry(const char* key);
    static bool StoreFolder(const cIKWString& path, cJNString& folder);

    cJNCriticalSection mCS;
    bool mDataKnown = false;
    bool mPlugInKnown = false;
    bool mPathSplit = false;
    cJNString mAppDrive;
    cJNString mAppDirectory;
    cJNString mAppName;
    cJNString mAppExtension;
    cJNString mDataDirectory;
    cJNString mPlugInDirectory;
    cJNString mPlugInDirectoryName{"Plugins"};
};
