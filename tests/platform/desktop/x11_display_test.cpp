// The paths the platform takes on a real X display, run on an Xvfb server of the test's own: the
// desktop clipboard (a text longer than the server takes among them, and a paste whose window went
// before the answer), colour and system cursors, full-screen modes, and the frame loop waiting
// inside SDL (which it does only where a window can wake it) and woken there from another thread,
// the click that brings the focus back from another program, the main window staying where it was
// moved when its size is asked back, a window larger than the screen placed with its top left on
// it, the mouse placed on the picture of a full-screen window sized from outside, and the server
// going away under a game whose keeping of its work fails.
//
// Without Xvfb the tests are skipped.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "at_scope_end.h"
#include "os/alerts.h"
#include "os/main_thread_timers.h"
#include "os/test_env.h"
#include "platform/desktop/cursors.h"
#include "platform/desktop/desktop_clipboard.h"
#include "platform/desktop/display.h"
#include "platform/desktop/display_loss.h"
#include "platform/desktop/gl_window.h"
#include "platform/input/input_events.h"
#include "platform/input/posted_events.h"
#include "platform/input/virtual_keys.h"
#include "platform/loop/frame_loop.h"
#include "platform/xvfb_server.h"

// Xlib last: its macros (Bool, None, Status, ...) would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

// The X window of the game's main window; 0 when there is none.
::Window MainXWindow() {
    SDL_Window* window = SDL_GetWindowFromID(platform::MainWindowEventId());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) ? info.info.x11.window : 0;
}

class X11Display : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sServer = new XvfbServer;
        if (XvfbServer::Installed())
            sServer->Start("640x480x24");
    }
    static void TearDownTestSuite() {
        delete sServer;
        sServer = nullptr;
    }

    void SetUp() override {
        if (sServer->display().empty())
            GTEST_SKIP() << "no Xvfb server could be started";
        platform::StopDisplay();
        mEnv.Set("SDL_VIDEODRIVER", "x11");
        mEnv.Set("DISPLAY", sServer->display());
        std::string reason;
        ASSERT_TRUE(platform::StartDisplay(reason)) << reason;
        ASSERT_EQ(platform::DisplayDriverName(), "x11");
    }
    void TearDown() override {
        platform::SetEventHandler(nullptr);
        platform::SetFrameRate(platform::kDefaultFrameRate);
        platform::DestroyMainWindow();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        platform::StopDisplay();
    }

    static inline XvfbServer* sServer = nullptr;
    ScopedEnvironment mEnv;
};

TEST_F(X11Display, TheClipboardCarriesTextWithinTheReadersLimit) {
    ASSERT_TRUE(platform::DesktopClipboardAvailable());
    const std::string text = "h\xc3\xa9llo";
    ASSERT_TRUE(platform::SetDesktopClipboardText(text));
    EXPECT_TRUE(platform::DesktopClipboardHasText());
    std::string out = "untouched";
    EXPECT_FALSE(platform::GetDesktopClipboardText(out, text.size() - 1)) << "one byte over the limit";
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(platform::GetDesktopClipboardText(out, text.size()));
    EXPECT_EQ(out, text);

    EXPECT_FALSE(platform::SetDesktopClipboardText(std::string("cut\0short", 9)));
    EXPECT_TRUE(platform::GetDesktopClipboardText(out, 100));
    EXPECT_EQ(out, text) << "a refused text leaves the clipboard as it was";
}

// SDL hands the whole text to the X server in one request, as it is set and again for each program
// that pastes it: a text longer than the server takes (16 MiB on a server of today) ended the game
// with an X error. Such a text is refused and the clipboard keeps what it had; a long text within
// the limit goes through whole.
TEST_F(X11Display, AClipboardTextLongerThanTheServerTakesIsRefused) {
    ASSERT_TRUE(platform::SetDesktopClipboardText("kept"));
    EXPECT_FALSE(platform::SetDesktopClipboardText(std::string(std::size_t(20) << 20, 'z')));
    std::string out;
    EXPECT_TRUE(platform::GetDesktopClipboardText(out, 100));
    EXPECT_EQ(out, "kept");

    const std::string within(std::size_t(4) << 20, 'y');
    ASSERT_TRUE(platform::SetDesktopClipboardText(within));
    EXPECT_TRUE(platform::GetDesktopClipboardText(out, within.size()));
    EXPECT_TRUE(out == within);
}

