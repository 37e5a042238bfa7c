#include "app/platform/start_up.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/platform/platform_preference_keys.h"
#include "app/platform/shell_test_folder.h"
#include "os/preferences_store.h"
#include "os/test_env.h"
#include "platform/desktop/display.h"
#include "platform/system/localized_strings.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetPreferencesFilePath(mFolder / "platform.conf");
        platform::SetPlayerLanguageCode("en");
        platform::SetLocalizedStringsDirectory(mFolder / "Localized");
    }
    void TearDown() override {
        // The data folder that Initialize found would be the next started game's.
        VX9SetStartUpDataDirectory("");
        SetConfigurationDialog(nullptr);
        platform::SetPreferencesFilePath("");
        platform::SetPlayerLanguageCode("");
        platform::SetLocalizedStringsDirectory("");
    }
    // The switches after the program path.
    std::string Switches() {
        cJNString line;
        BuildCommandLine(line);
        cJNCmdLine cmd(line.ToChar());
        std::string out;
        for (int32 i = 1; i < cmd.argc(); ++i)
            out += std::string(out.empty() ? "" : " ") + cmd.argv(i);
        return out;
    }
    ShellTestFolder mFolder;
};

TEST_F(StartUp, TheFirstRunWritesItsPreferencesAndTheDialogRunsOnlyThen) {
    int dialogs = 0;
    SetConfigurationDialog([&] {
        ++dialogs;
        return true;
    });
    ASSERT_TRUE(InitPreferences());
    EXPECT_EQ(dialogs, 1) << "the first run shows the configuration dialog";
    platform::SetPreferencesFilePath(mFolder / "platform.conf"); // read back from the disk
    using namespace MacPreferences;
    EXPECT_FALSE(GetBoolean(kFirstTimeKey, true));
    EXPECT_TRUE(GetBoolean(kShowIntroKey, false));
    EXPECT_FALSE(GetBoolean(kWindowModeKey, true));
    EXPECT_TRUE(GetBoolean(kFullscreenModeKey, false));
    EXPECT_EQ(GetInteger(kCustomWidthKey, 0), 1024);
    EXPECT_EQ(GetInteger(kCustomHeightKey, 0), 768);
    EXPECT_TRUE(GetBoolean(kITunesRepeatKey, false));
    EXPECT_EQ(GetText(kUse32ZBufferKey, "unset"), "unset") << "not written at the first run";

    PutBoolean(kWindowModeKey, true);
    ASSERT_TRUE(InitPreferences());
    EXPECT_EQ(dialogs, 1) << "later runs show it only with Alt or Command held";
    EXPECT_TRUE(GetBoolean(kWindowModeKey, false)) << "the player's choices are not reset";

    SetConfigurationDialog([] { return false; });
    PutBoolean(kFirstTimeKey, true);
    EXPECT_FALSE(InitPreferences()) << "quitting in the dialog ends start-up";
}

TEST_F(StartUp, TheCommandLineFollowsThePreferences) {
    using namespace MacPreferences;
    EXPECT_EQ(Switches(), "-l:English -intro:off -f") << "nothing stored: the readers' defaults";

    PutBoolean(kShowIntroKey, true);
    PutBoolean(kWindowModeKey, true);
    PutBoolean(kFullscreenModeKey, false);
    PutBoolean(kCustomResolutionKey, true);
    PutInteger(kCustomWidthKey, 1280);
    PutInteger(kCustomHeightKey, 1024);
    EXPECT_EQ(Switches(), "-l:English -w -r1280x1024 -CustomResolution:enabled");

    mFolder.Write("Localized/de.strings", "sim-language = German\n");
    platform::SetLocalizedStringsDirectory(mFolder / "Localized");
    platform::SetPlayerLanguageCode("de");
    EXPECT_EQ(Switches().substr(0, 10), "-l:German ");

    cJNString line;
    BuildCommandLine(line);
    EXPECT_EQ(line.str().find("-d:"), std::string::npos)
        << "no driver switch: the driver stored in the preferences file (the software fallback among them) stays";
}

