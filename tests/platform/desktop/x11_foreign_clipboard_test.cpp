// The desktop clipboard owned by another program (xclip, on an Xvfb server of the test's own): a
// text longer than one transfer carries comes in pieces and is read whole; an owner that does not
// answer keeps the clipboard (SDL's own read gave up after a second and emptied the desktop clipboard
// for everyone); a text offered only in Latin-1 arrives as UTF-8; and a copy made here
// afterwards is read back as ours.
//
// Without Xvfb or xclip the tests are skipped.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "open_handles.h"
#include "os/test_env.h"
#include "platform/desktop/desktop_clipboard.h"
#include "platform/desktop/display.h"
#include "platform/xvfb_server.h"

// Xlib last: its macros (Bool, None, Status, ...) would clash with names in the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr const char* kXclip = "/usr/bin/xclip";

// Another program holding the desktop clipboard: xclip, given the text on its input, run in the
// foreground until it is ended or another program takes the clipboard.
class ForeignOwner {
public:
    ForeignOwner(const std::string& display, const std::string& text, const char* target = "UTF8_STRING")
        : mDisplay(display) {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args = {kXclip, "-selection", "clipboard", "-quiet", "-loops", "0", "-t", target, "-i"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&mPid, kXclip, &actions, nullptr, argv.data(), environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        for (std::size_t at = 0; mPid > 0 && at < text.size();) {
            const ssize_t n = ::write(input[1], text.data() + at, text.size() - at);
            if (n <= 0)
                break;
            at += std::size_t(n);
        }
        ::close(input[1]);
    }
    ~ForeignOwner() {
        if (mPid > 0) {
            ::kill(mPid, SIGCONT);
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    ForeignOwner(const ForeignOwner&) = delete;
    ForeignOwner& operator=(const ForeignOwner&) = delete;

    // True once the program holds the clipboard.
    bool Holds() {
        Display* display = XOpenDisplay(mDisplay.c_str());
        if (display == nullptr)
            return false;
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        bool holds = false;
        for (int i = 0; i < 500 && !holds && mPid > 0; ++i) {
            holds = XGetSelectionOwner(display, clipboard) != 0;
            if (!holds)
                std::this_thread::sleep_for(10ms);
        }
        XCloseDisplay(display);
        return holds;
    }
    // The window that holds the clipboard; 0 for none.
    unsigned long Owner() {
        Display* display = XOpenDisplay(mDisplay.c_str());
        if (display == nullptr)
            return 0;
        const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
        XCloseDisplay(display);
        return owner;
    }
    void Pause() { ::kill(mPid, SIGSTOP); }
    void Resume() { ::kill(mPid, SIGCONT); }

private:
    std::string mDisplay;
    pid_t mPid = -1;
};

// An owner that sends its text in one-byte pieces, each a tenth of a second after the reader took
// the one before: 150 pieces and then the empty one that ends the text. Served by a child process
// of its own, ended with the object.
class TricklingOwner {
public:
    explicit TricklingOwner(const std::string& display) {
        mPid = ::fork();
        if (mPid == 0)
            Serve(display);
    }
    ~TricklingOwner() {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    TricklingOwner(const TricklingOwner&) = delete;
    TricklingOwner& operator=(const TricklingOwner&) = delete;

private:
    [[noreturn]] static void Serve(const std::string& name) {
        // A piece sent to a reader that gave up finds its window gone: the owner stays, as a
        // program that handles the error does.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Display* display = XOpenDisplay(name.c_str());
        if (display == nullptr)
            ::_exit(1);
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        const Atom incremental = XInternAtom(display, "INCR", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XFlush(display);
        Window requestor = 0;
        Atom property = 0;
        int sent = 0;
        for (;;) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest && requestor == 0) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                requestor = request.requestor;
                property = request.property;
                XSelectInput(display, requestor, PropertyChangeMask);
                const long size = 150;
                XChangeProperty(display, requestor, property, incremental, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                XEvent answer{};
                answer.xselection.type = SelectionNotify;
                answer.xselection.requestor = requestor;
                answer.xselection.selection = request.selection;
                answer.xselection.target = request.target;
                answer.xselection.property = property;
                answer.xselection.time = request.time;
                XSendEvent(display, requestor, False, 0, &answer);
            } else if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                       event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
                std::this_thread::sleep_for(100ms);
                const int length = sent < 150 ? 1 : 0;
                XChangeProperty(display, requestor, property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>("x"), length);
                ++sent;
            }
            XFlush(display);
        }
    }

    pid_t mPid = -1;
};

// The window that holds the clipboard of `name`'s server once one does (waiting up to 5 s); 0 for none.
unsigned long ClipboardOwnerOf(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return 0;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Window owner = 0;
    for (int i = 0; i < 500 && owner == 0; ++i) {
        owner = XGetSelectionOwner(display, clipboard);
        if (owner == 0)
            std::this_thread::sleep_for(10ms);
    }
    XCloseDisplay(display);
    return owner;
}

class ForeignClipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sServer = new XvfbServer;
        if (XvfbServer::Installed())
            sServer->Start("320x240x24");
    }
    static void TearDownTestSuite() {
        delete sServer;
        sServer = nullptr;
    }
    void SetUp() override {
        if (sServer->display().empty())
            GTEST_SKIP() << "no Xvfb server could be started";
        if (!std::filesystem::exists(kXclip))
            GTEST_SKIP() << "xclip is not installed";
        platform::StopDisplay();
        mEnv.Set("SDL_VIDEODRIVER", "x11");
        mEnv.Set("DISPLAY", sServer->display());
        std::string reason;
        ASSERT_TRUE(platform::StartDisplay(reason)) << reason;
        ASSERT_TRUE(platform::DesktopClipboardAvailable());
    }
    void TearDown() override { platform::StopDisplay(); }

