// The game's application object: the one object the framework runs. Its phases create the
// class-factory directors and the built-in system services, load code plug-ins, read the player's
// preferences and switches, register the data folder's packed files with the resource manager, and
// on quit shut all of that down again and save the preferences. It owns the game-wide managers and
// answers for every folder the game uses.
//
// Managers of subsystems that are not part of this program yet are made through the object model
// by class id; while their classes cannot be made, the object model says so on the console and the
// application goes on without them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/app_resource_status.h"
#include "app_interface/vx9_app_interface.h"
#include "city/city/vx9_city_host.h"
#include "framework/core/kw_app.h"
#include "ground/auto_ref_count.h"
#include "framework/messages/kw_message.h"
#include "framework/messages/kw_message2.h"
#include "os/single_instance_lock.h"
#include "util/system/time/jn_timer.h"
#include "util/text/jn_string.h"

class cIVX9ConfigRuleManager;
class cVX9GlyphTextureManager;

class cVX9AdviceGameHost;
class cVX9MissingPluginDataReporter;
class cVX9View3DWin;
class cVX9AppCommandServices;
class cIKWCOMLibrary;
class cIKWIStream;
class cIKWMessage2;
class cIKWOStream;
class cIKWPersistDBSegment;
class cIKWWinToolTipMgr;
class cKWCommandSystemSupport;
class cVX9TutorialRegistry;
class cWinVX9App;
class cVX9AppRegion;
struct VX9NewCitySpecification;

inline constexpr uint32 kCIVX9AppAltIID = 0xca263481;

// Application messages.
inline constexpr uint32 kMsgVX9AppPreInit = 0x28e9397a;
inline constexpr uint32 kMsgVX9AppInited = 0x28e9397b;
inline constexpr uint32 kMsgVX9AppShuttingDown = 0x28e9397c;
inline constexpr uint32 kMsgVX9AppShutDown = 0x28e9397d;
inline constexpr uint32 kMsgVX9AppTimer = 0xba44eb51;
inline constexpr uint32 kMsgVX9CodePluginsAdded = 0xa42396c6;
inline constexpr uint32 kMsgVX9QuitRequest = 0x29a89b05;
// Sent by the region's obliteration when the open city is to be rebuilt from what it keeps.
inline constexpr uint32 kMsgVX9ObliterateCity = 0xea65224e;
inline constexpr uint32 kMsgVX9PreferencesChanged = 0x231bbf91;
// The legacy message that asks the application to quit, as the window's close box does.
inline constexpr uint32 kMsgVX9LegacyQuit = 0xc7aa61c6;

// The application's cheat codes: background game pause ("XJ"), fault-report test
// ("MakeFaultReport"), forced idle processing ("PushQuiet").
inline constexpr uint32 kVX9CheatBackgroundPause = 0x2ab5c431;
inline constexpr uint32 kVX9CheatFaultReport = 0x2b60e45b;
inline constexpr uint32 kVX9CheatForcedIdle = 0x8b6d4f8d;


