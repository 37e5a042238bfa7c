#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "at_scope_end.h"
#include "framework/commands/command_set_test_support.h"
#include "framework/commands/kw_misc_command_set.h"
#include "framework/commands/log/log_test_support.h"
#include "framework/commands/log/vx9_create_kw_log.h"
#include "framework/commands/user_data_path.h"
#include "scoped_locale.h"
#include "util/io/io_test_folder.h"
#include "util/io/jn_temp_name.h"

namespace {

using namespace nKWLog;
using logtest::RecordingStream;

std::string gUserData;

void TestUserData(cIKWString& out, bool) {
    out.FromChar(gUserData.c_str());
}

// A log service in a framework, and a user data folder inside a folder of its own, so that files
// "outside" the user data folder can be made and watched.
class CreateKWLogTest : public logtest::LogServiceTest {
protected:
    CreateKWLogTest() {
        gUserData = root / "user/";
        root.MakeFolder("user");
        JNSetUserDataDirectorySource(&TestUserData);
        Start();
        service->RemoveAllOutputBackEnds();
    }
    ~CreateKWLogTest() override { JNSetUserDataDirectorySource(nullptr); }

    std::string UserFile(const std::string& name) const { return gUserData + name; }

    TestFolder root;
};

TEST(KWLogGroupSpecification, EntriesSetThresholdsInOrder) {
    struct Case {
        const char* spec;
        int32 defaultThreshold;
        std::vector<std::pair<const char*, int32>> groups;
    };
    const Case cases[] = {
        {"all", kAllLevels, {{"Any", kAllLevels}}},
        {"3 A, B", 0, {{"A", 3}, {"B", kAllLevels}, {"C", 0}}},
        // "all" forgets the entries before it ...
        {"A, 5 all", 5, {{"A", 5}}},
        // ... and placed first is refined by those after it.
        {"5 ALL, 2 A", 5, {{"A", 2}, {"B", 5}}},
        {"4 \"Sim City\", \"Net\"", 0, {{"Sim City", 4}, {"Net", kAllLevels}}},
        {"7\"Quoted\"", 0, {{"Quoted", 7}}},
        {"12, , A", 0, {{"A", kAllLevels}}},       // digits only and empty entries are ignored
        {"99999999999 A", 0, {{"A", kAllLevels}}}, // a huge number saturates
        {"", 0, {{"A", 0}}},
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q", 0, {{"p", kAllLevels}, {"q", 0}}}, // 16 entries at most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        cJNAutoRefCount<cDefaultOutputBackEnd> backEnd(new cDefaultOutputBackEnd("B", nullptr, false));
        backEnd->SetOutputLevel("Stale", 9);
        VX9ApplyKWLogGroupSpecification(*backEnd, cJNString(c.spec));
        EXPECT_EQ(backEnd->GetOutputLevel("Unnamed"), c.defaultThreshold);
        EXPECT_EQ(backEnd->GetOutputLevel("Stale"), c.defaultThreshold);
        for (const auto& [group, threshold] : c.groups)
            EXPECT_EQ(backEnd->GetOutputLevel(group), threshold) << group;
    }
}

TEST_F(CreateKWLogTest, WritesTheNamedGroupsToAFileInTheUserDataFolder) {
    ASSERT_TRUE(VX9CreateKWLog("Logs.txt", "2 Net, Sim", false, false));
    service->OutputLevel("Net", 1, "net %d\n", 1);
    service->OutputLevel("Net", 2, "net %d\n", 2); // at the threshold: hidden
    service->OutputLevel("Sim", 100, "sim\n");
    service->Output("Render", "render\n"); // not named: hidden
    // Unbuffered: every line is on disk as soon as it is written.
    EXPECT_EQ(ReadWholeFile(UserFile("Logs.txt")), "Net: net 1\nSim: sim\n");
    EXPECT_EQ(service->OutputBackEndList(), (tNameSet{"2 Net, Sim"}));
}

TEST_F(CreateKWLogTest, AppendKeepsTheFileAndReplaceEmptiesIt) {
    root.WriteFile("user/old.txt", "old\n");
    ASSERT_TRUE(VX9CreateKWLog("old.txt", "A", false, true));
    service->Output("A", "new\n");
    EXPECT_EQ(ReadWholeFile(UserFile("old.txt")), "old\nA: new\n");

    ASSERT_TRUE(VX9CreateKWLog("old.txt", "B", false, false));
    service->Output("B", "fresh\n");
    EXPECT_EQ(ReadWholeFile(UserFile("old.txt")), "B: fresh\n");
}

TEST_F(CreateKWLogTest, BufferedLinesReachTheFileWhenTheLogCloses) {
    EXPECT_FALSE(VX9CreateKWLog("sub/buffered.txt", "all", true, false)); // no such folder yet
    root.MakeFolder("user/sub");
    ASSERT_TRUE(VX9CreateKWLog("sub/buffered.txt", "all", true, false));
    service->Output("G", "one\n");
    service->Output("G", "two\n");
    EXPECT_EQ(ReadWholeFile(UserFile("sub/buffered.txt")), "");
    ASSERT_TRUE(service->RemoveOutputBackEnd("all"));
    EXPECT_EQ(ReadWholeFile(UserFile("sub/buffered.txt")), "G: one\nG: two\n");
}

TEST_F(CreateKWLogTest, ASecondLogWithTheSameSpecificationStillWrites) {
    ASSERT_TRUE(VX9CreateKWLog("first.txt", "all", false, false));
    ASSERT_TRUE(VX9CreateKWLog("second.txt", "all", false, false));
    ASSERT_TRUE(VX9CreateKWLog("third.txt", "all", false, false));
    EXPECT_EQ(service->OutputBackEndList(), (tNameSet{"all", "all #2", "all #3"}));
    service->Output("G", "x\n");
    EXPECT_EQ(ReadWholeFile(UserFile("first.txt")), "G: x\n");
    EXPECT_EQ(ReadWholeFile(UserFile("second.txt")), "G: x\n");
    EXPECT_EQ(ReadWholeFile(UserFile("third.txt")), "G: x\n");
}

// A log asked for a file that another log of the same groups already writes takes that log's place:
// a script that makes its log each time it runs writes every line once. A log that replaces the
// file takes the place of every log of it, which would write on into the deleted file. Logs of
// other files stay, and so do logs of other groups that a log appends to.
TEST_F(CreateKWLogTest, ALogOfAFileAnotherLogWritesTakesItsPlace) {
    ASSERT_TRUE(VX9CreateKWLog("other.txt", "all", false, false));
    ASSERT_TRUE(VX9CreateKWLog("run.txt", "all", true, false));
    service->Output("G", "buffered\n");
    ASSERT_TRUE(VX9CreateKWLog("./run.txt", "all", false, true));
    service->Output("G", "once\n");
    EXPECT_EQ(ReadWholeFile(UserFile("run.txt")), "G: buffered\nG: once\n")
        << "the replaced log's last lines come first";
    EXPECT_EQ(service->OutputBackEndList(), (tNameSet{"all", "all #2"}));

    ASSERT_TRUE(VX9CreateKWLog("run.txt", "Net", false, true));
    service->Output("Net", "twice\n");
    EXPECT_EQ(ReadWholeFile(UserFile("run.txt")), "G: buffered\nG: once\nNet: twice\nNet: twice\n")
        << "a log of other groups appends beside it";
    EXPECT_EQ(service->OutputBackEndList(), (tNameSet{"Net", "all", "all #2"}));

    ASSERT_TRUE(VX9CreateKWLog("run.txt", "Sim", false, false));
    service->Output("G", "hidden\n");
    service->Output("Sim", "sim\n");
    EXPECT_EQ(ReadWholeFile(UserFile("run.txt")), "Sim: sim\n");
    EXPECT_EQ(ReadWholeFile(UserFile("other.txt")),
              "G: buffered\nG: once\nNet: twice\nG: hidden\nSim: sim\n");
    EXPECT_EQ(service->OutputBackEndList(), (tNameSet{"Sim", "all"}));
}

// The lowest descriptor of this process open on the file, or -1.
int DescriptorOf(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return -1;
    int lowest = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == file.st_dev && opened.st_ino == file.st_ino &&
            (lowest < 0 || fd < lowest))
            lowest = fd;
    }
    return lowest;
}

