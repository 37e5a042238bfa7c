// Saving and loading on an untidy machine: no descriptor left to open, city names that are no
// plain file names, a umask that lets everything through, and a folder that refuses new files for a
// while.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_life_fakes.h"
#include "app/city_life/city_life_ids.h"
#include "app/unowned_target2.h"
#include "at_scope_end.h"
#include "city/city/vx9_city_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "os/alerts.h"
#include "props/strings/vx9_load_string.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"

using namespace citylife;

namespace {

class CitySaveEnvironment : public CityAppTest {};

int OpenDescriptors() {
    int n = 0;
    std::error_code error;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        ++n;
    return n;
}

// The open-file limit set to the lowest free descriptor: nothing more can be opened.
class NoFreeDescriptor {
public:
    NoFreeDescriptor() {
        ::getrlimit(RLIMIT_NOFILE, &mOld);
        const int lowest = ::dup(0);
        ::close(lowest);
        rlimit none = mOld;
        none.rlim_cur = static_cast<rlim_t>(lowest);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    }
    ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &mOld); }

private:
    rlimit mOld{};
};

TEST_F(CitySaveEnvironment, WithoutAFreeDescriptorASaveFailsWholeAndNothingLeaks) {
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    ASSERT_TRUE(app->SaveCity(false));
    const CityState saved = StateOf(app->GetCity());
    const int before = OpenDescriptors();

    RunDays(2);
    bool ok = true;
    {
        NoFreeDescriptor limit;
        ok = app->SaveCity(false);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"}) << "no temporary is left";
    EXPECT_EQ(SavePathOfCity(), CityPath());
    EXPECT_EQ(OpenDescriptors(), before);

    // Saves and loads that work leave no descriptor behind either, and the file is the last one saved.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
        EXPECT_EQ(StateOf(app->GetCity()), saved);
        ASSERT_TRUE(app->SaveCity(false));
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

std::string BytesOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file-size limit far below a city's file: its writes fail with EFBIG (the signal the limit
// raises is ignored while it holds, as the game's start-up does not end on it either).
class SmallFileLimit {
public:
    explicit SmallFileLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        mOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = mOld;
        small.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~SmallFileLimit() {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldSignal);
    }

private:
    rlimit mOld{};
    void (*mOldSignal)(int) = nullptr;
};

// A save the system refuses tells the player why, in the notice and on the console, and leaves the
// file of the earlier save as it was.
TEST_F(CitySaveEnvironment, ASaveTheSystemRefusesTellsTheSystemsReason) {
    struct Case {
        const char* what;
        int error;
    };
    for (const Case& c : {Case{"no free descriptor", EMFILE}, Case{"a file-size limit", EFBIG}}) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        app->SetPopupDialogsEnabled(true);
        ASSERT_NE(MakeCity(), nullptr);
        RunDays(2);
        ASSERT_TRUE(app->RequestSaveCity(false, false));
        const std::string before = BytesOfFile(CityPath());
        ASSERT_GT(before.size(), 1024u);
        RunDays(2);

        const std::string log = folder.root / "console.log";
        std::filesystem::remove(log);
        ASSERT_TRUE(platform::SetConsoleLogFile(log));
        bool saved = true;
        {
            const AtScopeEnd consoleBack([] { platform::SetConsoleLogFile(""); });
            if (c.error == EMFILE) {
                NoFreeDescriptor limit;
                saved = app->RequestSaveCity(false, false);
            } else {
                SmallFileLimit limit(512);
                saved = app->RequestSaveCity(false, false);
            }
        }
        EXPECT_FALSE(saved);
        const std::string reason = std::strerror(c.error);
        EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"notice  (City - Lakeside.vx9): " + reason});
        const std::string console = BytesOfFile(log);
        EXPECT_NE(console.find("The city could not be saved to " + CityPath() + ": " + reason + ".\n"),
                  std::string::npos)
            << console;
        EXPECT_EQ(BytesOfFile(CityPath()), before);
        EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
        ASSERT_TRUE(app->CloseCity());
        std::filesystem::remove(CityPath());
    }
}

