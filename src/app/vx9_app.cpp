#include "app/vx9_app.h"

#include "app/app_names.h"
#include "app/city_life/missing_pack_report.h"
#include "app/city_life/vx9_app_region.h"
#include "app_interface/vx9_new_city_specification.h"
#include "app/city_view/city_view_host.h"
#include "app/commands/advice_game_host.h"
#include "app/commands/app_command_services.h"
#include "app/game/game_window_calls.h"
#include "app/game/vx9_game_utilities.h"
#include "app/platform/start_up.h"
#include "app/qp_hooks.h"
#include "app/seams/vx9_screen_seam.h"
#include "app/settings/command_line_switches.h"
#include "app/settings/script_limit_settings.h"
#include "app/vx9_feature_manager.h"
#include "app/win_ctrl_mgr_setup.h"
#include "app/win_vx9_app.h"
#include "app_interface/vx9_new_city_specification.h"
#include "app_interface/vx9_preferences.h"
#include "city/city/vx9_city_interface.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/kw_misc_command_set.h"
#include "framework/commands/kw_tool_command_set.h"
#include "framework/commands/kw_window_command_set.h"
#include "framework/commands/log/vx9_create_kw_log.h"
#include "framework/commands/user_data_path.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_file_system.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "gameui/lnd_terrain_dialogs.h"
#include "gdriver/gl/mac_display.h"
#include "gfx2d/blit/alpha_blit_system.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "os/alerts.h"
#include "os/file_probes.h"
#include "os/folders.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_segment.h"
#include "platform/desktop/display.h"
#include "props/rules/vx9_config_rule_manager_interface.h"
#include "props/strings/vx_string_detokenizer_default.h"
#include "region/model/vx9_nation.h"
#include "render/glyphs/vx9_glyph_texture_manager.h"
#include "render/properties/vx9_render_properties.h"
#include "script/lua/kw_lua5.h"
#include "script/vx_lua.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"
#include "ui/controls/tips/tool_tip_manager.h"
#include "ui/controls/window_location_saver.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"
#include "util/io/jn_temp_name.h"
#include "util/io/jn_version.h"
#include "util/io/vx9_directories.h"
#include "util/system/language/kw_language_manager.h"
#include "util/system/threads/jn_thread.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_delimited_text.h"
#include "util/text/jn_environment.h"
#include "view/vx9_view3d_win.h"

namespace {

// The message-server-2 types the application subscribes to, in order.
constexpr uint32 kAppMessage2Types[] = {0xfa0c6390, 0x7a104750, kMsgVX9AppTimer, 0x49a780b2, 0xea65224e,
                                        0xcbb5bb45, 0x8bb5bb46, 0xea8ae29a,      0x26d31ec2};

// The application whose user data folder the utility library's confined paths use.
cVX9App* gpUserDataApp = nullptr;

void AppUserDataDirectory(cIKWString& out, bool create) {
    if (gpUserDataApp != nullptr)
        gpUserDataApp->GetUserDataDirectory(out);
    else
        VX9GetUserDataDirectory(out, create);
}

cIKWCmdLine* FrameworkCommandLine() {
    cIKWFrameWork* fw = JNGetFramework();
    return fw != nullptr ? fw->CommandLine() : nullptr;
}

bool SwitchValue(const char* name, cJNString& value) {
    cIKWCmdLine* cmd = FrameworkCommandLine();
    return cmd != nullptr && cmd->IsSwitchPresent(cJNString(name), value, true) && !value.empty();
}

} // namespace

cVX9App::cVX9App(const char* moduleName)
    : cKWApp(moduleName),
      mpNewCitySpecification(std::make_unique<VX9NewCitySpecification>()),
      mpPreferences(std::make_unique<VX9Preferences>()) {
    mPreferenceSaveTimer.Start();
    mResourceCollectionTimer.Start();
    mIdleCheckTimer.Start();
    mUserIdleTimer.Start();
    mAppTimerMessageTimer.Start();
    QP::OnAppCreate(this);
    VX9SetCityHost(this);
    VX9InstallAppGameShellCalls();
}