// A log asked for again that cannot open its file (here: no file handle left) fails. A log that
// would append to the file leaves the logs that already write it going on as they were; one that
// would replace it has removed the file, and lets go of its logs, which would write into nothing.
TEST_F(CreateKWLogTest, ALogThatCannotOpenItsFileLeavesTheLogsOfAFileItKept) {
    ASSERT_TRUE(VX9CreateKWLog("run.txt", "all", false, false));
    service->Output("G", "before\n");
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append ? "appended to" : "replaced");
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        // The limit becomes the earlier log's own descriptor: with every one below it in use, no
        // open can succeed, not even once that log has let its descriptor go.
        const int held = DescriptorOf(UserFile("run.txt"));
        ASSERT_GE(held, 0);
        // Descriptors below it that are free are filled for the while.
        std::vector<int> fillers;
        for (int fd = 0; fd < held; ++fd)
            if (::fcntl(fd, F_GETFD) == -1)
                fillers.push_back(::dup(held));
        rlimit none = limit;
        none.rlim_cur = rlim_t(held);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        const bool made = VX9CreateKWLog("run.txt", "all", false, append);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        for (int fd : fillers)
            ::close(fd);
        EXPECT_FALSE(made);
        if (append) {
            EXPECT_EQ(service->OutputBackEndList(), (tNameSet{"all"}));
            service->Output("G", "after\n");
            EXPECT_EQ(ReadWholeFile(UserFile("run.txt")), "G: before\nG: after\n");
        } else {
            EXPECT_TRUE(service->OutputBackEndList().empty());
        }
    }
}