// What saves cut off (the game killed) left beside a city's file goes when the city loads: the
// temporary files of a file whose name is too long to be kept whole in theirs, and those made beside
// a temporary file after its name (a new file compacted before it was committed). Another file's
// stay, also those of a file whose long name begins as the city's does and differs only beyond where
// the names of the leftovers are cut.
TEST_F(CitySaveEnvironment, LoadingACityRemovesEveryLeftoverOfItsSavesAndNoOtherFiles) {
    ASSERT_NE(MakeCity(), nullptr);
    ASSERT_TRUE(app->SaveCity(false));
    const std::string longPath = regionsFolder + std::string(240, 'l') + ".vx9";
    std::filesystem::copy_file(CityPath(), longPath);
    const auto leave = [](const std::string& path) {
        cJNString first, second;
        ASSERT_TRUE(cJNFile::MakeReplacementFile(cJNString(path.c_str()), first));
        ASSERT_TRUE(cJNFile::MakeReplacementFile(first, second));
    };
    leave(regionsFolder + "City - Other.vx9");
    leave(regionsFolder + std::string(240, 'l') + "2.vx9");
    const std::vector<std::string> others = FilesIn(regionsFolder);
    for (const std::string& path : {CityPath(), longPath}) {
        SCOPED_TRACE(path.size());
        leave(path);
        ASSERT_EQ(FilesIn(regionsFolder).size(), others.size() + 2);
        ASSERT_TRUE(app->LoadCity(cJNString(path.c_str()), nullptr));
        EXPECT_EQ(FilesIn(regionsFolder), others);
    }
}

// Waits, inside a save, until the test lets the save go on: the save's new file exists then.
struct HoldTheSave : UnownedTarget2 {
    int told = -1, go = -1;
    bool DoMessage(cIKWMessage2*) override {
        char mark = 's';
        (void)!::write(told, &mark, 1);
        (void)!::read(go, &mark, 1);
        return true;
    }
};

// A second copy of the game (started with -AllowMultipleInstances) loads the city while the first
// saves it: the first's new file is no leftover, and its save goes through. A leftover of a save
// cut off an hour ago or more goes all the same, and what is no file stays.
TEST_F(CitySaveEnvironment, LoadingDuringAnotherCopysSaveLeavesThatSaveItsFile) {
    ASSERT_NE(MakeCity(), nullptr);
    app->GetCity()->SetCityDescription(cJNString("first"));
    ASSERT_TRUE(app->SaveCity(false));
    cJNString aged;
    ASSERT_TRUE(cJNFile::MakeReplacementFile(cJNString(CityPath().c_str()), aged));
    std::filesystem::last_write_time(aged.str(), std::filesystem::last_write_time(aged.str()) - std::chrono::hours(2));
    const std::string folderNamed = regionsFolder + ".City - Lakeside.vx9.1_abcdefghij.tmp";
    ASSERT_TRUE(std::filesystem::create_directory(folderNamed));

    int told[2], go[2], result[2];
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(told[0]);
        ::close(go[1]);
        ::close(result[0]);
        HoldTheSave hold;
        hold.told = told[1];
        hold.go = go[0];
        QP::spMS2->AddNotification(&hold, kVX9MsgSaveBegun);
        app->GetCity()->SetCityDescription(cJNString("second"));
        const char mark = app->SaveCity(false) ? 'd' : 'f';
        (void)!::write(result[1], &mark, 1);
        ::_exit(0);
    }
    // The parent keeps only its own ends, so that a child that fails before it tells reads as an
    // end of file here; a failed check below closes them too, which lets the child go on, and the
    // child is never left behind.
    ::close(told[1]);
    ::close(go[0]);
    ::close(result[1]);
    struct Reaper {
        pid_t child;
        int fds[3];
        bool reaped = false;
        ~Reaper() {
            for (int fd : fds)
                ::close(fd);
            if (!reaped) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        }
    } reaper{child, {told[0], go[1], result[0]}};
    char mark = 0;
    ASSERT_EQ(::read(told[0], &mark, 1), 1);
    const std::vector<std::string> during = FilesIn(regionsFolder);
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_FALSE(std::filesystem::exists(aged.str())) << "an old leftover goes";
    EXPECT_TRUE(std::filesystem::is_directory(folderNamed)) << "a folder is no leftover";
    EXPECT_EQ(FilesIn(regionsFolder).size(), during.size() - 1) << "the other copy's new file stays";
    (void)!::write(go[1], &mark, 1);
    EXPECT_EQ(::read(result[0], &mark, 1), 1);
    EXPECT_EQ(mark, 'd') << "the other copy's save went through";
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    reaper.reaped = true;

    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    cJNString description;
    app->GetCity()->GetCityDescription(description);
    EXPECT_EQ(description.str(), "second");
    std::filesystem::remove(folderNamed);
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
}