cVX9App::~cVX9App() {
    VX9RemoveAppGameWindowCalls();
    if (mpRegionLink) {
        mpRegionLink->Remove();
        mpRegionLink.reset();
    }
    mpCommandServices.reset();
    if (mpAdviceHost)
        mpAdviceHost->Remove();
    // A city still open when the application goes away is let go of without its messages.
    UnregisterCityDBSegment();
    if (mpCity != nullptr) {
        cIVX9City* city = mpCity;
        mpCity = nullptr;
        city->Release();
    }
    if (VX9GetCityHost() == static_cast<cIVX9CityHost*>(this))
        VX9SetCityHost(nullptr);
    if (mpDravoFactory != nullptr) {
        if (QP::spGF == mpDravoFactory)
            QP::spGF = nullptr;
        mpDravoFactory->Release();
        mpDravoFactory = nullptr;
    }
    mInstanceLock.Unlock();
    for (cKWCommandSystemSupport** support :
         {&mpMiscCommandSupport, &mpToolCommandSupport, &mpWinCommandSupport}) {
        if (*support != nullptr) {
            (*support)->Shutdown();
            (*support)->Release();
            *support = nullptr;
        }
    }
    // Managers left over from a start-up that failed half-way.
    ReleaseTextAndScriptObjects();
    VX9StopMissingPluginReport(mpMissingPluginReporter);
    LNDRemoveTerrainDialogs();
    ShutdownToolTipManager();
    ShutdownWinLocationSaver();
    if (mpCheatCodeManager != nullptr)
        mpCheatCodeManager->Release();
    if (mpFeatureManager != nullptr)
        mpFeatureManager->Release();
    ReleaseRenderProperties();
    if (gpUserDataApp == this) {
        gpUserDataApp = nullptr;
        JNSetUserDataDirectorySource(nullptr);
    }
    QP::OnAppDestroy(this);
}

void cVX9App::ReleaseRenderProperties() {
    if (mpRenderProperties == nullptr)
        return;
    if (QP::spRenderProperties == mpRenderProperties)
        QP::spRenderProperties = nullptr;
    mpRenderProperties->Release();
    mpRenderProperties = nullptr;
}

