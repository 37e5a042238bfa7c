#include "os/alerts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "at_scope_end.h"
#include "os/test_env.h"
#include "platform/desktop/desktop_hooks.h"

namespace {

int gPresented = 0;
platform::AlertChoice gAnswer = platform::AlertChoice::kContinue;
std::string gShown;

platform::AlertChoice FakePresenter(const char* text) {
    ++gPresented;
    gShown = text;
    return gAnswer;
}

class Alerts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::SetConsoleLogFile(mFolder / "console.log"));
        gPresented = 0;
        gAnswer = platform::AlertChoice::kContinue;
        platform::SetAlertPresenter(&FakePresenter);
    }
    void TearDown() override {
        platform::SetConsoleLogFile("");
        platform::SetAlertPresenter(nullptr);
        platform::SetAlertBoxesAllowed(true);
    }
    std::string Log() const { return ReadFile(mFolder / "console.log"); }

    TempFolder mFolder;
};

TEST_F(Alerts, ConsoleLinesAreFormattedAndEndInOneLineEnd) {
    EXPECT_TRUE(MacDebug::MessageToConsole("%s (%s at line %d)\n", "bad", "file.cpp", 12));
    EXPECT_TRUE(MacDebug::MessageToConsole("%s", "100% plain"));
    std::thread([] { MacDebug::MessageToConsole("from a worker %u", 7u); }).join();
    EXPECT_EQ(Log(), "bad (file.cpp at line 12)\n100% plain\nfrom a worker 7\n");

    platform::SetConsoleLogFile("");
    MacDebug::MessageToConsole("not in the file");
    EXPECT_EQ(Log().find("not in the file"), std::string::npos);
    EXPECT_FALSE(platform::SetConsoleLogFile(mFolder / "missing/folder/console.log"));
}

// Standard error that takes nothing (a full disk, a closed pipe) is reported, and the log file still
// gets the line.
TEST_F(Alerts, AConsoleThatTakesNothingIsReportedAndTheLogStillGetsTheLine) {
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ASSERT_EQ(::dup2(full, STDERR_FILENO), STDERR_FILENO);
    const bool written = MacDebug::MessageToConsole("lost on the console");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(full);
    EXPECT_FALSE(written);
    EXPECT_EQ(Log(), "lost on the console\n");
}

// Console lines carry names from content: a plug-in's file name, a script's error, a resource's
// text. A control byte among them would reach the player's terminal as a command (a file named
// "x\x1b]2;title\x07.dat" retitled the terminal, "\x1b[2J" cleared it), so each such byte, and each
// control character of the second range (U+0080 to U+009F, which a UTF-8 terminal takes as the
// escape's one-character forms), is written as the text of its bytes; tabs, line ends and every
// other byte stay as they are.
TEST_F(Alerts, ControlBytesReachTheConsoleAsTheirText) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"esc\x1b]2;PWNED\x07name.dat", "esc\\x1b]2;PWNED\\x07name.dat"},
        {"clear\x1b[2J", "clear\\x1b[2J"},
        {"cr\rbs\bdel\x7f", "cr\\x0dbs\\x08del\\x7f"},
        {"csi as a character \xc2\x9b"
         "1m",
         "csi as a character \\xc2\\x9b1m"},
        {"tab\tand\nlines", "tab\tand\nlines"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        {"cut short \xe2\x82", "cut short \xe2\x82"},
    };
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_TRUE(MacDebug::MessageToConsole("file \"%s\"", c.in));
        expected += std::string("file \"") + c.out + "\"\n";
    }
    EXPECT_EQ(Log(), expected);
}

// A name printed on the console keeps its well-formed UTF-8 and spells out everything else: a file
// named with a line end adds no line of its own, and one that is not UTF-8 stays readable.
TEST_F(Alerts, NamesReachTheConsoleWithoutControlsOrBrokenCharacters) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"city\nThe game is fine.vx9", "city\\x0aThe game is fine.vx9"},
        {"tab\tcr\rnul" + std::string(1, '\0') + "del\x7f", "tab\\x09cr\\x0dnul\\x00del\\x7f"},
        {"csi \xc2\x9b"
         "1m next \xc2\xa0",
         "csi \\xc2\\x9b1m next \xc2\xa0"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
        {"latin-1 caf\xe9!", "latin-1 caf\\xe9!"},
        {"cut short \xe2\x82", "cut short \\xe2\\x82"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80 past \xf4\x90\x80\x80",
         "surrogate \\xed\\xa0\\x80 past \\xf4\\x90\\x80\\x80"},
        {"lone \x80\xbf and \xff\xfe", "lone \\x80\\xbf and \\xff\\xfe"},
        {"", ""},
    };
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ConsoleName(c.in), c.out);
        EXPECT_TRUE(MacDebug::MessageToConsole("file \"%s\"", platform::ConsoleName(c.in).c_str()));
        expected += std::string("file \"") + c.out + "\"\n";
    }
    EXPECT_EQ(Log(), expected);
}

TEST_F(Alerts, ChoicesOfTheBoxOnTheMainThread) {
    ASSERT_TRUE(platform::IsMainThread());
    gAnswer = platform::AlertChoice::kContinue;
    EXPECT_EQ(MacDebug::MessageToAlert("Problem %d", 1), 0);
    gAnswer = platform::AlertChoice::kIgnore;
    EXPECT_EQ(MacDebug::MessageToAlert("Problem %d", 2), 2);
    gAnswer = platform::AlertChoice::kNotShown;
    EXPECT_EQ(MacDebug::MessageToAlert("Problem %d", 3), 2);
    EXPECT_EQ(gPresented, 3);
    const std::string log = Log();
    EXPECT_NE(log.find("Problem 1\n"), std::string::npos) << "every alert also goes to the console";
    EXPECT_NE(log.find("Problem 3\n"), std::string::npos);
}

