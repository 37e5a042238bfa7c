// The application object between start-up and shutdown: the framework's start-up phases have run
// over a small data folder, and the test calls the application directly.
#include "app/vx9_app.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/game/vx9_game_utilities.h"
#include "app/game_folder.h"
#include "app/loaded_libraries.h"
#include "app/platform/platform_preference_keys.h"
#include "app/qp_hooks.h"
#include "app/started_app.h"
#include "app/unowned_target2.h"
#include "app_interface/vx9_preferences.h"
#include "at_scope_end.h"
#include "city/city/vx9_city.h"
#include "framework/core/jn_language_manager.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_system_service.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/blit/alpha_blit_system.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "gfx2d/system/kw_screen_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "ground/kw_unknown.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "os/fake_clock.h"
#include "os/preferences_store.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "props/rules/vx9_render_properties.h"
#include "props/strings/vx_detokenizer_game_sources.h"
#include "props/strings/vx_string_detokenizer.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/glyphs/vx9_glyph_texture_manager.h"
#include "render/properties/vx9_render_property_ids.h"
#include "script/registry/vx9_game_data_registry.h"
#include "script/vx_lua.h"
#include "ui/base/ime/kw_win_ime_proxy.h"
#include "ui/base/ime/kw_win_ime_server.h"
#include "ui/base/win/kw_win_interface.h"
#include "util/data/kw_variant.h"
#include "util/system/language/kw_language_manager.h"
#include "util/text/jn_cmd_line.h"

namespace {

class StartedAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddStartingData(folder);
        started.emplace(folder);
        app = started->app;
        ASSERT_TRUE(started->started);
        cJNString path;
        app->GetUserPluginDirectory(path);
        userPlugins = path.str();
    }
    void TearDown() override { started.reset(); }

    void AddPlugin(const std::string& name) { folder.CopyFile(VD_TEST_PLUGIN_DISABLED, userPlugins + name); }

    GameFolder folder;
    std::optional<StartedApp> started;
    cVX9App* app = nullptr; // that of `started`
    std::string userPlugins;
};

} // namespace

TEST_F(StartedAppTest, PluginFolderLoadsEnabledLibrariesOnceAndCountsOnlyLoadedOnes) {
    AddPlugin("Roads.so");
    AddPlugin("Trees.so");
    folder.AddTextFile(userPlugins + "Roads.ini", "[Admin]\nEnabled=False\n");
    folder.AddTextFile(userPlugins + "Broken.so", "not a library");

    EXPECT_EQ(app->AddCodePlugins(cJNString(userPlugins.c_str())), 1u) << "Trees only; Broken fails to load";
    EXPECT_EQ(apptest::LoadedLibraryPaths(), std::vector<std::string>{userPlugins + "Trees.so"});
    EXPECT_EQ(app->AddCodePlugins(cJNString(userPlugins.c_str())), 0u) << "already loaded";

    // Another folder is not a plug-in folder.
    const std::string elsewhere = folder.root / "elsewhere/";
    folder.CopyFile(VD_TEST_PLUGIN_DISABLED, elsewhere + "Evil.so");
    EXPECT_EQ(app->AddCodePlugins(cJNString(elsewhere.c_str())), 0u);
    EXPECT_FALSE(app->AddDynamicLibraryByPath(cJNString((elsewhere + "Evil.so").c_str()), true));
}

// A named pipe called like a library: opening it waits for a writer. The test plays that writer for
// a few seconds, so a loader that opens the pipe is seen (and let go) instead of holding the test.
TEST_F(StartedAppTest, APipeNamedLikeALibraryIsNeverOpened) {
    AddPlugin("Trees.so");
    const std::string pipe = userPlugins + "Pipe.so";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        for (int i = 0; i < 300 && !done; ++i) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) { // a reader is waiting on the pipe
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const uint32 added = app->AddCodePlugins(cJNString(userPlugins.c_str()));
    const bool byPath = app->AddDynamicLibraryByPath(cJNString(pipe.c_str()), true);
    done = true;
    writer.join();
    EXPECT_EQ(added, 1u) << "Trees only";
    EXPECT_FALSE(byPath);
    EXPECT_FALSE(opened) << "the pipe was opened as a library";
}

// Code that other users of the machine may change is not run as the player: a library others may
// write, one of another user (the superuser's files are the system's), or any library of a folder
// others may write (anyone could have put it there, under any name).
TEST_F(StartedAppTest, CodeThatOtherUsersMayChangeIsNotLoaded) {
    AddPlugin("Trees.so");
    AddPlugin("Open.so");
    const std::string open = userPlugins + "Open.so";
    ASSERT_EQ(::chmod(open.c_str(), 0666), 0);
    std::vector<std::string> refused = {open};
    if (::geteuid() == 0) {
        AddPlugin("Foreign.so");
        refused.push_back(userPlugins + "Foreign.so");
        ASSERT_EQ(::chown(refused.back().c_str(), 4242, gid_t(-1)), 0);
    }
    const cJNString plugins(userPlugins.c_str());
    const cJNString trees((userPlugins + "Trees.so").c_str());
    ASSERT_EQ(::chmod(userPlugins.c_str(), 0777), 0);
    EXPECT_EQ(app->AddCodePlugins(plugins), 0u) << "a folder others may write";
    EXPECT_FALSE(app->AddDynamicLibraryByPath(trees, true));
    ASSERT_EQ(::chmod(userPlugins.c_str(), 0755), 0);
    EXPECT_EQ(app->AddCodePlugins(plugins), 1u) << "Trees only";
    for (const std::string& path : refused)
        EXPECT_FALSE(app->AddDynamicLibraryByPath(cJNString(path.c_str()), true)) << path;
    EXPECT_EQ(apptest::LoadedLibraryPaths(), std::vector<std::string>{userPlugins + "Trees.so"});
}