// Whatever the city is called, its file is made in the regions folder under a name of its own.
TEST_F(CitySaveEnvironment, EveryCityNameSavesInsideTheRegionsFolder) {
    const std::string longName(cVX9City::kNameLimit, 'x');
    std::string longAccented;
    while (longAccented.size() + 2 <= cVX9City::kNameLimit)
        longAccented += "\xC3\xA9"; // é
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"../../up", "City - ....up.vx9"},
        {"a/b", "City - ab.vx9"},
        {".", "City - _.vx9"},
        {"..", "City - __.vx9"},
        {"two\nlines", "City - two\nlines.vx9"},
        {"\xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC", "City - \xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC.vx9"},
        {"  spaced   out ", "City - spaced out.vx9"},
        {longName, "City - " + longName + ".vx9"},
        {longAccented, "City - " + longAccented + ".vx9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(MakeCity(c.name.c_str()), nullptr);
        ASSERT_TRUE(app->SaveCity(false));
        EXPECT_EQ(SavePathOfCity(), regionsFolder + c.file);
        EXPECT_TRUE(std::filesystem::is_regular_file(regionsFolder + c.file));
        ASSERT_TRUE(app->CloseCity());
    }
    EXPECT_EQ(FilesIn(regionsFolder).size(), std::size(cases)) << "one file each, nothing else";
}

// A umask that lets everything through: the city file is the player's alone and the folder the save
// makes is not writable by others.
TEST_F(CitySaveEnvironment, AnOpenUmaskGivesNoOneElseTheCityOrItsFolder) {
    std::filesystem::remove_all(regionsFolder);
    ASSERT_NE(MakeCity(), nullptr);
    const mode_t old = ::umask(0);
    const bool saved = app->SaveCity(false);
    ::umask(old);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat(CityPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(regionsFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0022, 0u);
}

// A city never named is saved under the name an unestablished city shows (its texts hold one), which
// is the name it shows once loaded: saved again, it keeps that file.
class CitySaveWithTexts : public CitySaveEnvironment {
protected:
    void SetUp() override {
        folder.AddPackedFile(
            "Texts.dat",
            cKWPersistResourceKey(kVX9TextStringType, kVX9DefaultCityNameGroup, kVX9DefaultCityNameInstance),
            "Unnamed City");
        CitySaveEnvironment::SetUp();
    }
};

TEST_F(CitySaveWithTexts, ACityWithoutANameIsSavedUnderTheDefaultName) {
    ASSERT_TRUE(app->NewCity());
    ASSERT_EQ(StateOf(app->GetCity()).name, "");
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(SavePathOfCity(), CityPath("Unnamed City"));
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath("Unnamed City").c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()).name, "Unnamed City");
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Unnamed City.vx9"});
}

// A city never established shows the default name once loaded, whatever name it was saved under: it
// is saved under the name it shows, and the file it came from goes, as a renamed city's does, so
// that the region does not hold the city twice. Loaded and saved again under that name, it stays.
TEST_F(CitySaveWithTexts, ACityLoadedUnderTheDefaultNameMovesToThatNamesFile) {
    ASSERT_TRUE(app->NewCity());
    app->GetCity()->SetCityName(cJNString("Foo"));
    ASSERT_FALSE(app->GetCity()->GetEstablished());
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath("Foo").c_str()), nullptr));
    ASSERT_EQ(StateOf(app->GetCity()).name, "Unnamed City");
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(SavePathOfCity(), CityPath("Unnamed City"));
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Unnamed City.vx9"});
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath("Unnamed City").c_str()), nullptr));
    EXPECT_FALSE(app->GetCity()->GetCityNameChanged());
}

