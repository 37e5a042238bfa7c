// The application interface: what other components ask of the game's application object, reached
// through QP::spVX9. Types of subsystems that are not part of this header's own layer are only
// forward-declared, so that including it stays cheap.
#pragma once

#include "ground/kw_unknown.h"

class cIKWPersistDBSegment;
class cIKWString;
class cJNString;
class cIKWWin;
class cIKWCheatCodeManager;
class cIVX9Nation;
class cIVX9Region;
class cIVX9RegionalCity;
class cIVX9City;
class cIVX9RenderProperties;
class cIKWDravoFactory;
class cIVXStringDetokenizer;
class cIQPWinLocationSaver;
class cIVX9GlyphTextureManager;
class cIVXLua;
class cVX9FeatureManager;
class cVX9TutorialRegistry;
template <class T> class cJNAutoRefCount;
struct VX9Preferences;
struct VX9VideoPreferences;
struct VX9NewCitySpecification;

inline constexpr uint32 kIVX9AppIID = 0x26ce01c0;

// Application state values (GetAppState).
inline constexpr uint32 kVX9AppStateNoGame = 0;
inline constexpr uint32 kVX9AppStateRegion = 1;
inline constexpr uint32 kVX9AppStateCity = 2;

class cIVX9App : public cIKWUnknown {
public:
    virtual bool OnIdle(uint32 pass) = 0;
    virtual bool RunMessageServerPump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) = 0;
    virtual bool RunMessageServer2Pump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) = 0;

    // City requests: each asks the player what is needed, then acts (see cVX9App).
    virtual bool RequestNewCity(cJNAutoRefCount<cIVX9RegionalCity>* regionalCity) = 0;
    virtual bool RequestLoadCity() = 0;
    virtual bool RequestCloseCity(bool confirm) = 0;
    virtual bool RequestSaveCity(bool notify, bool saveFlag) = 0;
    virtual bool RequestQuit(bool confirm, bool save) = 0;
    virtual bool RequestQuitFromRegion(bool confirm) = 0;
    virtual bool RequestGoToRegionView(bool confirm) = 0;
    virtual bool LoadCity(const cJNString& path, cJNAutoRefCount<cIVX9RegionalCity>* regionalCity) = 0;
    virtual bool CloseCity() = 0;
    // The save flag travels to the save messages' listeners.
    virtual bool SaveCity(bool saveFlag) = 0;
    virtual bool SaveCity(const cJNString& path, bool saveFlag) = 0;
    // While an obliterated city is rebuilt, the saved snapshot of what its components keep; else null.
    virtual cIKWPersistDBSegment* GetObliterationSegment() = 0;

    // Preferences and options.
    virtual bool SavePreferences() = 0;
    virtual bool EnableFullGamePauseOnAppFocusLoss(bool enable) = 0;
    virtual bool ApplyVideoPreferences(const VX9VideoPreferences& video) = 0;
    virtual bool GetAutoVideoPreferences(VX9VideoPreferences* video) = 0;
    virtual bool GetDebugFunctionalityEnabled() = 0;
    virtual bool SetDebugFunctionalityEnabled(bool enable) = 0;
    virtual bool GetPopupDialogsEnabled() = 0;
    virtual bool SetPopupDialogsEnabled(bool enable) = 0;

    // State and names.
    virtual uint32 GetAppState() const = 0;
    virtual cIKWWin* GetMainWindow() = 0;
    virtual void GetAppName(cIKWString& out) = 0;
    virtual void GetAppIniFileName(cIKWString& out) const = 0;
    virtual void GetAppIniFilePath(cIKWString& out) const = 0;
    virtual void GetAppPreferencesFileName(cIKWString& out) const = 0;
    virtual void GetAppPreferencesFilePath(cIKWString& out) const = 0;

    // Game-wide objects, returned without a reference.
    virtual cVX9FeatureManager* GetFeatureManager() = 0;
    virtual cIKWCheatCodeManager* GetCheatCodeManager() = 0;
    virtual cIVX9Nation* GetNation() = 0;
    virtual cIVX9Region* GetRegion() = 0;
    virtual cIVX9RegionalCity* GetRegionalCity() = 0;
    virtual cIVX9City* GetCity() = 0;
    virtual VX9Preferences* GetPreferences() = 0;
    virtual VX9NewCitySpecification* GetNewCitySpecification() = 0;
    virtual cIKWUnknown* GetDebugConsole() = 0;
    virtual cIKWDravoFactory* GetDravoFactory() = 0;
    virtual cIVXStringDetokenizer* GetStringDetokenizer() = 0;
    virtual cIQPWinLocationSaver* GetWinLocationSaver() = 0;
    virtual cIVX9RenderProperties* GetRenderProperties() = 0;
    virtual cIVX9GlyphTextureManager* GetGlyphTextureManager() = 0;
    virtual cIVXLua* GetLuaInterpreter() = 0;
    virtual cVX9TutorialRegistry* GetTutorialRegistry() = 0;
    virtual bool IsRunFirstTimeAfterInstall() = 0;

    // Folders; each ends in '/'.
    virtual void GetAppDirectory(cIKWString& out) = 0;
    virtual void GetCDAppDirectory(cIKWString& out) = 0;
    // A language selector of 0 or more appends the current language's folder.
    virtual void GetDataDirectory(cIKWString& out, int32 language) = 0;
    virtual void GetCDDataDirectory(cIKWString& out, int32 language) = 0;
    virtual void GetPluginDirectory(cIKWString& out) = 0;
    virtual void GetCDPluginDirectory(cIKWString& out) = 0;
    virtual void GetSkuSpecificDirectory(cIKWString& out) = 0;
    virtual void GetUserDataDirectory(cIKWString& out) = 0;
    virtual void GetUserPluginDirectory(cIKWString& out) = 0;
    virtual void GetRegionsDirectory(cIKWString& out) = 0;
    virtual void GetMyVellDirectory(cIKWString& out) = 0;
    virtual void GetAlbumDirectory(cIKWString& out) = 0;
    virtual void GetHTTPCacheDirectory(cIKWString& out) = 0;
    virtual void GetTempDirectory(cIKWString& out) = 0;
    virtual void GetExceptionReportsDirectory(cIKWString& out) = 0;
    virtual void GetTestScriptDirectory(cIKWString& out) = 0;

    // Libraries and shutdown callbacks.
    virtual bool AddDynamicLibraryByName(const cIKWString& name, cJNString* folder, bool ignoreIni) = 0;
    virtual bool AddDynamicLibraryByPath(const cIKWString& path, bool ignoreIni) = 0;
    virtual bool RegisterShutdownCallbackFunction(bool (*function)(void*), void* data) = 0;
    virtual bool UnregisterShutdownCallbackFunction(bool (*function)(void*), void* data) = 0;

protected:
    ~cIVX9App() = default;
};
