#include "platform/system/folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/test_env.h"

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
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "platform_tests");
    const std::string dir = platform::ExecutableDirectory();
    EXPECT_EQ(exe.compare(0, dir.size(), dir), 0);
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(platform::DataDirectory(), dir + "Veldrane 4 Data/");
    EXPECT_EQ(platform::ApplicationPath(), dir + "Veldrane 4");
    EXPECT_STREQ(platform::ApplicationName(), "Veldrane 4");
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

TEST_F(Folders, UserDataFolderFallsBackToTheDataFolderWhenItCannotBeMade) {
    std::ofstream(mHome / "blocker") << "a file where a folder should be";
    mEnv.Set("XDG_DOCUMENTS_DIR", mHome / "blocker");
    EXPECT_EQ(platform::UserDataDirectory(false), mHome / "blocker/Veldrane 4/");
    EXPECT_EQ(platform::UserDataDirectory(true), platform::DataDirectory());
}

// A home that is not there (HOME naming a folder that was removed, or a network home not mounted) is
// not made: nothing is written in its place, the data folder takes the player's files and the
// preferences have no folder.
TEST_F(Folders, AMissingHomeIsNotMade) {
    const std::string home = mHome / "gone/home";
    mEnv.Set("HOME", home);
    EXPECT_EQ(platform::UserDataDirectory(true), platform::DataDirectory());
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