bool cVX9App::QueryInterface(uint32 iid, void** out) {
    switch (iid) {
    case kIKWMessageTargetIID:
    case kCIVX9AppAltIID:
        *out = static_cast<cIKWMessageTarget*>(this);
        break;
    case kIKWMessageTarget2IID:
        *out = static_cast<cIKWMessageTarget2*>(this);
        break;
    case kIVX9AppIID:
        *out = static_cast<cIVX9App*>(this);
        break;
    default:
        return cKWApp::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

void cVX9App::ApplyDebugLevelSwitch() {
    cJNString value;
    if (!SwitchValue("DebugLevel", value))
        return;
    value.MakeLower();
    int32 level = 2;
    if (value == cJNString("none"))
        level = 0;
    else if (value == cJNString("logging"))
        level = 1;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->SetDebugLevel(level);
}

namespace {

// What the console adds when a log file named by a switch did not open: the reasons a player can
// act on, or nothing when the system's answer is all there is.
const char* WhyLogFileNotOpened(const cJNString& path) {
    cJNString fullPath;
    std::string systemPath;
    if (!VX9GetUserDataFilePath(path, fullPath) || !JNPathToSystem(fullPath, systemPath))
        return ": only a file in the player's folder can be a log";
    if (platform::SomethingOtherThanAFileAtPath(systemPath.c_str()))
        return ": something other than a file has that name";
    return "";
}

} // namespace

void cVX9App::ApplyLogSwitches() {
    cJNString value;
    if (SwitchValue("KWLog", value)) {
        cJNString fields[kVX9MaxKWLogGroupEntries];
        uint32 count = kVX9MaxKWLogGroupEntries;
        if (JNParseDelimitedText(value.ToChar(), value.Strlen(), ',', fields, count) && count > 0) {
            bool append = false;
            if (fields[count - 1] == cJNString("append")) {
                --count;
                append = true;
            }
            if (count > 0 && fields[count - 1] == cJNString("buffered"))
                --count;
            if (count > 0) {
                cJNString groups;
                for (uint32 i = 1; i < count; ++i) {
                    if (i > 1)
                        groups += ", ";
                    groups += fields[i];
                }
                // The file is confined to the user data folder; a refused path writes no log.
                if (!VX9CreateKWLog(fields[0], groups, true, append))
                    MacDebug::MessageToConsole(
                        "The log file \"%s\" named by the switch KWLog was not opened%s.",
                        platform::ConsoleName(fields[0].ToChar()).c_str(), WhyLogFileNotOpened(fields[0]));
            }
        }
    }

    if (SwitchValue("KWShutdownLog", value)) {
        cJNString path = value;
        cJNString prefix;
        const uint32 comma = value.Find(",", 0, true);
        if (comma != kJNStringNPos) {
            path = value.Left(comma);
            prefix = value.Mid(comma + 1, value.Strlen() - comma - 1);
        }
        path.Trim();
        prefix.Trim();
        if (!path.empty()) {
            if (prefix.empty())
                prefix = "StdOut: ";
            // A path from the command line may only name a file in the user data folder.
            cJNString confined;
            if (!VX9GetUserDataFilePath(path, confined)) {
                MacDebug::MessageToConsole(
                    "The shutdown log \"%s\" lies outside the user data folder; it is not used.",
                    platform::ConsoleName(path.ToChar()).c_str());
            } else {
                cJNFile::Remove(confined);
                JNSetEnvironmentVariable("JNSTD_OUTPUT_FILE_PATH", confined.ToChar());
                JNSetEnvironmentVariable("JNSTD_OUTPUT_PREFIX", prefix.ToChar());
            }
        }
    }
}

bool cVX9App::PreFrameWorkInit() {
    VX9SetupFPU();
    VX9DisableOSMessageBoxAlerts();
    ApplyDebugLevelSwitch();

    // Application name and folders from the program's own path.
    cJNString modulePath;
    if (cJNVersion().GetModulePath(modulePath)) {
        const uint32 slash = modulePath.RFind("/", kJNStringNPos, true);
        if (slash != kJNStringNPos) {
            mAppDirectory = modulePath.Left(slash + 1);
            mAppName = modulePath.Mid(slash + 1, modulePath.Strlen() - slash - 1);
        } else {
            mAppName = modulePath;
        }
        const uint32 dot = mAppName.RFind(".", kJNStringNPos, true);
        if (dot != kJNStringNPos && dot > 0)
            mAppName = mAppName.Left(dot);
    }
    mDataDirectory = mAppDirectory;
    VX9GetUserDataDirectory(mUserDataDirectory, true);
    gpUserDataApp = this;
    JNSetUserDataDirectorySource(&AppUserDataDirectory);

    // The one set of render properties for the run, in place before the command line sets them.
    if (mpRenderProperties == nullptr) {
        mpRenderProperties = new cVX9RenderProperties;
        mpRenderProperties->AddRef();
    }

    // The preferences are those kept in the user data folder the game runs with, so "UserDir" goes
    // first: read from the default folder, they would be saved to the other and never read back.
    if (cIKWCmdLine* cmd = FrameworkCommandLine()) {
        tVX9SwitchState state;
        state.userDataDirectory = mUserDataDirectory;
        state.dataDirectory = mDataDirectory;
        std::string refused;
        if (ApplyUserDirectorySwitch(*cmd, state, &refused))
            mUserDataDirectory = state.userDataDirectory;
        else if (!refused.empty()) {
            // Said once, here: the switches read again below refuse the folder without a word.
            cJNString value;
            cmd->IsSwitchPresent(cJNString("UserDir"), value, true);
            MacDebug::MessageToConsole(
                "The folder \"%s\" of the switch -UserDir is not used: %s; the player's "
                "folder stays \"%s\".",
                platform::ConsoleName(value.ToChar()).c_str(), refused.c_str(),
                platform::ConsoleName(mUserDataDirectory.ToChar()).c_str());
        }
    }
    ReadPreferences();
    ReadCommandLine();

    // Single-instance check: a lock file in the user folder, held for the life of the process.
    cJNString lockPath = mUserDataDirectory;
    lockPath += "Veldrane 4.lock";
    cJNString dummy;
    cIKWCmdLine* cmd = FrameworkCommandLine();
    const bool allowMultiple = cmd != nullptr && cmd->IsSwitchPresent(cJNString("AllowMultipleInstances"));
    if (!mInstanceLock.TryLock(lockPath.str()) && !allowMultiple && !mInstanceLock.IsHeldElsewhere()) {
        // No lock file can be made in the user folder: that says nothing about another copy.
        MacDebug::MessageToConsole("The lock file \"%s\" cannot be made; the check for another running "
                                   "copy of Veldrane 4 is skipped.",
                                   platform::ConsoleName(lockPath.ToChar()).c_str());
    } else if (!mInstanceLock.IsLocked() && !allowMultiple) {
        // A quit asked for meanwhile (SIGTERM, the session ending) ends the wait: the game must not
        // start once the other copy has gone after the player asked this one to stop.
        bool quitAsked = false;
        if (cmd != nullptr && cmd->IsSwitchPresent(cJNString("Restart"))) {
            cJNTimer waited(cJNTimer::kSeconds);
            waited.Start();
            while (waited.GetElapsedTime() < 30 && !mInstanceLock.TryLock(lockPath.str())) {
                if ((quitAsked = platform::QuitRequestPending()))
                    break;
                cJNThread::SleepCurrentThread(200000);
            }
        }
        if (!mInstanceLock.IsLocked()) {
            MacDebug::MessageToConsole(quitAsked
                                           ? "Veldrane 4 was asked to quit while it waited for the other "
                                             "copy to end; it ends now."
                                           : "Another copy of Veldrane 4 is already running.");
            return false;
        }
    }

    AddCOMDirectors();
    AddSystemServices();
    SetUpGraphicSystem();

    // The data folder that start-up found (switch, ini file or beside the program) is the game's.
    if (cIKWFileSystem* fs = JN::FS(); fs != nullptr && !VX9StartUpDataDirectory().empty())
        fs->SetDataDirectory(cJNString(VX9StartUpDataDirectory().c_str()));

    // Folders from the file-system service.
    if (cIKWFileSystem* fs = JN::FS()) {
        mAppDirectory = fs->AppDirectory();
        mDataDirectory = fs->DataDirectory();
        mCDAppDirectory.FromChar("");
        mCDDataDirectory.FromChar("");
        if (mPluginDirectory.empty()) {
            mPluginDirectory = mDataDirectory;
            mPluginDirectory += "Plugins/";
        }
        if (mSkuDirectory.empty()) {
            mSkuDirectory = mDataDirectory;
            mSkuDirectory += "Sku_Data/";
        }
        if (mUserDataDirectory.empty())
            VX9GetUserDataDirectory(mUserDataDirectory, true);
    }

    AddDynamicLibraries();
    AddCodePlugins(cJNString());
    ReplaceServicesFromPlugins();

    ApplyLogSwitches();
    cJNString iniPath;
    GetAppIniFilePath(iniPath);
    VX9ApplyScriptLimitSettings(iniPath);
    FindAndRegisterAllAvailableLanguages();
    DoPreferencesChanged(true);
    return true;
}

bool cVX9App::Init() {
    cIKWFrameWork* fw = JNGetFramework();
    if (fw == nullptr)
        return false;

    // The game's window is the graphic system's canvas; without it the game cannot run.
    if (!InitGraphics())
        return false;

    cJNAutoRefCount<cIKWMessageServer2> ms2;
    fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, ms2.AsPPVoidParam());
    if (ms2)
        PostVX9AppMessage(kMsgVX9AppPreInit, false);

    if (cIKWMessageServer* ms = JN::MS())
        ms->AddNotification(this, kMsgVX9LegacyQuit);
    if (ms2) {
        for (uint32 type : kAppMessage2Types)
            ms2->AddNotification(this, type);
    }

    // Cheat codes.
    auto* cheats = new cKWCheatCodeManager();
    cheats->AddRef();
    mpCheatCodeManager = cheats;
    mpCheatCodeManager->AddNotification(static_cast<cIKWMessageTarget*>(this), 0);
    mpCheatCodeManager->RegisterCheatCode(kVX9CheatBackgroundPause, cJNString("XJ"));
    mpCheatCodeManager->RegisterCheatCode(kVX9CheatFaultReport, cJNString("MakeFaultReport"));
    mpCheatCodeManager->RegisterCheatCode(kVX9CheatForcedIdle, cJNString("PushQuiet"));

    CreateTextAndScriptObjects();

    // The image load and save factory: snapshots, thumbnails and pictures named by path go through it.
    if (mpDravoFactory == nullptr) {
        void* factory = nullptr;
        if (KWCOM()->GetClassObject(kKWDravoFactoryCLSID, kIKWDravoFactoryIID, &factory) && factory != nullptr)
            mpDravoFactory = static_cast<cIKWDravoFactory*>(factory);
        else
            MacDebug::MessageToConsole("No image factory: pictures cannot be loaded or saved.");
    }

    if (!SetupResources()) {
        gbAppResourcesInitializedOK = false;
        cIKWLanguageManager* lm = JN::LM();
        gbAppResourceErrorLanguage = lm != nullptr ? lm->GetCurrentLanguage() : 0;
        return false;
    }

    mpFeatureManager = new cVX9FeatureManager();
    mpFeatureManager->AddRef();
    // Made before the cached pointers are taken, started once they are: the saver loads its
    // positions from the preferences read at start through the cached preferences pointer.
    CreateWinLocationSaver();
    QP::OnAppInit1();
    // Started once the cached pointers are taken: its budget is a render property and it listens
    // on message server 2 for the device coming back.
    if (mpGlyphTextureManager != nullptr)
        mpGlyphTextureManager->Init();
    mpWinLocationSaver->Init();
    mpFeatureManager->Init();
    DisplayStartupInformation();
    SetupWinCtrlMgr();
    StartToolTipManager();
    if (mpMissingPluginReporter == nullptr)
        mpMissingPluginReporter = VX9StartMissingPluginReport();
    LNDInstallTerrainDialogs();
    WindowSetup();
    // On a machine with several displays the player picks one in the game's window, now that the
    // window and its toolkit are up; the window moves there. A cancelled pick keeps this display.
    MacDisplay::RunPendingDisplayChoice();

    QP::OnAppInit2();
    VX9InstallAppGameWindowCalls();
    if (!mpRegionLink)
        mpRegionLink = std::make_unique<cVX9AppRegion>(*this);
    mpRegionLink->Install();
    mpCommandServices = std::make_unique<cVX9AppCommandServices>(*this);
    mpCommandServices->Install();
    mpAdviceHost = std::make_unique<cVX9AdviceGameHost>();
    mpAdviceHost->Install();
    fw->AddToOnIdle(AsIKWSystemService());
    mOnIdleList = true;
    PostVX9AppMessage(kMsgVX9AppInited, false);
    return true;
}

bool cVX9App::PostFrameWorkInit() {
    if (mpWinCommandSupport == nullptr) {
        mpWinCommandSupport = new cKWWinCommandSystemSupport();
        mpWinCommandSupport->AddRef();
        mpWinCommandSupport->Init();
    }
    if (mpToolCommandSupport == nullptr) {
        mpToolCommandSupport = new cKWToolCommandSystemSupport();
        mpToolCommandSupport->AddRef();
        mpToolCommandSupport->Init();
    }
    if (mpMiscCommandSupport == nullptr) {
        mpMiscCommandSupport = new cKWMiscCommandSystemSupport();
        mpMiscCommandSupport->AddRef();
        mpMiscCommandSupport->Init();
    }

    // The text-command port stays off unless switched on; its listener (web access) is not part of
    // this program yet.
    cJNString value;
    if (SwitchValue("NetCommandGenerator", value)) {
        value.MakeLower();
        if (value == cJNString("on") || value == cJNString("enabled"))
            MacDebug::MessageToConsole("The text-command port is not available in this build.");
    }

    // The highest debug level is for a game in a window; full screen it drops to logging.
    cIKWGraphicSystem* graphics = JN::GS();
    cIKWFrameWork* fw = JNGetFramework();
    if (graphics != nullptr && fw != nullptr && graphics->IsFullScreenMode() && fw->GetDebugLevel() == 2)
        fw->SetDebugLevel(1);

    SetupFolderWatchers();
    if (!BuildAlphaTables()) {
        // Blends and shades on such a screen would come out black: the game does not start.
        if (fw != nullptr)
            fw->Quit(1);
        return false;
    }
    RunStartupScripts();
    VX9InstallCityViewHost(true);
    mpCityView = new cVX9View3DWin();
    VX9SetCityViewWindow(mpCityView);
    return true;
}

// The alpha system's tables, for the layout the screen gives its 16-bit buffers. False (said on
// the console, with the type) when the screen hands out a colour type the tables have no layout
// for; without a graphic system or a buffer there is nothing to blend and nothing is built.
bool cVX9App::BuildAlphaTables() {
    cIKWBuffer* buffer = nullptr;
    if (QP::spGS == nullptr || !QP::spGS->CreateBuffer(&buffer) || buffer == nullptr)
        return true;
    bool built = true;
    if (buffer->Init(32, 32, cKWBufferColorType(cKWBufferColorType::kColorTypeDefault16, 16))) {
        const cKWBufferColorType type = buffer->GetColorType();
        built = gfx2d::InitAlphaSystem(type);
        if (!built)
            MacDebug::MessageToConsole("The screen's colour type %u (%u bits per pixel) has no pixel layout "
                                       "for the alpha-blit tables; Veldrane 4 cannot start.",
                                       unsigned(type.type), unsigned(type.bitsPerPixel));
    }
    buffer->Release();
    return built;
}

void cVX9App::SetupFolderWatchers() {
    for (cJNString* folder : {&mPluginDirectory, &mUserPluginDirectory}) {
        cJNString path;
        if (folder == &mPluginDirectory)
            GetPluginDirectory(path);
        else
            GetUserPluginDirectory(path);
        if (!path.empty() && !cJNDirectory::DoesDirectoryExist(path))
            cJNDirectory::CreateDirectoryA(path);
    }
}

bool cVX9App::PreFrameWorkShutdown() {
    // A closed city's last messages (which hold the city) are delivered while their server runs.
    CloseCity();
    RunMessageServer2Pump(100, 500, 5000);
    VX9SetCityViewWindow(nullptr);
    mpCityView = nullptr;
    VX9InstallCityViewHost(false);
    ShutdownWinCtrlMgr();
    // The saver writes its positions into the preferences record, so it goes before they are saved.
    ShutdownWinLocationSaver();
    SavePreferences();
    if (mpConfigRules != nullptr) {
        mpConfigRules->Release();
        mpConfigRules = nullptr;
    }
    for (cKWCommandSystemSupport** support :
         {&mpWinCommandSupport, &mpToolCommandSupport, &mpMiscCommandSupport}) {
        if (*support != nullptr) {
            (*support)->Shutdown();
            (*support)->Release();
            *support = nullptr;
        }
    }
    return true;
}

bool cVX9App::Shutdown() {
    PostVX9AppMessage(kMsgVX9AppShuttingDown, false);
    VX9RemoveAppGameWindowCalls();
    if (mpRegionLink) {
        mpRegionLink->Remove();
        mpRegionLink.reset();
    }
    VX9StopMissingPluginReport(mpMissingPluginReporter);
    LNDRemoveTerrainDialogs();
    ShutdownToolTipManager();
    WindowShutdown();
    cIKWFrameWork* fw = JNGetFramework();
    if (fw != nullptr && mOnIdleList) {
        fw->RemoveFromOnIdle(AsIKWSystemService());
        mOnIdleList = false;
    }

    mpCommandServices.reset();
    if (mpAdviceHost) {
        mpAdviceHost->Remove();
        mpAdviceHost.reset();
    }
    if (mpCheatCodeManager != nullptr) {
        mpCheatCodeManager->RemoveNotification(static_cast<cIKWMessageTarget*>(this), 0);
        mpCheatCodeManager->UnregisterCheatCode(kVX9CheatBackgroundPause);
        mpCheatCodeManager->UnregisterCheatCode(kVX9CheatFaultReport);
        mpCheatCodeManager->UnregisterCheatCode(kVX9CheatForcedIdle);
        mpCheatCodeManager->Release();
        mpCheatCodeManager = nullptr;
        QP::spCCM = nullptr;
    }

    // Shutdown callbacks, in registration order, from a copy so that a callback may unregister.
    const std::vector<tShutdownCallback> callbacks = std::move(mShutdownCallbacks);
    mShutdownCallbacks.clear();
    for (const tShutdownCallback& callback : callbacks)
        callback.first(callback.second);

    if (mpDravoFactory != nullptr) {
        mpDravoFactory->Release();
        mpDravoFactory = nullptr;
        QP::spGF = nullptr;
    }
    ReleaseTextAndScriptObjects();

    if (fw != nullptr) {
        cJNAutoRefCount<cIKWMessageServer2> ms2;
        if (fw->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, ms2.AsPPVoidParam())) {
            for (uint32 type : kAppMessage2Types)
                ms2->RemoveNotification(this, type);
        }
    }
    if (cIKWMessageServer* ms = JN::MS())
        ms->RemoveNotification(this, kMsgVX9LegacyQuit);

    CloseResourceSegments();

    if (mpFeatureManager != nullptr) {
        mpFeatureManager->Shutdown();
        mpFeatureManager->Release();
        mpFeatureManager = nullptr;
        QP::spFeatureManager = nullptr;
    }
    // Only when the shutdown ran without its first phase: the positions can no longer be saved.
    ShutdownWinLocationSaver();
    PostVX9AppMessage(kMsgVX9AppShutDown, false);
    ReleaseRenderProperties();
    // The preferences record stays: other components may still read it through the cached pointer
    // until the application goes away, and saving has already happened.
    return true;
}