// A link in a plug-in folder others may write, to a library of a folder they may not: the loader
// opens the link, which anyone could point elsewhere between the check and the load.
TEST_F(StartedAppTest, ALinkInAFolderOthersMayWriteIsNotLoaded) {
    const std::string safe = folder.root / "safe/";
    folder.CopyFile(VD_TEST_PLUGIN_DISABLED, safe + "Trees.so");
    const std::string link = userPlugins + "Trees.so";
    ASSERT_EQ(::symlink((safe + "Trees.so").c_str(), link.c_str()), 0);
    ASSERT_EQ(::chmod(userPlugins.c_str(), 0777), 0);
    EXPECT_EQ(app->AddCodePlugins(cJNString(userPlugins.c_str())), 0u);
    EXPECT_FALSE(app->AddDynamicLibraryByPath(cJNString(link.c_str()), true));
    ASSERT_EQ(::chmod(userPlugins.c_str(), 0755), 0);
    EXPECT_TRUE(apptest::LoadedLibraryPaths().empty());
    EXPECT_EQ(app->AddCodePlugins(cJNString(userPlugins.c_str())), 1u) << "the same link, its folder closed";
}

TEST_F(StartedAppTest, LibrariesByNameAndPathFollowTheIniAndTheFolderRules) {
    AddPlugin("Roads.so");
    AddPlugin("Net.so");
    AddPlugin("Upper.SO");
    folder.AddTextFile(userPlugins + "Roads.ini", "[Admin]\nEnabled=FALSE\n");
    cJNString plugins(userPlugins.c_str());
    const cJNString roads((userPlugins + "Roads.so").c_str());

    EXPECT_FALSE(app->AddDynamicLibraryByPath(roads, false)) << "switched off by its ini file";
    EXPECT_TRUE(app->AddDynamicLibraryByPath(roads, true)) << "the ini file ignored";
    EXPECT_TRUE(app->AddDynamicLibraryByName(cJNString("Net"), &plugins, false)) << "\".so\" appended";
    EXPECT_TRUE(app->AddDynamicLibraryByName(cJNString("Upper.SO"), &plugins, false))
        << "extension in any case";
    EXPECT_FALSE(app->AddDynamicLibraryByName(cJNString("Missing"), &plugins, false));
    folder.AddTextFile(userPlugins + "Broken.so", "not a library");
    const cJNString broken((userPlugins + "Broken.so").c_str());
    EXPECT_FALSE(app->AddDynamicLibraryByPath(broken, true));
    EXPECT_FALSE(app->AddDynamicLibraryByPath(broken, true)) << "a library that failed stays a failure";
    for (const char* name : {"../Net", "sub/Net", ""})
        EXPECT_FALSE(app->AddDynamicLibraryByName(cJNString(name), &plugins, true)) << name;
}

// A library's ini file switches it off only with "false" (in any letter case) or exactly "0"; any
// other word, an empty value or a missing key leaves it on.
TEST_F(StartedAppTest, OnlyFalseOrZeroInTheIniFileSwitchesALibraryOff) {
    const struct {
        const char* ini;
        bool loads;
    } cases[] = {
        {"[Admin]\nEnabled=False\n", false}, {"[Admin]\nEnabled=fAlSe\n", false}, {"[Admin]\nEnabled=0\n", false},
        {"[Admin]\nEnabled=no\n", true},     {"[Admin]\nEnabled=off\n", true},    {"[Admin]\nEnabled=00\n", true},
        {"[Admin]\nEnabled=\n", true},       {"[Admin]\nEnabled=true\n", true},   {"[Other]\nEnabled=false\n", true},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string name = "Lib" + std::to_string(i++);
        AddPlugin(name + ".so");
        folder.AddTextFile(userPlugins + name + ".ini", c.ini);
        EXPECT_EQ(app->AddDynamicLibraryByPath(cJNString((userPlugins + name + ".so").c_str()), false), c.loads)
            << c.ini;
    }
}

// Start-up starts the alpha system with the colour type the screen gives a 16-bit buffer: its blend
// tables, which the 16-bit blends and antialiased lines read, are built whatever the screen's
// layout; without them every blended pixel comes out black.
TEST_F(StartedAppTest, StartUpBuildsTheAlphaBlendTables) {
    const gfx2d::cAlphaTables& tables = gfx2d::AlphaTables();
    EXPECT_EQ(tables.blendTable5Bit[31 * 1024 + 0 * 32 + 16], 15) << "level 16 goes half way";
    EXPECT_EQ(tables.blendTable5Bit[20 * 1024 + 20 * 32 + 7], 20) << "a colour over itself stays";
    EXPECT_EQ(tables.shadeAlphaModificationTable[31 * 32 + 31], 31);
}