// A program that pastes the game's text and closes its window before the game answers (one that
// gave up waiting, or was ended): SDL writes the text onto that window, and the X server refuses the
// request. The X library's answer to a refused request is to end the program, and the city open in
// it went without being saved. The game goes on, the refusal is a console line as any other (the
// console's log file has it too), and the next paste gets the text.
TEST_F(X11Display, APasteWhoseWindowWentBeforeTheAnswerLeavesTheGameRunning) {
    TempFolder folder;
    const std::string console = folder / "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    struct cConsoleBack {
        ~cConsoleBack() { platform::SetConsoleLogFile(""); }
    } consoleBack;
    Display* other = XOpenDisplay(sServer->display().c_str());
    struct cTakeDown {
        Display* other;
        ~cTakeDown() {
            if (other != nullptr)
                XCloseDisplay(other);
        }
    } takeDown{other};
    ASSERT_NE(other, nullptr);
    const auto runFor = [](std::chrono::milliseconds length, const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        platform::RunFrameLoop([&] { return done() || std::chrono::steady_clock::now() - start > length; },
                               [] {});
    };
    const auto runUntil = [&](const std::function<bool()>& done) { runFor(5s, done); };
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    const Atom property = XInternAtom(other, "VELDRANE_PASTE", False);
    const std::string text = "copied in the game";
    ASSERT_TRUE(platform::SetDesktopClipboardText(text));
    runUntil([&] { return XGetSelectionOwner(other, clipboard) != 0; });
    ASSERT_NE(XGetSelectionOwner(other, clipboard), 0u) << "the game holds the clipboard";

    const auto pasteWindow = [other] {
        return XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    };
    const ::Window gone = pasteWindow();
    XConvertSelection(other, clipboard, utf8, property, gone, CurrentTime);
    XDestroyWindow(other, gone);
    XSync(other, False);
    runFor(300ms, [] { return false; }); // SDL answers the request, onto a window that is no more

    const ::Window asks = pasteWindow();
    XConvertSelection(other, clipboard, utf8, property, asks, CurrentTime);
    XSync(other, False);
    XEvent answer{};
    runUntil([&] { return XCheckTypedWindowEvent(other, asks, SelectionNotify, &answer) != 0; });
    ASSERT_EQ(answer.type, SelectionNotify) << "the game still answers a paste";
    ASSERT_EQ(answer.xselection.property, property);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(other, asks, property, 0, 1024, True, AnyPropertyType, &type, &format,
                                 &count, &left, &data),
              Success);
    const std::string pasted = data != nullptr ? std::string(reinterpret_cast<const char*>(data), count) : "";
    if (data != nullptr)
        XFree(data);
    EXPECT_EQ(pasted, text);
    XDestroyWindow(other, asks);
    platform::SetConsoleLogFile("");
    EXPECT_NE(ReadFile(console).find("the display refused a request"), std::string::npos) << ReadFile(console);
}