void cVX9App::CloseResourceSegments() {
    cIKWFrameWork* fw = JNGetFramework();
    cJNAutoRefCount<cIKWPersistResourceManager> rm;
    if (fw == nullptr || !fw->GetSystemService(kKWPersistResourceManagerServiceID,
                                               kIKWPersistResourceManagerIID, rm.AsPPVoidParam()))
        return;
    const uint32 count = rm->GetSegmentCount();
    for (uint32 i = 0; i < count; ++i) {
        if (cIKWPersistDBSegment* segment = rm->GetSegmentByIndex(i)) {
            segment->Close();
            segment->Shutdown();
        }
    }
}

cIKWWin* cVX9App::GetMainWindow() {
    cIKWWinMgr* windows = JN::WM();
    return windows != nullptr ? windows->GetMainWindow() : nullptr;
}

void cVX9App::SetupWinCtrlMgr() {
    nVX9WinCtrlSetup::tFolders folders;
    folders.plugins = mPluginDirectory;
    folders.data = mDataDirectory;
    nVX9WinCtrlSetup::SetupWinCtrlMgr(folders, FrameworkCommandLine());
    // The tool tips' font is the standard control font.
    if (cIKWWinCtrlMgr* wcm = JN::WCM())
        wcm->SetSystemFont(nVX9WinCtrlSetup::kToolTipFont, wcm->SystemFont(nVX9WinCtrlSetup::kStandardFont));
}