TEST_F(StartedAppTest, BackgroundPauseCheatTogglesOrSetsTheOption) {
    const struct {
        const char* text;
        bool expected;
    } steps[] = {{"XJ", true},        {"XJ", false},     {"XJ ON", true},  {"XJ on", true},
                 {"XJ maybe", false}, {"XJ off", false}, {"XJ Off", false}};
    for (const auto& step : steps) {
        cJNString text(step.text);
        cKWMessage message{0x230e27ac, 0x2ab5c431, reinterpret_cast<uintptr_t>(&text), 0};
        EXPECT_TRUE(app->DoMessage(message));
        EXPECT_EQ(app->GetPreferences()->app.pauseOnFocusLoss != 0, step.expected) << step.text;
    }
    cKWMessage unknown{0x230e27ac, 0x12345678, 0, 0};
    EXPECT_FALSE(app->DoMessage(unknown));
}

TEST_F(StartedAppTest, FocusLossPausesOnlyWhenTheOptionIsOn) {
    app->GainLoseFocus(false);
    EXPECT_FALSE(app->IsFullGamePaused());
    app->EnableFullGamePauseOnAppFocusLoss(true);
    app->GainLoseFocus(false);
    EXPECT_TRUE(app->IsFullGamePaused());
    app->EnableFullGamePauseOnAppFocusLoss(false);
    app->GainLoseFocus(true);
    EXPECT_TRUE(app->IsFullGamePaused()) << "turning the option off does not resume";
    app->FullGamePause(false);
    EXPECT_FALSE(app->IsFullGamePaused());
}

// The state can also be read through a const application interface.
TEST_F(StartedAppTest, ApplicationStateFollowsTheRegionAndCityMessages) {
    const cIVX9App& shown = *app;
    const struct {
        uint32 type;
        uint32 state;
    } steps[] = {{0xcbb5bb45, 1}, {0xea8ae29a, 2}, {0x26d31ec2, 0},
                 {0xea8ae29a, 2}, {0x8bb5bb46, 0}, {0x12345, 0}};
    for (const auto& step : steps) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
        message->SetType(step.type);
        EXPECT_TRUE(app->DoMessage(static_cast<cIKWMessage2*>(message.operator->())));
        EXPECT_EQ(shown.GetAppState(), step.state) << std::hex << step.type;
    }
}

TEST_F(StartedAppTest, ShutdownCallbacksUnregisterOnePairAtATime) {
    auto callback = [](void*) { return true; };
    int data = 0;
    app->RegisterShutdownCallbackFunction(callback, &data);
    app->RegisterShutdownCallbackFunction(callback, &data);
    EXPECT_TRUE(app->UnregisterShutdownCallbackFunction(callback, &data));
    EXPECT_TRUE(app->UnregisterShutdownCallbackFunction(callback, &data));
    EXPECT_FALSE(app->UnregisterShutdownCallbackFunction(callback, &data));
}

TEST_F(StartedAppTest, FoldersComeFromTheDataAndUserFolders) {
    const std::string data = folder.DataDirectory();
    const std::string user = folder.UserDirectory();
    cJNString path;
    const struct {
        std::function<void(cJNString&)> get;
        std::string expected;
    } cases[] = {
        {[&](cJNString& p) { app->GetDataDirectory(p, -1); }, data},
        {[&](cJNString& p) { app->GetDataDirectory(p, 0); }, data + "English/"},
        {[&](cJNString& p) { app->GetDataDirectory(p, 7); }, data + "English/"},
        {[&](cJNString& p) { app->GetPluginDirectory(p); }, data + "Plugins/"},
        {[&](cJNString& p) { app->GetSkuSpecificDirectory(p); }, data + "Sku_Data/"},
        {[&](cJNString& p) { app->GetTestScriptDirectory(p); }, data + "Scripts/TestScripts/"},
        {[&](cJNString& p) { app->GetUserDataDirectory(p); }, user},
        {[&](cJNString& p) { app->GetUserPluginDirectory(p); }, user + "Plugins/"},
        {[&](cJNString& p) { app->GetRegionsDirectory(p); }, user + "Regions/"},
        {[&](cJNString& p) { app->GetMyVellDirectory(p); }, user + "MyVell/"},
        {[&](cJNString& p) { app->GetAlbumDirectory(p); }, user + "Albums/"},
        {[&](cJNString& p) { app->GetHTTPCacheDirectory(p); }, user + "HTTPCache/"},
        {[&](cJNString& p) { app->GetTempDirectory(p); }, user + "Temp/"},
        {[&](cJNString& p) { app->GetExceptionReportsDirectory(p); }, user + "Exception Reports/"},
        {[&](cJNString& p) { app->GetAppPreferencesFilePath(p); }, user + "Veldrane 4.cfg"},
        {[&](cJNString& p) { app->GetAppIniFilePath(p); }, user + "Veldrane 4.ini"},
    };
    for (const auto& c : cases) {
        c.get(path);
        EXPECT_EQ(path.str(), c.expected);
    }
    // None of the getters makes a folder; the user's sub-folders are made by those who use them.
    for (const char* name : {"MyVell", "Albums", "HTTPCache", "Temp", "Exception Reports"})
        EXPECT_FALSE(std::filesystem::exists(user + name)) << name;
}