TEST_F(X11Display, CursorsAreMadeShownAndFreed) {
    const std::vector<uint32> pixels(32 * 32, 0xFF20C040u);
    const platform::CursorHandle made = platform::CreateColorCursor(pixels.data(), 32, 32, 3, 4);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(platform::SetCursor(made));
    EXPECT_EQ(platform::CreateColorCursor(pixels.data(), 32, 32, 32, 0), nullptr) << "a click point outside";
    EXPECT_EQ(platform::CreateColorCursor(pixels.data(), 512, 2, 0, 0), nullptr) << "wider than 256";

    const platform::CursorHandle arrow = platform::GetSystemCursor(platform::SystemCursor::kArrow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(platform::GetSystemCursor(platform::SystemCursor::kArrow), arrow) << "made once and kept";
    EXPECT_NE(platform::GetSystemCursor(platform::SystemCursor::kIBeam), nullptr);
    EXPECT_EQ(platform::GetSystemCursor(static_cast<platform::SystemCursor>(6)), nullptr);
    EXPECT_TRUE(platform::SetCursor(arrow));
    platform::FreeCursor(made);
    platform::SetDefaultCursor();
    EXPECT_FALSE(platform::SetCursor(nullptr));
}

TEST_F(X11Display, FullScreenTakesTheDisplaysModeOrFailsWithoutLeavingAWindow) {
    platform::DisplayMode desktop;
    ASSERT_TRUE(platform::GetDesktopMode(0, desktop));
    ASSERT_FALSE(platform::GetDisplayModes(0).empty());
    std::string error;
    // A stored refresh rate the display has no mode at: any rate of that size.
    EXPECT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, desktop.width, desktop.height, true,
                                           desktop.refreshRate + 500, error))
        << error;
    EXPECT_TRUE(platform::HasMainWindow());

    error.clear();
    EXPECT_FALSE(platform::CreateMainWindow("Veldrane 4", 0, desktop.width * 4, desktop.height * 4, true, 0, error));
    EXPECT_EQ(error, "the display has no mode of " + std::to_string(desktop.width * 4) + " x " +
                         std::to_string(desktop.height * 4));
    EXPECT_FALSE(platform::HasMainWindow()) << "the window made for the mode is not left behind";
}

