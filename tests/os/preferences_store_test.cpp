#include "os/preferences_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "at_scope_end.h"
#include "os/alerts.h"
#include "os/test_env.h"

namespace {

class PreferencesStore : public ::testing::Test {
protected:
    void SetUp() override { platform::SetPreferencesFilePath(mFolder / "platform.conf"); }
    void TearDown() override {
        platform::SetPreferencesWriteObserver(nullptr);
        platform::SetPreferencesFilePath("");
    }
    std::string File() const { return mFolder / "platform.conf"; }
    // Forgets the values in memory so the next read comes from the file.
    void Reload() { platform::SetPreferencesFilePath(File()); }

    TempFolder mFolder;
};

TEST_F(PreferencesStore, ReadersFollowTheTextRules) {
    using namespace MacPreferences;
    PutString("abc", "abc");
    PutString("empty", "");
    PutString("zero", "0");
    PutString("two", "2");
    PutString("lead", "  -42xyz");
    PutString("huge", "99999999999");
    PutString("float", "2.5e1");
    PutString("signed", " \t+1.5");
    EXPECT_EQ(GetInteger("abc", 7), 0) << "a text without a number reads as 0, not as the default";
    EXPECT_EQ(GetInteger("missing", 7), 7);
    EXPECT_EQ(GetInteger("empty", 7), 7) << "an empty value gives the default";
    EXPECT_EQ(GetInteger("lead", 7), -42);
    EXPECT_EQ(GetInteger("huge", 7), INT32_MAX) << "clamped to 32 bits";
    EXPECT_TRUE(GetBoolean("missing", true));
    EXPECT_FALSE(GetBoolean("zero", true));
    EXPECT_TRUE(GetBoolean("two", false));
    EXPECT_FLOAT_EQ(GetFloat("float", 1), 25.0f);
    EXPECT_FLOAT_EQ(GetFloat("abc", 1), 0.0f);
    EXPECT_FLOAT_EQ(GetFloat("signed", 1), 1.5f) << "leading blanks and a plus sign, as strtod reads them";

    PutFloat("rate", 60);
    EXPECT_EQ(GetText("rate", nullptr), "60.000000");
    EXPECT_FLOAT_EQ(GetFloat("rate", 0), 60.0f);

    PutFloat("r.origin.x", 12.5f);
    Rect rect{1, 2, 3, 4};
    GetRect("r", rect);
    EXPECT_FLOAT_EQ(rect.x, 12.5f);
    EXPECT_EQ(rect.y, 0.0f);
    EXPECT_EQ(rect.width, 0.0f);
    EXPECT_EQ(rect.height, 0.0f);

    char small[4];
    PutString("long", "toolong");
    GetString("long", small, sizeof small, "ab");
    EXPECT_STREQ(small, "ab") << "a value that does not fit gives the default";
    GetString("long", small, sizeof small, "toolong too");
    EXPECT_STREQ(small, "") << "a default that does not fit either gives an empty text";
}

TEST_F(PreferencesStore, EveryTypeSurvivesTheFileExactly) {
    using namespace MacPreferences;
    const std::string awkward = "a=b\\c\nline two\r\n#not a comment=";
    PutString("text", awkward.c_str());
    PutString("key=with\\odd\nchars", "value");
    PutString("#hash", "kept"); // not read back as a comment line
    PutString("utf8", "Zürich 東京 🏙");
    PutInteger("min", INT32_MIN);
    PutInteger("max", INT32_MAX);
    PutFloat("float", -1234.5678f);
    PutBoolean("yes", true);
    PutBoolean("no", false);
    PutRect("window", Rect{10.25f, -20.5f, 1024, 768});
    ASSERT_TRUE(Synchronize());

    Reload();
    EXPECT_EQ(GetText("text", nullptr), awkward);
    EXPECT_EQ(GetText("key=with\\odd\nchars", nullptr), "value");
    EXPECT_EQ(GetText("#hash", nullptr), "kept");
    EXPECT_EQ(GetText("utf8", nullptr), "Zürich 東京 🏙");
    EXPECT_EQ(GetInteger("min", 0), INT32_MIN);
    EXPECT_EQ(GetInteger("max", 0), INT32_MAX);
    EXPECT_FLOAT_EQ(GetFloat("float", 0), -1234.5678f);
    EXPECT_TRUE(GetBoolean("yes", false));
    EXPECT_FALSE(GetBoolean("no", true));
    Rect rect;
    GetRect("window", rect);
    EXPECT_FLOAT_EQ(rect.x, 10.25f);
    EXPECT_FLOAT_EQ(rect.y, -20.5f);
    EXPECT_FLOAT_EQ(rect.width, 1024.0f);
    EXPECT_FLOAT_EQ(rect.height, 768.0f);
}

TEST_F(PreferencesStore, DamagedOrHugeFilesAreReadSafely) {
    {
        std::ofstream out(File(), std::ios::binary);
        out << "no equals sign\n=no key\ngood=1\n\\\n" << std::string("\0\xff\xfe", 3) << "=x\nbad\\";
    }
    Reload();
    EXPECT_EQ(MacPreferences::GetInteger("good", 0), 1) << "the readable lines survive the bad ones";

    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out << "big=1\n" << std::string(2 << 20, 'x');
    }
    Reload();
    EXPECT_EQ(MacPreferences::GetInteger("big", 5), 5) << "a file above 1 MiB is not read";
}