TEST_F(StartUp, ALanguageTextWithQuotesCannotSmuggleSwitches) {
    // The command-line text has no escape for '"': a stray one would join every switch after it into
    // one argument, and a balanced pair would split the value into switches of its own.
    for (const char* language : {"En\"glish", "English\" -w \"x", "\"-w\""}) {
        SCOPED_TRACE(language);
        mFolder.Write("Localized/en.strings", std::string("sim-language = ") + language + "\n");
        platform::SetLocalizedStringsDirectory(mFolder / "Localized");
        cJNString line;
        BuildCommandLine(line);
        cJNCmdLine cmd(line.ToChar());
        ASSERT_GE(cmd.argc(), 4);
        EXPECT_EQ(std::string(cmd.argv(1)).rfind("-l:", 0), 0u);
        EXPECT_EQ(std::string(cmd.argv(cmd.argc() - 2)), "-intro:off");
        EXPECT_EQ(std::string(cmd.argv(cmd.argc() - 1)), "-f");
        EXPECT_EQ(cmd.argc(), 4) << "the language stays one argument: " << line.str();
        EXPECT_LT(cmd.GetIndexOfSwitch('w', 0), 0) << line.str();
    }
}

TEST_F(StartUp, TheProgramsArgumentsHaveTheLastWord) {
    cJNCmdLine arguments;
    for (const char* arg : {"-l:French", "-W", "-r800x600", "save file.vx9"})
        arguments.InsertArgument(cJNString(arg), arguments.argc());
    cJNCmdLine merged;
    MergeCommandLine(cJNString("\"/opt/my game/veldrane4\" -l:English -intro:off -f -r1280x1024 "
                               "-CustomResolution:enabled"),
                     arguments, merged);
    std::vector<std::string> args;
    for (int32 i = 0; i < merged.argc(); ++i)
        args.push_back(merged.argv(i));
    EXPECT_EQ(args, (std::vector<std::string>{"/opt/my game/veldrane4", "-intro:off", "-CustomResolution:enabled",
                                              "-l:French", "-W", "-r800x600", "save file.vx9"}));
}

TEST_F(StartUp, TheDataFolderComesFromTheSwitchTheIniFileOrBesideTheProgram) {
    const std::string program = mFolder.path();
    cJNCmdLine none;
    std::string found;
    EXPECT_FALSE(FindDataDirectory(none, program, found)) << "nothing there yet";
    EXPECT_EQ(found, program + "Veldrane 4 Data/");

    std::filesystem::create_directories(program + "Veldrane 4 Data");
    ASSERT_TRUE(FindDataDirectory(none, program, found));
    EXPECT_EQ(found, program + "Veldrane 4 Data/");

    std::filesystem::create_directories(program + "elsewhere/data");
    mFolder.Write("Veldrane 4.ini", "[Directories]\nData = elsewhere/data\n");
    ASSERT_TRUE(FindDataDirectory(none, program, found));
    EXPECT_EQ(found, program + "elsewhere/data/");
    mFolder.Write("Veldrane 4.ini", "[Directories]\nData = gone\n");
    ASSERT_TRUE(FindDataDirectory(none, program, found)) << "an ini folder that is gone falls back";
    EXPECT_EQ(found, program + "Veldrane 4 Data/");

    cJNCmdLine withSwitch;
    withSwitch.InsertArgument(cJNString(("-DataDir:\"" + program + "elsewhere/data\"").c_str()), 0);
    ASSERT_TRUE(FindDataDirectory(withSwitch, program, found));
    EXPECT_EQ(found, program + "elsewhere/data/");
    cJNCmdLine missing;
    missing.InsertArgument(cJNString("-DataDir:nowhere"), 0);
    EXPECT_FALSE(FindDataDirectory(missing, program, found)) << "a folder named on the command line must exist";

    // A value that names no folder is refused, not taken for the program's own folder; the switch
    // written with no value at all is said too, not passed over in silence.
    for (const char* empty : {"-DataDir:\"\"", "-DataDir:''", "-DataDir:\"", "-DataDir", "-datadir:", "/DATADIR"}) {
        cJNCmdLine line;
        line.InsertArgument(cJNString(empty), 0);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(FindDataDirectory(line, program, found)) << empty;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "The switch -DataDir names no folder (write -DataDir:<folder>); it is not used.\n")
            << empty;
        EXPECT_EQ(found, program + "Veldrane 4 Data/") << empty;
    }
    for (const char* other : {"-DataDirs", "DataDir", "-Data"}) {
        cJNCmdLine line;
        line.InsertArgument(cJNString(other), 0);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(FindDataDirectory(line, program, found)) << other;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << other << " is no -DataDir switch";
    }
}