// With a window that SDL can wait on, the loop waits inside SDL; work from another thread (a posted
// message, a timer) still ends the wait at once, not at the next frame a second later.
TEST_F(X11Display, TheLoopWaitingInSdlIsWokenFromAnotherThread) {
    SDL_Window* window = SDL_CreateWindow("wake", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    platform::SetFrameRate(1);
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    double postedAfterMs = -1, timerAfterMs = -1;
    platform::SetEventHandler([&](const SDL_Event& e) {
        uint32 message = 0, w = 0, l = 0;
        if (platform::TakePostedWindowsMessage(e, message, w, l) && message == 0x7001)
            postedAfterMs = since();
    });
    std::thread helper([&] {
        std::this_thread::sleep_for(200ms);
        MacTools::PostPrivateEvent(0x7001, 0, 0);
        std::this_thread::sleep_for(200ms);
        platform::AddMainThreadTimer(10, 0, [&] { timerAfterMs = since(); });
    });
    platform::RunFrameLoop([&] { return timerAfterMs >= 0 || since() > 5000; }, [] {});
    helper.join();
    SDL_DestroyWindow(window);
    EXPECT_GE(postedAfterMs, 200);
    EXPECT_LT(postedAfterMs, 700) << "a posted event is taken when it comes, not at the next frame";
    EXPECT_GE(timerAfterMs, 410);
    EXPECT_LT(timerAfterMs, 900) << "a timer added elsewhere fires when due, not at the next frame";
}

// The player switches the keyboard layout while the game runs (the desktop's layout switcher, or
// setxkbmap): the keys that name letters by what they type follow the new layout from then on, as
// typed text does. The table of virtual keys, adapted to the layout on its first use, kept the old
// one: on a German layout chosen after start-up, the key that types Z still gave the game Y.
TEST_F(X11Display, VirtualKeysFollowALayoutChosenWhileTheGameRuns) {
    platform::ResetVirtualKeyTable();
    const AtScopeEnd forgetTable([] { platform::ResetVirtualKeyTable(); });
    ASSERT_EQ(MacScanCodeToPCVirtual(SDL_SCANCODE_Y), uint32('Y'));
    ASSERT_EQ(MacScanCodeToPCVirtual(SDL_SCANCODE_Z), uint32('Z'));

    // Y and Z trade places, as between a US and a German layout.
    Display* x = XOpenDisplay(sServer->display().c_str());
    ASSERT_NE(x, nullptr);
    const AtScopeEnd closeX([&] { XCloseDisplay(x); });
    const KeyCode codes[2] = {XKeysymToKeycode(x, XK_y), XKeysymToKeycode(x, XK_z)};
    ASSERT_NE(codes[0], 0);
    ASSERT_NE(codes[1], 0);
    int width = 0, otherWidth = 0;
    KeySym* const before[2] = {XGetKeyboardMapping(x, codes[0], 1, &width),
                               XGetKeyboardMapping(x, codes[1], 1, &otherWidth)};
    const AtScopeEnd freeBefore([&] {
        XFree(before[0]);
        XFree(before[1]);
    });
    ASSERT_TRUE(before[0] != nullptr && before[1] != nullptr && width == otherWidth);
    const auto map = [&](KeyCode code, KeySym* syms) {
        XChangeKeyboardMapping(x, code, width, syms, 1);
        XSync(x, False);
    };
    map(codes[0], before[1]);
    map(codes[1], before[0]);
    const AtScopeEnd restore([&] {
        map(codes[0], before[0]);
        map(codes[1], before[1]);
    });

    bool changed = false;
    platform::SetEventHandler([&](const SDL_Event& e) { changed = changed || e.type == SDL_KEYMAPCHANGED; });
    platform::SetFrameRate(0);
    const auto start = std::chrono::steady_clock::now();
    platform::RunFrameLoop([&] { return changed || std::chrono::steady_clock::now() - start > 10s; }, [] {});
    ASSERT_TRUE(changed) << "SDL told of no change of the keyboard's layout";
    ASSERT_EQ(SDL_GetKeyFromScancode(SDL_SCANCODE_Y), SDLK_z) << "SDL's own map follows it";
    EXPECT_EQ(MacScanCodeToPCVirtual(SDL_SCANCODE_Y), uint32('Z'));
    EXPECT_EQ(MacScanCodeToPCVirtual(SDL_SCANCODE_Z), uint32('Y'));
}

// A click-to-focus window manager hands the window the focus on the press and replays the press at
// once, so the focus comes in a moment before the click. SDL drops a click that close behind the
// focus unless told not to: the player's first click back in the game was lost.
TEST_F(X11Display, TheClickThatBringsTheFocusBackReachesTheGame) {
    SDL_Window* window = SDL_CreateWindow("click", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    const ::Window own = info.info.x11.window;
    Display* other = XOpenDisplay(sServer->display().c_str());
    // Taken down however the test ends: the handler reads this test's counts.
    struct cTakeDown {
        Display* other;
        SDL_Window* window;
        ~cTakeDown() {
            platform::SetInputEventHandler(nullptr);
            if (other != nullptr)
                XCloseDisplay(other);
            SDL_DestroyWindow(window);
        }
    } takeDown{other, window};
    ASSERT_NE(other, nullptr);

    int focusIn = 0, focusOut = 0, downs = 0, ups = 0;
    platform::SetInputEventHandler([&](const platform::InputEvent& e) {
        focusIn += e.kind == platform::InputKind::kActivated;
        focusOut += e.kind == platform::InputKind::kDeactivated;
        downs += e.kind == platform::InputKind::kMouseDown && e.button == 1 && e.inDisplay;
        ups += e.kind == platform::InputKind::kMouseUp && e.button == 1;
    });
    const auto runUntil = [](const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        platform::RunFrameLoop([&] { return done() || std::chrono::steady_clock::now() - start > 5s; }, [] {});
    };
    const auto focusTo = [&](::Window w) {
        XSetInputFocus(other, w, RevertToNone, CurrentTime);
        XSync(other, False);
    };
    // Only a window on the screen can take the focus (Xlib would end the program on the refusal).
    runUntil([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(other, own, &attributes) != 0 && attributes.map_state == IsViewable;
    });
    focusTo(own);
    runUntil([&] { return focusIn == 1; });
    ASSERT_EQ(focusIn, 1);
    focusTo(DefaultRootWindow(other)); // another program takes the keyboard
    runUntil([&] { return focusOut == 1; });
    ASSERT_EQ(focusOut, 1);

    // The focus and the click in one go, as the window manager sends them.
    XSetInputFocus(other, own, RevertToNone, CurrentTime);
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent click{};
        click.xbutton.type = type;
        click.xbutton.display = other;
        click.xbutton.window = own;
        click.xbutton.root = DefaultRootWindow(other);
        click.xbutton.time = CurrentTime;
        click.xbutton.x = click.xbutton.y = 10;
        click.xbutton.button = Button1;
        click.xbutton.same_screen = True;
        XSendEvent(other, own, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &click);
    }
    XSync(other, False);
    runUntil([&] { return ups == 1; });
    EXPECT_EQ(focusIn, 2);
    EXPECT_EQ(downs, 1) << "the press came with the focus";
    EXPECT_EQ(ups, 1);
}

// A window manager (or a program that arranges windows) moves the game's window and then sizes it;
// the game asks its own size back, and the window stays where it was put. A move to the desktop's
// corner, the first the window had, was lost on SDL's side, and asking the size back put the window
// back at its first place, and the game was told that place until then.
TEST_F(X11Display, TheMainWindowStaysWhereItWasMovedWhenItsSizeIsAskedBack) {
    Display* other = XOpenDisplay(sServer->display().c_str());
    struct cTakeDown {
        Display* other;
        ~cTakeDown() {
            if (other != nullptr)
                XCloseDisplay(other);
        }
    } takeDown{other};
    ASSERT_NE(other, nullptr);
    const auto runFor = [](std::chrono::milliseconds length, const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        platform::RunFrameLoop([&] { return done() || std::chrono::steady_clock::now() - start > length; }, [] {});
    };
    using Place = std::array<int, 4>; // x, y, width, height on the screen, as the server has them
    const auto placeOf = [other](::Window w) {
        Place place{-1, -1, 0, 0};
        XWindowAttributes attributes{};
        ::Window child = 0;
        if (XGetWindowAttributes(other, w, &attributes) != 0 &&
            XTranslateCoordinates(other, w, DefaultRootWindow(other), 0, 0, &place[0], &place[1], &child)) {
            place[2] = attributes.width;
            place[3] = attributes.height;
        }
        return place;
    };
    const Place moves[] = {{0, 0, 320, 240}, {50, 70, 320, 240}, {0, 70, 320, 240}, {310, 0, 320, 240}};
    for (const Place& moved : moves) {
        SCOPED_TRACE("moved to " + std::to_string(moved[0]) + "," + std::to_string(moved[1]));
        std::string error;
        ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, 320, 240, false, 0, error)) << error;
        platform::ShowMainWindow();
        const ::Window own = MainXWindow();
        ASSERT_NE(own, 0u) << SDL_GetError();
        runFor(5s, [&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(other, own, &attributes) != 0 && attributes.map_state == IsViewable;
        });
        ASSERT_EQ(placeOf(own), (Place{160, 120, 320, 240})) << "made centred on the 640 x 480 screen";

        XMoveWindow(other, own, moved[0], moved[1]);
        XSync(other, False);
        runFor(300ms, [] { return false; });
        ASSERT_EQ(placeOf(own), moved);
        platform::DisplayBounds rect;
        ASSERT_TRUE(platform::GetMainWindowRect(rect));
        EXPECT_EQ((Place{rect.x, rect.y, rect.width, rect.height}), moved) << "the place the game is told";
        XResizeWindow(other, own, 400, 300);
        XSync(other, False);
        runFor(5s, [&] { return placeOf(own)[2] == 320; });
        runFor(300ms, [] { return false; });
        EXPECT_EQ(placeOf(own), moved) << "the size is asked back where the window stands";
        platform::DestroyMainWindow();
    }
}

