// The real application object started by the real framework over a small data folder made here:
// three packed files, a language folder and a plug-in folder with one enabled and one disabled
// code library. It starts, registers its segments, loads the enabled plug-in only, idles, and on
// quit shuts every started service down in reverse order and saves the preferences.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game/vx9_game_utilities.h"
#include "app/game_folder.h"
#include "app/loaded_libraries.h"
#include "app/offscreen_display.h"
#include "app/settings/preferences_file.h"
#include "app/unowned_target2.h"
#include "app/vx9_app.h"
#include "app_interface/vx9_preferences.h"
#include "at_scope_end.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_segment.h"
#include "util/text/jn_cmd_line.h"

namespace {

std::vector<std::string> gJournal;

extern "C" void NoteInJournal(const char* what) {
    gJournal.emplace_back(what);
}

constexpr uint32 kPluginMarkerIID = 0x7e57c0de;
constexpr uint32 kClipboardServiceID = 0x27ebfffd;

// A service of the test's own that writes its start and stop into the journal; the last one quits
// the game after a few idle passes.
class JournalService : public cJNSystemService {
public:
    JournalService(const char* name, uint32 id, int32 priority)
        : cJNSystemService(id, priority), mName(name) {}
    bool Init() override {
        gJournal.push_back("init " + mName);
        return true;
    }
    bool Shutdown() override {
        gJournal.push_back("shutdown " + mName);
        return true;
    }
    bool OnIdle(uint32) override {
        if (++idles == 6 && QP::spVX9 != nullptr)
            QP::spVX9->RequestQuit(false, false);
        return true;
    }
    int idles = 0;

private:
    std::string mName;
};

// Hears the application's notices about itself on message server 2: its type, and whether the
// message carries the application (its first data word and its object).
class LifeCycleListener : public UnownedTarget2 {
public:
    bool DoMessage(cIKWMessage2* message) override {
        const auto* standard = static_cast<cIKWMessage2Standard*>(message);
        const bool carriesApp = QP::spVX9 != nullptr &&
                                standard->GetVoid1() == static_cast<void*>(QP::spVX9) &&
                                standard->GetIKWUnknown() == static_cast<cIKWUnknown*>(QP::spVX9);
        heard.emplace_back(message->GetType(), carriesApp);
        return true;
    }
    std::vector<std::pair<uint32, bool>> heard;
};

// Watches the framework's phases: adds the journal services before the bands start, and looks at
// the running game once start-up is through.
class WatchHooks : public cIKWFrameWorkHooks {
public:
    explicit WatchHooks(std::string pluginPath) : mPluginPath(std::move(pluginPath)) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != 1 && iid != kIKWFrameWorkHooksIID)
            return false;
        *out = static_cast<cIKWFrameWorkHooks*>(this);
        return true;
    }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }

    bool PreFrameWorkInit() override {
        // The plug-in is loaded by now; let it write into the same journal.
        if (void* handle = ::dlopen(mPluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            if (auto set = reinterpret_cast<void (*)(void (*)(const char*))>(
                    ::dlsym(handle, "TestPluginSetJournal")))
                set(&NoteInJournal);
            ::dlclose(handle);
        }
        cIKWFrameWork* fw = JNGetFramework();
        fw->AddSystemService(new JournalService("first", 0x7e570101, 9500000));
        auto* last = new JournalService("last", 0x7e570102, -3500000);
        fw->AddSystemService(last);
        fw->AddToOnIdle(last);
        return true;
    }
    bool PreAppInit() override {
        // Message server 2 runs by now, before the application's own start.
        void* made = nullptr;
        if (JNGetFramework()->GetSystemService(kKWMessageServer2ServiceID, kIKWMessageServer2IID, &made)) {
            auto* ms2 = static_cast<cIKWMessageServer2*>(made);
            for (uint32 type :
                 {kMsgVX9AppPreInit, kMsgVX9AppInited, kMsgVX9AppShuttingDown, kMsgVX9AppShutDown})
                ms2->AddNotification(&lifeCycle, type);
            ms2->Release();
        }
        return true;
    }
    bool PostAppInit() override {
        cIKWFrameWork* fw = JNGetFramework();
        cJNAutoRefCount<cIKWPersistResourceManager> rm;
        if (fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                                 rm.AsPPVoidParam())) {
            for (uint32 i = 0; i < rm->GetSegmentCount(); ++i) {
                cJNString path;
                rm->GetSegmentByIndex(i)->GetPath(path);
                segments.push_back(path.str());
            }
        }
        loadedLibraries = apptest::LoadedLibraryPaths();
        cJNAutoRefCount<cIKWUnknown> clipboard;
        void* marker = nullptr;
        if (fw->GetSystemService(kClipboardServiceID, 1, clipboard.AsPPVoidParam()) &&
            clipboard->QueryInterface(kPluginMarkerIID, &marker)) {
            clipboardIsPlugin = true;
            clipboard->Release();
        }
        return true;
    }
    bool PreAppShutdown() override { return true; }
    bool PostAppShutdown() override { return true; }
    bool PostSystemServiceShutdown() override { return true; }
    bool AbortiveQuit() override { return true; }
    bool OnInstall() override { return true; }

    std::vector<std::string> segments;
    std::vector<std::string> loadedLibraries;
    bool clipboardIsPlugin = false;
    LifeCycleListener lifeCycle;