// A documents folder so deep that the city's file would have too long a path: the save fails, says
// so on the console, and the city stays open without a file.
class CitySaveInADeepFolder : public CitySaveEnvironment {
protected:
    void SetUp() override {
        std::string deep = folder.root / "docs";
        while (deep.size() + 40 < kJNFullpathMaxLength)
            deep += "/" + std::string(std::min<size_t>(60, kJNFullpathMaxLength - 40 - deep.size()), 'd');
        folder.env.Set("XDG_DOCUMENTS_DIR", deep);
        CitySaveEnvironment::SetUp();
    }
};

TEST_F(CitySaveInADeepFolder, ACityFilePathTooLongFailsTheSaveWithAConsoleLine) {
    ASSERT_LT(regionsFolder.size(), kJNFullpathMaxLength);
    ASSERT_NE(MakeCity(std::string(100, 'n').c_str()), nullptr);
    const std::string log = folder.root / "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(log));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    const bool saved = app->SaveCity(false);
    platform::SetConsoleLogFile("");
    EXPECT_FALSE(saved);
    EXPECT_EQ(SavePathOfCity(), "");
    EXPECT_NE(app->GetCity(), nullptr);
    EXPECT_TRUE(FilesIn(regionsFolder).empty());
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("The city could not be saved"), std::string::npos) << text;

    // A short name fits and saves.
    app->GetCity()->SetCityName(cJNString("Lakeside"));
    EXPECT_TRUE(app->SaveCity(false));
    EXPECT_EQ(SavePathOfCity(), CityPath());
}

} // namespace

namespace {

// The folder's write permission taken away for as long as it lives: its mode 0555, and, for a
// process of root (which writes whatever the mode says), the calling thread's power to overrule
// file modes set aside too (capabilities are the thread's own), so that the folder refuses new
// files as it would to the player.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& folder) : mFolder(folder) {
        std::filesystem::permissions(mFolder, std::filesystem::perms(0555));
        if (::geteuid() == 0 && ::syscall(SYS_capget, &mHeader, mSaved) == 0) {
            __user_cap_data_struct reduced[2] = {mSaved[0], mSaved[1]};
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            mReduced = ::syscall(SYS_capset, &mHeader, reduced) == 0;
        }
    }
    ~UnwritableFolder() {
        if (mReduced)
            ::syscall(SYS_capset, &mHeader, mSaved);
        std::filesystem::permissions(mFolder, std::filesystem::perms(0755));
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    std::string mFolder;
    __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct mSaved[2]{};
    bool mReduced = false;
};

} // namespace

// The regions folder made read-only while the city is open: the save fails with the system's reason
// and the city keeps its earlier file; once the folder may be written again, the next save writes
// the city as it is then, says so, and leaves nothing else beside the file.
TEST_F(CitySaveEnvironment, ASaveIntoAFolderThatRefusesItWorksOnceTheFolderTakesFilesAgain) {
    FakeWindows windows;
    app->SetPopupDialogsEnabled(true);
    ASSERT_NE(MakeCity(), nullptr);
    RunDays(2);
    ASSERT_TRUE(app->RequestSaveCity(false, false));
    const std::string before = BytesOfFile(CityPath());
    ASSERT_GT(before.size(), 1024u);
    RunDays(2);
    {
        UnwritableFolder readOnly(regionsFolder);
        const int probe = ::open((regionsFolder + "probe").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (probe >= 0) {
            ::close(probe);
            std::filesystem::remove(regionsFolder + "probe");
            GTEST_SKIP() << "this process writes into a folder of mode 0555";
        }
        EXPECT_FALSE(app->RequestSaveCity(true, false));
    }
    EXPECT_EQ(windows.Dialogs(),
              std::vector<std::string>{"notice  (City - Lakeside.vx9): " + std::string(std::strerror(EACCES))});
    EXPECT_EQ(BytesOfFile(CityPath()), before);
    EXPECT_EQ(SavePathOfCity(), CityPath());

    RunDays(2);
    const CityState now = StateOf(app->GetCity());
    windows.shown.clear();
    EXPECT_TRUE(app->RequestSaveCity(true, false));
    EXPECT_EQ(windows.Dialogs(), std::vector<std::string>{"notice  (City - Lakeside.vx9)"});
    EXPECT_NE(BytesOfFile(CityPath()), before);
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), now);
}