// A window larger than the screen (a desktop smaller than the game's smallest size) stands with its
// top left on the screen along the sides it is too large for, and centred along the others, when it
// is made and when it is sized. Centred, it stood past the screen's top and left edges, and without a
// window manager the game's picture showed its middle only.
TEST_F(X11Display, AWindowLargerThanTheScreenShowsItsTopLeft) {
    Display* other = XOpenDisplay(sServer->display().c_str());
    ASSERT_NE(other, nullptr);
    struct cTakeDown {
        Display* other;
        ~cTakeDown() { XCloseDisplay(other); }
    } takeDown{other};
    const struct {
        int32 width, height, x, y;
    } cases[] = {{800, 600, 0, 0}, {800, 300, 0, 90}, {400, 600, 120, 0}, {320, 240, 160, 120}};
    for (const auto& c : cases) {
        for (const bool sized : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                         (sized ? " sized" : " made"));
            std::string error;
            ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, sized ? 320 : c.width,
                                                   sized ? 240 : c.height, false, 0, error))
                << error;
            if (sized)
                platform::SetMainWindowSize(c.width, c.height);
            platform::ShowMainWindow();
            const ::Window own = MainXWindow();
            ASSERT_NE(own, 0u) << SDL_GetError();
            int x = -1, y = -1;
            XWindowAttributes attributes{};
            const auto start = std::chrono::steady_clock::now();
            platform::RunFrameLoop(
                [&] {
                    ::Window child = 0;
                    const bool placed =
                        XGetWindowAttributes(other, own, &attributes) != 0 &&
                        attributes.map_state == IsViewable && attributes.width == c.width &&
                        XTranslateCoordinates(other, own, DefaultRootWindow(other), 0, 0, &x, &y, &child) &&
                        x == c.x && y == c.y;
                    return placed || std::chrono::steady_clock::now() - start > 5s;
                },
                [] {});
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(attributes.width, c.width);
            EXPECT_EQ(attributes.height, c.height);
            platform::DestroyMainWindow();
        }
    }
}