void cVX9App::ShutdownWinCtrlMgr() {}

cIVX9GlyphTextureManager* cVX9App::GetGlyphTextureManager() {
    return mpGlyphTextureManager;
}

void cVX9App::CreateTextAndScriptObjects() {
    if (mpGlyphTextureManager == nullptr) {
        mpGlyphTextureManager = new cVX9GlyphTextureManager;
        mpGlyphTextureManager->AddRef();
    }
    if (mpStringDetokenizer == nullptr) {
        void* made = nullptr;
        if (KWCOM()->GetClassObject(kVXStringDetokenizerCLSID, kIVXStringDetokenizerIID, &made) &&
            made != nullptr) {
            mpStringDetokenizer = static_cast<cIVXStringDetokenizer*>(made);
        } else {
            mpStringDetokenizer = new cVXStringDetokenizerDefault;
            mpStringDetokenizer->AddRef();
        }
        mpStringDetokenizer->Init();
    }
    if (mpLua == nullptr) {
        void* made = nullptr;
        if (KWCOM()->GetClassObject(kVXLuaAltCLSID, kIVXLuaIID, &made) && made != nullptr) {
            mpLua = static_cast<cIVXLua*>(made);
            if (!mpLua->Open(kLua5LibAll))
                MacDebug::MessageToConsole("The game's Lua state could not be opened.");
        } else {
            MacDebug::MessageToConsole("No Lua script object: the game runs without its own Lua state.");
        }
    }
}