// This platform has no place to look for the data and plug-in folders beyond the ini file and the
// file system service: the search finds nothing and leaves what it was given. The load request's
// fixed file is the saved city "SavedCity" in the regions folder until a save of this run names one.
TEST_F(StartedAppTest, NoOtherFoldersAreFoundAndTheLoadRequestNamesTheFixedSavedCity) {
    cJNString data("kept/"), plugin("also kept/");
    EXPECT_FALSE(app->FindDataAndPluginDirectories(data, plugin));
    EXPECT_EQ(data.str(), "kept/");
    EXPECT_EQ(plugin.str(), "also kept/");

    cJNString path;
    EXPECT_TRUE(app->DoLoadCityUI(path));
    EXPECT_EQ(path.str(), folder.UserDirectory() + "Regions/SavedCity" + kFileExtensionVX9);
}

// A language counts as installed when its folder under the data folder holds texts ("*.str*") or
// packed files ("*.dat"); an empty folder, one with other files only, or none at all does not.
TEST_F(StartedAppTest, OnlyLanguagesWhoseFolderHoldsTextsOrPackedFilesAreRegistered) {
    cIKWLanguageManager* lm = JN::LM();
    ASSERT_NE(lm, nullptr);
    const auto folderOf = [&](uint32 id) {
        cJNString name;
        EXPECT_TRUE(lm->GetLanguageDirectoryName(name, id));
        return folder.DataDirectory() + name.str() + "/";
    };
    folder.AddTextFile(folderOf(2) + "Texts.dat", "packed");
    folder.AddTextFile(folderOf(3) + "Menus.strings", "texts");
    std::filesystem::create_directories(folderOf(4));
    folder.AddTextFile(folderOf(5) + "readme.txt", "other");
    app->FindAndRegisterAllAvailableLanguages();
    EXPECT_TRUE(lm->CanSwitchToLanguage(2));
    EXPECT_TRUE(lm->CanSwitchToLanguage(3));
    EXPECT_FALSE(lm->CanSwitchToLanguage(4)) << "an empty folder";
    EXPECT_FALSE(lm->CanSwitchToLanguage(5)) << "no texts or packed files";
    EXPECT_FALSE(lm->CanSwitchToLanguage(6)) << "no folder";
}

TEST_F(StartedAppTest, TestScriptsAreFoundOnlyInsideTheUserAndScriptFolders) {
    folder.AddTextFile(folder.UserDirectory() + "mine.lua", "-- a script");
    folder.AddTextFile(folder.DataDirectory() + "Scripts/TestScripts/suite/smoke.lua", "-- a script");
    folder.AddTextFile(folder.root / "outside.lua", "-- a script");
    const struct {
        std::string name;
        bool found;
    } cases[] = {
        {"mine.lua", true},        {"suite/smoke.lua", true},
        {"../outside.lua", false}, {folder.root / "outside.lua", false},
        {"missing.lua", false},
    };
    for (const auto& c : cases) {
        cJNString path(c.name.c_str());
        EXPECT_EQ(app->FindTestScript(path), c.found) << c.name;
    }
}

TEST_F(StartedAppTest, CachedPointersNameTheRunningServices) {
    EXPECT_EQ(QP::spVX9, static_cast<cIVX9App*>(app));
    EXPECT_EQ(QP::spPreferences, app->GetPreferences());
    EXPECT_NE(QP::spRM, nullptr);
    EXPECT_NE(QP::spMS, nullptr);
    EXPECT_NE(QP::spMS2, nullptr);
    EXPECT_NE(QP::spCommandServer, nullptr);
    EXPECT_NE(QP::spCCM, nullptr);
    EXPECT_NE(QP::spFeatureManager, nullptr);
    EXPECT_NE(QP::spGS, nullptr);
    ASSERT_NE(QP::spGS2, nullptr);
    EXPECT_EQ(QP::spGDriver, QP::spGS2->GetGDriver());
    EXPECT_NE(QP::spGDriver, nullptr);
    // The screen is drawn through a draw context whose engine draws through the driver.
    ASSERT_NE(QP::spGS->ScreenBuffer(), nullptr);
    EXPECT_NE(QP::spGS->ActiveDrawBuffer(), QP::spGS->ScreenBuffer()->AsIKWBuffer());
    EXPECT_NE(QP::spWinVX9App, nullptr);
    EXPECT_EQ(QP::spWinVX9App, app->GetGameWindow());
    EXPECT_NE(QP::spGF, nullptr);
    EXPECT_EQ(QP::spGF, app->GetDravoFactory());
    cJNString data("unchanged");
    QP::DataDirectory(data);
    EXPECT_EQ(data.str(), folder.DataDirectory()) << "no language folder appended";
}