// The store is read back only from a file of at most 1 MiB: a value that would make the file larger is
// refused (the console says so), so that a save never writes a file the next start would set aside
// with every other preference in it.
TEST_F(PreferencesStore, AValueThatWouldMakeTheFileTooLargeToReadIsRefused) {
    using namespace MacPreferences;
    PutInteger("width", 1024);
    PutString("playlist", "short");
    const std::string console = mFolder / "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    const std::string huge(1 << 20, 'x');
    PutString("playlist", huge.c_str());
    platform::SetConsoleLogFile("");
    EXPECT_TRUE(GetText("playlist", nullptr) == "short") << "the value stays as it was";
    EXPECT_NE(ReadFile(console).find("\"playlist\""), std::string::npos) << "the console names the key";
    const std::string fits((1 << 20) - 200, 'y');
    PutString("fits", fits.c_str());
    ASSERT_TRUE(Synchronize());
    EXPECT_LE(std::filesystem::file_size(File()), std::uintmax_t(1) << 20);

    Reload();
    EXPECT_EQ(GetInteger("width", 0), 1024);
    EXPECT_TRUE(GetText("playlist", nullptr) == "short");
    EXPECT_TRUE(GetText("fits", nullptr) == fits);
}

// A stored number the player can have damaged by hand (text, or a value too long to be read) reads
// as before, text as 0 and the long value as the default, and the console says so once for each key;
// the float text of the set-up dialog and a number with trailing letters are numbers.
TEST_F(PreferencesStore, AValueThatIsNoNumberIsNamedOnTheConsoleOnce) {
    {
        std::ofstream out(File(), std::ios::binary);
        out << "width=abc\nrate=" << std::string(300, '7') << "\nfloat=60.000000\nlead= -42xyz\nsize=wide\n";
    }
    Reload();
    const std::string console = mFolder / "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ(MacPreferences::GetInteger("width", 1024), 0);
        EXPECT_EQ(MacPreferences::GetInteger("rate", 0), 0) << "too long to be read: the default";
        EXPECT_EQ(MacPreferences::GetInteger("float", 0), 60);
        EXPECT_EQ(MacPreferences::GetInteger("lead", 0), -42);
        EXPECT_FALSE(MacPreferences::GetBoolean("width", true));
        EXPECT_FLOAT_EQ(MacPreferences::GetFloat("size", 1.0f), 0.0f);
    }
    platform::SetConsoleLogFile("");
    const std::string text = ReadFile(console);
    const auto lines = [&](const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(lines("\"width\""), 1u) << text;
    EXPECT_EQ(lines("\"rate\""), 1u) << text;
    EXPECT_EQ(lines("\"size\""), 1u) << text;
    EXPECT_EQ(lines("\"float\"") + lines("\"lead\""), 0u) << text;
    EXPECT_NE(text.find(File()), std::string::npos) << "the line names the file: " << text;
}