void cVX9App::ReleaseTextAndScriptObjects() {
    if (mpGlyphTextureManager != nullptr) {
        cVX9GlyphTextureManager* glyphs = mpGlyphTextureManager;
        mpGlyphTextureManager = nullptr;
        if (QP::spGlyphTextureManager == glyphs)
            QP::spGlyphTextureManager = nullptr;
        glyphs->Shutdown();
        glyphs->Release();
    }
    if (mpStringDetokenizer != nullptr) {
        cIVXStringDetokenizer* detokenizer = mpStringDetokenizer;
        mpStringDetokenizer = nullptr;
        if (QP::spStringDetokenizer == detokenizer)
            QP::spStringDetokenizer = nullptr;
        detokenizer->Release();
    }
    if (mpLua != nullptr) {
        cIVXLua* lua = mpLua;
        mpLua = nullptr;
        if (QP::spLua == lua)
            QP::spLua = nullptr;
        lua->Close();
        lua->Release();
    }
}

void cVX9App::CreateWinLocationSaver() {
    if (mpWinLocationSaver != nullptr)
        return;
    void* made = nullptr;
    if (KWCOM()->GetClassObject(kQPWinLocationSaverCLSID, kIQPWinLocationSaverIID, &made) && made != nullptr) {
        mpWinLocationSaver = static_cast<cIQPWinLocationSaver*>(made);
        return;
    }
    mpWinLocationSaver = new cQPWinLocationSaver;
    mpWinLocationSaver->AddRef();
}