private:
    std::string mPluginPath;
};

class AppIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        gJournal.clear();
        gbAppResourcesInitializedOK = true;
        folder.AddPackedFile("b.dat", cKWPersistResourceKey(1, 1, 2), "bee");
        folder.AddPackedFile("a.dat", cKWPersistResourceKey(1, 1, 1), "ay");
        folder.AddPackedFile("English/strings.dat", cKWPersistResourceKey(2, 2, 1), "words");
        const std::string plugins = folder.DataDirectory() + "Plugins/";
        folder.CopyFile(VD_TEST_PLUGIN_ENABLED, plugins + "Enabled.so");
        folder.CopyFile(VD_TEST_PLUGIN_DISABLED, plugins + "Disabled.so");
        folder.AddTextFile(plugins + "Disabled.ini", "[Admin]\nEnabled=False\n");
    }

    // Runs the game as the shell does; returns the exit code, or -1 when start-up failed.
    int32 RunGame(WatchHooks* hooks, const char* commandLine = "-AllowMultipleInstances",
                  bool debugFunctionality = false) {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        auto* app = new cVX9App("Veldrane 4");
        app->SetStartupDataDirectory(cJNString(folder.DataDirectory().c_str()));
        app->SetDebugFunctionalityEnabled(debugFunctionality);
        cKWFramework::sSetApplication(app);
        if (hooks != nullptr)
            fw->AddHook(hooks);
        // The framework's start-up, its idle entry as the frame loop calls it, and its shutdown:
        // Main without the platform's event loop, whose timers belong to other tests.
        int32 result = -1;
        if (cKWFramework::sInit(cJNCmdLine(commandLine), false)) {
            for (int pass = 0; pass < 10000 && !fw->IsQuitRequested(); ++pass)
                fw->OnIdle();
            result = fw->IsQuitRequested() ? fw->GetExitCode() : -2;
        }
        cKWFramework::sShutdown();
        idleCalls = app->GetIdleCallCount();
        cKWFramework::sSetApplication(nullptr);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        delete app;
        return result;
    }

    OffscreenDisplay display; // the game's window opens on it
    GameFolder folder;
    uint32 idleCalls = 0;
};

} // namespace