// A SIGTERM (or a window close) that arrives while the game starts is not flushed away with the
// other pending events: start-up ends with a quit at once, and no second signal is needed.
TEST_F(StartUp, ATerminationDuringStartUpEndsIt) {
    ScopedEnvironment env;
    env.Set("SDL_VIDEODRIVER", "dummy");
    std::filesystem::create_directories(mFolder / "data");
    cJNCmdLine arguments;
    arguments.InsertArgument(cJNString(("-DataDir:" + (mFolder / "data")).c_str()), 0);

    bool raised = false;
    SetConfigurationDialog([&] {
        // The display layer turns SIGTERM into a quit event; without its handler the signal would end
        // the test program, so raise it only when the handler is there.
        struct sigaction current {};
        if (::sigaction(SIGTERM, nullptr, &current) == 0 && current.sa_handler != SIG_DFL &&
            current.sa_handler != SIG_IGN)
            raised = ::raise(SIGTERM) == 0;
        return true;
    });
    cJNString commandLine;
    const eVX9StartUp result = Initialize(commandLine, arguments);
    SDL_FlushEvent(SDL_QUIT);
    platform::StopDisplay();
    ASSERT_TRUE(raised) << "the display layer handles SIGTERM";
    EXPECT_EQ(result, eVX9StartUp::kQuit);

    // Without a quit, start-up goes on.
    platform::SetPreferencesFilePath(mFolder / "platform.conf");
    EXPECT_EQ(Initialize(commandLine, arguments), eVX9StartUp::kStart);
    platform::StopDisplay();
    EXPECT_EQ(VX9StartUpDataDirectory(), mFolder / "data/");
}

// Start-up without its data says where it looked: the folder that -DataDir names when the player
// gave one, not the folder beside the program, which was never looked at.
TEST_F(StartUp, MissingGameDataNamesTheFolderItLookedIn) {
    ScopedEnvironment env;
    env.Set("SDL_VIDEODRIVER", "dummy");
    const std::string missing = mFolder / "no-data";
    cJNCmdLine named;
    named.InsertArgument(cJNString(("-DataDir:" + missing).c_str()), 0);
    testing::internal::CaptureStderr();
    cJNString commandLine;
    EXPECT_EQ(Initialize(commandLine, named), eVX9StartUp::kFail);
    platform::StopDisplay();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("in the folder that -DataDir names"), std::string::npos) << console;
    EXPECT_NE(console.find("(" + missing + "/)"), std::string::npos) << console;
    EXPECT_EQ(console.find("(the folder \"Veldrane 4 Data\" beside the program)"), std::string::npos)
        << console;
}

TEST_F(StartUp, TutorialCitiesGetTheirFinalNames) {
    const std::string data = mFolder.path();
    const std::string folder = "Regions/Timbuktu/";
    mFolder.Write(folder + "City - Making Money ___.vx9", "new");
    mFolder.Write(folder + "City - Making Money Tutorial.vx9", "old");
    mFolder.Write(folder + "City - Terraforming Tutorial.vx9", "kept");
    FinishInstallation(data);
    EXPECT_FALSE(std::filesystem::exists(data + folder + "City - Making Money ___.vx9"));
    std::ifstream in(data + folder + "City - Making Money Tutorial.vx9");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new") << "the installed city replaces an older final file";
    EXPECT_TRUE(std::filesystem::exists(data + folder + "City - Terraforming Tutorial.vx9"));
    EXPECT_FALSE(std::filesystem::exists(data + folder + "City - Getting Started Tutorial.vx9"));
}

// A named pipe under a tutorial city's temporary name: opening it to sync it would wait for a writer.
// The test plays that writer for a few seconds, so a start-up that opens the pipe is seen (and let
// go) instead of holding the test. The pipe is no city: it keeps its name; the other cities install.
// The writer starts a second late: a start-up that opens the pipe without waiting holds it open
// for a moment only, and a writer's open in that moment must not be taken for a wait.
TEST_F(StartUp, APipeUnderATutorialCitysNameIsNotWaitedFor) {
    const std::string data = mFolder.path();
    const std::string folder = data + "Regions/Timbuktu/";
    mFolder.Write("Regions/Timbuktu/City - Terraforming ___.vx9", "new");
    const std::string pipe = folder + "City - Making Money ___.vx9";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int i = 0; i < 300 && !done; ++i) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) { // a reader is waiting on the pipe
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    FinishInstallation(data);
    done = true;
    writer.join();
    EXPECT_FALSE(opened) << "start-up waited in the open of the pipe";
    EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "the pipe keeps its name";
    EXPECT_FALSE(std::filesystem::exists(folder + "City - Making Money Tutorial.vx9"));
    EXPECT_TRUE(std::filesystem::exists(folder + "City - Terraforming Tutorial.vx9"));
}

} // namespace