void cVX9App::ShutdownWinLocationSaver() {
    if (mpWinLocationSaver == nullptr)
        return;
    cIQPWinLocationSaver* saver = mpWinLocationSaver;
    mpWinLocationSaver = nullptr;
    if (QP::spWinLocationSaver == saver)
        QP::spWinLocationSaver = nullptr;
    saver->Shutdown();
    saver->Release();
}

void cVX9App::StartToolTipManager() {
    if (mpToolTipManager != nullptr)
        return;
    void* made = nullptr;
    cIKWWinToolTipMgr* tips = nullptr;
    if (KWCOM()->GetClassObject(kKWWinToolTipMgrCLSID, kIKWWinToolTipMgrIID, &made) && made != nullptr) {
        tips = static_cast<cIKWWinToolTipMgr*>(made);
    } else {
        tips = new cKWWinToolTipMgr;
        tips->AddRef();
    }
    cIKWWinCtrlMgr* wcm = JN::WCM();
    cIKWFont* font = wcm != nullptr ? wcm->SystemFont(nVX9WinCtrlSetup::kToolTipFont) : nullptr;
    // Gutters of 3 pixels beside the text and 1 above and below it.
    if (!tips->Init(font, 3, 1)) {
        MacDebug::MessageToConsole("The tool-tip manager could not start: no tool tips will show.");
        tips->Release();
        return;
    }
    mpToolTipManager = tips;
}