// The desktop changes under a full-screen game (another resolution, a monitor unplugged) and the
// window manager sizes the window to it; the game's picture keeps its mode's size, and OpenGL lays it
// at the window's bottom left. A click lands on what the player sees there: the mouse was taken at
// the window's own rows, as many rows above the picture as the window had lost.
TEST_F(X11Display, AFullScreenWindowSizedFromOutsidePlacesTheMouseOnThePicture) {
    Display* other = XOpenDisplay(sServer->display().c_str());
    struct cTakeDown {
        Display* other;
        ~cTakeDown() {
            if (other != nullptr)
                XCloseDisplay(other);
        }
    } takeDown{other};
    ASSERT_NE(other, nullptr);
    const auto runUntil = [](const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        platform::RunFrameLoop([&] { return done() || std::chrono::steady_clock::now() - start > 5s; }, [] {});
    };
    std::string error;
    ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, 640, 480, true, 0, error)) << error;
    platform::ShowMainWindow();
    const ::Window own = MainXWindow();
    ASSERT_NE(own, 0u) << SDL_GetError();
    runUntil([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(other, own, &attributes) != 0 && attributes.map_state == IsViewable;
    });
    const auto click = [](int32 x, int32 y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = platform::MainWindowEventId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        const platform::InputEvent in = platform::TranslateEvent(e);
        return std::array<int32, 3>{in.x, in.y, in.inDisplay ? 1 : 0};
    };
    EXPECT_EQ(click(10, 10), (std::array<int32, 3>{10, 10, 1})) << "at the mode's size the window is the picture";

    XResizeWindow(other, own, 640, 400);
    XSync(other, False);
    int32 width = 0, height = 0;
    runUntil([&] { return platform::GetMainWindowSize(width, height) && height == 400; });
    ASSERT_EQ(std::make_pair(width, height), std::make_pair(640, 400));
    EXPECT_EQ(click(10, 10), (std::array<int32, 3>{10, 90, 1})) << "the picture's top 80 rows are cut off";
    EXPECT_EQ(click(639, 399), (std::array<int32, 3>{639, 479, 1}));
}

// An X screen of 16 bits a pixel with no visual of 8 bits of red, green and blue (Xvfb's own 32-bit
// visual of the Composite extension left out, as an older server or card has none), the game's
// display started on it; the main window and the display go with the test.
class X11SixteenBitScreen : public testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::Installed())
            GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(mServer.Start("640x480x16", std::chrono::seconds(20), {"-extension", "Composite"}));
        platform::StopDisplay();
        mEnv.Set("SDL_VIDEODRIVER", "x11");
        mEnv.Set("DISPLAY", mServer.display());
        std::string error;
        ASSERT_TRUE(platform::StartDisplay(error)) << error;
        mStarted = true;
    }
    void TearDown() override {
        if (!mStarted)
            return;
        platform::DestroyMainWindow();
        platform::StopDisplay();
    }

    XvfbServer mServer;
    ScopedEnvironment mEnv;
    bool mStarted = false;
};

