// The application's folders and file names, the check of the application ini file's "Directories"
// section, the registration of installed languages and the search for test scripts.
#include "app/app_names.h"
#include "app/vx9_app.h"

#include "framework/commands/user_data_path.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_file_system.h"
#include "os/folders.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"
#include "util/io/jn_path_utils.h"
#include "util/io/vx9_directories.h"
#include "util/system/language/kw_language_manager.h"

namespace {

void CurrentLanguageFolderName(cJNString& name) {
    name.FromChar("");
    if (cIKWLanguageManager* lm = JN::LM())
        lm->GetLanguageDirectoryName(name, 0);
    if (name.empty())
        name = "English";
}

// Fills a derived user folder on first use and keeps it for the run.
void DerivedUserFolder(cVX9App& app, cJNString& field, const char* name, cIKWString& out) {
    if (field.empty()) {
        app.GetUserDataDirectory(field);
        field += name;
        field += "/";
    }
    out.Copy(field);
}

} // namespace

void cVX9App::GetAppDirectory(cIKWString& out) {
    out.Copy(mAppDirectory);
}

void cVX9App::GetCDAppDirectory(cIKWString& out) {
    out.Copy(mCDAppDirectory);
}

void cVX9App::GetDataDirectory(cIKWString& out, int32 language) {
    cJNString path = mDataDirectory;
    if (language >= 0) {
        cJNString name;
        CurrentLanguageFolderName(name);
        path += name;
        path += "/";
    }
    out.Copy(path);
}

void cVX9App::GetCDDataDirectory(cIKWString& out, int32 language) {
    cJNString path = mCDDataDirectory;
    if (language >= 0 && !path.empty()) {
        cJNString name;
        CurrentLanguageFolderName(name);
        path += name;
        path += "/";
    }
    out.Copy(path);
}

void cVX9App::GetPluginDirectory(cIKWString& out) {
    if (mPluginDirectory.empty() && !mDataDirectory.empty()) {
        mPluginDirectory = mDataDirectory;
        mPluginDirectory += "Plugins/";
    }
    out.Copy(mPluginDirectory);
}

void cVX9App::GetCDPluginDirectory(cIKWString& out) {
    if (mCDPluginDirectory.empty() && !mCDDataDirectory.empty()) {
        mCDPluginDirectory = mCDDataDirectory;
        mCDPluginDirectory += "Plugins/";
    }
    out.Copy(mCDPluginDirectory);
}

void cVX9App::GetSkuSpecificDirectory(cIKWString& out) {
    if (mSkuDirectory.empty() && !mDataDirectory.empty()) {
        mSkuDirectory = mDataDirectory;
        mSkuDirectory += "Sku_Data/";
    }
    out.Copy(mSkuDirectory);
}

void cVX9App::GetUserDataDirectory(cIKWString& out) {
    if (mUserDataDirectory.empty())
        VX9GetUserDataDirectory(mUserDataDirectory, true);
    out.Copy(mUserDataDirectory);
}

void cVX9App::GetUserPluginDirectory(cIKWString& out) {
    DerivedUserFolder(*this, mUserPluginDirectory, "Plugins", out);
}
void cVX9App::GetRegionsDirectory(cIKWString& out) {
    DerivedUserFolder(*this, mRegionsDirectory, "Regions", out);
}
void cVX9App::GetMyVellDirectory(cIKWString& out) {
    DerivedUserFolder(*this, mMyVellDirectory, "MyVell", out);
}
void cVX9App::GetAlbumDirectory(cIKWString& out) {
    DerivedUserFolder(*this, mAlbumDirectory, "Albums", out);
}
void cVX9App::GetHTTPCacheDirectory(cIKWString& out) {
    DerivedUserFolder(*this, mHTTPCacheDirectory, "HTTPCache", out);
}
void cVX9App::GetTempDirectory(cIKWString& out) {
    DerivedUserFolder(*this, mTempDirectory, "Temp", out);
}
void cVX9App::GetExceptionReportsDirectory(cIKWString& out) {
    DerivedUserFolder(*this, mExceptionReportsDirectory, "Exception Reports", out);
}

void cVX9App::GetTestScriptDirectory(cIKWString& out) {
    if (mTestScriptDirectory.empty()) {
        mTestScriptDirectory = mDataDirectory;
        mTestScriptDirectory += "Scripts/TestScripts/";
    }
    out.Copy(mTestScriptDirectory);
}

