// Switches the application itself reads while it starts: debug level, log files, language, cheat
// texts. Paths from the command line stay inside the user data folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/settings/preferences_file.h"
#include "app/started_app.h"
#include "app_interface/vx9_preferences.h"
#include "at_scope_end.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "gdriver/gl/mac_display.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "platform/input/virtual_keys.h"
#include "props/rules/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "script/lua/lua5_limits.h"
#include "util/system/language/kw_language_manager.h"

namespace {

class AppSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddStartingData(folder);
        folder.env.Unset("JNSTD_OUTPUT_FILE_PATH");
        folder.env.Unset("JNSTD_OUTPUT_PREFIX");
    }
    std::string Line(const std::string& switches) { return "-AllowMultipleInstances " + switches; }
    static std::string Env(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "(unset)";
    }

    GameFolder folder;
};

} // namespace

TEST_F(AppSwitchesTest, DebugLevelNamesTheLevel) {
    const struct {
        const char* value;
        int32 level;
    } cases[] = {{"-DebugLevel:NONE", 0}, {"-DebugLevel:Logging", 1}, {"-DebugLevel:2", 2},
                 {"-DebugLevel:3", 2},    {"-DebugLevel:", 2},        {"", 2}};
    for (const auto& c : cases) {
        // In a window: full screen lowers the highest level (below).
        StartedApp game(folder, Line(std::string(c.value) + " -w").c_str());
        ASSERT_TRUE(game.started) << c.value;
        EXPECT_EQ(JNGetFramework()->GetDebugLevel(), c.level) << c.value;
    }
}

// The highest debug level is for a game in a window: full screen it drops to logging once start-up
// is done.
TEST_F(AppSwitchesTest, FullScreenLowersTheHighestDebugLevel) {
    const struct {
        const char* value;
        int32 windowed;
        int32 fullScreen;
    } cases[] = {{"-DebugLevel:3", 2, 1}, {"-DebugLevel:Logging", 1, 1}, {"-DebugLevel:none", 0, 0}};
    for (const auto& c : cases) {
        for (const char* mode : {"-w", "-f"}) {
            StartedApp game(folder, Line(std::string(c.value) + " " + mode).c_str());
            ASSERT_TRUE(game.started) << c.value << " " << mode;
            const bool fullScreen = nJNSysServ::tGraphicSystem()->IsFullScreenMode();
            EXPECT_EQ(fullScreen, *(mode + 1) == 'f') << mode;
            EXPECT_EQ(JNGetFramework()->GetDebugLevel(), fullScreen ? c.fullScreen : c.windowed)
                << c.value << " " << mode;
        }
    }
}

TEST_F(AppSwitchesTest, ShutdownLogStaysInTheUserDataFolder) {
    {
        StartedApp game(folder, Line("-KWShutdownLog:out.txt").c_str());
        ASSERT_TRUE(game.started);
        EXPECT_EQ(Env("JNSTD_OUTPUT_FILE_PATH"), folder.UserDirectory() + "out.txt");
        EXPECT_EQ(Env("JNSTD_OUTPUT_PREFIX"), "StdOut: ");
    }
    folder.env.Unset("JNSTD_OUTPUT_FILE_PATH");
    const std::string victim = folder.root / "victim.txt";
    folder.AddTextFile(victim, "keep me");
    for (const std::string& value : {std::string("../../victim.txt"), victim, std::string(",prefix only")}) {
        StartedApp game(folder, Line("\"-KWShutdownLog:" + value + "\"").c_str());
        ASSERT_TRUE(game.started) << value;
        EXPECT_EQ(Env("JNSTD_OUTPUT_FILE_PATH"), "(unset)") << value;
    }
    EXPECT_TRUE(std::filesystem::exists(victim)) << "nothing outside the user folder is deleted";
}

TEST_F(AppSwitchesTest, LogFileIsMadeInTheUserDataFolderOnly) {
    {
        StartedApp game(folder, Line("-KWLog:game.log,alpha,beta,buffered,append").c_str());
        ASSERT_TRUE(game.started);
    }
    EXPECT_TRUE(std::filesystem::exists(folder.UserDirectory() + "game.log"));
    {
        StartedApp game(folder, Line("-KWLog:../escape.log,alpha").c_str());
        ASSERT_TRUE(game.started);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.root / "docs/escape.log"));
}