// Every built-in service the game makes at start-up runs under its service id and its priority,
// which decide the band it starts in (registry, allocator and log first, language manager last).
// The input-method proxy keeps the priority of its server, -999,999, as its class has it.
TEST_F(StartedAppTest, BuiltInServicesRunUnderTheirIdsAndPriorities) {
    const struct {
        const char* name;
        uint32 id;
        int32 priority;
    } services[] = {
        {"allocator", 0x3AE4BEA3, 9000000},
        {"file system", 0x2073215D, 2000000},
        {"message server", 0x64063387, 5000000},
        {"message server 2", 0x04FA845B, 5000000},
        {"log", 0x09B69C4E, 8999999},
        {"command server", 0xEB903A32, -1000000},
        {"game-data registry", 0xEBE0E860, -1000000},
        {"script server", 0x4BD10133, -999999},
        {"language manager", 0x441E5070, -3000000},
        {"graphic system", 0xC416025C, 1500000},
        {"canvas", 0xA3460DEB, 1249999},
        {"font system", 0x20673960, 900000},
        {"window manager", 0xA417445E, 1250000},
        {"window control manager", 0xC2C2EB0F, 0},
        {"clipboard", 0x27EBFFFD, 1250100},
        {"input-method server", 0x2AC45447, -999999},
        {"input-method proxy", 0x2AC45449, -999999},
        {"resource manager", 0x056B906E, 1000000},
        {"registry", 0x25076B9E, 10000010},
        {"texture binding factory", 0x1AC0E11A, 1249000},
        {"material manager", 0x1AC0E11B, 1249000},
    };
    for (const auto& s : services) {
        void* made = nullptr;
        ASSERT_TRUE(JNGetFramework()->GetSystemService(s.id, kIKWSystemServiceIID, &made)) << s.name;
        cIKWSystemService* service = static_cast<cIKWSystemService*>(made);
        EXPECT_EQ(service->GetServiceID(), s.id) << s.name;
        EXPECT_EQ(service->GetServicePriority(), s.priority) << s.name;
        EXPECT_TRUE(service->IsServiceRunning()) << s.name;
        service->Release();
    }
}

// One set of render properties for the run: the same object every time it is asked for, the one
// the cached pointer names, and let go of when the application shuts down.
TEST_F(StartedAppTest, RenderPropertiesLiveFromStartToShutdown) {
    cIVX9RenderProperties* properties = app->GetRenderProperties();
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(app->GetRenderProperties(), properties);
    EXPECT_EQ(QP::spRenderProperties, properties);
    // The defaults, not the empty answers of a missing set.
    EXPECT_TRUE(properties->BoolValue(kRPDoAutoZoomAndRotationChanges));
    EXPECT_FLOAT_EQ(properties->FloatValue(kRPRenderModelThreshold), 6.0f);
    properties->AddRef();
    started.reset();
    EXPECT_EQ(QP::spRenderProperties, nullptr);
    EXPECT_EQ(properties->Release(), 0u) << "the application still held its render properties";
}

// The texts' default detokenizer, the 3D view's glyph textures and the game's Lua state are made
// at start-up, named by the cached pointers, working, and let go of when the application shuts down.
TEST_F(StartedAppTest, DetokenizerGlyphTexturesAndLuaStateLiveFromStartToShutdown) {
    cIVXStringDetokenizer* detokenizer = app->GetStringDetokenizer();
    ASSERT_NE(detokenizer, nullptr);
    EXPECT_EQ(QP::spStringDetokenizer, detokenizer);
    // The default one: it knows the game's own tokens.
    VXDetokenizerGameSources().mayorName = [](cIKWString& out) { return out.FromChar("Ada"); };
    cJNString text;
    EXPECT_TRUE(detokenizer->Detokenize(cJNString("100## of #Mayor#"), text));
    VXDetokenizerGameSources() = tVXDetokenizerGameSources{};
    EXPECT_EQ(text.str(), "100# of Ada");

    cIVX9GlyphTextureManager* glyphs = app->GetGlyphTextureManager();
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(QP::spGlyphTextureManager, glyphs);
    cJNAutoRefCount<cIVX9GlyphTextureManager> service;
    EXPECT_TRUE(started->fw->GetSystemService(kVX9GlyphTextureManagerServiceID, kIVX9GlyphTextureManagerIID,
                                              service.AsPPVoidParam()))
        << "started: it ticks as a framework service";
    EXPECT_EQ(service.get(), glyphs);
    service = nullptr;

    cIVXLua* lua = app->GetLuaInterpreter();
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(QP::spLua, lua);
    const int32 top = lua->GetTop();
    lua->PushNumber(7.0);
    EXPECT_EQ(lua->GetTop(), top + 1) << "the state is open";
    lua->Pop(1);

    detokenizer->AddRef();
    glyphs->AddRef();
    lua->AddRef();
    started.reset();
    EXPECT_EQ(QP::spStringDetokenizer, nullptr);
    EXPECT_EQ(QP::spGlyphTextureManager, nullptr);
    EXPECT_EQ(QP::spLua, nullptr);
    EXPECT_EQ(detokenizer->Release(), 0u) << "the application still held its detokenizer";
    EXPECT_EQ(glyphs->Release(), 0u) << "the application still held its glyph textures";
    EXPECT_EQ(lua->Release(), 0u) << "the application still held its Lua state";
}

// The game-data registry runs as a framework service, and what the game publishes in it reaches
// the game's Lua state under the registry's table.
TEST_F(StartedAppTest, WhatIsPublishedInTheGameDataRegistryReachesTheGamesLuaState) {
    cJNAutoRefCount<cIVX9GameDataRegistry> registry;
    ASSERT_TRUE(started->fw->GetSystemService(kVX9GameDataRegistryServiceID, kIVX9GameDataRegistryIID,
                                              registry.AsPPVoidParam()));
    cIVXLua* lua = app->GetLuaInterpreter();
    ASSERT_NE(lua, nullptr);
    cJNAutoRefCount<cJNUnknown> node(new cJNUnknown);
    ASSERT_NE(registry->AddChildEntry(node.get(), "city", registry->GetRootNodeEntry(), 0, nullptr), 0u);
    ASSERT_EQ(lua->DoString("__kind = type(vx9game) .. ' ' .. type(vx9game and vx9game.city)"), kLua5StatusOK);
    lua->GetGlobal("__kind");
    const std::string kind = lua->ToString(-1) != nullptr ? lua->ToString(-1) : "<nil>";
    lua->Pop(1);
    EXPECT_EQ(kind, "table table");
    EXPECT_TRUE(registry->RemoveChildEntry(node.get()));
}