TEST_F(CreateKWLogTest, HostilePathsAreRefusedAndTouchNothingOutside) {
    root.WriteFile("victim.txt", "keep\n");
    const std::string outside = root / "victim.txt";
    const std::string hostile[] = {
        outside,
        "../victim.txt",
        "a/../../victim.txt",
        "..\\victim.txt",
        "./../victim.txt",
        "/etc/passwd",
        "",
        "sub/",
        ".",
        "logs\\..\\..\\victim.txt",
    };
    for (const std::string& path : hostile) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(VX9CreateKWLog(cJNString(path), "all", false, false));
        EXPECT_FALSE(VX9CreateKWLog(cJNString(path), "all", false, true));
    }
    EXPECT_FALSE(VX9CreateKWLog(cJNString("a\0b", 3), "all", false, false));
    EXPECT_EQ(ReadWholeFile(outside), "keep\n");
    EXPECT_TRUE(service->OutputBackEndList().empty());

    // A link inside the user data folder is neither followed nor replaced.
    ASSERT_EQ(symlink(outside.c_str(), UserFile("link.txt").c_str()), 0);
    EXPECT_FALSE(VX9CreateKWLog("link.txt", "all", false, true));
    EXPECT_FALSE(VX9CreateKWLog("link.txt", "all", false, false));
    EXPECT_EQ(ReadWholeFile(outside), "keep\n");
    EXPECT_TRUE(std::filesystem::is_symlink(UserFile("link.txt")));
    EXPECT_TRUE(service->OutputBackEndList().empty());
}