// Before its window (the graphics driver describes the card at its start), the game asks the driver
// for its name through a window of its own: on a screen of 16 bits a pixel that one too takes the
// screen's visual. It asked for full colour there, which the screen has no visual of, and the card
// went unnamed ("Unknown", "Generic"). (Ahead of the test below, whose window leaves the colour
// bits it took behind.)
TEST_F(X11SixteenBitScreen, TheDriverIsNamedBeforeTheWindowIsMade) {
    std::string error;
    for (const char* when : {"before the window", "after it was let go of"}) {
        SCOPED_TRACE(when);
        std::string vendor, renderer, version;
        EXPECT_TRUE(platform::ProbeGLStrings(vendor, renderer, version));
        EXPECT_FALSE(renderer.empty());
        EXPECT_FALSE(version.empty());
        ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, 320, 240, false, 0, error)) << error;
        platform::DestroyMainWindow();
    }
}

// On such a screen the game could not open its window at all ("Couldn't find matching GLX
// visual"). Its window takes the screen's 16-bit visual, and the context draws into it.
TEST_F(X11SixteenBitScreen, TheWindowAndItsContextTakeTheScreensVisual) {
    std::string error;
    ASSERT_TRUE(platform::CreateMainWindow("Veldrane 4", 0, 320, 240, false, 0, error)) << error;
    platform::GLContextInfo info;
    ASSERT_TRUE(platform::CreateGLContext(32, info, error)) << error;
    EXPECT_GE(info.depthBits, 16);
    using GetIntegerv = void (*)(unsigned, int*);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    const auto getIntegerv = reinterpret_cast<GetIntegerv>(platform::GLProcAddress("glGetIntegerv"));
    const auto clearColor = reinterpret_cast<ClearColor>(platform::GLProcAddress("glClearColor"));
    const auto clear = reinterpret_cast<Clear>(platform::GLProcAddress("glClear"));
    const auto readPixels = reinterpret_cast<ReadPixels>(platform::GLProcAddress("glReadPixels"));
    ASSERT_TRUE(getIntegerv && clearColor && clear && readPixels);
    int red = 0, green = 0;
    getIntegerv(0x0D52 /* GL_RED_BITS */, &red);
    getIntegerv(0x0D53 /* GL_GREEN_BITS */, &green);
    EXPECT_EQ(red, 5) << "the screen's own visual";
    EXPECT_EQ(green, 6);
    clearColor(1, 0.5f, 0, 1);
    clear(0x4000 /* GL_COLOR_BUFFER_BIT */);
    unsigned char pixel[4] = {};
    readPixels(10, 10, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 4) << "six bits of green";
    EXPECT_EQ(pixel[2], 0);
}

// The server goes away while the game runs, and what the game keeps at the loss fails (out of memory,
// as a city's save may): the program still ends with 1. The exception used to come out through the
// X library into the frame loop, which dropped it and went on with a dead display, hearing no quit.
[[noreturn]] void LoseTheDisplayUnderAHandlerThatThrows() {
    XvfbServer server;
    if (!server.Start("320x240x24"))
        ::_exit(5);
    ScopedEnvironment env;
    env.Set("SDL_VIDEODRIVER", "x11");
    env.Set("DISPLAY", server.display());
    std::string reason;
    if (!platform::StartDisplay(reason))
        ::_exit(6);
    platform::SetDisplayLostHandler([] { throw std::bad_alloc(); });
    server.Stop();
    try {
        for (int i = 0; i < 500; ++i) {
            SDL_PumpEvents();
            std::this_thread::sleep_for(10ms);
        }
    } catch (...) {
        std::fputs("the handler's exception came out of the X library\n", stderr);
        ::_exit(3);
    }
    ::_exit(4);
}

TEST(X11DisplayLoss, AKeepingThatThrowsStillEndsTheProgram) {
    if (!XvfbServer::Installed())
        GTEST_SKIP() << "no Xvfb";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoseTheDisplayUnderAHandlerThatThrows(), ::testing::ExitedWithCode(1),
                "the connection to the display was lost");
}

} // namespace