// The application is also the host of the cities it makes (debug functions, the city being rebuilt
// from an obliterated one, message delivery).
class cVX9App : public cIKWMessageTarget,
                public cIKWMessageTarget2,
                public cIVX9App,
                public cIVX9CityHost,
                public cKWApp {
public:
    explicit cVX9App(const char* moduleName);
    ~cVX9App() override;
    cVX9App(const cVX9App&) = delete;
    cVX9App& operator=(const cVX9App&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cKWApp::AddRef(); }
    uint32 Release() override { return cKWApp::Release(); }

    // Phases.
    bool PreFrameWorkInit() override;
    bool Init() override;
    bool PostFrameWorkInit() override;
    bool PreFrameWorkShutdown() override;
    bool Shutdown() override;
    bool OnTick(uint32) override { return true; }
    bool LoadRegistry() override;

    // Messages and idle work.
    bool DoMessage(cKWMessage& message) override;
    bool DoMessage(cIKWMessage2* message) override;
    bool OnIdle(uint32 pass) override;
    bool RunMessageServerPump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) override;
    bool RunMessageServer2Pump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) override;
    bool EnableFullGamePauseOnAppFocusLoss(bool enable) override;
    void GainLoseFocus(bool gained);
    void FullGamePause(bool pause);
    bool IsFullGamePaused() const { return mFullPause; }
    // How many times the framework's idle list reached the application.
    uint32 GetIdleCallCount() const { return mIdleCalls; }
    void DoFatalExceptionProcessing();
    // The display has gone: nothing can be shown or asked any more, and the process ends when this
    // returns. The open city is saved as it stands and the preferences with it.
    void KeepWorkAtDisplayLoss();
    // Runs the outside uploader from the application directory; false when it is not there.
    bool LaunchExceptionReportUploader();
    bool PostVX9AppMessage(uint32 type, bool post);

    // The city's life cycle (city_life/): the requests ask the player what is needed, then create,
    // load, save or close the city, go back to the region or quit.
    bool RequestNewCity(cJNAutoRefCount<cIVX9RegionalCity>* slot) override;
    bool RequestLoadCity() override;
    bool RequestCloseCity(bool confirm) override;
    bool RequestSaveCity(bool notify, bool saveFlag) override;
    bool RequestQuit(bool confirm, bool save) override;
    bool RequestQuitFromRegion(bool confirm) override;
    bool RequestGoToRegionView(bool confirm) override;
    virtual bool NewCity();
    bool CloseCity() override;
    bool PartialCloseCity();
    virtual bool Quit();
    bool DoLoadCityUI(cJNString& path);
    // The new-city dialog's message filter; true when the message was taken.
    bool DoMessage(cIKWWin* window, cKWMessage& message);

    // Saved cities (city_life/).
    bool SaveCity(bool saveFlag) override;
    bool SaveCity(const cJNString& path, bool saveFlag) override;
    bool LoadCity(const cJNString& path, cJNAutoRefCount<cIVX9RegionalCity>* slot) override;
    bool Write(cIKWOStream& stream, cIKWPersistDBSegment* segment);
    bool Read(cIKWIStream& stream, cIKWPersistDBSegment* segment);
    // Rebuilds the open city from what it keeps. The snapshot of the kept data is read back through
    // `readSnapshot` (the saved-city reader when null) before the city closes, so that a snapshot
    // that cannot be read leaves the city open as it was.
    using tSnapshotReader = cIKWPersistDBSegment* (*)(const cJNString& path);
    bool DoCityObliteration(tSnapshotReader readSnapshot = nullptr);
    bool SaveCityForObliteration(const cJNString& path);
    void RegisterCityDBSegment(const cJNString& path);
    void RegisterCityDBSegment(cIKWPersistDBSegment* segment);
    void UnregisterCityDBSegment();
    bool DoImportTerrainFileRequestor(cJNString& path);
    cIKWPersistDBSegment* GetObliterationSegment() override { return mpObliterationSegment; }
    cIKWPersistDBSegment* GetObliteratedCitySegment() override { return mpObliterationSegment; }
    // The open city's saved file while it is registered with the resource manager, or null.
    cIKWPersistDBSegment* GetCityDBSegment() const { return mpCityDBSegment; }
    // A city message on message server 2, posted or sent: `city` in void 1 and as the message's
    // object, data 2 and 3 as given. False, and nothing sent, without a city or message server 2.
    bool PostCityMessage(cIVX9City* city, uint32 type, uint32 data2, uint32 data3, bool post);
    // The same for the open city; false while none is open.
    bool PostCityMessage(uint32 type, uint32 data2, uint32 data3, bool post);

    // Preferences.
    bool ReadPreferences();
    bool SavePreferences() override;
    void ReadCommandLine();
    void DoPreferencesChanged(bool atStartup);
    bool ApplyVideoPreferences(const VX9VideoPreferences& video) override;
    bool GetAutoVideoPreferences(VX9VideoPreferences* video) override;
    // The graphics configuration rules, made by class id on the first call and kept until shutdown
    // (the video settings ask them again after start-up); null when no class offers them.
    cIVX9ConfigRuleManager* ConfigRules();
    bool GetDebugFunctionalityEnabled() override { return mDebugFunctionality; }
    bool SetDebugFunctionalityEnabled(bool enable) override {
        mDebugFunctionality = enable;
        return true;
    }
    bool GetPopupDialogsEnabled() override { return mPopupDialogs; }
    bool SetPopupDialogsEnabled(bool enable) override {
        mPopupDialogs = enable;
        return true;
    }
    uint32 GetDriverOverride() const { return mDriverOverride; }

    // State, names, objects.
    uint32 GetAppState() const override { return mAppState; }
    // The window manager's main window, null while there is none.
    cIKWWin* GetMainWindow() override;
    // The top-level game window, null before WindowSetup and after WindowShutdown.
    cWinVX9App* GetGameWindow() const { return mpGameWindow; }
    // The toolkit's tool-tip manager, from Init to Shutdown (null before, after, and when it could
    // not start).
    cIKWWinToolTipMgr* GetToolTipManager() const { return mpToolTipManager; }
    void GetAppName(cIKWString& out) override;
    void GetAppIniFileName(cIKWString& out) const override;
    void GetAppIniFilePath(cIKWString& out) const override;
    void GetAppPreferencesFileName(cIKWString& out) const override;
    void GetAppPreferencesFilePath(cIKWString& out) const override;
    cVX9FeatureManager* GetFeatureManager() override { return mpFeatureManager; }
    cIKWCheatCodeManager* GetCheatCodeManager() override { return mpCheatCodeManager; }
    // The nation is read from the Regions folder when it is first asked for.
    cIVX9Nation* GetNation() override;
    cIVX9Region* GetRegion() override;
    cIVX9RegionalCity* GetRegionalCity() override;
    cIVX9City* GetCity() override { return mpCity; }
    VX9Preferences* GetPreferences() override { return mpPreferences.get(); }
    VX9NewCitySpecification* GetNewCitySpecification() override { return mpNewCitySpecification.get(); }
    // Null before Init and after Shutdown.
    cVX9MissingPluginDataReporter* GetMissingPluginReporter() const { return mpMissingPluginReporter; }
    cIKWUnknown* GetDebugConsole() override { return nullptr; }
    cIKWDravoFactory* GetDravoFactory() override { return mpDravoFactory; }
    cIVXStringDetokenizer* GetStringDetokenizer() override { return mpStringDetokenizer; }
    cIQPWinLocationSaver* GetWinLocationSaver() override { return mpWinLocationSaver; }
    cIVX9RenderProperties* GetRenderProperties() override { return mpRenderProperties; }
    cIVX9GlyphTextureManager* GetGlyphTextureManager() override;
    cIVXLua* GetLuaInterpreter() override { return mpLua; }
    cVX9TutorialRegistry* GetTutorialRegistry() override { return nullptr; }
    bool IsRunFirstTimeAfterInstall() override { return mFirstRun; }

    // Folders.
    void GetAppDirectory(cIKWString& out) override;
    void GetCDAppDirectory(cIKWString& out) override;
    void GetDataDirectory(cIKWString& out, int32 language) override;
    void GetCDDataDirectory(cIKWString& out, int32 language) override;
    void GetPluginDirectory(cIKWString& out) override;
    void GetCDPluginDirectory(cIKWString& out) override;
    void GetSkuSpecificDirectory(cIKWString& out) override;
    void GetUserDataDirectory(cIKWString& out) override;
    void GetUserPluginDirectory(cIKWString& out) override;
    void GetRegionsDirectory(cIKWString& out) override;
    void GetMyVellDirectory(cIKWString& out) override;
    void GetAlbumDirectory(cIKWString& out) override;
    void GetHTTPCacheDirectory(cIKWString& out) override;
    void GetTempDirectory(cIKWString& out) override;
    void GetExceptionReportsDirectory(cIKWString& out) override;
    void GetTestScriptDirectory(cIKWString& out) override;
    void FindAndPossiblyFixIniFiles();
    void FindAndRegisterAllAvailableLanguages();
    bool FindTestScript(cJNString& path);
    // Where the data and plug-in folders are when neither the ini file nor the file system service
    // names existing ones. This platform has no other place to look: false, and nothing changes.
    virtual bool FindDataAndPluginDirectories(cJNString& data, cJNString& plugin);
    // A report of the start-up (machine, folders, versions) for the player; this platform shows none.
    virtual void DisplayStartupInformation();

    // Plug-ins. Every code library of the game is a code plug-in: there are no others to add.
    virtual void AddDynamicLibraries();
    uint32 AddCodePlugins(const cJNString& folder);
    bool AddDynamicLibraryByName(const cIKWString& name, cJNString* folder, bool ignoreIni) override;
    bool AddDynamicLibraryByPath(const cIKWString& path, bool ignoreIni) override;
    bool RegisterShutdownCallbackFunction(bool (*function)(void*), void* data) override;
    bool UnregisterShutdownCallbackFunction(bool (*function)(void*), void* data) override;

    // Services and resources.
    void AddCOMDirectors();
    void AddSystemServices();
    // Puts a code plug-in's class in place of a built-in service it overrides (same class id).
    uint32 ReplaceServicesFromPlugins();
    bool SetupResources();
    static void RegisterDBSegmentCallback(const cJNString& key, const cJNString& value, void* context);
    static void RegisterDBSegmentDirectoryFilesCallback(const cJNString& key, const cJNString& value,
                                                        void* context);
    static void CreateDBSegmentCallback(const cIKWString& key, const cIKWString& value, void* application);

    // The graphic system's side of start-up (app_video.cpp): its settings before the services start,
    // the display handed to it from the video preferences, and the driver and video options once it
    // runs. False from InitGraphics when the game's window could not be opened; the player has been
    // told what is missing.
    void SetUpGraphicSystem();
    // The window toolkit's colours, fonts, bitmaps, cursors and texts (win_ctrl_mgr_setup.cpp), and
    // the top-level game window under the main window (the game window shows the first screen).
    void SetupWinCtrlMgr();
    // The toolkit keeps what SetupWinCtrlMgr gave it until the framework shuts it down: nothing to
    // undo here.
    virtual void ShutdownWinCtrlMgr();
    // The window location saver and the tool-tip manager: made by class id (or directly when the
    // object model has no maker), started, and shut down and let go of at exit.
    void CreateWinLocationSaver();
    void ShutdownWinLocationSaver();
    void StartToolTipManager();
    void ShutdownToolTipManager();
    // The glyph textures of the 3D view's text, the default string detokenizer and the Lua script
    // object: made in Init (the detokenizer and the Lua object by class id first, so that a code
    // plug-in may put its own in their place), let go of in Shutdown or, after a start-up that
    // failed half-way, in the destructor.
    void CreateTextAndScriptObjects();
    void ReleaseTextAndScriptObjects();
    void ReleaseRenderProperties();
    bool WindowSetup();
    bool WindowShutdown();
    void SetUpDisplay(VX9Preferences& prefs);
    bool InitGraphics();
    // Once the game's window is up: when the mode the player's preferences (and switches) asked for
    // is not the one the display gave, what the configuration dialog tells the player as it opens
    // (the game window opens it then, as the "configure" switch does). Empty when the mode is the
    // one asked for, or when nothing was stored yet (a first start asks for the default mode).
    const std::string& StoredModeRefusal() const { return mStoredModeRefusal; }

    // Resolution helpers of the start-up switches.
    bool IsStartupResolutionOK(uint32 width, uint32 height) const;
    void FixStartupResolutionValuesIfNeeded(uint32& width, uint32& height) const;

    // Where the game's data lives when no ini entry names it; the shell sets it before Main (the
    // data folder beside the program). Empty keeps the file-system service's own answer.
    void SetStartupDataDirectory(const cJNString& path) { mStartupDataDirectory = path; }