TEST_F(AppIntegrationTest, StartsIdlesAndShutsDownInReverseOrderSavingPreferences) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    WatchHooks hooks(folder.DataDirectory() + "Plugins/Enabled.so");

    ASSERT_EQ(RunGame(&hooks), 0);

    // The segment registered last is searched first: language files, then the data folder's files
    // in reverse name order.
    const std::string data = folder.DataDirectory();
    EXPECT_EQ(hooks.segments, (std::vector<std::string>{data + "English/strings.dat", data + "c.dat",
                                                        data + "b.dat", data + "a.dat"}));
    EXPECT_EQ(hooks.loadedLibraries, std::vector<std::string>{data + "Plugins/Enabled.so"});
    EXPECT_TRUE(hooks.clipboardIsPlugin) << "the plug-in's clipboard class replaces the built-in service";
    EXPECT_GT(idleCalls, 0u) << "the application is on the framework's idle list";
    // The application tells of its start (once its driver is set up, then at the end) and of its
    // shutdown (at the start and at the end), each message carrying the application.
    EXPECT_EQ(hooks.lifeCycle.heard, (std::vector<std::pair<uint32, bool>>{{kMsgVX9AppPreInit, true},
                                                                           {kMsgVX9AppInited, true},
                                                                           {kMsgVX9AppShuttingDown, true},
                                                                           {kMsgVX9AppShutDown, true}}));

    // Start-up runs from the highest priority down; shutdown exactly reverses it.
    const std::vector<std::string> expected = {
        "init first",    "init plug-in clipboard",     "init last",
        "shutdown last", "shutdown plug-in clipboard", "shutdown first"};
    EXPECT_EQ(gJournal, expected);

    // Quitting saved the preferences.
    VX9Preferences read;
    read.video.width = 1;
    std::string why;
    EXPECT_TRUE(
        ReadPreferencesFile(cJNString((folder.UserDirectory() + "Veldrane 4.cfg").c_str()), read, why))
        << why;
    EXPECT_EQ(read.video.width, 1024u);
}

TEST_F(AppIntegrationTest, TwoPackedFilesAreNotEnoughToStart) {
    std::remove((folder.DataDirectory() + "English/strings.dat").c_str());
    testing::internal::CaptureStderr();
    EXPECT_NE(RunGame(nullptr), 0);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("Too little game data was found in \"" + folder.DataDirectory() + "\""), std::string::npos)
        << "the console names the folder the alert does not: " << console;
    EXPECT_FALSE(gbAppResourcesInitializedOK);
    EXPECT_STREQ(
        VX9ResourceErrorText(gbAppResourceErrorLanguage),
        "Unable to find game data. This is likely an installation problem or operating system problem.");
}

// A preferences file the game cannot read is not overwritten by the save at quit: it is set aside
// under a name beside it, and the new file holds the settings the game ran with.
TEST_F(AppIntegrationTest, AnUnreadablePreferencesFileIsKeptAsideWhenTheGameSaves) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    const std::string path = folder.UserDirectory() + "Veldrane 4.cfg";
    const std::string damaged = "DBPF but not really a preferences file";
    folder.AddTextFile(path, damaged);
    WatchHooks quitSoon(folder.DataDirectory() + "Plugins/Enabled.so");

    ASSERT_EQ(RunGame(&quitSoon), 0);

    EXPECT_EQ(ReadFile(path + ".unreadable"), damaged);
    VX9Preferences read;
    std::string why;
    EXPECT_TRUE(ReadPreferencesFile(cJNString(path.c_str()), read, why)) << why;
}

// A data file that does not open is named on the console with what is wrong with it; start-up goes
// on with the files that did open (three are enough here).
TEST_F(AppIntegrationTest, DamagedDataFilesAreReportedByNameAndStartUpGoesOn) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    const std::string data = folder.DataDirectory();
    folder.AddPackedFile("Simulation.dat", cKWPersistResourceKey(1, 1, 4), std::string(400, 's'));
    const std::string simulation = ReadFile(data + "Simulation.dat");
    folder.AddTextFile(data + "Simulation.dat", simulation.substr(0, simulation.size() - 30));
    folder.AddPackedFile("Strings.dat", cKWPersistResourceKey(1, 1, 5), "words");
    std::string strings = ReadFile(data + "Strings.dat");
    strings[40] = '\xf0'; // the index offset, far beyond the file's end
    strings[43] = '\x7f';
    folder.AddTextFile(data + "Strings.dat", strings);

    const std::string console = folder.root / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    WatchHooks quitSoon(folder.DataDirectory() + "Plugins/Enabled.so");
    const int32 code = RunGame(&quitSoon);
    platform::SetConsoleLogFile("");

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(gbAppResourcesInitializedOK);
    const std::string text = ReadFile(console);
    for (const char* name : {"Simulation.dat", "Strings.dat"}) {
        const size_t at = text.find(data + name);
        ASSERT_NE(at, std::string::npos) << name << " is named:\n" << text;
        const std::string line = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(line.find("outside the file"), std::string::npos) << line;
    }
}