TEST_F(StartedAppTest, ImageFactorySavesAndLoadsPicturesByPath) {
    ASSERT_NE(QP::spGF, nullptr);
    cJNString userData;
    app->GetUserDataDirectory(userData);
    const cJNString path((userData.str() + "factory-check.png").c_str());

    auto* saved = new cKWBuffer;
    saved->AddRef();
    ASSERT_TRUE(saved->Init(3, 2, cKWDravoFactory::ColorTypeOf(9)));
    saved->SetPixel(2, 1, saved->ConvertRGBAValueToNative(200, 40, 10, 255));
    EXPECT_TRUE(QP::spGF->SaveToFile(path, saved, 100));
    saved->Release();

    cIKWBuffer* loaded = nullptr;
    ASSERT_TRUE(QP::spGF->LoadFromFile(path, &loaded, 9));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 3u);
    EXPECT_EQ(loaded->GetPixel(2, 1), 0xFFC8280Au);
    loaded->Release();
}

TEST_F(StartedAppTest, SnapshotsOfTheViewComeFromTheDriverAndAreSavedByPath) {
    ASSERT_NE(QP::spGDriver, nullptr);
    cIKWBuffer* shot = VX9TakeSnapshot(0, 0, 16, 8);
    ASSERT_NE(shot, nullptr) << "the driver's snapshot extension copies the colour buffer";
    EXPECT_EQ(shot->Width(), 16u);
    EXPECT_EQ(shot->Height(), 8u);
    shot->Release();

    cJNString userData;
    app->GetUserDataDirectory(userData);
    const cJNString path((userData.str() + "snapshot-check.png").c_str());
    ASSERT_TRUE(VX9TakeSnapshot(path, 0, 0, 16, 8));
    cIKWBuffer* loaded = nullptr;
    ASSERT_TRUE(QP::spGF->LoadFromFile(path, &loaded, 9));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 16u);
    EXPECT_EQ(loaded->Height(), 8u);
    loaded->Release();
}

// A part of the frame that is empty, lies beyond it or is larger than any frame gives no picture
// (or only what lies inside the frame), never a huge buffer or a read outside the colour buffer.
TEST_F(StartedAppTest, SnapshotsOfAnEmptyOrOutlyingPartGiveNoPictureOrOnlyWhatIsInside) {
    ASSERT_NE(QP::spGDriver, nullptr);
    const struct {
        int32 x, y;
        uint32 width, height;
    } parts[] = {
        {0, 0, 0, 0},          {0, 0, 0, 8},       {-20, -20, 10, 10},          {100000, 100000, 16, 8},
        {0, 0, 0xffffffffu, 8}, {0, 0, 16, 0xffffffffu}, {INT32_MAX, 0, 16, 8}, {INT32_MIN, INT32_MIN, 0x80000000u, 0x80000000u},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.width << " x " << p.height);
        cIKWUnknown* shot = VX9TakeSnapshot(p.x, p.y, p.width, p.height);
        if (shot == nullptr)
            continue;
        cJNAutoRefCount<cIKWBuffer> buffer;
        EXPECT_TRUE(shot->QueryInterface(kIKWBufferIID, buffer.AsPPVoidParam()));
        shot->Release();
        ASSERT_TRUE(buffer);
        EXPECT_LE(buffer->Width(), 4096u);
        EXPECT_LE(buffer->Height(), 4096u);
    }
}

TEST_F(StartedAppTest, ExemplarPropertiesAreReadFromTheExemplarOfTheResources) {
    ASSERT_NE(QP::spRM, nullptr);
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(kExemplarTypeID, 0x1111, 0x2222);
    ASSERT_TRUE(QP::spRM->GetNewResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr));
    ASSERT_TRUE(exemplar);
    ASSERT_TRUE(exemplar->AsIVXPropertyHolder()->AddProperty(0x33, uint32(77), false));

    cIKWVariant* value = VX9GetExemplarProperty(0x1111, 0x2222, 0x33);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetValUint32(), 77u);
    EXPECT_EQ(VX9GetExemplarProperty(0x1111, 0x2222, 0x34), nullptr) << "no such property";
    EXPECT_EQ(VX9GetExemplarProperty(0x1111, 0x2223, 0x33), nullptr) << "no such exemplar";
}

TEST(StartedAppScripts, WindowsAreMadeFromTheUIScriptsOfTheResources) {
    GameFolder folder;
    const cKWPersistResourceKey script(0, 0x96a006b0, 0x1234);
    folder.AddPackedFile("a.dat", script, "<LEGACY clsid=KWWinCustom id=1><LEGACY clsid=KWWinCustom id=2>");
    folder.AddPackedFile("b.dat", cKWPersistResourceKey(1, 1, 2), "b");
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "c");
    StartedApp game(folder);
    ASSERT_TRUE(game.started);

    cIKWWin* made = VX9CreateWindowFromScript(script, nullptr, 2);
    ASSERT_NE(made, nullptr) << "the UI script service builds the script's windows";
    EXPECT_EQ(made->GetID(), 2u);
    EXPECT_NE(made->GetParentWin(), nullptr) << "under the main window";
    made->Release();
    EXPECT_EQ(VX9CreateWindowFromScript(cKWPersistResourceKey(0, 0x96a006b0, 0x1235), nullptr, 1), nullptr);
}