// A log appended to a named pipe would wait in its open for a reader that never comes, and hold the
// game there (a quit signal does not end the wait). Something that is not a file is refused at once,
// appended to or replaced, and left as it is.
TEST_F(CreateKWLogTest, ALogAppendedToAPipeOrAFolderFailsAtOnce) {
    const std::string pipe = UserFile("pipe.log");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    root.MakeFolder("user/folder.log");
    // Plays the reader after a while, should the open wait, so that the test ends either way.
    std::atomic<bool> returned{false};
    int reader = -1;
    std::thread rescue([&] {
        for (int i = 0; i < 500 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned)
            reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    const bool appended = VX9CreateKWLog("pipe.log", "all", false, true);
    returned = true;
    rescue.join();
    const bool waited = reader >= 0;
    if (waited)
        ::close(reader);
    EXPECT_FALSE(waited) << "the open waited for a reader";
    EXPECT_FALSE(appended);
    struct stat entry {};
    ASSERT_EQ(::lstat(pipe.c_str(), &entry), 0);
    EXPECT_TRUE(S_ISFIFO(entry.st_mode)) << "an appended log leaves what it refused";
    EXPECT_FALSE(VX9CreateKWLog("folder.log", "all", false, true));
    EXPECT_TRUE(std::filesystem::is_directory(UserFile("folder.log")));
    EXPECT_TRUE(service->OutputBackEndList().empty());

    EXPECT_FALSE(VX9CreateKWLog("pipe.log", "all", false, false));
    EXPECT_FALSE(VX9CreateKWLog("folder.log", "all", false, false));
    ASSERT_EQ(::lstat(pipe.c_str(), &entry), 0);
    EXPECT_TRUE(S_ISFIFO(entry.st_mode)) << "a replacing log leaves it too";
    EXPECT_TRUE(std::filesystem::is_directory(UserFile("folder.log")));
    EXPECT_TRUE(service->OutputBackEndList().empty());
}

TEST_F(CreateKWLogTest, WithoutTheLogServiceNothingIsMade) {
    ASSERT_TRUE(fw->RemoveSystemService(service));
    EXPECT_FALSE(VX9CreateKWLog("none.txt", "all", false, false));
    EXPECT_FALSE(std::filesystem::exists(UserFile("none.txt")));
}

// A log that a command asks for replaces the file it names: a script of a plug-in must not empty the
// player's saved cities, plug-ins or preferences with it.
TEST_F(CreateKWLogTest, TheCommandsLogsLeaveThePlayersCitiesPlugInsAndPreferences) {
    root.MakeFolder("user/Regions/Timbuktu");
    root.MakeFolder("user/Plugins");
    root.MakeFolder("user/Logs");
    const std::string kept[] = {"Regions/Timbuktu/City - Home.vx9", "Regions/Timbuktu/notes.txt",
                                "Plugins/readme.txt", "Veldrane 4.cfg", "notes"};
    for (const std::string& name : kept)
        root.WriteFile("user/" + name, "keep\n");
    cJNAutoRefCount<cKWMiscCommandSystemSupport> misc(new cKWMiscCommandSystemSupport);
    const char* const refused[] = {"Regions/Timbuktu/City - Home.vx9", "regions/Timbuktu/notes.txt",
                                   "./Plugins/readme.txt", "Veldrane 4.cfg", "notes", "Logs/run.log/"};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(cmdtest::Exec(*misc, kKWMiscCommandCreateKWLog, {path, "all", "false"}).status, 2);
    }
    for (const std::string& name : kept)
        EXPECT_EQ(ReadWholeFile(UserFile(name)), "keep\n") << name;
    EXPECT_TRUE(service->OutputBackEndList().empty());

    // Log files elsewhere in the user data folder are made as before.
    EXPECT_EQ(cmdtest::Exec(*misc, kKWMiscCommandCreateKWLog, {"Logs/run.log", "all"}).status, 0);
    EXPECT_EQ(cmdtest::Exec(*misc, kKWMiscCommandCreateKWLog, {"Trace.TXT", "all"}).status, 0);
    service->Output("G", "x\n");
    service->RemoveAllOutputBackEnds();
    EXPECT_EQ(ReadWholeFile(UserFile("Logs/run.log")), "G: x\n");
    EXPECT_EQ(ReadWholeFile(UserFile("Trace.TXT")), "G: x\n");
}

TEST(UserDataFilePath, ConfinesPathsToTheUserDataFolder) {
    gUserData = "/home/player/Documents/Veldrane 4/";
    JNSetUserDataDirectorySource(&TestUserData);
    const AtScopeEnd undoUserDataDirectorySource([] { JNSetUserDataDirectorySource(nullptr); });
    struct Case {
        const char* path;
        const char* expected; // null: refused
    };
    const Case cases[] = {
        {"log.txt", "/home/player/Documents/Veldrane 4/log.txt"},
        {"Logs/a.txt", "/home/player/Documents/Veldrane 4/Logs/a.txt"},
        {"Logs\\a.txt", "/home/player/Documents/Veldrane 4/Logs/a.txt"},
        {"./Logs//a.txt", "/home/player/Documents/Veldrane 4/Logs/a.txt"},
        {"/home/player/Documents/Veldrane 4/b.txt", "/home/player/Documents/Veldrane 4/b.txt"},
        {"/home/player/Documents/Veldrane 4x/b.txt", nullptr},
        {"/home/player/Documents/Veldrane 4/../b.txt", nullptr},
        {"/tmp/b.txt", nullptr},
        {"..", nullptr},
        {"a/..", nullptr},
        {"a/", nullptr},
        {"", nullptr},
        {"./", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        cJNString out("untouched");
        EXPECT_EQ(VX9GetUserDataFilePath(cJNString(c.path), out), c.expected != nullptr);
        EXPECT_EQ(out.str(), c.expected ? c.expected : "untouched");
    }
    gUserData.clear();
    cJNString out;
    EXPECT_FALSE(VX9GetUserDataFilePath(cJNString("log.txt"), out));
}

// The folders and extensions of an output file ignore the case of A-Z only, whatever the C
// library's locale: under a Turkish one "PLUGINS" and "REGIONS" were not the player's folders, so a
// log could replace a plug-in, and "SHOT.GIF" was no picture.
TEST(UserDataFilePath, OutputFoldersAndExtensionsIgnoreEnglishLetterCaseUnderATurkishLocale) {
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    TestFolder root;
    gUserData = root / "user/";
    root.MakeFolder("user");
    JNSetUserDataDirectorySource(&TestUserData);
    const AtScopeEnd undoUserDataDirectorySource([] { JNSetUserDataDirectorySource(nullptr); });
    const char* const extensions[] = {".txt", ".gif"};
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"PLUGINS/readme.txt", false},
        {"REGIONS/Timbuktu/notes.txt", false},
        {"Logs/SHOT.GIF", true},
        {"Logs/run.TXT", true},
    };
    for (const auto& c : cases) {
        cJNString out;
        EXPECT_EQ(VX9GetUserOutputFilePath(cJNString(c.path), extensions, 2, out), c.allowed) << c.path;
    }
    gUserData.clear();
}

} // namespace