// A log the switch cannot open says why on the console: a named pipe (kept, as "append" keeps
// what is there) or a folder in the file's place, or a path outside the player's folder.
TEST_F(AppSwitchesTest, ALogFileThatCannotBeOpenedSaysWhy) {
    const std::string user = folder.UserDirectory();
    std::filesystem::create_directories(user);
    ASSERT_EQ(::mkfifo((user + "pipe.log").c_str(), 0644), 0);
    std::filesystem::create_directories(user + "folder.log");
    const struct {
        const char* value;
        const char* reason;
    } cases[] = {
        {"pipe.log,alpha,append", "something other than a file has that name"},
        {"folder.log,alpha,append", "something other than a file has that name"},
        // Nor is it replaced by a log that does not append.
        {"pipe.log,alpha", "something other than a file has that name"},
        {"folder.log,alpha", "something other than a file has that name"},
        {"../escape.log,alpha", "only a file in the player's folder"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        {
            StartedApp game(folder, Line(std::string("-KWLog:") + c.value).c_str());
            EXPECT_TRUE(game.started) << c.value;
        }
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_NE(console.find("was not opened: " + std::string(c.reason)), std::string::npos)
            << c.value << ": " << console;
    }
    struct stat pipe {};
    EXPECT_TRUE(::lstat((user + "pipe.log").c_str(), &pipe) == 0 && S_ISFIFO(pipe.st_mode)) << "the pipe is left";
}

// With "UserDir" the log files are made in the folder the switch names, as everything else the
// player's folder holds.
TEST_F(AppSwitchesTest, LogFilesGoToTheUserFolderThatUserDirNames) {
    const std::string other = folder.root / "other-user/";
    std::filesystem::create_directories(other);
    {
        StartedApp game(folder, Line("-UserDir:" + other + " -KWLog:game.log,alpha -KWShutdownLog:out.txt").c_str());
        ASSERT_TRUE(game.started);
        EXPECT_EQ(Env("JNSTD_OUTPUT_FILE_PATH"), other + "out.txt");
    }
    EXPECT_TRUE(std::filesystem::exists(other + "game.log"));
    EXPECT_FALSE(std::filesystem::exists(folder.UserDirectory() + "game.log"));
}

// Only a last field "append" appends to the log file, and only a "buffered" right before it (or
// last) is taken as a word of its own; anywhere else, or in capitals, they are group names.
TEST_F(AppSwitchesTest, TheLogFileIsAppendedToOnlyWhenAppendIsTheLastField) {
    const struct {
        const char* value;
        bool appends;
    } cases[] = {
        {"game.log,alpha,beta,buffered,append", true},
        {"game.log,alpha,append", true},
        {"game.log,alpha,append,buffered", false},
        {"game.log,alpha,APPEND", false},
        {"game.log", false},
    };
    const std::string log = folder.UserDirectory() + "game.log";
    for (const auto& c : cases) {
        folder.AddTextFile(log, "earlier run\n");
        {
            StartedApp game(folder, Line(std::string("-KWLog:") + c.value).c_str());
            ASSERT_TRUE(game.started) << c.value;
        }
        std::ifstream in(log, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.rfind("earlier run\n", 0) == 0, c.appends) << c.value << ": " << text;
    }
}

TEST_F(AppSwitchesTest, LanguageWithContentIsChosenAndNotSaved) {
    folder.AddPackedFile("French/strings.dat", cKWPersistResourceKey(2, 2, 1), "mots");
    folder.AddPackedFile("English/strings.dat", cKWPersistResourceKey(2, 2, 1), "words");
    uint32 french = 0;
    {
        StartedApp game(folder, Line("-l:French").c_str());
        ASSERT_TRUE(game.started);
        cIKWLanguageManager* lm = JN::LM();
        ASSERT_NE(lm, nullptr);
        ASSERT_TRUE(lm->GetLanguageIDFromLanguageEnglishName(cJNString("French"), french));
        EXPECT_EQ(lm->GetCurrentLanguage(), french);
        // The keyboard's virtual keys follow the game's language: the key that gives '-' on the
        // layout SDL reports here (US, at scan code 45) is French 0xdf, not English 0xbd.
        platform::ResetVirtualKeyTable();
        EXPECT_EQ(MacScanCodeToPCVirtual(45), 0xdfu);
        platform::ResetVirtualKeyTable();
        // The first start saved the recommended video settings, and a save stores the language as
        // id 1 in the live preferences too.
        EXPECT_EQ(game.app->GetPreferences()->app.languageId, 1u);
        cJNString data;
        game.app->GetDataDirectory(data, 0);
        EXPECT_EQ(data.str(), folder.DataDirectory() + "French/");
        // A language without content cannot be chosen.
        uint32 german = 0;
        ASSERT_TRUE(lm->GetLanguageIDFromLanguageEnglishName(cJNString("German"), german));
        EXPECT_FALSE(lm->CanSwitchToLanguage(german));
    }
    // Saving stores the language as id 1 with no name: the next start chooses again.
    VX9Preferences saved;
    std::string why;
    ASSERT_TRUE(
        ReadPreferencesFile(cJNString((folder.UserDirectory() + "Veldrane 4.cfg").c_str()), saved, why));
    EXPECT_EQ(saved.app.languageId, 1u);
    EXPECT_STREQ(saved.app.languageName.data(), "");
}

// A language that takes its resources from another (Swiss German from German, Canadian French from
// French) has its keyboard read by that language's rules: its shortcuts are those resources'.
TEST_F(AppSwitchesTest, ARegionalLanguageReadsItsKeyboardByItsBaseLanguagesRules) {
    const struct {
        const char* folderName;
        const char* line;
        uint32 minusKey; // the virtual key of the key that gives '-' on the US layout SDL reports here
    } cases[] = {
        {"SGerman", "\"-l:Swiss German\"", 0xdb},
        {"CFrench", "\"-l:Canadian French\"", 0xdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        folder.AddPackedFile(std::string(c.folderName) + "/strings.dat", cKWPersistResourceKey(2, 2, 1),
                             "mots");
        StartedApp game(folder, Line(c.line).c_str());
        ASSERT_TRUE(game.started);
        cJNString data;
        game.app->GetDataDirectory(data, 0);
        ASSERT_EQ(data.str(), folder.DataDirectory() + c.folderName + "/");
        platform::ResetVirtualKeyTable();
        EXPECT_EQ(MacScanCodeToPCVirtual(45), c.minusKey);
        platform::ResetVirtualKeyTable();
    }
}

// A named language that cannot be taken (no content, or no such language) falls back as an empty
// name does: the installed language, the system's, else the first with content. The console says
// so, and why: the player asked for the language and would otherwise get another without a word.
TEST_F(AppSwitchesTest, ALanguageThatCannotBeTakenFallsBackToOneWithContent) {
    folder.AddPackedFile("French/strings.dat", cKWPersistResourceKey(2, 2, 1), "mots");
    const std::string german = "The game's data holds no texts in German (the folder \"" +
                               folder.DataDirectory() + "German/\" has none); it runs in French.";
    const struct {
        const char* line;
        std::string console; // the line the console shows, or empty for none
    } cases[] = {
        {"-l:German", german},
        {"-l:Deutsch", german},
        {"-l:Klingon", "The language \"Klingon\" is not one the game knows; it runs in French."},
        {"-l:French", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStderr();
        std::string console;
        {
            StartedApp game(folder, Line(c.line).c_str());
            console = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(game.started);
            cIKWLanguageManager* lm = JN::LM();
            ASSERT_NE(lm, nullptr);
            uint32 french = 0;
            ASSERT_TRUE(lm->GetLanguageIDFromLanguageEnglishName(cJNString("French"), french));
            EXPECT_EQ(lm->GetCurrentLanguage(), french);
        }
        if (!c.console.empty())
            EXPECT_NE(console.find(c.console), std::string::npos) << console;
        size_t said = 0;
        for (size_t at = console.find("; it runs in "); at != std::string::npos;
             at = console.find("; it runs in ", at + 1))
            ++said;
        EXPECT_EQ(said, c.console.empty() ? 0u : 1u)
            << "once, and only for a language not taken: " << console;
    }
}

// "cursormode" is compared as written: "on", a value starting with y or e, or one that is empty once
// its quotes are gone make the game draw the cursor; "blit" or a value starting with b leaves it to
// the platform and turns page flipping off; any other value (Off, ON, Yes) leaves it to the
// platform. Full screen, where the frame is flipped.
TEST_F(AppSwitchesTest, CursorModeChoosesWhoDrawsTheCursorAndWhetherTheFrameIsFlipped) {
    const struct {
        const char* value;
        bool gameDrawsCursor;
        bool flipped;
    } cases[] = {{nullptr, false, true},  {"on", true, true},     {"yes", true, true},
                 {"enabled", true, true}, {"\"\"", true, true},   {"off", false, true},
                 {"no", false, true},     {"Off", false, true},   {"ON", false, true},
                 {"Yes", false, true},    {"blit", false, false}, {"bitmap", false, false},
                 {"Blit", false, true}};
    // The page-flipping wish is kept for the next start of the process (a game in a window drops
    // it): each start here begins from the default, which prefers flipping.
    const AtScopeEnd backToTheDefaults([] { cKWGraphicSystem::ResetPreInitSettings(); });
    for (const auto& c : cases) {
        const std::string switches = c.value ? std::string("-f -cursormode:") + c.value : "-f";
        cKWGraphicSystem::ResetPreInitSettings();
        StartedApp game(folder, Line(switches).c_str());
        ASSERT_TRUE(game.started) << switches;
        nJNSysServ::tGraphicSystem gs;
        nJNSysServ::tGraphicSystem2 gs2;
        ASSERT_TRUE(static_cast<cIKWGraphicSystem*>(gs) && static_cast<cIKWGraphicSystem2*>(gs2)) << switches;
        EXPECT_EQ(!gs->DoesSystemHaveCursorSupport(), c.gameDrawsCursor) << switches;
        EXPECT_EQ(gs2->IsPageFlippingEnabled(), c.flipped) << switches;
    }
}

// The switches that set render properties reach the application's own set, which the cached
// pointer names too.
TEST_F(AppSwitchesTest, RenderPropertySwitchesSetTheApplicationsProperties) {
    const struct {
        const char* switches;
        bool autoZoom;
        int32 cursorType;
    } cases[] = {{"", true, 1},
                 {"-AutoZoomChange:off", false, 1},
                 {"-AutoZoomChange:Disabled -cursors:Color", false, 3},
                 {"-AutoZoomChange:on -cursors:off", true, 0},
                 {"-AutoZoomChange:maybe -cursors:many", true, 1}};
    for (const auto& c : cases) {
        StartedApp game(folder, Line(c.switches).c_str());
        ASSERT_TRUE(game.started) << c.switches;
        cIVX9RenderProperties* properties = game.app->GetRenderProperties();
        ASSERT_NE(properties, nullptr) << c.switches;
        EXPECT_EQ(QP::spRenderProperties, properties) << c.switches;
        EXPECT_EQ(properties->BoolValue(kRPDoAutoZoomAndRotationChanges), c.autoZoom) << c.switches;
        EXPECT_EQ(properties->IntValue(kRPCursorType), c.cursorType) << c.switches;
    }
}

TEST_F(AppSwitchesTest, CheatTextsReachTheCheatManagerWhenPreferencesChange) {
    StartedApp game(folder, Line("-x:XJ").c_str());
    ASSERT_TRUE(game.started);
    EXPECT_EQ(game.app->GetPreferences()->app.pauseOnFocusLoss, 0);
    cJNAutoRefCount<cJNMessage2Standard> changed(new cJNMessage2Standard());
    changed->SetType(kMsgVX9PreferencesChanged);
    game.app->DoMessage(static_cast<cIKWMessage2*>(changed.operator->()));
    EXPECT_EQ(game.app->GetPreferences()->app.pauseOnFocusLoss, 1) << "the XJ cheat toggled the focus pause";
}

TEST_F(AppSwitchesTest, StartupScriptsRunThroughTheScriptServerAsThePlayersOwn) {
    // Two scripts in command-line order, one with a quoted name and arguments; the player's scripts
    // reach files, which no other script of the server could.
    const std::string first = folder.root / "first.txt";
    const std::string second = folder.root / "second.txt";
    folder.AddTextFile(folder.UserDirectory() + "start one.lua",
                       "local f = io.open('" + first + "', 'w') f:write(arg.city .. ' ' .. arg[2]) f:close()\n");
    folder.AddTextFile(folder.UserDirectory() + "two.lua",
                       "#!/usr/bin/env veldrane\nlocal f = io.open('" + second + "', 'a') f:write('two') f:close()\n");
    {
        StartedApp game(folder,
                        Line("\"-LuaScript:'start one.lua' -city:Fairhaven fast\" -LuaScript:missing.lua -LuaScript:two.lua")
                            .c_str());
        ASSERT_TRUE(game.started);
        game.fw->OnTick(0);
        game.fw->OnTick(0);
    }
    std::string text;
    std::getline(std::ifstream(first), text);
    EXPECT_EQ(text, "Fairhaven fast");
    text.clear();
    std::getline(std::ifstream(second), text);
    EXPECT_EQ(text, "two") << "ran once";
}

TEST_F(AppSwitchesTest, ScriptLimitsAreSettingsOfTheIniFile) {
    const tKWLua5Limits defaults = KWLua5DefaultLimits();
    const struct {
        const char* ini;
        uint64 instructions;
        uint64 memory;
        uint64 seconds;
    } cases[] = {
        {"[Scripts]\nInstructionBudget=5000\nMemoryLimitMB=32\nTimeLimitSeconds=3\n", 5000, uint64(32) << 20,
         3},
        {"[Scripts]\nInstructionBudget=0\nTimeLimitSeconds=0\n", 0, defaults.memoryBytes, 0},
        {"[Scripts]\nInstructionBudget=-5\nMemoryLimitMB=lots\nTimeLimitSeconds=-1\n", defaults.instructions,
         defaults.memoryBytes, defaults.seconds},
        {"[Scripts]\nInstructionBudget=99999999999999999999\n", defaults.instructions, defaults.memoryBytes,
         defaults.seconds},
        {"[Other]\nInstructionBudget=7\n", defaults.instructions, defaults.memoryBytes, defaults.seconds},
    };
    // Each start reads the limits into the process-wide defaults.
    const AtScopeEnd undoDefaultLimits([defaults] { KWLua5SetDefaultLimits(defaults); });
    for (const auto& c : cases) {
        folder.AddTextFile(folder.UserDirectory() + "Veldrane 4.ini", c.ini);
        {
            StartedApp game(folder);
            ASSERT_TRUE(game.started);
            EXPECT_EQ(KWLua5DefaultLimits().instructions, c.instructions) << c.ini;
            EXPECT_EQ(KWLua5DefaultLimits().memoryBytes, c.memory) << c.ini;
            EXPECT_EQ(KWLua5DefaultLimits().seconds, c.seconds) << c.ini;
        }
        KWLua5SetDefaultLimits(defaults);
    }
}

// A size that is not a standard start-up size is replaced unless the command line allows any
// ("on" or "enabled", in any case).
TEST_F(AppSwitchesTest, OnlyTheCustomResolutionSwitchAllowsAnySize) {
    const struct {
        const char* switches;
        bool anySize;
    } cases[] = {{"-r1000x700", false},
                 {"-r1000x700 -CustomResolution:off", false},
                 {"-r1000x700 -CustomResolution:", false},
                 {"-CustomResolution:ON", true},
                 {"-CustomResolution:Enabled", true}};
    for (const auto& c : cases) {
        StartedApp game(folder, Line(std::string(c.switches) + " -w").c_str());
        ASSERT_TRUE(game.started) << c.switches;
        EXPECT_EQ(game.app->IsStartupResolutionOK(1000, 700), c.anySize) << c.switches;
        EXPECT_TRUE(game.app->IsStartupResolutionOK(1280, 1024)) << c.switches;
        if (!c.anySize) {
            const VX9Preferences* prefs = game.app->GetPreferences();
            ASSERT_NE(prefs, nullptr);
            EXPECT_EQ(prefs->video.width, 1024u) << c.switches;
            EXPECT_EQ(prefs->video.height, 768u) << c.switches;
        }
    }
}

// A window opens at the size asked for, custom or standard, when it fits on the display, whatever
// sizes the display lists. Any other size gets a sound one and a line on the console: a window or
// screen too small for the game's screens becomes the smallest they fit, a window larger than the
// display runs full screen at a size the display has, a full screen the display has no mode for
// at any size runs in a window (full screen at the display's own depth when no such window fits
// either), and a size that is no size keeps the stored one.
TEST_F(AppSwitchesTest, AWindowOpensAtAnySizeThatFitsOnTheDisplay) {
    const struct {
        const char* switches;
        uint32 width, height; // 0: any size of the display's
        bool fullScreen;
        const char* console; // a line the console must show, or nothing
    } cases[] = {
        {"-w -r1000x700 -CustomResolution:on", 1000, 700, false, ""},
        {"-w -r1024x600", 1024, 600, false, ""},
        {"-w -r700x500 -CustomResolution:on", 800, 600, false,
         "A window of 700 x 500 is too small for the game's screens; it becomes 800 x 600."},
        {"-f -r100x100 -CustomResolution:on", 0, 0, true,
         "A screen of 100 x 100 is too small for the game's screens; it becomes 800 x 600."},
        // Full screen at 16 bits the 32-bit display cannot do, at any size: the game runs in a
        // window of the size asked for.
        {"-f -r1000x700x16 -CustomResolution:on", 1000, 700, false,
         "The display has no full-screen mode of 1000 x 700 at 16 bits or smaller; the game runs in a window."},
        // Nor larger than the display: no window of it fits either, and the game runs full screen
        // at the display's depth, at a size the display has.
        {"-f -r5000x4000x16 -CustomResolution:on", 0, 0, true,
         "The display has no full-screen mode of 5000 x 4000 at 16 bits or smaller, and no window of that size "
         "fits on it; the game runs full screen at"},
        {"-w -r100000x100000 -CustomResolution:on", 0, 0, true,
         "A window of 100000 x 100000 does not fit on the display"},
        {"-w -r-1000x-700 -CustomResolution:on", 1024, 768, false,
         "The size \"-1000x-700\" of the switch -r is not one a screen can have; the size 1024 x 768 is kept."},
        {"-w -r99999999999x700 -CustomResolution:on", 1024, 768, false, "of the switch -r is not one"},
    };
    for (const auto& c : cases) {
        // Each start from the default preferences (1024 x 768), not from the size the last one kept.
        std::filesystem::remove(folder.UserDirectory() + "Veldrane 4.cfg");
        testing::internal::CaptureStderr();
        std::string console;
        {
            StartedApp game(folder, Line(c.switches).c_str());
            console = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(game.started) << c.switches << "\n" << console;
            nJNSysServ::tGraphicSystem gs;
            ASSERT_NE(static_cast<cIKWGraphicSystem*>(gs), nullptr);
            EXPECT_EQ(gs->IsFullScreenMode(), c.fullScreen) << c.switches;
            const cKWDisplayMetrics shown = gs->GetGameMetrics();
            int32 width = 0, height = 0;
            ASSERT_TRUE(MacDisplay::GetClientRect(width, height)) << c.switches;
            EXPECT_EQ(uint32(width), shown.width) << c.switches;
            EXPECT_EQ(uint32(height), shown.height) << c.switches;
            if (c.width != 0) {
                EXPECT_EQ(shown.width, c.width) << c.switches;
                EXPECT_EQ(shown.height, c.height) << c.switches;
            } else {
                const cKWDisplayMetrics screen = gs->GetScreenMetrics();
                EXPECT_LE(shown.width, screen.width) << c.switches;
                EXPECT_LE(shown.height, screen.height) << c.switches;
            }
        }
        EXPECT_NE(console.find(c.console), std::string::npos) << c.switches << "\n" << console;
    }
}

// A start that changes nothing changes neither preferences file: each start with the game's data
// saves the same block as the first (the packed file's header times aside, which are those of the
// save), and the platform preferences stay byte for byte.
TEST_F(AppSwitchesTest, StartsInARowSaveTheSamePreferences) {
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string cfg = folder.UserDirectory() + "Veldrane 4.cfg";
    const std::string conf = folder.root / "config/veldrane4/platform.conf";
    std::string firstCfg, firstConf;
    for (int run = 0; run < 4; ++run) {
        {
            StartedApp game(folder, Line("-l:English -intro:off -f -r800x600").c_str(),
                            VELDRANE_DATA_FOLDER "/");
            ASSERT_TRUE(game.started) << run;
        }
        std::string saved = bytes(cfg);
        ASSERT_GT(saved.size(), 96u) << "the preferences are saved when the game ends; run " << run;
        saved.replace(24, 8, 8, '\0'); // creation and modification times
        if (run == 0) {
            firstCfg = saved;
            firstConf = bytes(conf);
            continue;
        }
        EXPECT_EQ(saved, firstCfg) << "run " << run;
        EXPECT_EQ(bytes(conf), firstConf) << "run " << run;
    }
}

// A folder "UserDir" names that the game cannot use is refused on the console, with the reason and
// the folder the game keeps to: the player who mistyped it learns where the cities go.
TEST_F(AppSwitchesTest, AUserDirTheGameCannotUseIsNamedOnTheConsole) {
    const std::string file = folder.root / "a-file";
    folder.AddTextFile(file, "not a folder");
    const struct {
        std::string value;
        const char* reason;
    } cases[] = {
        {folder.root / "no-such-folder", "there is no folder there"},
        {file, "there is no folder there"},
        {"relative/folder", "it is not a full path"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        {
            StartedApp game(folder, Line("-UserDir:" + c.value).c_str());
            EXPECT_TRUE(game.started) << c.value;
            cJNString used;
            game.app->GetUserDataDirectory(used);
            EXPECT_EQ(used.str(), folder.UserDirectory()) << c.value;
        }
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_NE(console.find("The folder \"" + c.value + "\" of the switch -UserDir is not used: " +
                               c.reason + "; the player's folder stays \"" + folder.UserDirectory() + "\"."),
                  std::string::npos)
            << console;
    }
    // A folder it can use, or "off", says nothing.
    const std::string other = folder.root / "elsewhere/";
    std::filesystem::create_directories(other);
    for (const std::string& value : {other, std::string("off")}) {
        testing::internal::CaptureStderr();
        {
            StartedApp game(folder, Line("-UserDir:" + value).c_str());
            EXPECT_TRUE(game.started) << value;
        }
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(console.find("-UserDir"), std::string::npos) << console;
    }
}

// "UserDir" names the folder whose preferences the game runs with: they are read from there, the
// switches still override them, and they are saved back there, so the next start finds them.
TEST_F(AppSwitchesTest, PreferencesComeFromTheUserFolderTheSwitchNames) {
    const std::string other = folder.root / "elsewhere/";
    std::filesystem::create_directories(other);
    std::filesystem::create_directories(folder.UserDirectory());
    for (const auto& [path, viewX] : {std::pair{folder.UserDirectory(), 7}, std::pair{other, 1234}}) {
        VX9Preferences prefs;
        prefs.region.viewX = viewX;
        prefs.simulator.cpuShare = 20.0f;
        ASSERT_TRUE(WritePreferencesFile(cJNString((path + "Veldrane 4.cfg").c_str()), prefs));
    }
    for (int run = 0; run < 2; ++run) {
        StartedApp game(folder, Line("-UserDir:" + other + (run == 0 ? " -sim:75" : "")).c_str());
        ASSERT_TRUE(game.started);
        EXPECT_FALSE(game.app->IsRunFirstTimeAfterInstall()) << run;
        EXPECT_EQ(game.app->GetPreferences()->region.viewX, 1234 + run)
            << "what the last run saved; run " << run;
        EXPECT_EQ(game.app->GetPreferences()->simulator.cpuShare, 75.0f)
            << "the switch, then what it saved; run " << run;
        game.app->GetPreferences()->region.viewX = 1235 + run;
    }
    VX9Preferences saved;
    std::string why;
    ASSERT_TRUE(ReadPreferencesFile(cJNString((other + "Veldrane 4.cfg").c_str()), saved, why)) << why;
    EXPECT_EQ(saved.region.viewX, 1236);
    ASSERT_TRUE(
        ReadPreferencesFile(cJNString((folder.UserDirectory() + "Veldrane 4.cfg").c_str()), saved, why));
    EXPECT_EQ(saved.region.viewX, 7) << "the default folder's file is left alone";
}