void cVX9App::ShutdownToolTipManager() {
    if (mpToolTipManager == nullptr)
        return;
    cIKWWinToolTipMgr* tips = mpToolTipManager;
    mpToolTipManager = nullptr;
    tips->Shutdown();
    tips->Release();
}

bool cVX9App::WindowSetup() {
    cIKWWin* main = GetMainWindow();
    if (main == nullptr)
        return true;
    main->SetCaption(cJNString(SZ_DEFAULT_APP_TITLE));
    if (mpGameWindow == nullptr) {
        mpGameWindow = new cWinVX9App(this);
        mpGameWindow->AddRef();
        main->ChildAdd(mpGameWindow);
    }
    main->ShowWindow();
    return true;
}

bool cVX9App::WindowShutdown() {
    if (mpGameWindow != nullptr) {
        // The cached pointers name the game window: they go with it.
        if (QP::spWinVX9App == mpGameWindow) {
            QP::spWinVX9App = nullptr;
            QP::spWinVX9AppWin = nullptr;
        }
        if (cIKWWin* main = GetMainWindow())
            main->ChildDelete(mpGameWindow);
        mpGameWindow->Release();
        mpGameWindow = nullptr;
    }
    return true;
}

void cVX9App::GetAppName(cIKWString& out) {
    out.Copy(mAppName);
}

cIVX9Nation* cVX9App::GetNation() {
    cVX9Nation* nation = mpRegionLink ? mpRegionLink->Nation() : nullptr;
    return nation;
}

cIVX9Region* cVX9App::GetRegion() {
    cVX9Nation* nation = mpRegionLink ? mpRegionLink->Nation() : nullptr;
    return nation != nullptr ? nation->GetActiveRegion() : nullptr;
}