TEST(StartedAppDirectors, TheToolsDirectorIsAddedWhenTheFrameRateDisplayIsOn) {
    GameFolder folder;
    AddStartingData(folder);
    MacPreferences::PutBoolean(kShowFps, true);
    const AtScopeEnd fpsOff([] { MacPreferences::PutBoolean(kShowFps, false); });
    StartedApp game(folder);
    ASSERT_TRUE(game.started);
    const auto& children = JNGetCOMDllDirector()->Children();
    EXPECT_NE(std::find(children.begin(), children.end(), cKWToolsCOMDirector::Get()), children.end());
}

TEST(StartedAppServices, TheInputMethodServicesFollowTheirOption) {
    for (const char* line : {"-AllowMultipleInstances", "-AllowMultipleInstances -IME:off"}) {
        SCOPED_TRACE(line);
        GameFolder folder;
        AddStartingData(folder);
        StartedApp game(folder, line);
        ASSERT_TRUE(game.started);
        const bool wanted = std::string(line).find("IME:off") == std::string::npos;
        for (uint32 id : {kKWWinIMEServerServiceID, kKWWinIMEProxyServiceID}) {
            cJNAutoRefCount<cIKWSystemService> service;
            EXPECT_EQ(game.fw->GetSystemService(id, kIKWSystemServiceIID, service.AsPPVoidParam()), wanted) << id;
        }
        // The services that do not depend on it are there either way.
        cJNAutoRefCount<cIKWSystemService> languages;
        EXPECT_TRUE(game.fw->GetSystemService(kJNLanguageManagerServiceID, kIKWSystemServiceIID,
                                              languages.AsPPVoidParam()));
    }
}

namespace {

class CountingTarget : public UnownedTarget2 {
public:
    bool DoMessage(cIKWMessage2* message) override {
        ++delivered;
        firstWords.push_back(static_cast<cIKWMessage2Standard*>(message)->GetData1());
        return true;
    }
    int delivered = 0;
    std::vector<uint32> firstWords;
};

} // namespace

TEST_F(StartedAppTest, MessagePumpDeliversQueuedMessagesWithinItsPassLimit) {
    CountingTarget target;
    constexpr uint32 kType = 0x7e57beef;
    ASSERT_NE(QP::spMS2, nullptr);
    QP::spMS2->AddNotification(&target, kType);

    EXPECT_TRUE(app->RunMessageServer2Pump(0, 10, 5));
    EXPECT_EQ(target.delivered, 0) << "an empty queue delivers nothing";

    for (int i = 0; i < 3; ++i) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
        message->SetType(kType);
        QP::spMS2->MessagePost(message, false);
    }
    EXPECT_TRUE(app->RunMessageServer2Pump(0, 10, 1000));
    EXPECT_EQ(target.delivered, 3);
    EXPECT_EQ(QP::spMS2->GetMessageQueueSize(), 0u);
    QP::spMS2->RemoveNotification(&target, kType);
}

// The forced-idle cheat posts the application timer message with 60 seconds, which is delivered
// later and not at once; the fault-report cheat does nothing and is still handled.
TEST_F(StartedAppTest, ForcedIdleCheatPostsTheTimerMessageAndTheFaultReportCheatIsHandled) {
    CountingTarget target;
    ASSERT_NE(QP::spMS2, nullptr);
    QP::spMS2->AddNotification(&target, kMsgVX9AppTimer);
    EXPECT_TRUE(app->RunMessageServer2Pump(0, 10, 1000));
    target.firstWords.clear();
    target.delivered = 0;

    cKWMessage forcedIdle{0x230e27ac, 0x8b6d4f8d, 0, 0};
    EXPECT_TRUE(app->DoMessage(forcedIdle));
    EXPECT_EQ(target.delivered, 0) << "posted, not sent";
    cKWMessage faultReport{0x230e27ac, 0x2b60e45b, 0, 0};
    EXPECT_TRUE(app->DoMessage(faultReport));
    EXPECT_TRUE(app->RunMessageServer2Pump(0, 10, 1000));
    EXPECT_EQ(target.firstWords, (std::vector<uint32>{60}));

    // The pause cheat without a typed text toggles the option like a text without a second word.
    const bool before = app->GetPreferences()->app.pauseOnFocusLoss != 0;
    cKWMessage pause{0x230e27ac, 0x2ab5c431, 0, 0};
    EXPECT_TRUE(app->DoMessage(pause));
    EXPECT_EQ(app->GetPreferences()->app.pauseOnFocusLoss != 0, !before);
    QP::spMS2->RemoveNotification(&target, kMsgVX9AppTimer);
}