TEST_F(Alerts, TheBoxShowsAtMost255BytesAndTheConsoleAll) {
    gAnswer = platform::AlertChoice::kContinue;
    const std::string longText = std::string(254, 'x') + "\xc3\xa9" + std::string(100, 'y'); // é across byte 255
    EXPECT_EQ(MacDebug::MessageToAlert("%s", longText.c_str()), 0);
    EXPECT_EQ(gShown, std::string(254, 'x')) << "cut to 255 bytes, never inside a character";
    EXPECT_NE(Log().find(longText + "\n"), std::string::npos);

    const std::string exact(255, 'z');
    MacDebug::MessageToAlert("%s", exact.c_str());
    EXPECT_EQ(gShown, exact);

    // A run of continuation bytes is no character to keep whole: the box still shows 255 bytes.
    const std::string stray(300, '\x80');
    MacDebug::MessageToAlert("%s", stray.c_str());
    EXPECT_EQ(gShown, stray.substr(0, 255));
}

TEST_F(Alerts, NoBoxOffTheMainThreadOrWhileForbidden) {
    int32 fromWorker = -1;
    bool workerIsMain = true;
    std::thread([&] {
        workerIsMain = platform::IsMainThread();
        fromWorker = MacDebug::MessageToAlert("worker trouble");
    }).join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(fromWorker, 2);

    platform::SetAlertBoxesAllowed(false);
    EXPECT_EQ(MacDebug::MessageToAlert("full screen trouble"), 2);
    EXPECT_EQ(gPresented, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("worker trouble\n"), std::string::npos);
    EXPECT_NE(log.find("full screen trouble\n"), std::string::npos);
    // Each refusal says why on a line of its own.
    EXPECT_NE(log.find("worker trouble\nMessageToAlert called from secondary thread\n"), std::string::npos);
    EXPECT_NE(log.find("full screen trouble\nMessageToAlert called while fullscreen\n"), std::string::npos);
}

TEST_F(Alerts, TheRealBoxIsNotShownWithoutADisplayableDriver) {
    ScopedEnvironment env;
    env.Set("SDL_VIDEODRIVER", "dummy");
    platform::SetAlertPresenter(nullptr);
    EXPECT_EQ(MacDebug::MessageToAlert("no screen"), 2);
    EXPECT_NE(Log().find("could not show"), std::string::npos);
}

// The box is the platform's, installed as the standard box below the platform: without it an alert
// goes to the console only; a test's presenter stays in place while a standard box comes and goes,
// and restoring the presenter brings back whichever standard box is installed.
TEST_F(Alerts, TheStandardBoxIsTheOneInstalledAndATestsPresenterOutlastsIt) {
    const AtScopeEnd restoreBox([] { platform::InstallDesktopHooks(); });
    platform::SetStandardAlertBox(nullptr);
    EXPECT_EQ(MacDebug::MessageToAlert("held by the test"), 0);
    EXPECT_EQ(gPresented, 1);

    platform::SetAlertPresenter(nullptr);
    EXPECT_EQ(MacDebug::MessageToAlert("no box at all"), 2);
    EXPECT_EQ(gPresented, 1);
    EXPECT_NE(Log().find("no box at all\n"), std::string::npos);

    platform::SetStandardAlertBox(&FakePresenter);
    EXPECT_EQ(MacDebug::MessageToAlert("the standard box"), 0);
    EXPECT_EQ(gShown, "the standard box");
    platform::SetAlertPresenter(nullptr);
    EXPECT_EQ(MacDebug::MessageToAlert("restored to the standard"), 0);
    EXPECT_EQ(gPresented, 3);
}

TEST_F(Alerts, QuitEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gAnswer = platform::AlertChoice::kQuit;
    // The child that quits leaves through exit(), past its fixture: its folder goes at exit.
    static std::string childFolder;
    EXPECT_EXIT(
        {
            childFolder = mFolder.path();
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(childFolder, ignored);
            });
            MacDebug::MessageToAlert("fatal");
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

// SDL's message boxes break lines only at line ends, so a long message ran off both sides of the
// screen: the box's text is broken at spaces into lines of at most 72 bytes, keeping every word and
// the message's own line ends; a word longer than a line stays whole.
TEST(AlertBoxText, LongLinesAreBrokenAtSpacesAndNothingIsLost) {
    const std::string message =
        "Veldrane 4 cannot find its game data (the folder \"Veldrane 4 Data\" beside the program). Reinstall "
        "the game, or give the folder with -DataDir:<folder>. (/nonexistent/)\nsecond line\n" +
        std::string(90, 'x') + " end";
    const std::string box = platform::AlertBoxText(message);
    std::string words;
    size_t longest = 0;
    size_t lines = 0;
    for (size_t start = 0; start <= box.size();) {
        size_t end = box.find('\n', start);
        if (end == std::string::npos)
            end = box.size();
        const std::string line = box.substr(start, end - start);
        if (line.size() != 90)
            longest = std::max(longest, line.size());
        EXPECT_TRUE(line.empty() || (line.front() != ' ' && line.back() != ' ')) << "[" << line << "]";
        words += (words.empty() ? "" : " ") + line;
        ++lines;
        start = end + 1;
    }
    EXPECT_LE(longest, 72u) << box;
    EXPECT_GE(lines, 5u) << box;
    std::string flat = message;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_EQ(words, flat) << "every word is kept, in order";
    EXPECT_NE(box.find("\nsecond line\n"), std::string::npos) << "the message's own line ends stay";
    EXPECT_EQ(platform::AlertBoxText("short"), "short");
}