// A file the store could not read is the player's: the first write keeps it beside the new one
// (never replacing an earlier kept file) instead of overwriting it.
TEST_F(PreferencesStore, AnUnreadableFileIsSetAsideBeforeTheFirstWrite) {
    const std::string huge = "big=1\n" + std::string(2 << 20, 'x');
    for (int round = 1; round <= 2; ++round) {
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << huge;
        Reload();
        MacPreferences::PutInteger("round", round);
        ASSERT_TRUE(MacPreferences::Synchronize());
        const std::string kept = File() + (round == 1 ? ".unreadable" : ".unreadable-2");
        EXPECT_TRUE(ReadFile(kept) == huge) << "round " << round << ": the unreadable file is kept as " << kept;
        Reload();
        EXPECT_EQ(MacPreferences::GetInteger("round", 0), round) << "the new file is in place";
    }
    // A readable file is replaced as always, with nothing set aside.
    MacPreferences::PutInteger("round", 3);
    ASSERT_TRUE(MacPreferences::Synchronize());
    EXPECT_FALSE(std::ifstream(File() + ".unreadable-3").good());

    // A file with lines the store cannot read gives what it can, and is kept whole too.
    const std::string damaged = "good=1\nno equals sign\n";
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << damaged;
    Reload();
    EXPECT_EQ(MacPreferences::GetInteger("good", 0), 1);
    MacPreferences::PutInteger("round", 4);
    ASSERT_TRUE(MacPreferences::Synchronize());
    EXPECT_EQ(ReadFile(File() + ".unreadable-3"), damaged);
}

// A file saved by an editor that starts it with a UTF-8 byte-order mark: the mark is no part of the
// first line, which keeps its key (or stays a comment), and the file is replaced as a readable one.
TEST_F(PreferencesStore, AByteOrderMarkBeforeTheFirstLineIsNoPartOfIt) {
    for (const std::string first : {"# edited by hand\n", ""}) {
        std::filesystem::remove(File() + ".unreadable");
        std::ofstream(File(), std::ios::binary | std::ios::trunc)
            << "\xEF\xBB\xBF" << first << "first=1\nsecond=2\n";
        Reload();
        EXPECT_EQ(MacPreferences::GetInteger("first", 0), 1) << "first line: '" << first << "'";
        EXPECT_EQ(MacPreferences::GetInteger("second", 0), 2);
        MacPreferences::PutInteger("third", 3);
        ASSERT_TRUE(MacPreferences::Synchronize());
        EXPECT_FALSE(std::ifstream(File() + ".unreadable").good()) << "a readable file is not set aside";
        Reload();
        EXPECT_EQ(MacPreferences::GetInteger("first", 0), 1) << "the rewritten file keeps the key";
    }
}