private:
    friend struct tVX9AppTestAccess;

    // SavePreferences without its answer to running out of memory.
    bool SavePreferencesFile();
    void ApplyDebugLevelSwitch();
    void ApplyLogSwitches();
    void RunStartupScripts();
    bool BuildAlphaTables();
    void SetupFolderWatchers();
    // Starts the city view when a city is open (stops it when none is) and draws one frame.
    void DrawCityView();
    void CloseResourceSegments();
    // Notes whether a platform quit (the window closed, a termination asked for) came while the
    // city that has just opened was being made.
    void NoteQuitWhileCityOpened();
    // Posts the deferred quit to the application itself (Quit runs when it is delivered; at once
    // without message server 2), once the player has been asked what becomes of the open city.
    bool PostQuitRequest();

    using tShutdownCallback = std::pair<bool (*)(void*), void*>;

    // Counts an operation on the city or its file as under way while it lives.
    class cCityWork {
    public:
        explicit cCityWork(uint32& depth) : mDepth(depth) { ++mDepth; }
        ~cCityWork() { --mDepth; }
        cCityWork(const cCityWork&) = delete;
        cCityWork& operator=(const cCityWork&) = delete;

    private:
        uint32& mDepth;
    };

    uint32 mAppState = kVX9AppStateNoGame;
    cWinVX9App* mpGameWindow = nullptr; // one reference
    bool mQuitFlag = false;
    // The open city was founded or loaded while the window was being closed (or the game asked to
    // end): the player has not seen it, and the quit that follows does not save it.
    bool mCityUnseenAtQuit = false;
    // A quit is posted for the open city, which was saved for it or is left unsaved as the player
    // answered: nothing saves it again before the quit closes it.
    bool mCityLeftForQuit = false;
    // The save a quit asked for failed and the city is still open: the next quit asks whether to
    // save first, so that the player may go on without saving (with nobody to ask, it saves when it
    // can and quits either way). Until the city saves or closes.
    bool mQuitSaveFailed = false;
    // A quit's save is under way: should it fail, the failure counts as the quit's before its notice
    // is shown, so that a quit asked while the notice is up is the quit after the failed one. The
    // notice then also says what the quit does (the text's instance, 0 while no quit saves).
    uint32 mSavingForQuit = 0;
    // How many operations on the city or its file are under way (a save, a load, a founding, a
    // close); while one is, the open city is not in a state to be saved.
    uint32 mCityWorkDepth = 0;
    // While a save delivers what was posted before it, a quit request waits: it is posted again and
    // comes once the save is over, as it would have without the delivery.
    bool mHoldQuitRequests = false;
    // The file the last successful save of this run wrote; the load request reads it.
    cJNString mLastSavedCityPath;
    // The system's error number behind the last failed save (a full disk, no descriptor left), 0
    // when it failed for no system reason; the player is told it.
    int mLastSaveError = 0;
    // The file the last save wrote or tried to write (the folder when it could not make that),
    // empty when it got no further than the city: a failed save's notice names it.
    cJNString mLastSaveTriedPath;

    // The open city (one reference), the region screen's slot of its tile (not owned), its saved
    // file while registered (one reference) and, only while an obliterated city is rebuilt, the
    // snapshot of what it keeps (not owned).
    cIVX9City* mpCity = nullptr;
    cJNAutoRefCount<cIVX9RegionalCity>* mpRegionalCitySlot = nullptr;
    cIKWPersistDBSegment* mpCityDBSegment = nullptr;
    cIKWPersistDBSegment* mpObliterationSegment = nullptr;
    std::unique_ptr<VX9NewCitySpecification> mpNewCitySpecification;

    // Application name and folders; every folder ends in '/'.
    cJNString mAppName;
    cJNString mAppDirectory;
    cJNString mCDAppDirectory;
    cJNString mDataDirectory;
    cJNString mCDDataDirectory;
    cJNString mPluginDirectory;
    cJNString mCDPluginDirectory;
    cJNString mSkuDirectory;
    cJNString mUserDataDirectory;
    cJNString mUserPluginDirectory;
    cJNString mRegionsDirectory;
    cJNString mMyVellDirectory;
    cJNString mAlbumDirectory;
    cJNString mHTTPCacheDirectory;
    cJNString mTempDirectory;
    cJNString mExceptionReportsDirectory;
    cJNString mTestScriptDirectory;
    cJNString mStartupDataDirectory;
    bool mIniFilesChecked = false;

    cVX9FeatureManager* mpFeatureManager = nullptr;
    cIKWCheatCodeManager* mpCheatCodeManager = nullptr;
    // The image load and save factory, made at Init, one reference.
    cIKWDravoFactory* mpDravoFactory = nullptr;
    // Made and started at Init, one reference each. The saver hands its positions back to the
    // preferences when the application saves them at shutdown.
    cIQPWinLocationSaver* mpWinLocationSaver = nullptr;
    cIKWWinToolTipMgr* mpToolTipManager = nullptr;

    cJNTimer mPreferenceSaveTimer{cJNTimer::kMinutes};
    uint32 mPreferenceSavePeriod = 30;
    cJNTimer mResourceCollectionTimer{cJNTimer::kMinutes};
    uint32 mResourceCollectionPeriod = 5;
    cJNTimer mIdleCheckTimer{cJNTimer::kMilliseconds};
    cJNTimer mUserIdleTimer{cJNTimer::kSeconds};
    cJNTimer mAppTimerMessageTimer{cJNTimer::kSeconds};
    uint32 mUserIdleThreshold = 30;
    uint32 mUserIdleRepeatStep = 5;

    std::unique_ptr<VX9Preferences> mpPreferences;
    std::vector<tShutdownCallback> mShutdownCallbacks;
    bool mPauseOnFocusLoss = false;
    bool mFullPause = false;

    cKWCommandSystemSupport* mpWinCommandSupport = nullptr;
    cKWCommandSystemSupport* mpToolCommandSupport = nullptr;
    cKWCommandSystemSupport* mpMiscCommandSupport = nullptr;

    cVX9SingleInstanceLock mInstanceLock;
    bool mDebugFunctionality = false;
    bool mPopupDialogs = true;
    uint32 mDriverOverride = 0;
    // Made at the start of PreFrameWorkInit, before the preferences and the command line that set
    // them; let go of at the end of Shutdown.
    cIVX9RenderProperties* mpRenderProperties = nullptr; // held
    cIVX9ConfigRuleManager* mpConfigRules = nullptr; // held
    cVX9GlyphTextureManager* mpGlyphTextureManager = nullptr; // held
    cIVXStringDetokenizer* mpStringDetokenizer = nullptr;     // held
    cIVXLua* mpLua = nullptr;                                 // held, open
    bool mConfigRulesAsked = false;
    bool mFirstRun = true;
    // The mode the video preferences asked for before the display's limits were applied to it.
    struct tAskedMode {
        uint32 width = 0;
        uint32 height = 0;
        bool fullScreen = false;
        bool known = false;
    } mAskedMode;
    std::string mStoredModeRefusal;
    // Compares the mode the game opened in with mAskedMode (app_video.cpp).
    void NoteStoredModeRefusal();
    // Why the preferences file that was there could not be read (empty when it was read or is
    // missing); the next save sets that file aside first.
    std::string mUnreadablePreferences;
    // The preferences file could not be opened at all (no descriptor or memory was free): nothing is
    // known of it, so no save replaces it.
    bool mPreferencesNotOpened = false;
    bool mOnIdleList = false;
    uint32 mIdleCalls = 0;
    // The application's side of the text commands and of the advice script functions, installed
    // by Init while it runs.
    std::unique_ptr<cVX9AppCommandServices> mpCommandServices;
    std::unique_ptr<cVX9AdviceGameHost> mpAdviceHost;
    // Tells the player, once each city is ready, of the plug-in packs whose models it lacks.
    cVX9MissingPluginDataReporter* mpMissingPluginReporter = nullptr; // held, started
    // The city view, drawn every idle pass while a city is open and a video mode is set.
    cJNAutoRefCount<cVX9View3DWin> mpCityView; // the city screen and its 3D view
    // The region: the nation, the region screen's maker and the host of its requests.
    std::unique_ptr<cVX9AppRegion> mpRegionLink;
};
