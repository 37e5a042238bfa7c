// The game program itself, run as a child process: start-up with and without its data folder and a
// display, the frame loop, and the exit code of a quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/shell_test_folder.h"
#include "app/platform/x_window_client.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/write_packed.h"
#include "platform/xvfb_server.h"
#include "util/text/jn_string.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct Child {
    pid_t pid = -1;
    std::string errorFile;
};

// The null-terminated array of C strings that posix_spawn takes, pointing into `texts`.
std::vector<char*> SpawnArray(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Starts the program with the arguments and exactly these environment variables added to (or, with
// an empty value, removed from) the test's own; standard error goes to a file.
// With `closedStandardFiles` the program starts with standard input, output and error closed, as a
// launcher may start it, and `errorFile` stays empty.
// With `errorPipe` (a descriptor), standard error is that pipe instead of the file.
// With `outputFile`, standard output goes to that file instead of /dev/null.
Child Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& errorFile, bool closedStandardFiles = false, int errorPipe = -1,
            const std::string& outputFile = "") {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!env.count(name))
            envText.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (!value.empty())
            envText.push_back(name + "=" + value);
    const std::vector<char*> envp = SpawnArray(envText);

    std::vector<std::string> argText = {VELDRANE_PROGRAM};
    argText.insert(argText.end(), args.begin(), args.end());
    const std::vector<char*> argv = SpawnArray(argText);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (closedStandardFiles) {
        std::ofstream(errorFile, std::ios::trunc).close();
        for (int fd : {0, 1, 2})
            posix_spawn_file_actions_addclose(&actions, fd);
    } else {
        if (errorPipe >= 0)
            posix_spawn_file_actions_adddup2(&actions, errorPipe, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        if (outputFile.empty())
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // The program starts with every signal at its default, as a shell starts it, whatever the test
    // runner set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    Child child;
    child.errorFile = errorFile;
    if (posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The exit code, or -1 (after killing it) when the child did not end in time or ended by a signal.
int Wait(const Child& child, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(20ms);
    }
    ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, &status, 0);
    return -1;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until the file holds `text`.
bool WaitForText(const std::string& path, const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ReadText(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The game's window is there under its name on the display (asked of the X server by xwininfo,
// for up to 30 s; true when xwininfo is not installed).
bool WindowShows(const std::string& display) {
    if (!std::filesystem::exists("/usr/bin/xwininfo"))
        return true;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::string> qArgs = {"/usr/bin/xwininfo", "-display", display, "-name", "Veldrane 4"};
        const std::vector<char*> qArgv = SpawnArray(qArgs);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t query = -1;
        int status = 1;
        if (posix_spawn(&query, qArgv[0], &quiet, nullptr, qArgv.data(), environ) == 0)
            ::waitpid(query, &status, 0);
        posix_spawn_file_actions_destroy(&quiet);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // A small data folder: three packed files and a language folder.
        for (int i = 0; i < 3; ++i)
            WritePacked(mFolder / ("data/Part" + std::to_string(i) + ".dat"),
                        std::map<cKWPersistResourceKey, std::string>{
                            {cKWPersistResourceKey(0x2026960B, 0x6A231EAA, uint32(i + 1)), "text"}});
        WritePacked(mFolder / "data/English/Strings.dat",
                    std::map<cKWPersistResourceKey, std::string>{{cKWPersistResourceKey(1, 2, 3), "x"}});
        mEnv = {{"XDG_CONFIG_HOME", mFolder / "config"},
                {"XDG_DOCUMENTS_DIR", mFolder / "documents"},
                {"SDL_VIDEODRIVER", "dummy"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"LANG", "C"},
                {"LC_ALL", ""},
                {"LC_MESSAGES", ""}};
    }
    std::string Preferences() const { return mFolder / "config/veldrane4/platform.conf"; }

    ShellTestFolder mFolder;
    std::map<std::string, std::string> mEnv;
};

TEST_F(Program, WithoutItsDataFolderItSaysSoAndExitsNonZero) {
    const Child child = Start({"-DataDir:" + (mFolder / "no such folder")}, mEnv, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    const int code = Wait(child, 60s);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "it ends by itself";
    EXPECT_NE(ReadText(child.errorFile).find("cannot find its game data"), std::string::npos)
        << ReadText(child.errorFile);
    EXPECT_FALSE(std::filesystem::exists(Preferences())) << "nothing was started";
}

// The line tells a display that is not set from one that is set and does not answer, and names it.
TEST_F(Program, WithoutADisplayItSaysSoInOneLineAndExitsNonZero) {
    // A display number with no server on this machine.
    int unused = 300;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused)))
        ++unused;
    const std::string display = ":" + std::to_string(unused);
    const struct {
        std::string display;
        std::string says;
    } cases[] = {
        {"", "no X11 or Wayland display was found: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {display, "the X display \"" + display + "\" (DISPLAY) could not be opened"},
    };
    for (const auto& c : cases) {
        auto env = mEnv;
        env["SDL_VIDEODRIVER"] = "";
        env["DISPLAY"] = c.display;
        env["WAYLAND_DISPLAY"] = "";
        const Child child = Start({"-DataDir:" + (mFolder / "data")}, env, mFolder / "stderr.txt");
        ASSERT_GT(child.pid, 0);
        const int code = Wait(child, 60s);
        EXPECT_NE(code, 0) << c.display;
        EXPECT_NE(code, -1) << "it never hangs";
        const std::string text = ReadText(child.errorFile);
        EXPECT_NE(text.find("no display is available (" + c.says), std::string::npos) << text;
    }
}

// Asked for help (in any of the usual spellings), it prints its switches and ends with 0 at once:
// it opens no display (there is none here) and writes no preferences.
TEST_F(Program, AskedForHelpItListsItsSwitchesAndStartsNothing) {
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "";
    env["DISPLAY"] = "";
    env["WAYLAND_DISPLAY"] = "";
    for (const char* request : {"--help", "-h", "-?", "/HELP"}) {
        const Child child = Start({"-w", request}, env, mFolder / "stderr.txt", false, -1, mFolder / "stdout.txt");
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(Wait(child, 60s), 0) << request << ": " << ReadText(child.errorFile);
        const std::string text = ReadText(mFolder / "stdout.txt");
        EXPECT_EQ(text.rfind("Usage: veldrane4 [switches]\n", 0), 0u) << request << ": " << text;
        EXPECT_NE(text.find("-DataDir:<folder>"), std::string::npos) << request;
        EXPECT_EQ(ReadText(child.errorFile), "") << request;
    }
    EXPECT_FALSE(std::filesystem::exists(Preferences())) << "nothing was started";
}

// Without an OpenGL context (SDL's dummy video driver has none) the program cannot open its window:
// one message says what is missing and that the next start uses the software driver (which the
// preferences now hold), and it ends with a non-zero code.
TEST_F(Program, WithoutOpenGLItSaysWhatIsMissingAndExitsNonZero) {
    const Child child = Start({"-DataDir:" + (mFolder / "data")}, mEnv, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    const int code = Wait(child, 60s);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "it never hangs";
    const std::string text = ReadText(child.errorFile);
    EXPECT_NE(text.find("could not open its window (a window with an OpenGL 2.1 compatibility context"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("). Veldrane 4 will run with the software driver when next launched.\n"),
              std::string::npos)
        << text;

    // Where the preferences that would hold the driver are not written (their file cannot be read,
    // and every name it could be kept aside under is taken), the next start is promised nothing.
    const std::filesystem::path cfg = mFolder / "documents/Veldrane 4/Veldrane 4.cfg";
    std::ofstream(cfg) << "not a preferences file";
    for (int n = 1; n <= 100; ++n)
        std::ofstream(cfg.string() + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n)))
            << "x";
    const Child unsaved = Start({"-DataDir:" + (mFolder / "data")}, mEnv, mFolder / "stderr2.txt");
    ASSERT_GT(unsaved.pid, 0);
    EXPECT_NE(Wait(unsaved, 60s), 0);
    const std::string told = ReadText(unsaved.errorFile);
    EXPECT_NE(told.find("could not open its window ("), std::string::npos) << told;
    EXPECT_EQ(told.find("software driver when next launched"), std::string::npos) << told;
}

// A driver that offers too old an OpenGL, or one without the fixed-function pipeline (Mesa pretends to
// be either): the program refuses with one message that says which OpenGL it needs and what the
// driver offered, where it said only what the window system answered ("EGL_BAD_MATCH"), and it
// ends with a non-zero code.
TEST_F(Program, ADriverOfferingTooLittleOpenGLIsNamedInTheMessage) {
    const struct {
        const char* pretended;
        const char* offered;
    } cases[] = {
        {"2.0", "offers OpenGL 2.0"},
        {"3.3FC", "offers OpenGL 3.3 (Core Profile)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pretended);
        auto env = mEnv;
        env["SDL_VIDEODRIVER"] = "offscreen";
        env["MESA_GL_VERSION_OVERRIDE"] = c.pretended;
        const Child child = Start({"-DataDir:" + (mFolder / "data"), "-w"}, env, mFolder / "stderr.txt");
        ASSERT_GT(child.pid, 0);
        const int code = Wait(child, 60s);
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1) << "it never hangs";
        const std::string text = ReadText(child.errorFile);
        EXPECT_NE(
            text.find("could not open its window (a window with an OpenGL 2.1 compatibility context: the "
                      "OpenGL driver ("),
            std::string::npos)
            << text;
        EXPECT_NE(text.find(c.offered), std::string::npos) << text;
    }
}

// Started with its data folder, the program writes its first-run preferences, opens its window
// (SDL's offscreen driver: Mesa without a display), runs its frame loop, and a window close
// (SIGTERM arrives as the same quit event) ends it with exit code 0 after a clean shutdown (the
// checking build also reports leaks as a failure exit).
TEST_F(Program, StartsRunsAndQuitsWithZeroOnAQuitEvent) {
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "offscreen";
    const Child child = Start({"-DataDir:" + (mFolder / "data"), "-intro:on", "-w"}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(WaitForFile(Preferences(), 60s)) << ReadText(child.errorFile);
    // The configuration log lists each option group's setting beside the recommended one.
    const std::string configLog = mFolder / "documents/Veldrane 4/vm-config-log.txt";
    EXPECT_TRUE(WaitForText(configLog, "\nProperties\n", 60s)) << ReadText(configLog);
    const std::string options = ReadText(configLog);
    for (const char* line : {"\nVisual Effects       current: ", "\nCars/Vells            current: ",
                             "\nVariableSpeedAutomata current: "})
        EXPECT_NE(options.find(line), std::string::npos) << line << "\n--- in ---\n" << options;
    std::this_thread::sleep_for(300ms);
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(Wait(child, 60s), 0) << ReadText(child.errorFile);
    EXPECT_NE(ReadText(Preferences()).find("first-time=0"), std::string::npos);
}

// A data folder without fonts leaves every text blank: the console says once where the fonts were
// looked for, beside the font styles that each make no font.
TEST_F(Program, WithoutFontsItNamesTheFolderTheyBelongIn) {
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "offscreen";
    const Child child = Start({"-DataDir:" + (mFolder / "data"), "-intro:off", "-w"}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    const std::string line = "No font was found in \"" + (mFolder / "data") + "/Fonts/\"";
    EXPECT_TRUE(WaitForText(child.errorFile, line, 60s)) << ReadText(child.errorFile);
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(Wait(child, 60s), 0) << ReadText(child.errorFile);
}

// Started with its console on a pipe whose reader has gone (the "| tee" of a terminal that was
// closed, a launcher that ended), the program's console lines fail to be written and it goes on:
// the write does not end it at once, and a quit saves and ends it as always.
TEST_F(Program, AConsoleWhoseReaderHasGoneDoesNotEndIt) {
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "offscreen";
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);
    const Child child = Start({"-DataDir:" + (mFolder / "data"), "-intro:on", "-w"}, env,
                              mFolder / "stderr.txt", false, pipeEnds[1]);
    ::close(pipeEnds[1]);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(WaitForFile(Preferences(), 60s)) << "it started and wrote its preferences";
    std::this_thread::sleep_for(300ms);
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(Wait(child, 60s), 0) << "it quit by itself, not by a signal";
    EXPECT_NE(ReadText(Preferences()).find("first-time=0"), std::string::npos);
}

// Started with its standard files closed, as a launcher may start it, the program keeps its
// standard descriptors for itself (on /dev/null): the files it opens first (the lock file, packed
// files, a city) would otherwise take them, and its console lines would be written into them.
TEST_F(Program, StartedWithItsStandardFilesClosedItOpensNoFileInTheirPlace) {
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "offscreen";
    const Child child =
        Start({"-DataDir:" + (mFolder / "data"), "-intro:on", "-w"}, env, mFolder / "stderr.txt", true);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(WaitForFile(Preferences(), 60s));
    for (int fd : {0, 1, 2}) {
        std::error_code error;
        const auto target =
            std::filesystem::read_symlink("/proc/" + std::to_string(child.pid) + "/fd/" + std::to_string(fd), error);
        EXPECT_EQ(target.string(), "/dev/null") << "descriptor " << fd;
    }
    const std::string lock = mFolder / "documents/Veldrane 4/Veldrane 4.lock";
    EXPECT_TRUE(WaitForFile(lock, 60s));
    EXPECT_EQ(ReadText(lock), "");
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(Wait(child, 60s), 0);
    EXPECT_FALSE(std::filesystem::exists(lock)) << "the quit leaves no lock file behind";
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            files[entry.path().string()] = ReadText(entry.path().string());
    return files;
}

// The files below both folders once the program has stopped writing them: the same in two looks
// half a second apart, and no file half written (written beside its place and renamed). A program
// still starting writes its logs and preferences for a while after its first files appear.
std::pair<std::map<std::string, std::string>, std::map<std::string, std::string>>
SettledFiles(const std::filesystem::path& a, const std::filesystem::path& b, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto last = std::make_pair(FilesBelow(a), FilesBelow(b));
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto now = std::make_pair(FilesBelow(a), FilesBelow(b));
        const auto halfWritten = [](const std::map<std::string, std::string>& files) {
            for (const auto& [path, text] : files)
                if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".tmp") == 0)
                    return true;
            return false;
        };
        if (now == last && !halfWritten(now.first) && !halfWritten(now.second))
            return now;
        last = std::move(now);
    }
    return last;
}