// A city message names the city it is given, not only the open one: that city in void 1 and as the
// message's object, with the two data words; sent at once or posted for the pump. A message for no
// city (no open city for the short form, or none given) names nothing, and nothing is sent.
TEST_F(StartedAppTest, CityMessagesNameTheGivenCity) {
    struct Seen {
        void* void1;
        uint32 data2, data3;
        cIKWUnknown* object;
    };
    class CityTarget : public UnownedTarget2 {
    public:
        bool DoMessage(cIKWMessage2* message) override {
            auto* m = static_cast<cIKWMessage2Standard*>(message);
            seen.push_back({m->GetVoid1(), m->GetData2(), m->GetData3(), m->GetIKWUnknown()});
            return true;
        }
        std::vector<Seen> seen;
    } target;
    constexpr uint32 kType = 0x7e57c17e;
    ASSERT_NE(QP::spMS2, nullptr);
    QP::spMS2->AddNotification(&target, kType);
    const AtScopeEnd unsubscribe([&] { QP::spMS2->RemoveNotification(&target, kType); });
    ASSERT_EQ(app->GetCity(), nullptr);
    cJNAutoRefCount<cVX9City> made(new cVX9City);
    cIVX9City* city = made;

    EXPECT_TRUE(app->PostCityMessage(city, kType, 7, 9, false));
    ASSERT_EQ(target.seen.size(), 1u) << "sent at once";
    EXPECT_EQ(target.seen[0].void1, static_cast<void*>(city));
    EXPECT_EQ(target.seen[0].object, static_cast<cIKWUnknown*>(city));
    EXPECT_EQ(target.seen[0].data2, 7u);
    EXPECT_EQ(target.seen[0].data3, 9u);

    EXPECT_TRUE(app->PostCityMessage(city, kType, 8, 0, true));
    EXPECT_EQ(target.seen.size(), 1u) << "posted, not sent";
    EXPECT_TRUE(app->RunMessageServer2Pump(0, 10, 1000));
    ASSERT_EQ(target.seen.size(), 2u);
    EXPECT_EQ(target.seen[1].void1, static_cast<void*>(city));
    EXPECT_EQ(target.seen[1].data2, 8u);

    EXPECT_FALSE(app->PostCityMessage(kType, 1, 0, false));
    EXPECT_FALSE(app->PostCityMessage(nullptr, kType, 2, 0, false));
    EXPECT_FALSE(app->PostCityMessage(nullptr, kType, 3, 0, true));
    EXPECT_TRUE(app->RunMessageServer2Pump(0, 10, 1000));
    EXPECT_EQ(target.seen.size(), 2u);
}

// After a fatal error the report uploader is run from the game's own folder only: a program of that
// name in a plug-in folder, where downloads land, is never started.
TEST_F(StartedAppTest, TheReportUploaderIsNeverRunFromAPlugInFolder) {
    const std::string marker = folder.root / "uploader-ran";
    cJNString plugins;
    app->GetPluginDirectory(plugins);
    for (const std::string& dir : {userPlugins, plugins.str()}) {
        for (const char* name : {"Exception Report Uploader", "Exception Report Uploader.exe"}) {
            const std::string path = dir + name;
            folder.AddTextFile(path, "#!/bin/sh\ntouch '" + marker + "'\n");
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
    }
    EXPECT_FALSE(app->LaunchExceptionReportUploader());
    app->DoFatalExceptionProcessing();
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// The idle work by the clock: once a second at most; the timer message after 30 seconds without
// input (the idle time, then 25 plus the time since the input), every 300 seconds otherwise; the
// preferences saved every 30 minutes.
TEST(StartedAppIdle, TimerMessagesAndPreferenceSavesFollowTheClock) {
    FakeMonotonicClock clock;
    GameFolder folder;
    AddStartingData(folder);
    StartedApp started(folder);
    ASSERT_TRUE(started.started);
    cVX9App* app = started.app;
    CountingTarget target;
    ASSERT_NE(QP::spMS2, nullptr);
    QP::spMS2->AddNotification(&target, kMsgVX9AppTimer);
    auto idle = [&](uint64 ms) {
        clock.AdvanceMs(ms);
        app->OnIdle(0);
        app->RunMessageServer2Pump(0, 10, 1000);
    };
    auto input = [&] {
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard());
        m->SetType(0xFA0C6390);
        app->DoMessage(m.get());
    };
    app->RunMessageServer2Pump(0, 10, 1000);
    target.firstWords.clear();
    input();
    for (int second = 0; second < 30; ++second)
        idle(1001);
    EXPECT_TRUE(target.firstWords.empty()) << "30 seconds without input are not yet idle";
    idle(1001);
    idle(1001);
    idle(1001);
    EXPECT_EQ(target.firstWords, (std::vector<uint32>{31, 57, 58}));
    idle(500);
    EXPECT_EQ(target.firstWords.size(), 3u) << "no check within a second of the last";

    // Input ends the series; with input all along the message still comes every 300 seconds.
    target.firstWords.clear();
    for (int second = 0; second < 305; ++second) {
        input();
        idle(1001);
    }
    EXPECT_EQ(target.firstWords, (std::vector<uint32>{60}));

    cJNString path;
    app->GetAppPreferencesFilePath(path);
    std::filesystem::remove(path.str());
    for (int minute = 0; minute < 24; ++minute) {
        input();
        idle(60 * 1000);
    }
    EXPECT_FALSE(std::filesystem::exists(path.str()));
    for (int minute = 0; minute < 8; ++minute) {
        input();
        idle(60 * 1000);
    }
    EXPECT_TRUE(std::filesystem::exists(path.str())) << "saved once 30 minutes have passed";
    QP::spMS2->RemoveNotification(&target, kMsgVX9AppTimer);
}