    static inline XvfbServer* sServer = nullptr;
    ScopedEnvironment mEnv;
};

TEST_F(ForeignClipboard, ALongTextIsReadWholeAndStaysWithItsProgram) {
    std::string text(std::size_t(3) << 20, 'x');
    for (std::size_t i = 0; i < text.size(); i += 4099)
        text[i] = char('a' + i % 26);
    ForeignOwner owner(sServer->display(), text);
    ASSERT_TRUE(owner.Holds());
    std::string out;
    for (int read = 0; read < 2; ++read) {
        out.clear();
        EXPECT_TRUE(platform::GetDesktopClipboardText(out, text.size())) << read;
        EXPECT_TRUE(out == text) << read << ": " << out.size() << " bytes";
    }
    EXPECT_TRUE(platform::DesktopClipboardHasText());
    // Last of the reads from xclip: a read that gives up half way leaves xclip sending its next
    // piece to a window that went, and xclip ends on that, sooner or later.
    out = "untouched";
    EXPECT_FALSE(platform::GetDesktopClipboardText(out, text.size() - 1)) << "one byte over the limit";
    EXPECT_EQ(out, "untouched");

    // Copied here afterwards, the text read back is ours.
    ASSERT_TRUE(platform::SetDesktopClipboardText("mine"));
    EXPECT_TRUE(platform::GetDesktopClipboardText(out, 100));
    EXPECT_EQ(out, "mine");
}

// Each read of another program's text opens a connection of its own to the X server, and a copy
// asks the server who owns the clipboard: read and copied again and again, the clipboard gives back
// every connection, descriptor and thread, also when the owner does not answer.
TEST_F(ForeignClipboard, ReadsAndCopiesGiveBackTheirConnections) {
    ForeignOwner owner(sServer->display(), "theirs");
    ASSERT_TRUE(owner.Holds());
    std::string out;
    ASSERT_TRUE(platform::GetDesktopClipboardText(out, 100));
    const OpenHandles before = OpenHandles::Now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(platform::GetDesktopClipboardText(out, 100)) << i;
        EXPECT_TRUE(platform::DesktopClipboardHasText()) << i;
    }
    EXPECT_EQ(out, "theirs");
    // The owner stops answering: each read gives up.
    owner.Pause();
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(platform::GetDesktopClipboardText(out, 100)) << i;
    EXPECT_EQ(OpenHandles::Now(), before) << OpenHandles::Difference(before, OpenHandles::Now());
    // Our own copies, read back through SDL.
    ASSERT_TRUE(platform::SetDesktopClipboardText("mine"));
    ASSERT_TRUE(platform::GetDesktopClipboardText(out, 100));
    const OpenHandles ours = OpenHandles::Now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(platform::SetDesktopClipboardText("mine " + std::to_string(i)));
        EXPECT_TRUE(platform::GetDesktopClipboardText(out, 100));
        EXPECT_EQ(out, "mine " + std::to_string(i));
    }
    EXPECT_EQ(OpenHandles::Now(), ours) << OpenHandles::Difference(ours, OpenHandles::Now());
}