// A folder or a named pipe where the file should be (a mistake by hand, another program's doing) is
// not read, and so cannot hold the start-up waiting for a writer; the first write keeps it aside.
TEST_F(PreferencesStore, AFolderOrAPipeInPlaceOfTheFileIsNotReadAndIsKeptAside) {
    const struct {
        const char* what;
        bool (*make)(const std::string&);
        bool (*is)(const std::filesystem::path&);
    } cases[] = {
        {"a folder", [](const std::string& p) { return std::filesystem::create_directory(p); },
         [](const std::filesystem::path& p) { return std::filesystem::is_directory(p); }},
        {"a pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         [](const std::filesystem::path& p) { return std::filesystem::is_fifo(p); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.make(File())) << c.what;
        Reload();
        EXPECT_EQ(MacPreferences::GetInteger("x", 7), 7) << c.what;
        MacPreferences::PutInteger("x", 3);
        ASSERT_TRUE(MacPreferences::Synchronize()) << c.what;
        EXPECT_TRUE(c.is(File() + ".unreadable")) << c.what << " is kept aside";
        EXPECT_TRUE(std::filesystem::is_regular_file(File())) << c.what;
        Reload();
        EXPECT_EQ(MacPreferences::GetInteger("x", 0), 3) << c.what;
        std::filesystem::remove(File() + ".unreadable");
        std::filesystem::remove(File());
    }
}

// A process that dies while it writes the file leaves the previous file whole: the new content goes
// to a temporary file that only a complete, flushed write renames over the old one.
TEST_F(PreferencesStore, ACrashInTheMiddleOfAWriteKeepsTheOldFile) {
    using namespace MacPreferences;
    PutString("generation", "old");
    for (int i = 0; i < 200; ++i)
        PutInteger(("key" + std::to_string(i)).c_str(), i);
    ASSERT_TRUE(Synchronize());
    const std::string before = ReadFile(File());

    for (int step = 1; step <= 3; ++step) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            static int crashAt;
            crashAt = step;
            platform::SetPreferencesWriteObserver([](int at) {
                if (at == crashAt)
                    ::_exit(42); // the process ends here, mid-write
            });
            PutString("generation", "new");
            Synchronize();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 42) << "the child ended at step " << step;
        EXPECT_EQ(ReadFile(File()), before) << "the old file is whole after a crash at step " << step;
        Reload();
        EXPECT_EQ(GetText("generation", nullptr), "old");
        EXPECT_EQ(GetInteger("key199", -1), 199);
    }
    PutString("generation", "new");
    ASSERT_TRUE(Synchronize());
    Reload();
    EXPECT_EQ(GetText("generation", nullptr), "new");
}

// A folder the new file cannot be made in (missing here; read-only or full alike) fails the write
// and says so on the console.
TEST_F(PreferencesStore, AFailedWriteReportsFailureAndKeepsTheChangesPending) {
    const std::string path = mFolder / "missing-folder/platform.conf";
    platform::SetPreferencesFilePath(path);
    ASSERT_TRUE(platform::SetConsoleLogFile(mFolder / "console.log"));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    MacPreferences::PutInteger("x", 3);
    EXPECT_FALSE(MacPreferences::Synchronize());
    platform::SetConsoleLogFile("");
    EXPECT_EQ(MacPreferences::GetInteger("x", 0), 3);
    EXPECT_EQ(ReadFile(mFolder / "console.log"),
              "The preferences could not be saved to " + path + ": No such file or directory\n");
}

// A folder that cannot be synced once the new file is renamed into it (here it is moved away just
// then) fails the write, says so, and keeps the changes pending: a power loss could take the
// rename back.
std::string gSyncedFolder;
TEST_F(PreferencesStore, AFolderThatCannotBeSyncedAfterTheRenameFailsTheWrite) {
    gSyncedFolder = mFolder / "prefs";
    std::filesystem::create_directory(gSyncedFolder);
    const std::string path = gSyncedFolder + "/platform.conf";
    platform::SetPreferencesFilePath(path);
    platform::SetPreferencesWriteObserver([](int step) {
        if (step == 4)
            std::filesystem::rename(gSyncedFolder, gSyncedFolder + "-moved");
    });
    const AtScopeEnd undoPreferencesWriteObserver([] { platform::SetPreferencesWriteObserver(nullptr); });
    ASSERT_TRUE(platform::SetConsoleLogFile(mFolder / "console.log"));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    MacPreferences::PutInteger("x", 3);
    EXPECT_FALSE(MacPreferences::Synchronize());
    platform::SetConsoleLogFile("");
    EXPECT_EQ(ReadFile(mFolder / "console.log"), "The preferences saved to " + path +
                                                     " may be lost: its folder could not be synced to the disk (No "
                                                     "such file or directory)\n");
    EXPECT_NE(ReadFile(gSyncedFolder + "-moved/platform.conf").find("x=3"), std::string::npos);

    platform::SetPreferencesWriteObserver(nullptr);
    std::filesystem::create_directory(gSyncedFolder);
    EXPECT_TRUE(MacPreferences::Synchronize()) << "still pending, so written again";
    EXPECT_NE(ReadFile(path).find("x=3"), std::string::npos);
}