// A second copy started with the same user and preference folders while the first runs (a double
// click on the launcher) says so on the console and ends with a non-zero code, and writes none of
// the first copy's files: its preferences, its user folder and its lock stay as they were, and the
// first copy goes on and quits as always.
TEST_F(Program, ASecondCopyWithTheSameFoldersEndsAndLeavesTheFirstCopysFilesAlone) {
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "offscreen";
    const std::vector<std::string> args = {"-DataDir:" + (mFolder / "data"), "-intro:on", "-w"};
    const Child first = Start(args, env, mFolder / "stderr.txt");
    ASSERT_GT(first.pid, 0);
    const std::string lock = mFolder / "documents/Veldrane 4/Veldrane 4.lock";
    ASSERT_TRUE(WaitForFile(Preferences(), 60s)) << ReadText(first.errorFile);
    ASSERT_TRUE(WaitForFile(lock, 60s)) << ReadText(first.errorFile);
    // The first copy has started once it has written its configuration log and its preferences.
    ASSERT_TRUE(WaitForFile(mFolder / "documents/Veldrane 4/vm-config-log.txt", 60s)) << ReadText(first.errorFile);
    ASSERT_TRUE(WaitForFile(mFolder / "documents/Veldrane 4/Veldrane 4.cfg", 60s)) << ReadText(first.errorFile);
    const auto [before, userBefore] = SettledFiles(mFolder / "config", mFolder / "documents", 60s);
    ASSERT_EQ(before.count(Preferences()), 1u);
    ASSERT_EQ(userBefore.count(lock), 1u);

    // With switches of its own that would change the preferences had it started.
    auto secondArgs = args;
    secondArgs.insert(secondArgs.end(), {"-f", "-r800x600"});
    const Child second = Start(secondArgs, env, mFolder / "stderr2.txt");
    ASSERT_GT(second.pid, 0);
    const int secondCode = Wait(second, 60s);
    EXPECT_NE(secondCode, 0);
    EXPECT_NE(secondCode, -1) << "it ends by itself";
    EXPECT_NE(ReadText(second.errorFile).find("Another copy of Veldrane 4 is already running."), std::string::npos)
        << ReadText(second.errorFile);
    EXPECT_EQ(FilesBelow(mFolder / "config"), before);
    EXPECT_EQ(FilesBelow(mFolder / "documents"), userBefore);

    EXPECT_EQ(::kill(first.pid, 0), 0) << "the first copy still runs";
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(Wait(first, 60s), 0) << ReadText(first.errorFile);
    EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST_F(Program, RunsUnderXvfb) {
    if (!XvfbServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    if (!server.Start("800x600x24"))
        GTEST_SKIP() << "Xvfb did not start";
    const std::string display = server.display();

    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "";
    env["DISPLAY"] = display;
    env["ASAN_OPTIONS"] = "detect_leaks=0"; // the X libraries keep caches until exit
    const Child child = Start({"-DataDir:" + (mFolder / "data"), "-w"}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    const bool started = WaitForFile(Preferences(), 60s);
    const bool window = WindowShows(display);
    ::kill(child.pid, SIGTERM);
    const int code = Wait(child, 60s);
    server.Stop();
    ASSERT_TRUE(started) << ReadText(child.errorFile);
    EXPECT_TRUE(window) << "no window named \"Veldrane 4\"";
    EXPECT_EQ(code, 0) << ReadText(child.errorFile);
}

// A screen of 256 colours (8 bits a pixel) has no mode the game can draw in, full screen or in a
// window: the program refuses with a message that says the colours it needs and the screen's,
// where it asked for "a display mode of 1024 x 768", which the screen has.
TEST_F(Program, AScreenOf256ColoursIsNamedInTheMessage) {
    if (!XvfbServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    if (!server.Start("1024x768x8"))
        GTEST_SKIP() << "Xvfb did not start";
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "";
    env["DISPLAY"] = server.display();
    env["ASAN_OPTIONS"] = "detect_leaks=0"; // the X libraries keep caches until exit
    const Child child = Start({"-DataDir:" + (mFolder / "data"), "-w"}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    const int code = Wait(child, 60s);
    server.Stop();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "it never hangs";
    const std::string text = ReadText(child.errorFile);
    EXPECT_NE(text.find("could not open its window (a screen of 16-bit colour or more; this one shows 8-bit "
                        "colour)"),
              std::string::npos)
        << text;
}

// The display server going away under a city (the X server ended) ends the game with exit code 1,
// and the city is saved as it stood first: the X library ends the process from inside the call that
// finds the connection gone, and the city's changes since its last save were lost with it.
TEST_F(Program, ADisplayThatGoesAwayLeavesTheOpenCitySaved) {
    if (!XvfbServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    if (!server.Start("800x600x24"))
        GTEST_SKIP() << "Xvfb did not start";

    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "";
    env["DISPLAY"] = server.display();
    env["ASAN_OPTIONS"] = "detect_leaks=0"; // the X libraries keep caches until exit
    // The game's own data folder, beside the program: a city needs it.
    const Child child = Start({"-w", "-intro:off", "-NewCity", "-StarterProps"}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    // The city is in view once its starter props are drawn.
    const bool inView = WaitForText(child.errorFile, "have their models in the renderer", 120s);
    server.Stop();
    const int code = Wait(child, 60s);
    ASSERT_TRUE(inView) << ReadText(child.errorFile);
    EXPECT_EQ(code, 1) << ReadText(child.errorFile);
    const std::string log = ReadText(child.errorFile);
    EXPECT_NE(log.find("The city was saved to"), std::string::npos) << log;

    const std::filesystem::path regions = mFolder / "documents/Veldrane 4/Regions";
    std::vector<std::filesystem::path> cities;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(regions, error))
        cities.push_back(entry.path());
    ASSERT_EQ(cities.size(), 1u) << "one saved city and nothing beside it";
    EXPECT_EQ(cities[0].extension(), ".vx9");
    cIKWPersistDBSegment* saved = VX9OpenSaveGame(cJNString(cities[0].c_str()), false, true);
    ASSERT_NE(saved, nullptr) << "the file is a whole saved city";
    EXPECT_TRUE(VX9CloseSaveGame(saved));
}

// A custom size in the platform's preferences that the display can give neither full screen nor as
// a window (a damaged file) starts the game all the same, in a window of as much of it as fits on the
// display; it used to stop the start, and the custom size came back as the size switch at every
// start, so the game never started again, nor showed the set-up dialog that could change it.
TEST_F(Program, ACustomSizeTheDisplayCannotOpenStartsInAWindowThatFits) {
    if (!XvfbServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    if (!server.Start("2560x1600x24"))
        GTEST_SKIP() << "Xvfb did not start";
    std::filesystem::create_directories(mFolder / "config/veldrane4");
    std::ofstream(Preferences()) << "first-time=0\nintro-movie=0\ncustom-resolution=1\ncustom-width=99999\n"
                                    "custom-height=-5\nwindow-mode=1\nfullscreen-mode=0\n";
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "";
    env["DISPLAY"] = server.display();
    env["ASAN_OPTIONS"] = "detect_leaks=0"; // the X libraries keep caches until exit

    const Child child = Start({"-DataDir:" + (mFolder / "data")}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    const bool window = WindowShows(server.display());
    ::kill(child.pid, SIGTERM);
    const int code = Wait(child, 60s);
    server.Stop();
    const std::string console = ReadText(child.errorFile);
    EXPECT_TRUE(window) << console;
    EXPECT_EQ(code, 0) << console;
    EXPECT_NE(console.find("the game runs in a window of 2560 x 768."), std::string::npos) << console;
}

// On a display smaller than the smallest size the game's screens are laid out for, the game runs
// in a window of that size, larger than the display. The console says so, and only so: it used to
// say first that the game ran full screen, then that it ran in a window of a size it had just said
// no window fits in.
TEST_F(Program, OnADisplayTooSmallForItsScreensTheConsoleSaysTheWindowIsLarger) {
    if (!XvfbServer::Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    if (!server.Start("640x480x24"))
        GTEST_SKIP() << "Xvfb did not start";
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "";
    env["DISPLAY"] = server.display();
    env["ASAN_OPTIONS"] = "detect_leaks=0"; // the X libraries keep caches until exit

    const Child child = Start({"-w", "-intro:off"}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    const bool window = WindowShows(server.display());
    ::kill(child.pid, SIGTERM);
    const int code = Wait(child, 60s);
    server.Stop();
    const std::string console = ReadText(child.errorFile);
    EXPECT_TRUE(window) << console;
    EXPECT_EQ(code, 0) << console;
    EXPECT_NE(console.find("the game runs in a window of 800 x 600, larger than the display"), std::string::npos)
        << console;
    EXPECT_EQ(console.find("runs full screen"), std::string::npos) << console;
}

} // namespace

// A start with the game's own data folder and a city writes no console line that names a class the
// game has as unmade: the object model was asked for the message server and the draw system before
// their classes were in their directors, and said it "makes no object" for them, though the game
// went on to make both.
TEST_F(Program, AStartNamesNoClassItMakesAsUnmade) {
    auto env = mEnv;
    env["SDL_VIDEODRIVER"] = "offscreen";
    const Child child = Start({"-w", "-intro:off", "-NewCity", "-StarterProps"}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    const bool inView = WaitForText(child.errorFile, "have their models in the renderer", 120s);
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(Wait(child, 60s), 0) << ReadText(child.errorFile);
    ASSERT_TRUE(inView) << ReadText(child.errorFile);
    const std::string log = ReadText(child.errorFile);
    for (const char* made : {"0x252294e9 (cKWMessageServer2)", "0xab2ea3aa (cKWDrawSystem)"})
        EXPECT_EQ(log.find(std::string("makes no object for class id ") + made), std::string::npos)
            << made << "\n"
            << log;
}

namespace {

// Runs an X tool (xdotool) on `display` to its end; true when it exits 0.
bool RunXTool(const std::string& display, std::vector<std::string> args) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0)
            envText.push_back(*e);
    envText.push_back("DISPLAY=" + display);
    const std::vector<char*> envp = SpawnArray(envText);
    const std::vector<char*> argv = SpawnArray(args);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t tool = -1;
    int status = 1;
    if (posix_spawn(&tool, argv[0], &quiet, nullptr, argv.data(), envp.data()) == 0)
        ::waitpid(tool, &status, 0);
    posix_spawn_file_actions_destroy(&quiet);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The game under an Xvfb server of its own, started with its own data folder beside the program
// and empty player folders, as a player meets it on a desktop: in a window, without the intro.
class ProgramOnADesktop : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        if (!XvfbServer::Installed() || !std::filesystem::exists(kXdotool))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        if (!server.Start("1280x1024x24"))
            GTEST_SKIP() << "Xvfb did not start";
        env = mEnv;
        env["SDL_VIDEODRIVER"] = "";
        env["DISPLAY"] = server.display();
        env["ASAN_OPTIONS"] = "detect_leaks=0"; // the X libraries keep caches until exit
    }
    // The game's window once it is there (id 0 when it never came within a minute).
    xclient::FoundWindow GameWindow() const {
        for (int i = 0; i < 600; ++i) {
            const xclient::FoundWindow found = xclient::FindWindow(server.display(), "Veldrane 4");
            if (found.id != 0)
                return found;
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }
    // Waits until the pixel at (x, y) of the window has one of the colours, within 8 a channel;
    // `seen` is the last colour read (0xRRGGBB).
    bool WaitForColour(xclient::FoundWindow& window, int x, int y,
                       std::initializer_list<std::array<uint8, 3>> colours, uint32& seen) const {
        for (int i = 0; i < 600; ++i, window = GameWindow()) {
            RGBAImage pixel;
            if (xclient::ReadWindow(server.display(), window.id, x, y, 1, 1, pixel)) {
                const uint8* p = pixel.pixels.data();
                seen = uint32(p[0]) << 16 | uint32(p[1]) << 8 | p[2];
                for (const auto& c : colours)
                    if (std::abs(int(p[0]) - c[0]) <= 8 && std::abs(int(p[1]) - c[1]) <= 8 &&
                        std::abs(int(p[2]) - c[2]) <= 8)
                        return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // A left click at a point of the window, through the server's input (the pointer moves there).
    bool ClickAt(const xclient::FoundWindow& window, int x, int y) const {
        const std::string id = std::to_string(window.id);
        const bool clicked = RunXTool(server.display(), {kXdotool, "mousemove", "--sync", "--window", id,
                                                         std::to_string(x), std::to_string(y), "click", "1"});
        std::this_thread::sleep_for(300ms); // one click at a time, each seen before the next
        return clicked;
    }
    std::string GamePreferences() const { return mFolder / "documents/Veldrane 4/Veldrane 4.cfg"; }

    static constexpr const char* kXdotool = "/usr/bin/xdotool";
    XvfbServer server;
    std::map<std::string, std::string> env;
};

// The window opens at the preferred size (1024 x 768 in a window), shows the splash screen as it
// was reviewed, and a close of the window (the window manager's close request, as the close box
// sends it) or the quit key (Control-Q) ends the game with exit code 0, the player's preferences
// saved on the way out and the graphics rules it chose in its configuration log.
TEST_F(ProgramOnADesktop, TheWindowShowsTheSplashAndACloseOrTheQuitKeyEndsItWithZero) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "the quit key" : "a window close");
        std::filesystem::remove_all(mFolder / "config");
        std::filesystem::remove_all(mFolder / "documents");
        const Child child = Start({"-w", "-intro:off"}, env, mFolder / "stderr.txt");
        ASSERT_GT(child.pid, 0);
        xclient::FoundWindow window = GameWindow();
        bool splash = false;
        std::string difference = "no window";
        // The splash picture, centred in the window, once it is drawn whole (the window asked
        // again each time, should the program have made it anew).
        for (int i = 0; i < 300 && !splash && window.id != 0; ++i) {
            RGBAImage shown;
            const int left = (window.width - 640) / 2, top = (window.height - 400) / 2;
            if (xclient::ReadWindow(server.display(), window.id, left, top, 640, 400, shown)) {
                difference = MatchExpectedPicture("app/splash_screen", shown, 3);
                splash = difference.empty();
            }
            if (!splash) {
                std::this_thread::sleep_for(100ms);
                window = GameWindow();
            }
        }
        const std::string id = std::to_string(window.id);
        const bool asked =
            window.id != 0 && (byKey ? RunXTool(server.display(), {kXdotool, "windowfocus", "--sync", id}) &&
                                           RunXTool(server.display(), {kXdotool, "key", "ctrl+q"})
                                     : xclient::AskToClose(server.display(), window.id));
        if (!asked)
            ::kill(child.pid, SIGKILL);
        const int code = Wait(child, 60s);
        const std::string console = ReadText(child.errorFile);
        ASSERT_NE(window.id, 0u) << console;
        EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1024, 768));
        EXPECT_TRUE(splash) << difference;
        ASSERT_TRUE(asked);
        EXPECT_EQ(code, 0) << console;
        EXPECT_NE(ReadText(Preferences()).find("first-time=0"), std::string::npos) << ReadText(Preferences());
        EXPECT_TRUE(std::filesystem::exists(GamePreferences())) << console;
        // The shipped rules for Mesa's software renderer, which draws here, are applied and named
        // in the configuration log of this machine.
        std::string log;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder / "documents/Veldrane 4", error))
            if (entry.path().filename().string().ends_with("-config-log.txt"))
                log = ReadText(entry.path());
        EXPECT_NE(log.find("cardName = llvmpipe"), std::string::npos) << log;
        EXPECT_NE(log.find("\napplying Software renderer\n"), std::string::npos) << log;
    }
}

// The set-up dialog opened by its switch takes a resolution chosen with the mouse: "Custom
// resolution" ticked, the first size of the list picked, OK. The choice is in the preferences once
// the game has ended, for its next start.
TEST_F(ProgramOnADesktop, TheSetUpDialogStoresAResolutionChosenByClicks) {
    const Child child = Start({"-w", "-intro:off", "-configure"}, env, mFolder / "stderr.txt");
    ASSERT_GT(child.pid, 0);
    xclient::FoundWindow window = GameWindow();
    // The dialog (440 x 330) is centred in the window; its title bar has the bar colour.
    const int left = (window.width - 440) / 2, top = (window.height - 330) / 2;
    // The title bar in the bar colour of an active window or of an inactive one.
    uint32 seen = 0;
    const bool shown =
        window.id != 0 && WaitForColour(window, left + 100, top + 8, {{124, 144, 255}, {40, 48, 96}}, seen);
    bool clicked = false;
    if (shown)
        clicked = ClickAt(window, left + 250, top + 79)      // "Custom resolution"
                  && ClickAt(window, left + 300, top + 105)  // the list's first line
                  && ClickAt(window, left + 380, top + 300); // OK
    std::this_thread::sleep_for(1s);
    ::kill(child.pid, SIGTERM);
    const int code = Wait(child, 60s);
    const std::string console = ReadText(child.errorFile);
    ASSERT_TRUE(shown) << "the title bar is " << std::hex << seen << "\n" << console;
    ASSERT_TRUE(clicked);
    EXPECT_EQ(code, 0) << console;
    const std::string preferences = ReadText(Preferences());
    for (const char* line : {"\ncustom-resolution=1\n", "\ncustom-width=800\n", "\ncustom-height=600\n"})
        EXPECT_NE(("\n" + preferences).find(line), std::string::npos) << line << "in\n" << preferences;
}

} // namespace