void cVX9App::GetAppIniFileName(cIKWString& out) const {
    cJNString name = mAppName.empty() ? cJNString(SZ_DEFAULT_APP_TITLE) : mAppName;
    name += ".ini";
    out.Copy(name);
}

void cVX9App::GetAppIniFilePath(cIKWString& out) const {
    cJNString name;
    GetAppIniFileName(name);
    cJNString path = mAppDirectory;
    path += name;
    if (!cJNFile::FileExists(path)) {
        path = mUserDataDirectory;
        path += name;
    }
    out.Copy(path);
}

void cVX9App::GetAppPreferencesFileName(cIKWString& out) const {
    cJNString name = mAppName.empty() ? cJNString(SZ_DEFAULT_APP_TITLE) : mAppName;
    name += ".cfg";
    out.Copy(name);
}

void cVX9App::GetAppPreferencesFilePath(cIKWString& out) const {
    cJNString name;
    GetAppPreferencesFileName(name);
    cJNString path = mUserDataDirectory;
    path += name;
    out.Copy(path);
}

void cVX9App::FindAndPossiblyFixIniFiles() {
    if (mIniFilesChecked)
        return;
    mIniFilesChecked = true;
    cIKWFileSystem* fs = JN::FS();
    if (fs == nullptr)
        return;
    const cJNString appDirectory(fs->AppDirectory());
    cJNString iniName;
    GetAppIniFileName(iniName);
    cJNString iniPath = appDirectory;
    iniPath += iniName;

    bool ok = false;
    if (cJNFile::FileExists(iniPath)) {
        cJNIniFile ini(iniPath);
        cJNString value;
        if (ini.ReadEntry(cJNString("Directories"), cJNString("Data"), value)) {
            cJNString folder = appDirectory;
            folder += value;
            ok = cJNDirectory::DoesDirectoryExist(folder);
            if (ok && ini.ReadEntry(cJNString("Directories"), cJNString("PlugIn"), value)) {
                folder = appDirectory;
                folder += value;
                ok = cJNDirectory::DoesDirectoryExist(folder);
            }
        }
        ini.Close();
    }
    if (!ok)
        ok = cJNDirectory::DoesDirectoryExist(cJNString(fs->DataDirectory())) &&
             cJNDirectory::DoesDirectoryExist(cJNString(fs->PlugInDirectory()));
    cJNString data, plugin;
    if (!ok && FindDataAndPluginDirectories(data, plugin)) {
        fs->SetDataDirectory(data);
        fs->SetPluginDirectory(plugin);
    }
}

bool cVX9App::FindDataAndPluginDirectories(cJNString&, cJNString&) {
    return false;
}

void cVX9App::DisplayStartupInformation() {}

void cVX9App::FindAndRegisterAllAvailableLanguages() {
    cIKWLanguageManager* lm = JN::LM();
    if (lm == nullptr)
        return;
    for (uint32 id = 1; id <= 44; ++id) {
        cJNString name;
        if (!lm->GetLanguageDirectoryName(name, id) || name.empty())
            continue;
        cJNString folder = mDataDirectory;
        folder += name;
        folder += "/";
        cJNString strings = folder;
        strings += "*.str*";
        cJNString packed = folder;
        packed += "*.dat";
        if (cJNDirectory::DoesAnyEntryExistThatMatchesPattern(strings) ||
            cJNDirectory::DoesAnyEntryExistThatMatchesPattern(packed))
            lm->AddAvailableLanguage(id);
    }
}

bool cVX9App::FindTestScript(cJNString& path) {
    // A script named on the command line is looked for inside the user data folder and then in the
    // game's own test-script folder; a name that climbs out of those ("..", an absolute path
    // elsewhere) is refused.
    const cJNString name = path;
    cJNString candidate;
    if (VX9GetUserDataFilePath(name, candidate)) {
        path = candidate;
        if (cJNFile::FileExists(path))
            return true;
    }
    if (name.empty() || IsFullPath(name) || name.Find("..", 0, true) != kJNStringNPos)
        return false;
    cJNString folder;
    GetTestScriptDirectory(folder);
    path = folder;
    path += name;
    return cJNFile::FileExists(path);
}