// The store's own folder that cannot be made (a file stands where it should be) fails the write, and
// says so, as it does for a missing home.
TEST_F(PreferencesStore, APreferencesFolderThatCannotBeMadeFailsTheWriteAndSaysWhy) {
    ScopedEnvironment env;
    std::ofstream(mFolder / "config") << "a file where the configuration folder should be";
    env.Set("XDG_CONFIG_HOME", mFolder / "config");
    platform::SetPreferencesFilePath("");
    const std::string path = platform::PreferencesFilePath();
    EXPECT_EQ(path, mFolder / "config/veldrane4/platform.conf");
    ASSERT_TRUE(platform::SetConsoleLogFile(mFolder / "console.log"));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    MacPreferences::PutInteger("x", 3);
    EXPECT_FALSE(MacPreferences::Synchronize());
    platform::SetConsoleLogFile("");
    EXPECT_NE(ReadFile(mFolder / "console.log")
                  .find("The preferences could not be saved to " + path + ": Not a directory\n"),
              std::string::npos)
        << ReadFile(mFolder / "console.log");
    EXPECT_EQ(MacPreferences::GetInteger("x", 0), 3);
}

// A home that is missing fails the write: the console says so, and the write's own line gives the
// reason of the folder that could not be made.
TEST_F(PreferencesStore, AMissingHomeFailsTheWriteAndSaysWhy) {
    ScopedEnvironment env;
    env.Unset("XDG_CONFIG_HOME");
    env.Set("HOME", mFolder / "no-such-home");
    platform::SetPreferencesFilePath("");
    const std::string path = platform::PreferencesFilePath();
    ASSERT_TRUE(platform::SetConsoleLogFile(mFolder / "console.log"));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    MacPreferences::PutInteger("x", 3);
    errno = ENOTTY;
    EXPECT_FALSE(MacPreferences::Synchronize());
    platform::SetConsoleLogFile("");
    EXPECT_NE(ReadFile(mFolder / "console.log")
                  .find("The preferences could not be saved to " + path + ": No such file or directory\n"),
              std::string::npos)
        << ReadFile(mFolder / "console.log");
}

int gWrites = 0;

TEST_F(PreferencesStore, ARemovedKeyLeavesTheFileAndRemovingNothingWritesNothing) {
    using namespace MacPreferences;
    PutInteger("a", 1);
    PutInteger("b", 2);
    ASSERT_TRUE(Synchronize());
    gWrites = 0;
    platform::SetPreferencesWriteObserver([](int step) {
        if (step == 3)
            ++gWrites;
    });
    Remove("missing");
    Remove(nullptr);
    EXPECT_TRUE(Synchronize());
    EXPECT_EQ(gWrites, 0) << "nothing changed, nothing written";
    Remove("a");
    EXPECT_EQ(GetInteger("a", 7), 7) << "gone at once for readers";
    EXPECT_TRUE(Synchronize());
    EXPECT_EQ(gWrites, 1);
    Reload();
    EXPECT_EQ(GetInteger("a", 7), 7);
    EXPECT_EQ(GetInteger("b", 7), 2);
}

// The names that are not the store's own file or its kept copies: a temporary file left behind.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "platform.conf" && name.rfind("platform.conf.unreadable", 0) != 0)
            names.push_back(name);
    }
    return names;
}

// Writes cut short (the game killed mid-write, run after run) leave their new files; a later write
// removes those untouched for an hour, and leaves a recent one, which another copy of the game
// sharing the folder may be writing at this moment, and every other file.
TEST_F(PreferencesStore, AWriteRemovesTheOldLeftoversOfWritesCutShort) {
    using namespace MacPreferences;
    for (int run = 0; run < 3; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::SetPreferencesWriteObserver([](int at) {
                if (at == 2)
                    ::raise(SIGKILL);
            });
            PutInteger("run", 1);
            Synchronize();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    const auto age = [](const std::string& path) {
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(2));
    };
    const std::vector<std::string> killed = Leftovers(mFolder.path());
    ASSERT_EQ(killed.size(), 3u) << "each killed write left its new file";
    for (const std::string& name : killed)
        age(mFolder / name);
    std::ofstream(mFolder / ".platform.conf.Ab12Cd") << "being written";
    std::ofstream(mFolder / ".platform.conf.keep") << "not a name of the store's";
    age(mFolder / ".platform.conf.keep");

    PutInteger("run", 2);
    ASSERT_TRUE(Synchronize());
    std::vector<std::string> left = Leftovers(mFolder.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".platform.conf.Ab12Cd", ".platform.conf.keep"}));
    Reload();
    EXPECT_EQ(GetInteger("run", 0), 2);
}