// A packed file in a plug-in folder becomes a segment of its own whatever its name ends in; a file
// there that holds no packed database becomes none.
TEST_F(AppIntegrationTest, PackedFilesOfAnyNameInAPlugInFolderBecomeSegments) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    folder.AddPackedFile("Plugins/Houses/Extra.pkg", cKWPersistResourceKey(3, 3, 1), "plug-in");
    const std::string data = folder.DataDirectory();
    folder.AddTextFile(data + "Plugins/Houses/readme.txt", "not a packed file");
    WatchHooks hooks(data + "Plugins/Enabled.so");

    ASSERT_EQ(RunGame(&hooks), 0);
    ASSERT_FALSE(hooks.segments.empty());
    EXPECT_EQ(hooks.segments.front(), data + "Plugins/Houses/Extra.pkg") << "searched before the data folder";
    EXPECT_EQ(std::count(hooks.segments.begin(), hooks.segments.end(), data + "Plugins/Houses/readme.txt"), 0);
    EXPECT_EQ(hooks.segments.size(), 5u);
}

// With the player's folder in the data folder itself (named so with -UserDir, or the player's
// folder that could not be made), the player's "Plugins" is the game's: its packs become segments
// once, not twice.
TEST_F(AppIntegrationTest, PlugInPacksAreRegisteredOnceWhenThePlayersFolderIsTheDataFolder) {
    folder.AddPackedFile("Plugins/Houses/Extra.pkg", cKWPersistResourceKey(3, 3, 1), "plug-in");
    const std::string data = folder.DataDirectory();
    WatchHooks hooks(data + "Plugins/Enabled.so");

    const std::string line = "-AllowMultipleInstances \"-UserDir:" + data + "\"";
    ASSERT_EQ(RunGame(&hooks, line.c_str()), 0);
    EXPECT_EQ(std::count(hooks.segments.begin(), hooks.segments.end(), data + "Plugins/Houses/Extra.pkg"), 1);
    EXPECT_EQ(hooks.segments.size(), 4u) << "the plug-in pack and the three data files";
    EXPECT_EQ(hooks.loadedLibraries, std::vector<std::string>{data + "Plugins/Enabled.so"});
}

// A plug-in file that is a packed database but cannot be read (cut short by a broken download) is
// named on the console with what is wrong with it, as a damaged data file is; a plug-in folder's
// other files (a read-me, a picture) are passed over without a word. Start-up goes on.
TEST_F(AppIntegrationTest, ADamagedPlugInFileIsNamedOnTheConsole) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    const std::string data = folder.DataDirectory();
    folder.AddPackedFile("Plugins/Houses/Whole.pkg", cKWPersistResourceKey(3, 3, 1), "plug-in");
    folder.AddPackedFile("Plugins/Houses/Cut.pkg", cKWPersistResourceKey(3, 3, 2), std::string(400, 'p'));
    const std::string whole = ReadFile(data + "Plugins/Houses/Cut.pkg");
    folder.AddTextFile(data + "Plugins/Houses/Cut.pkg", whole.substr(0, whole.size() - 30));
    folder.AddTextFile(data + "Plugins/Houses/readme.txt", "not a packed file");

    const std::string console = folder.root / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    WatchHooks hooks(data + "Plugins/Enabled.so");
    ASSERT_EQ(RunGame(&hooks), 0);
    platform::SetConsoleLogFile("");

    EXPECT_EQ(std::count(hooks.segments.begin(), hooks.segments.end(), data + "Plugins/Houses/Whole.pkg"), 1);
    const std::string text = ReadFile(console);
    const size_t at = text.find(data + "Plugins/Houses/Cut.pkg");
    ASSERT_NE(at, std::string::npos) << "the damaged plug-in file is named:\n" << text;
    EXPECT_NE(text.substr(at, text.find('\n', at) - at).find("outside the file"), std::string::npos);
    EXPECT_EQ(text.find("readme.txt"), std::string::npos) << text;
    EXPECT_EQ(text.find("Whole.pkg"), std::string::npos) << text;
}