// The read gives up and leaves the clipboard to its owner. (xclip itself, woken, ends on answering
// the request of a reader that went: what it holds is not looked at again.)
TEST_F(ForeignClipboard, AnOwnerThatDoesNotAnswerKeepsTheClipboard) {
    ForeignOwner owner(sServer->display(), "theirs");
    ASSERT_TRUE(owner.Holds());
    const unsigned long holder = owner.Owner();
    owner.Pause();
    std::string out = "untouched";
    EXPECT_FALSE(platform::GetDesktopClipboardText(out, 100));
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(platform::DesktopClipboardHasText());
    EXPECT_EQ(owner.Owner(), holder);
}

// The window through which the game held its copy goes with the display: the X server may give
// its number to the next program that connects. That program's clipboard is still another
// program's after the display starts again, and its long text is read whole.
TEST_F(ForeignClipboard, AfterTheDisplayStartsAgainAnotherProgramsTextIsNotTakenForOurs) {
    // A connection of the test's own, open throughout, so that only the game's connection and the
    // other program's come and go.
    Display* watcher = XOpenDisplay(sServer->display().c_str());
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(platform::SetDesktopClipboardText("mine"));
    platform::StopDisplay();

    std::string text(std::size_t(1) << 20, 'y');
    text[12345] = 'z';
    ForeignOwner owner(sServer->display(), text);
    const Atom clipboard = XInternAtom(watcher, "CLIPBOARD", False);
    for (int i = 0; i < 500 && XGetSelectionOwner(watcher, clipboard) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(XGetSelectionOwner(watcher, clipboard), 0u) << "the other program took the clipboard";
    XCloseDisplay(watcher);

    std::string reason;
    ASSERT_TRUE(platform::StartDisplay(reason)) << reason;
    std::string out;
    EXPECT_TRUE(platform::GetDesktopClipboardText(out, text.size()));
    EXPECT_TRUE(out == text) << out.size() << " bytes";
}

TEST_F(ForeignClipboard, ATextOfferedOnlyInLatin1ArrivesAsUtf8) {
    ForeignOwner owner(sServer->display(), "caf\xe9 \xbd", "STRING");
    ASSERT_TRUE(owner.Holds());
    std::string out;
    EXPECT_TRUE(platform::GetDesktopClipboardText(out, 100));
    EXPECT_EQ(out, "caf\xc3\xa9 \xc2\xbd");
}

// An owner that keeps sending pieces, each in time, holds the game no longer than one that does not
// answer at all would: the read gives up on the whole text, and the clipboard stays with its owner.
TEST_F(ForeignClipboard, AnOwnerThatTricklesItsTextIsGivenUpOn) {
    TricklingOwner owner(sServer->display());
    const unsigned long holder = ClipboardOwnerOf(sServer->display());
    ASSERT_NE(holder, 0u);
    std::string out = "untouched";
    EXPECT_FALSE(platform::GetDesktopClipboardText(out, 1 << 20)) << "read " << out.size() << " bytes";
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(ClipboardOwnerOf(sServer->display()), holder);
}

// A picture copied in another program, and then no owner at all (that program ended): the desktop
// clipboard holds no text, which the game's clipboard tells from having no desktop clipboard.
TEST_F(ForeignClipboard, AClipboardWithoutTextIsToldFromNoClipboard) {
    std::string out = "untouched";
    {
        ForeignOwner owner(sServer->display(), "\x89PNG\r\n\x1a\n", "image/png");
        ASSERT_TRUE(owner.Holds());
        EXPECT_EQ(platform::ReadDesktopClipboardText(out, 100), platform::DesktopClipboardRead::kNoText);
        EXPECT_FALSE(platform::DesktopClipboardHasText());
    }
    // Once the X server has seen xclip go, the clipboard has no owner.
    Display* display = XOpenDisplay(sServer->display().c_str());
    ASSERT_NE(display, nullptr);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    for (int i = 0; i < 500 && XGetSelectionOwner(display, clipboard) != 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(XGetSelectionOwner(display, clipboard), 0u);
    XCloseDisplay(display);
    EXPECT_EQ(platform::ReadDesktopClipboardText(out, 100), platform::DesktopClipboardRead::kNoText);
    EXPECT_EQ(out, "untouched");

    ASSERT_TRUE(platform::SetDesktopClipboardText("mine"));
    EXPECT_EQ(platform::ReadDesktopClipboardText(out, 100), platform::DesktopClipboardRead::kText);
    EXPECT_EQ(out, "mine");
}

} // namespace
