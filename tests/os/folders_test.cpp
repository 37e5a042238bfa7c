#include "os/folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "os/test_env.h"

extern char** environ;

namespace {

bool IsDir(const std::string& path) {
    return std::filesystem::is_directory(path);
}

class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        mEnv.Set("HOME", mHome.path());
        mEnv.Unset("XDG_DOCUMENTS_DIR");
        mEnv.Unset("XDG_DESKTOP_DIR");
        mEnv.Unset("XDG_CONFIG_HOME");
    }
    TempFolder mHome;
    ScopedEnvironment mEnv;
};

TEST_F(Folders, ProgramFoldersComeFromTheExecutable) {
    const std::string exe = platform::ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "os_tests");
    const std::string dir = platform::ExecutableDirectory();
    EXPECT_EQ(exe.compare(0, dir.size(), dir), 0);
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(platform::DataDirectory(), dir + "Veldrane 4 Data/");
    EXPECT_EQ(platform::ApplicationPath(), dir + "Veldrane 4");
    EXPECT_STREQ(platform::ApplicationName(), "Veldrane 4");
}

// A game installed deep in the file tree: the program's path is longer than the first buffer it is
// read into, and is read whole all the same (this program, linked into such a folder, runs the test
// above there).
TEST_F(Folders, AProgramDeepInTheTreeFindsItsFolders) {
    const char* scratch = std::getenv("VELDRANE_TEST_TMP");
    ASSERT_NE(scratch, nullptr);
    std::string deep = std::string(scratch) + "/deep-" + std::to_string(::getpid());
    for (int i = 0; i < 12; ++i)
        deep += "/" + std::string(48, char('a' + i));
    std::filesystem::create_directories(deep);
    const std::string program = deep + "/os_tests";
    const bool linked = ::link(platform::ExecutablePath().c_str(), program.c_str()) == 0;
    if (!linked) {
        std::filesystem::remove_all(std::string(scratch) + "/deep-" + std::to_string(::getpid()));
        GTEST_SKIP() << "the program cannot be linked into the scratch folder";
    }
    std::vector<std::string> args = {program, "--gtest_filter=Folders.ProgramFoldersComeFromTheExecutable"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // What the child printed: a filter that names no test passes too, so the report must show one.
    const std::string report = std::string(scratch) + "/deep-" + std::to_string(::getpid()) + ".out";
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status = -1;
    if (spawned == 0)
        ::waitpid(child, &status, 0);
    std::filesystem::remove_all(std::string(scratch) + "/deep-" + std::to_string(::getpid()));
    const std::string printed = ReadFile(report);
    std::filesystem::remove(report);
    ASSERT_EQ(spawned, 0);
    EXPECT_GT(program.size(), 512u);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_NE(printed.find("[  PASSED  ] 1 test."), std::string::npos) << printed;
}

TEST_F(Folders, UserDataFolderFollowsDocumentsAndIsMadeOnRequest) {
    const std::string home = mHome.path() + "/";
    EXPECT_EQ(platform::DocumentsDirectory(), home + "Documents/");
    EXPECT_EQ(platform::UserDataDirectory(false), home + "Documents/Veldrane 4/");
    EXPECT_FALSE(IsDir(home + "Documents")) << "asking without create makes nothing";

    EXPECT_EQ(platform::UserDataDirectory(true), home + "Documents/Veldrane 4/");
    EXPECT_TRUE(IsDir(home + "Documents/Veldrane 4")) << "made with its missing parent";
    EXPECT_EQ(platform::UserDataDirectory(true), home + "Documents/Veldrane 4/") << "an existing one is kept";

    mEnv.Set("XDG_DOCUMENTS_DIR", mHome / "Papers");
    EXPECT_EQ(platform::UserDataDirectory(false), home + "Papers/Veldrane 4/");
    mEnv.Set("XDG_DOCUMENTS_DIR", "relative/Papers");
    EXPECT_EQ(platform::DocumentsDirectory(), home + "Documents/") << "a relative setting is not used";
}

// Runs `calls` in a child process whose console (standard error) goes to the file `console`; true
// when `calls` returned true there. What is said once is said once for the process: a child starts
// from this process's state, so the tests that look for such a line never have it said here. A
// child that does not end within a minute counts as false.
bool TrueInChild(const std::string& console, bool (*calls)()) {
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // A child forked while another thread held a lock (the allocator's) may stop for good:
        // the alarm ends it, and the test fails instead of waiting without end.
        ::alarm(60);
        const int fd = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            ::_exit(2);
        ::_exit(calls() ? 0 : 1);
    }
    int status = -1;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool FallsBackToTheDataFolder() {
    return platform::UserDataDirectory(true) == platform::DataDirectory();
}

// The fall-back is said once on the console, as a missing home is.
TEST_F(Folders, UserDataFolderFallsBackToTheDataFolderWhenItCannotBeMade) {
    std::ofstream(mHome / "blocker") << "a file where a folder should be";
    mEnv.Set("XDG_DOCUMENTS_DIR", mHome / "blocker");
    EXPECT_EQ(platform::UserDataDirectory(false), mHome / "blocker/Veldrane 4/");
    const std::string console = mHome / "console.txt";
    EXPECT_TRUE(TrueInChild(console, [] { return FallsBackToTheDataFolder() && FallsBackToTheDataFolder(); }));
    const std::string said = ReadFile(console);
    const std::string line = "The user folder " + (mHome / "blocker/Veldrane 4/") + " cannot be made";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_NE(said.find("kept in the game's data folder"), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said once: " << said;

    // A dangling link where the folder should be, or a file there, falls back the same way.
    std::filesystem::create_directories(mHome / "Papers");
    std::filesystem::create_symlink(mHome / "nowhere", mHome / "Papers/Veldrane 4");
    mEnv.Set("XDG_DOCUMENTS_DIR", mHome / "Papers");
    EXPECT_TRUE(TrueInChild(console, FallsBackToTheDataFolder)) << "a dangling link";
    EXPECT_FALSE(std::filesystem::exists(mHome / "nowhere")) << "the link's target is not made";
    std::filesystem::remove(mHome / "Papers/Veldrane 4");
    std::ofstream(mHome / "Papers/Veldrane 4") << "a file";
    EXPECT_TRUE(TrueInChild(console, FallsBackToTheDataFolder)) << "a file";
}

// A home that is not there (HOME naming a folder that was removed, or a network home not mounted) is
// not made: nothing is written in its place, the player's files go to the folder "Veldrane 4" of
// the data folder (so that the player's plug-in folder is not the data folder's own) and the
// preferences have no folder.
TEST_F(Folders, AMissingHomeIsNotMade) {
    const std::string home = mHome / "gone/home";
    mEnv.Set("HOME", home);
    // The data folder lies beside this program, in the build: what the test makes there goes again.
    const std::string data = platform::DataDirectory();
    const std::string made = IsDir(data) ? data + "Veldrane 4" : data;
    const bool there = IsDir(made);
    const std::string user = platform::UserDataDirectory(true);
    const bool madeNow = IsDir(data + "Veldrane 4");
    if (!there) {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    }
    EXPECT_EQ(user, data + "Veldrane 4/");
    EXPECT_TRUE(madeNow) << "made on request, as in the documents folder";
    EXPECT_EQ(platform::UserDataDirectory(false), data + "Veldrane 4/");
    EXPECT_EQ(platform::PreferencesDirectory(true), "");
    EXPECT_FALSE(std::filesystem::exists(mHome / "gone"));

    // Folders the environment names outright are still made below a home that is missing.
    mEnv.Set("XDG_DOCUMENTS_DIR", mHome / "Papers");
    mEnv.Set("XDG_CONFIG_HOME", mHome / "cfg");
    EXPECT_EQ(platform::UserDataDirectory(true), mHome / "Papers/Veldrane 4/");
    EXPECT_EQ(platform::PreferencesDirectory(true), mHome / "cfg/veldrane4/");
    EXPECT_FALSE(std::filesystem::exists(mHome / "gone"));
}

// Whatever the umask lets through, the folders the game makes for the player are not writable by
// others: code plug-ins are loaded from below the user folder.
TEST_F(Folders, FoldersMadeForThePlayerAreNotWritableByOthers) {
    const mode_t old = ::umask(0);
    const std::string user = platform::UserDataDirectory(true);
    const std::string prefs = platform::PreferencesDirectory(true);
    ::umask(old);
    for (const std::string& folder : {mHome / "Documents", user, prefs}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0022, 0u) << folder;
    }
}

TEST_F(Folders, DesktopIsUsedOnlyWhenItExists) {
    EXPECT_EQ(platform::DesktopDirectory(), platform::DataDirectory());
    std::filesystem::create_directory(mHome / "Desktop");
    EXPECT_EQ(platform::DesktopDirectory(), mHome / "Desktop/");
    mEnv.Set("XDG_DESKTOP_DIR", mHome / "Bureau");
    EXPECT_EQ(platform::DesktopDirectory(), platform::DataDirectory()) << "the named desktop is missing";
    std::filesystem::create_directory(mHome / "Bureau");
    EXPECT_EQ(platform::DesktopDirectory(), mHome / "Bureau/");
}

TEST_F(Folders, PreferencesFolderIsPrivateToTheUser) {
    EXPECT_EQ(platform::PreferencesDirectory(false), mHome / ".config/veldrane4/");
    mEnv.Set("XDG_CONFIG_HOME", mHome / "cfg");
    const std::string prefs = platform::PreferencesDirectory(true);
    EXPECT_EQ(prefs, mHome / "cfg/veldrane4/");
    struct stat st {};
    ASSERT_EQ(::stat(prefs.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "no access for group or others";
}

// A launcher may start the game without HOME, or with a relative one: the home then comes from the
// password database, and the folders below it follow.
TEST_F(Folders, WithoutAnAbsoluteHomeTheHomeIsTheUsersAccountFolder) {
    const passwd* account = ::getpwuid(::getuid());
    const std::string expected = account && account->pw_dir && account->pw_dir[0] == '/' ? account->pw_dir : "";
    for (const char* home : {static_cast<const char*>(nullptr), "relative/home", ""}) {
        SCOPED_TRACE(home ? home : "(unset)");
        if (home)
            mEnv.Set("HOME", home);
        else
            mEnv.Unset("HOME");
        EXPECT_EQ(platform::HomeDirectory(), expected);
        if (!expected.empty()) {
            const std::string base = expected.back() == '/' ? expected : expected + "/";
            EXPECT_EQ(platform::DocumentsDirectory(), base + "Documents/");
            EXPECT_EQ(platform::PreferencesDirectory(false), base + ".config/veldrane4/");
        }
    }
}

} // namespace