// Packed files of a plug-in folder that hold the same key are registered in a defined order, the
// same on every machine: the files of a folder by name (byte order), then each subfolder by name in
// turn. The file registered last, the one searched first, serves the key; the order in which the
// file system happens to list the folder decides nothing.
TEST_F(AppIntegrationTest, PlugInFilesAreRegisteredInNameOrderWhateverTheFolderListingGives) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    const std::string data = folder.DataDirectory();
    const std::string houses = data + "Plugins/Houses/";
    // Made in a scrambled order; each holds the same key.
    const std::vector<std::string> made{"m.pkg",     "Sub/b.pkg", "c.pkg", "x.pkg", "Alpha/y.pkg", "a.pkg",
                                        "Sub/Deep/k.pkg", "Z.pkg", "q.pkg", "h.pkg", "e.pkg"};
    for (const std::string& name : made)
        folder.AddPackedFile("Plugins/Houses/" + name, cKWPersistResourceKey(3, 3, 1), name);
    WatchHooks hooks(data + "Plugins/Enabled.so");

    ASSERT_EQ(RunGame(&hooks), 0);
    std::vector<std::string> searched;
    for (const std::string& path : hooks.segments)
        if (path.rfind(houses, 0) == 0)
            searched.push_back(path.substr(houses.size()));
    const std::vector<std::string> registered{"Z.pkg", "a.pkg", "c.pkg", "e.pkg", "h.pkg", "m.pkg",
                                              "q.pkg", "x.pkg", "Alpha/y.pkg", "Sub/b.pkg", "Sub/Deep/k.pkg"};
    EXPECT_EQ(searched, std::vector<std::string>(registered.rbegin(), registered.rend()));
}

// A plug-in folder whose tree links back into itself is listed once: each packed file becomes one
// segment, and start-up neither loops nor runs out of files to open.
TEST_F(AppIntegrationTest, APlugInTreeThatLinksBackIntoItselfIsListedOnce) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    folder.AddPackedFile("Plugins/Houses/Extra.pkg", cKWPersistResourceKey(3, 3, 1), "plug-in");
    folder.AddPackedFile("Plugins/Houses/More.dat", cKWPersistResourceKey(3, 3, 2), "plug-in tree");
    const std::string data = folder.DataDirectory();
    std::filesystem::create_directory_symlink("..", data + "Plugins/Houses/Back");
    WatchHooks hooks(data + "Plugins/Enabled.so");

    ASSERT_EQ(RunGame(&hooks), 0);
    EXPECT_EQ(std::count_if(hooks.segments.begin(), hooks.segments.end(),
                            [](const std::string& path) { return path.find("Extra.pkg") != std::string::npos; }),
              1);
    // The data folder's three, its language folder's, the plug-in file and the plug-in tree.
    EXPECT_EQ(hooks.segments.size(), 6u) << testing::PrintToString(hooks.segments);
}

// A plug-in folder's link to a folder outside it (unpacked from a downloaded archive: a link to "/"
// or to the player's home) is not searched, and the console names it; the packed files beside it
// are registered as usual.
TEST_F(AppIntegrationTest, APlugInLinkOutOfThePlugInFolderIsNotSearched) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    folder.AddPackedFile("Plugins/Houses/Extra.pkg", cKWPersistResourceKey(3, 3, 1), "plug-in");
    folder.AddPackedFile("../Elsewhere/Far.pkg", cKWPersistResourceKey(3, 3, 2), "far");
    folder.AddPackedFile("../Elsewhere/Far.dat", cKWPersistResourceKey(3, 3, 3), "far tree");
    const std::string data = folder.DataDirectory();
    std::filesystem::create_directory_symlink(folder.root / "Elsewhere", data + "Plugins/Houses/Away");

    const std::string console = folder.root / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    WatchHooks hooks(data + "Plugins/Enabled.so");
    ASSERT_EQ(RunGame(&hooks), 0);
    platform::SetConsoleLogFile("");

    EXPECT_EQ(std::count(hooks.segments.begin(), hooks.segments.end(), data + "Plugins/Houses/Extra.pkg"), 1);
    EXPECT_EQ(std::count_if(hooks.segments.begin(), hooks.segments.end(),
                            [](const std::string& path) { return path.find("Far.") != std::string::npos; }),
              0)
        << testing::PrintToString(hooks.segments);
    const std::string text = ReadFile(console);
    EXPECT_NE(text.find("\"" + data + "Plugins/Houses/Away/\" links outside the plug-in folder"), std::string::npos)
        << text;
}