// A disk that fills up while the file is written (here a file-size limit: writes past it fail) fails
// the write: the old file stays whole, the temporary file goes, and the changes stay pending.
TEST_F(PreferencesStore, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    using namespace MacPreferences;
    PutString("generation", "old");
    ASSERT_TRUE(Synchronize());
    const std::string before = ReadFile(File());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256, 256};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        PutString("generation", "new");
        for (int i = 0; i < 100; ++i)
            PutInteger(("key" + std::to_string(i)).c_str(), i);
        const bool saved = Synchronize();
        const bool pending = GetText("generation", nullptr) == "new";
        ::_exit(saved ? 3 : pending ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no limit, 3: reported saved, 4: changes lost";
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_EQ(Leftovers(mFolder.path()), std::vector<std::string>{});
}

// A file that cannot be opened for want of a free descriptor says nothing about the file: it is not
// set aside, and no write replaces it before it has been read; once it opens, its values and the
// changes made meanwhile (a key removed among them) are saved together.
TEST_F(PreferencesStore, AFileThatFindsNoFreeDescriptorIsReadLaterAndNeverWrittenOver) {
    const std::string players = "# Veldrane 4 platform preferences\ngone=3\nkept=5\n";
    std::ofstream(File(), std::ios::binary) << players;
    Reload();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowest); // no descriptor left to open the file with
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const int32 whileShort = MacPreferences::GetInteger("kept", 0);
    MacPreferences::PutInteger("x", 2);
    MacPreferences::Remove("gone");
    const bool savedShort = MacPreferences::Synchronize();
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(whileShort, 0) << "nothing was read";
    EXPECT_FALSE(savedShort) << "a write would have replaced the player's values";
    EXPECT_EQ(ReadFile(File()), players);
    EXPECT_FALSE(std::filesystem::exists(File() + ".unreadable"));

    EXPECT_EQ(MacPreferences::GetInteger("kept", 0), 5) << "read once it opens";
    ASSERT_TRUE(MacPreferences::Synchronize());
    Reload();
    EXPECT_EQ(MacPreferences::GetInteger("kept", 0), 5);
    EXPECT_EQ(MacPreferences::GetInteger("x", 0), 2);
    EXPECT_EQ(MacPreferences::GetInteger("gone", 0), 0) << "the key removed meanwhile came back from the file";
    EXPECT_FALSE(std::filesystem::exists(File() + ".unreadable"));
}

// An unreadable file that cannot be kept aside (every kept name is taken) is not replaced.
TEST_F(PreferencesStore, AnUnreadableFileThatCannotBeKeptAsideIsNotReplaced) {
    const std::string damaged = "no equals sign\n";
    std::ofstream(File(), std::ios::binary) << damaged;
    std::ofstream(File() + ".unreadable") << "kept 1";
    for (int n = 2; n <= 100; ++n)
        std::ofstream(File() + ".unreadable-" + std::to_string(n)) << "kept " << n;
    Reload();
    MacPreferences::PutInteger("x", 1);
    EXPECT_FALSE(MacPreferences::Synchronize());
    EXPECT_EQ(ReadFile(File()), damaged);
    EXPECT_EQ(ReadFile(File() + ".unreadable"), "kept 1");
    EXPECT_EQ(ReadFile(File() + ".unreadable-100"), "kept 100");
    EXPECT_EQ(Leftovers(mFolder.path()), std::vector<std::string>{});
    EXPECT_EQ(MacPreferences::GetInteger("x", 0), 1) << "the change stays pending";
}

} // namespace