// Entries of a plug-in folder that are no plain files (a named pipe, a socket) are not opened: the
// start-up neither waits on them nor takes them for packed files.
TEST_F(AppIntegrationTest, APipeOrSocketInAPlugInFolderIsPassedOver) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    folder.AddPackedFile("Plugins/Houses/Extra.pkg", cKWPersistResourceKey(3, 3, 1), "plug-in");
    const std::string data = folder.DataDirectory();
    ASSERT_EQ(::mkfifo((data + "Plugins/Houses/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((data + "Plugins/Houses/pipe.dat").c_str(), 0600), 0);
    WatchHooks hooks(data + "Plugins/Enabled.so");

    ASSERT_EQ(RunGame(&hooks), 0);
    EXPECT_EQ(std::count(hooks.segments.begin(), hooks.segments.end(), data + "Plugins/Houses/Extra.pkg"), 1);
    EXPECT_EQ(std::count(hooks.segments.begin(), hooks.segments.end(), data + "Plugins/Houses/pipe"), 0);
}

// With debug functionality on, the resource ini file's segments are registered below every packed
// file, last line first. Group lines pick entries by the packed-content switches; an entry without
// ";" makes nothing; the path tokens name the data folder and the language folder.
TEST_F(AppIntegrationTest, TheResourceIniFileAddsSegmentsChosenByItsGroups) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    const std::string data = folder.DataDirectory();
    for (const char* name : {"Ini/one.pak", "Ini/two.pak", "Ini/packed.pak", "Ini/loose.pak",
                             "Ini/exemplars.pak", "English/words.pak"})
        folder.AddPackedFile(name, cKWPersistResourceKey(4, 4, 1), name);
    folder.AddTextFile(data + "Sys/Resources.ini", "[DBSegments]\n"
                                                   "1=0x086D4A89;%DataDirectory%Ini\\one.pak\n"
                                                   "2=086D4A89 %DataDirectory%Ini\\two.pak\n"
                                                   "BEGIN_GROUP=PACKED_EXEMPLARS\n"
                                                   "BEGIN_GROUP=PACKED_TEXTURES\n"
                                                   "3=0x086D4A89;%DataDirectory%Ini\\packed.pak\n"
                                                   "END_GROUP=PACKED_TEXTURES\n"
                                                   "BEGIN_GROUP=NON_PACKED_TEXTURES\n"
                                                   "4=0x086D4A89;%DataDirectory%Ini\\loose.pak\n"
                                                   "END_GROUP=NON_PACKED_TEXTURES\n"
                                                   "5=0x086D4A89;%DataDirectory%Ini\\exemplars.pak\n"
                                                   "END_GROUP=PACKED_EXEMPLARS\n"
                                                   "6=0x086D4A89;%DataDirectory%%Language%\\words.pak\n"
                                                   "[DBSegmentDirectoryFiles]\n"
                                                   "7=0xA079CE1B;%DataDirectory%Ini\n");
    const std::string files[] = {data + "English/strings.dat", data + "c.dat", data + "b.dat",
                                 data + "a.dat"};
    // The switches' values last for the process (a run without a switch keeps the value an
    // earlier start in this program left), so every case names both.
    struct Case {
        const char* commandLine;
        std::vector<std::string> iniSegments; // first searched first
    } cases[] = {
        {"-AllowMultipleInstances -packedtextures:on -packedexemplars:on",
         {data + "English/words.pak", data + "Ini/exemplars.pak", data + "Ini/packed.pak",
          data + "Ini/one.pak"}},
        {"-AllowMultipleInstances -packedtextures:OFF -packedexemplars:On",
         {data + "English/words.pak", data + "Ini/exemplars.pak", data + "Ini/loose.pak",
          data + "Ini/one.pak"}},
        {"-AllowMultipleInstances -packedtextures:on -packedexemplars:off",
         {data + "English/words.pak", data + "Ini/one.pak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        WatchHooks hooks(data + "Plugins/Enabled.so");
        ASSERT_EQ(RunGame(&hooks, c.commandLine, true), 0);
        std::vector<std::string> expected(std::begin(files), std::end(files));
        expected.insert(expected.end(), c.iniSegments.begin(), c.iniSegments.end());
        EXPECT_EQ(hooks.segments, expected);
    }
    WatchHooks hooks(data + "Plugins/Enabled.so");
    ASSERT_EQ(RunGame(&hooks, "-AllowMultipleInstances -packedexemplars:on", false), 0);
    EXPECT_EQ(hooks.segments, std::vector<std::string>(std::begin(files), std::end(files)))
        << "without debug functionality the resource ini file is not read";
}

// Without an alternate data folder (this platform has none) an entry whose file is missing from the
// data folder is not looked for elsewhere: the path without the data folder in it (here beside the
// token's prefix; with no prefix, relative to whatever the current folder is) is never opened.
TEST_F(AppIntegrationTest, AResourceIniEntryMissingFromTheDataFolderIsNotTakenFromAnywhereElse) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    folder.AddPackedFile("../elsewhere/stray.pak", cKWPersistResourceKey(4, 4, 1), "stray");
    std::string prefix = std::string(folder.root / "elsewhere") + "/";
    std::replace(prefix.begin(), prefix.end(), '/', '\\');
    folder.AddTextFile(folder.DataDirectory() + "Sys/Resources.ini",
                       "[DBSegments]\n1=0x086D4A89;" + prefix + "%DataDirectory%stray.pak\n");
    const std::string data = folder.DataDirectory();
    WatchHooks hooks(data + "Plugins/Enabled.so");
    ASSERT_EQ(RunGame(&hooks, "-AllowMultipleInstances", true), 0);
    EXPECT_EQ(hooks.segments, (std::vector<std::string>{data + "English/strings.dat", data + "c.dat",
                                                        data + "b.dat", data + "a.dat"}));
}

// A packed file that a later line names again is searched as that line placed it: before the files
// of the lines between, as when each line made a segment of its own, though it is opened once.
TEST_F(AppIntegrationTest, APackedFileNamedAgainByALaterResourceIniLineKeepsThatLinesPlace) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    folder.AddPackedFile("Ini/base.pak", cKWPersistResourceKey(4, 4, 1), "base");
    folder.AddPackedFile("Ini/patch.pak", cKWPersistResourceKey(4, 4, 1), "patch");
    const std::string data = folder.DataDirectory();
    folder.AddTextFile(data + "Sys/Resources.ini", "[DBSegments]\n"
                                                   "1=0x086D4A89;%DataDirectory%Ini\\patch.pak\n"
                                                   "2=0x086D4A89;%DataDirectory%Ini\\base.pak\n"
                                                   "3=0x086D4A89;%DataDirectory%Ini\\patch.pak\n");
    WatchHooks hooks(data + "Plugins/Enabled.so");
    ASSERT_EQ(RunGame(&hooks, "-AllowMultipleInstances", true), 0);
    EXPECT_EQ(hooks.segments, (std::vector<std::string>{data + "English/strings.dat", data + "c.dat",
                                                        data + "b.dat", data + "a.dat", data + "Ini/patch.pak",
                                                        data + "Ini/base.pak"}));
}

// Odd resource ini entries make no segment and stop nothing: hundreds of groups opened and never
// closed, closes with nothing open, ids repeated, a path of 20,000 characters, a folder named for a
// packed file, a packed file named for a folder, a class id beyond 32 bits and tokens given twice.
// A packed file that many lines name (under repeated ids or not) makes one segment.
TEST_F(AppIntegrationTest, OddResourceIniEntriesMakeNoSegmentAndStopNothing) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    folder.AddPackedFile("Ini/one.pak", cKWPersistResourceKey(4, 4, 1), "one");
    const std::string data = folder.DataDirectory();
    std::string ini = "[DBSegments]\n";
    for (int i = 0; i < 500; ++i)
        ini += "BEGIN_GROUP=Group" + std::to_string(i) + "\n";
    for (int i = 0; i < 300; ++i)
        ini += std::to_string(i % 7) + "=0x086D4A89;%DataDirectory%Ini\\one.pak\n";
    ini += "8=0x086D4A89;%DataDirectory%" + std::string(20000, 'a') + "\n"
           "9=0x086D4A89;%DataDirectory%Ini\n"
           "10=0xA079CE1B;%DataDirectory%Ini\\one.pak\n"
           "11=0x090F8619;%DataDirectory%c.dat\n"
           "12=0x1086D4A89;%DataDirectory%c.dat\n"
           "13=0x086D4A89;%Language%%Language%%DataDirectory%%DataDirectory%\n"
           "14=;\n"
           "END_GROUP=\n";
    for (int i = 0; i < 600; ++i)
        ini += "END_GROUP=Group\n";
    ini += "[DBSegmentDirectoryFiles]\n7=" + std::string(50000, 'b') + "\n";
    folder.AddTextFile(data + "Sys/Resources.ini", ini);
    WatchHooks hooks(data + "Plugins/Enabled.so");
    ASSERT_EQ(RunGame(&hooks, "-AllowMultipleInstances", true), 0);
    std::vector<std::string> expected{data + "English/strings.dat", data + "c.dat", data + "b.dat", data + "a.dat"};
    expected.push_back(data + "Ini/one.pak");
    EXPECT_EQ(hooks.segments, expected);
}

namespace {

// Lowers the open-file limit, so that only `spare` more files can be open at once: as the
// application starts (PreAppInit), or before the framework starts when the test calls Lower. It is
// put back once start-up is through, or, lowered by the test, as the framework's start-up begins.
class FewDescriptorsHooks : public WatchHooks {
public:
    FewDescriptorsHooks(std::string pluginPath, int spare) : WatchHooks(std::move(pluginPath)), mSpare(spare) {}
    void Lower() {
        if (lowered || ::getrlimit(RLIMIT_NOFILE, &mSaved) != 0)
            return;
        const int lowest = ::dup(0);
        if (lowest < 0)
            return;
        ::close(lowest);
        rlimit few = mSaved;
        few.rlim_cur = rlim_t(lowest + mSpare);
        lowered = ::setrlimit(RLIMIT_NOFILE, &few) == 0;
    }
    void Restore() {
        if (lowered)
            ::setrlimit(RLIMIT_NOFILE, &mSaved);
        lowered = false;
    }
    bool PreFrameWorkInit() override {
        if (mLoweredByTest)
            Restore();
        return WatchHooks::PreFrameWorkInit();
    }
    bool PreAppInit() override {
        if (!mLoweredByTest)
            Lower();
        return true;
    }
    bool PostAppInit() override {
        Restore();
        return WatchHooks::PostAppInit();
    }
    void LowerBeforeTheStart() {
        mLoweredByTest = true;
        Lower();
    }
    bool lowered = false;

private:
    int mSpare;
    bool mLoweredByTest = false;
    rlimit mSaved{};
};

} // namespace

// Data files that do not open because the game may open no more files at once are not called
// damaged: the console gives the system's reason, and the alert asks for a higher open-file limit,
// not a new installation.
TEST_F(AppIntegrationTest, DataFilesThatFindNoFreeDescriptorAreNotCalledDamaged) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    folder.AddPackedFile("d.dat", cKWPersistResourceKey(1, 1, 4), "dee");
    const std::string console = folder.root / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    FewDescriptorsHooks hooks(folder.DataDirectory() + "Plugins/Enabled.so", 1);
    RunGame(&hooks);
    hooks.Restore();
    platform::SetConsoleLogFile("");

    const std::string text = ReadFile(console);
    EXPECT_NE(text.find(std::string("(") + std::strerror(EMFILE) + ")"), std::string::npos) << text;
    EXPECT_EQ(text.find("are damaged"), std::string::npos) << text;
    EXPECT_NE(text.find("open-file limit is too low"), std::string::npos) << text;
}

// A preferences file that cannot be opened at the start for want of a descriptor is not taken for an
// unreadable one: it is neither set aside nor written over by the save at quit.
TEST_F(AppIntegrationTest, APreferencesFileThatFindsNoFreeDescriptorIsLeftAsItIs) {
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "sea");
    const std::string path = folder.UserDirectory() + "Veldrane 4.cfg";
    VX9Preferences players;
    players.simulator.cpuShare = 25.0f;
    std::filesystem::create_directories(folder.UserDirectory());
    ASSERT_TRUE(WritePreferencesFile(cJNString(path.c_str()), players));
    const std::string before = ReadFile(path);
    FewDescriptorsHooks hooks(folder.DataDirectory() + "Plugins/Enabled.so", 0);
    hooks.LowerBeforeTheStart();
    ASSERT_TRUE(hooks.lowered);
    RunGame(&hooks);
    hooks.Restore();

    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));
}
