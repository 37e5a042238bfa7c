// The game's first screens handing over to one another while the player clicks, types and leaves
// the game: with a region screen to go to, each way out of the intro and the splash is taken once
// however many of them the player uses at once, and the pause that leaving the game gives is undone
// once in every screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_folder.h"
#include "app/scripted_movie_player.h"
#include "app/seams/vx9_screen_seam.h"
#include "app/started_app.h"
#include "app/vx9_app.h"
#include "app/win_vx9_app.h"
#include "city/city/vx9_city_interface.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "gameui/vx9_game_window.h"
#include "gameui/vx9_intro_video_screen.h"
#include "gameui/vx9_movie_player.h"
#include "gameui/vx9_movie_player_win.h"
#include "gameui/vx9_progress_preview.h"
#include "gameui/vx9_progress_screen.h"
#include "gameui/vx9_splash_screen.h"
#include "gfx2d/canvas_platform_input.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "ground/auto_ref_count.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/win/kw_win.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_string.h"

namespace {

// Makes plain windows as region screens and counts them.
class RegionScreens final : public cIVX9ScreenMaker {
public:
    cIKWWin* CreateRegionScreen() override {
        ++made;
        auto* screen = new cKWWin();
        screen->AddRef();
        return screen;
    }
    cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) override {
        view = nullptr;
        return nullptr;
    }
    cIKWWin* CreateCheatCodeEntryDialog() override { return nullptr; }
    bool ShowTimeDisplayMiniWindow() override { return false; }
    int made = 0;
};

using apptest::ScriptedMoviePlayer;

// Opens every movie, and none of them ever starts: a file cut short after its header.
class MovieThatNeverStarts final : public cIVX9MoviePlayer {
public:
    bool Open(const std::string&, int32& width, int32& height) override {
        width = 320;
        height = 240;
        return true;
    }
    void SetBounds(const cJNRect&) override {}
    void Play() override {}
    bool Update() override { return false; }
    bool IsPlaying() const override { return false; }
    void Close() override {}
};

class FirstScreens : public ::testing::Test {
protected:
    void SetUp() override { VX9SetScreenMaker(&regions); }
    void TearDown() override {
        started.reset();
        VX9SetScreenMaker(nullptr);
        VX9SetMoviePlayerFactory(nullptr);
    }
    void Start(const char* commandLine) {
        started.reset();
        started.emplace(folder, commandLine, VELDRANE_DATA_FOLDER "/");
        ASSERT_TRUE(started->started);
        app = started->app;
        window = app->GetGameWindow();
        ASSERT_NE(window, nullptr);
    }
    // Delivers what the windows and the screens posted, as a few frames of the loop do.
    static void Frames() {
        for (int i = 0; i < 6; ++i) {
            JN::WM()->ProcessPostedMessages();
            if (QP::spMS2 != nullptr)
                QP::spMS2->OnTick(0);
        }
    }
    // The maker's logo, which the intro shows once the publisher's movie is over, shown its full
    // time: the intro goes on to the next movie.
    static void PassTheLogo(cVX9WinIntroVideoScreen* intro) {
        ASSERT_NE(intro->LogoWindow(), nullptr);
        EXPECT_TRUE(intro->LogoWindow()->IsVisible());
        intro->Stopwatch().SetElapsedTime(uint64(6001));
        intro->KWPaint();
        Frames();
        EXPECT_EQ(intro->LogoWindow(), nullptr);
    }
    bool ScreenIs(uint32 iid) {
        cJNAutoRefCount<cIKWUnknown> face;
        return window->CurrentScreen() != nullptr &&
               window->CurrentScreen()->QueryInterface(iid, face.AsPPVoidParam());
    }
    bool RegionIsUp() {
        return window->CurrentScreen() != nullptr && !ScreenIs(kIVX9WinSplashScreenIID) &&
               !ScreenIs(kIVX9WinIntroVideoScreenIID);
    }

    RegionScreens regions;
    GameFolder folder;
    std::optional<StartedApp> started;
    cVX9App* app = nullptr;
    cWinVX9App* window = nullptr;
};

// The splash screen's ways on (its timer, a click, a key) used together, in either order and twice
// within one frame, bring up one region screen; the splash is gone and nothing it posted is still
// delivered to it.
TEST_F(FirstScreens, TheSplashGoesToTheRegionOnceHoweverManyWaysAskAtOnce) {
    using Act = std::function<void(cVX9WinSplashScreen*)>;
    const Act click = [](cVX9WinSplashScreen* splash) { splash->KWOnMouseDownL(20, 20, 0); };
    const Act timeUp = [](cVX9WinSplashScreen* splash) {
        cVX9WinSplashScreen::TransitionTimerCallback(splash);
    };
    const Act escape = [](cVX9WinSplashScreen* splash) { splash->KWOnKeyDown(27, 0); };
    const struct {
        const char* what;
        std::vector<Act> acts;
    } cases[] = {
        {"a click", {click}},
        {"two clicks", {click, click}},
        {"a click as the time runs out", {click, timeUp}},
        {"the time running out, then a click", {timeUp, click}},
        {"Escape, a click, and the time", {escape, click, timeUp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        regions.made = 0;
        Start("-AllowMultipleInstances -intro:off");
        ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
        auto* splash = static_cast<cVX9WinSplashScreen*>(window->CurrentScreen());
        splash->KWPaint();
        EXPECT_TRUE(splash->IsTimerRunning()) << "the first paint starts the three seconds";
        for (const Act& act : c.acts)
            act(splash);
        Frames();
        EXPECT_EQ(regions.made, 1);
        EXPECT_TRUE(RegionIsUp());
        Frames();
        EXPECT_EQ(regions.made, 1) << "nothing left over asks again";
    }
}

// Escape and a click together during a stoppable movie leave for one splash screen, and that one
// goes on to the region; the publisher's logo, which cannot be stopped, plays on under both.
TEST_F(FirstScreens, StoppingTheIntroTwiceAtOnceMakesOneSplashScreen) {
    VX9SetMoviePlayerFactory(
        []() -> std::unique_ptr<cIVX9MoviePlayer> { return std::make_unique<ScriptedMoviePlayer>(); });
    apptest::gMovieEnds = false;
    for (int endedMovies : {1, 2}) {
        SCOPED_TRACE(endedMovies == 1 ? "during the edition's movie" : "during the main movie");
        regions.made = 0;
        Start("-AllowMultipleInstances");
        ASSERT_TRUE(ScreenIs(kIVX9WinIntroVideoScreenIID));
        auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
        cVX9BrindlePlayerWin* player = intro->Player();
        Frames();
        intro->KWOnKeyDown(27, 0);
        intro->KWOnMouseDownL(5, 5, 0);
        Frames();
        ASSERT_EQ(window->CurrentScreen(), intro) << "the publisher's logo cannot be stopped";
        for (int i = 0; i < endedMovies; ++i) {
            player->KWPaint();
            apptest::gMovieEnds = true;
            player->KWPaint();
            Frames();
            if (i == 0)
                PassTheLogo(intro);
        }
        ASSERT_TRUE(player->IsMovieOpen());
        intro->KWOnKeyDown(27, 0);
        intro->KWOnMouseDownL(5, 5, 0);
        intro->KWOnKeyDown(27, 0);
        Frames();
        ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
        auto* splash = static_cast<cVX9WinSplashScreen*>(window->CurrentScreen());
        EXPECT_EQ(JN::WM()->KWGetFocus(), splash) << "the new screen has the keyboard";
        EXPECT_EQ(regions.made, 0);
        splash->KWOnMouseDownL(5, 5, 0);
        Frames();
        EXPECT_EQ(regions.made, 1);
        EXPECT_TRUE(RegionIsUp());
    }
}

// A movie that opens but will not play (its file cut short) ends as a missing one does: the intro
// does not sit on the publisher's logo, which the player cannot stop, for ever.
TEST_F(FirstScreens, AMovieThatNeverStartsDoesNotHoldTheIntro) {
    VX9SetMoviePlayerFactory(
        []() -> std::unique_ptr<cIVX9MoviePlayer> { return std::make_unique<MovieThatNeverStarts>(); });
    Start("-AllowMultipleInstances");
    ASSERT_TRUE(ScreenIs(kIVX9WinIntroVideoScreenIID));
    auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
    cVX9BrindlePlayerWin* player = intro->Player();
    ASSERT_TRUE(player->IsMovieOpen());
    bool logoShown = false;
    for (int i = 0; i < 8 && (intro->SplashWindow() == nullptr || !intro->SplashWindow()->IsVisible()); ++i) {
        player->KWPaint();
        Frames();
        if (intro->LogoWindow() != nullptr) {
            logoShown = true;
            PassTheLogo(intro);
        }
    }
    EXPECT_TRUE(logoShown) << "the maker's logo between the publisher's movie and the next";
    ASSERT_NE(intro->SplashWindow(), nullptr);
    EXPECT_TRUE(intro->SplashWindow()->IsVisible()) << "every movie passed over: on to the splash picture";
    EXPECT_FALSE(player->IsMovieOpen());
}

// The player's clicks as they come through the window manager: a click that stops the edition's
// movie takes the intro down under the pointer, and the next click reaches the splash screen that
// took its place (nothing holds the mouse for the screen that went).
TEST_F(FirstScreens, AClickThatStopsTheIntroLeavesTheMouseToTheSplash) {
    VX9SetMoviePlayerFactory(
        []() -> std::unique_ptr<cIVX9MoviePlayer> { return std::make_unique<ScriptedMoviePlayer>(); });
    apptest::gMovieEnds = false;
    Start("-AllowMultipleInstances");
    auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
    cVX9BrindlePlayerWin* player = intro->Player();
    Frames();
    player->KWPaint();
    apptest::gMovieEnds = true;
    player->KWPaint();
    Frames();
    PassTheLogo(intro);
    ASSERT_TRUE(player->IsMovieOpen()) << "the edition's movie plays";
    const auto click = [](int32 x, int32 y, bool upAfterFrames) {
        const auto mouse = [](uint32 kind, int32 atX, int32 atY, uint32 flags) {
            cKWMessage message{kind, nKWWinMsg::Word(atX), nKWWinMsg::Word(atY), uintptr_t(flags) << 16};
            JN::WM()->ProcessMouseMessage(message);
        };
        mouse(nKWWinMsg::kMouseMove, x, y, 0);
        mouse(nKWWinMsg::kMouseDownL, x, y, nKWWinMsg::kFlagLeftButton);
        if (upAfterFrames)
            Frames();
        mouse(nKWWinMsg::kMouseUpL, x, y, 0);
        Frames();
    };
    click(30, 30, true); // let go once the splash is up
    ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    EXPECT_EQ(JN::WM()->KWGetCapture(), nullptr);
    click(30, 30, false);
    EXPECT_EQ(regions.made, 1) << "the second click is the splash's";
    EXPECT_TRUE(RegionIsUp());
}

// Without movies the intro comes to its own splash picture; once that has shown for two seconds the
// region takes the intro's place, once, and a click or Escape in that last moment changes nothing.
TEST_F(FirstScreens, TheIntrosSplashPictureHandsOverToTheRegionOnce) {
    Start("-AllowMultipleInstances");
    ASSERT_TRUE(ScreenIs(kIVX9WinIntroVideoScreenIID));
    auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
    Frames();
    PassTheLogo(intro);
    Frames();
    ASSERT_NE(intro->SplashWindow(), nullptr);
    ASSERT_TRUE(intro->SplashWindow()->IsVisible()) << "no movie to play: on to the splash picture";
    intro->KWPaint();
    Frames();
    EXPECT_EQ(regions.made, 0) << "not before two seconds";
    intro->Stopwatch().SetElapsedTime(uint64(2001));
    intro->KWPaint();
    intro->KWOnMouseDownL(5, 5, 0);
    intro->KWOnKeyDown(27, 0);
    intro->KWPaint();
    Frames();
    EXPECT_EQ(regions.made, 1);
    EXPECT_TRUE(RegionIsUp());
    Frames();
    EXPECT_EQ(regions.made, 1);
}

// Leaving the game and coming back, in each screen and across a change of screen, pauses the game
// once and resumes it once: the drawing pause it takes is given back exactly, however often the
// player switches away or back.
TEST_F(FirstScreens, LeavingTheGameAndComingBackPausesOnceInEveryScreen) {
    const auto leave = [] {
        dynamic_cast<cKWWinMgr*>(JN::WM())->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
        JN::WM()->ProcessPostedMessages();
    };
    const auto comeBack = [] {
        dynamic_cast<cKWWinMgr*>(JN::WM())->OnCanvasEvent(cKWWinMgr::kCanvasActivated);
        JN::WM()->ProcessPostedMessages();
    };
    const auto drawPaused = [] {
        nJNSysServ::tGraphicSystem gs;
        return gs && gs->IsDrawPaused();
    };
    const struct {
        const char* commandLine;
        bool toRegion;
    } cases[] = {{"-AllowMultipleInstances", false},
                 {"-AllowMultipleInstances -intro:off", false},
                 {"-AllowMultipleInstances -intro:off", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + (c.toRegion ? ", on to the region" : ""));
        Start(c.commandLine);
        app->EnableFullGamePauseOnAppFocusLoss(true);
        cIKWWin* screen = window->CurrentScreen();
        ASSERT_NE(screen, nullptr);
        leave();
        leave();
        EXPECT_TRUE(app->IsFullGamePaused());
        EXPECT_TRUE(drawPaused());
        if (c.toRegion) {
            static_cast<cVX9WinSplashScreen*>(screen)->KWOnMouseDownL(5, 5, 0);
            Frames();
            ASSERT_TRUE(RegionIsUp());
        }
        comeBack();
        EXPECT_FALSE(app->IsFullGamePaused());
        EXPECT_FALSE(drawPaused()) << "the drawing pause is given back";
        comeBack();
        leave();
        comeBack();
        EXPECT_FALSE(app->IsFullGamePaused());
        EXPECT_FALSE(drawPaused());
        EXPECT_EQ(JN::WM()->KWGetFocus(), window->CurrentScreen()) << "the screen keeps the keyboard";
    }
}

// The pause of leaving the game reaches the city's simulator and its clock and is given back to
// them: leaving in a city and coming back, and leaving before a city is founded and coming back once
// it runs, leave both as the city alone leaves them.
TEST_F(FirstScreens, LeavingAndComingBackLeavesTheCitysSimulationAsItWas) {
    const auto activation = [](bool active) {
        dynamic_cast<cKWWinMgr*>(JN::WM())->OnCanvasEvent(active ? cKWWinMgr::kCanvasActivated
                                                                 : cKWWinMgr::kCanvasDeactivated);
        JN::WM()->ProcessPostedMessages();
    };
    const auto simulator = [] {
        cJNAutoRefCount<cIVX9Simulator> sim;
        JNGetFramework()->GetSystemService(kVX9SimulatorServiceID, kIVX9SimulatorIID, sim.AsPPVoidParam());
        return sim;
    };
    for (bool leaveFirst : {false, true}) {
        SCOPED_TRACE(leaveFirst ? "left before the city was founded" : "left in the city");
        Start("-AllowMultipleInstances -intro:off");
        app->EnableFullGamePauseOnAppFocusLoss(true);
        if (leaveFirst)
            activation(false);
        ASSERT_TRUE(app->NewCity());
        Frames();
        auto sim = simulator();
        ASSERT_TRUE(sim);
        ASSERT_NE(app->GetCity(), nullptr);
        cIVX924HourClock* clock = app->GetCity()->Get24HourClock();
        ASSERT_NE(clock, nullptr);
        if (!leaveFirst) {
            const bool simulatorWas = sim->IsHiddenPaused(), clockWas = clock->IsHiddenPaused();
            activation(false);
            EXPECT_TRUE(sim->IsHiddenPaused());
            EXPECT_TRUE(clock->IsHiddenPaused());
            activation(true);
            EXPECT_EQ(sim->IsHiddenPaused(), simulatorWas);
            EXPECT_EQ(clock->IsHiddenPaused(), clockWas);
        } else {
            activation(true);
            EXPECT_FALSE(app->IsFullGamePaused());
            const bool simulatorPaused = sim->IsHiddenPaused(), clockPaused = clock->IsHiddenPaused();
            // As a city founded without leaving: compare with one.
            Start("-AllowMultipleInstances -intro:off");
            ASSERT_TRUE(app->NewCity());
            Frames();
            auto fresh = simulator();
            ASSERT_TRUE(fresh);
            EXPECT_EQ(simulatorPaused, fresh->IsHiddenPaused());
            EXPECT_EQ(clockPaused, app->GetCity()->Get24HourClock()->IsHiddenPaused());
        }
    }
}

// The progress screen over rectangles of odd shapes and places, with a title far wider than the
// screen: the picture larger than the screen, the text past both edges and the band below the
// bottom are cut to the buffer, and every refresh draws the whole buffer in the screen's colours.
TEST_F(FirstScreens, TheProgressScreenDrawsWithinRectanglesOfEveryShape) {
    Start("-AllowMultipleInstances -intro:off");
    const cJNRect rects[] = {
        {0, 0, 1, 1}, {0, 0, 900, 2}, {0, 0, 3, 700}, {100, 50, 500, 350}, {-40, -30, 60, 70}};
    const std::string longTitle(600, 'W');
    for (const cJNRect& rect : rects) {
        SCOPED_TRACE(std::to_string(rect.left) + "," + std::to_string(rect.top) + " to " +
                     std::to_string(rect.right) + "," + std::to_string(rect.bottom));
        cJNAutoRefCount<cVX9ProgressScreen> screen(new cVX9ProgressScreen(rect, false));
        ASSERT_TRUE(screen->Init());
        cIKWBuffer* buffer = screen->Buffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(int32(buffer->Width()), rect.Width());
        EXPECT_EQ(int32(buffer->Height()), rect.Height());
        ASSERT_TRUE(screen->LoadDefaultThumbnails(1, 2));
        buffer->Fill(0xff123456, nullptr);
        screen->SetCaption(0, cJNString(longTitle.c_str()));
        screen->SetCaption(1, cJNString());
        EXPECT_NE(buffer->GetPixel(rect.Width() - 1, rect.Height() - 1), 0xff123456u)
            << "the refresh drew it all";
        EXPECT_TRUE(screen->Shutdown());
        screen->SetCaption(1, cJNString()); // after its shutdown: draws nothing, holds nothing
        EXPECT_EQ(screen->Buffer(), nullptr);
    }
}

// A tip wider than the screen (a translation runs longer than the English text, and a small screen
// holds less) goes on over the line below it, which the text band keeps for it, rather than being
// centred past both edges with its start and end cut off. The game's own tips are all wider than
// this screen.
TEST_F(FirstScreens, ATipWiderThanTheScreenGoesOnOverTheNextLine) {
    Start("-AllowMultipleInstances -intro:off");
    const cJNRect rect(0, 0, 320, 240);
    cJNAutoRefCount<cVX9ProgressScreen> screen(new cVX9ProgressScreen(rect, false));
    ASSERT_TRUE(screen->Init());
    ASSERT_TRUE(screen->LoadDefaultThumbnails(0, 0));
    cIKWBuffer* buffer = screen->Buffer();
    ASSERT_NE(buffer, nullptr);
    const auto pixels = [&] {
        std::vector<uint32> all;
        for (int32 y = 0; y < rect.Height(); ++y)
            for (int32 x = 0; x < rect.Width(); ++x)
                all.push_back(buffer->GetPixel(x, y));
        return all;
    };
    screen->SetCaption(0, cJNString("Loading")); // a new title: no tip yet
    const std::vector<uint32> titleOnly = pixels();
    screen->SetCaption(1, cJNString());
    const cJNString& tip = screen->Caption(1);
    ASSERT_GT(tip.Strlen(), 0u);
    cIKWFont* font = JN::WCM()->SystemFont(nVX9GameUI::kProgressTextFont);
    ASSERT_NE(font, nullptr);
    ASSERT_GT(font->GetStringWidth(tip.Data(), tip.Strlen()), rect.Width()) << tip.str();

    // What the tip drew: every pixel that differs from the picture with the title alone.
    const std::vector<uint32> withTip = pixels();
    int32 left = rect.Width(), right = -1, top = rect.Height(), bottom = -1;
    for (int32 y = 0; y < rect.Height(); ++y) {
        for (int32 x = 0; x < rect.Width(); ++x) {
            if (withTip[size_t(y * rect.Width() + x)] == titleOnly[size_t(y * rect.Width() + x)])
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, 0) << "the tip drew nothing";
    EXPECT_GT(left, 0) << tip.str() << ": its start is cut off at the left edge";
    EXPECT_LT(right, rect.Width() - 1) << tip.str() << ": its end is cut off at the right edge";
    EXPECT_GT(bottom - top, font->GetLineHeight()) << tip.str() << ": on one line";
    EXPECT_LT(bottom, screen->TextBand().bottom) << "within the text band";
    EXPECT_TRUE(screen->Shutdown());
}

// A cheat-code entry dialog during whose run the splash screen's time runs out: it lets a few frames
// pass and then ends itself.
class DialogWhileTheSplashGoes final : public cKWWin {
public:
    static constexpr uint32 kFrame = 0x7e570f01;
    void ShowWindow() override {
        cKWWin::ShowWindow();
        if (splash != nullptr)
            cVX9WinSplashScreen::TransitionTimerCallback(splash);
        GetWindowManager()->PostMessageToTarget(this, kFrame, 0, 0, 0);
    }
    bool DoMessage(cKWMessage& message) override {
        if (message.type != kFrame)
            return cKWWin::DoMessage(message);
        if (++frames < 8) {
            GetWindowManager()->PostMessageToTarget(this, kFrame, 0, 0, 0);
        } else {
            keptTheKeyboard = GetWindowManager()->KWGetFocus() == this;
            GetWindowManager()->EndModal(this, 1);
        }
        return true;
    }
    cVX9WinSplashScreen* splash = nullptr;
    int frames = 0;
    bool keptTheKeyboard = false;
};

class RegionScreensAndACheatDialog final : public cIVX9ScreenMaker {
public:
    cIKWWin* CreateRegionScreen() override { return regions.CreateRegionScreen(); }
    cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) override { return regions.CreateCityScreen(view); }
    cIKWWin* CreateCheatCodeEntryDialog() override {
        dialog = new DialogWhileTheSplashGoes();
        dialog->splash = splash;
        dialog->AddRef();
        dialog->AddRef(); // the test's
        return dialog;
    }
    bool ShowTimeDisplayMiniWindow() override { return false; }
    RegionScreens regions;
    cVX9WinSplashScreen* splash = nullptr;
    DialogWhileTheSplashGoes* dialog = nullptr;
};

// The screen that comes up while a dialog runs over the one before it has the keyboard once the
// dialog is gone: the keyboard does not go back to the screen that went, nor to nothing.
TEST_F(FirstScreens, AScreenThatComesUpDuringADialogHasTheKeyboardAfterIt) {
    Start("-AllowMultipleInstances -intro:off");
    RegionScreensAndACheatDialog maker;
    VX9SetScreenMaker(&maker);
    ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    maker.splash = static_cast<cVX9WinSplashScreen*>(window->CurrentScreen());
    ASSERT_EQ(JN::WM()->KWGetFocus(), maker.splash);
    window->ProcessCommand(kVX9CheatEntryCommand);
    ASSERT_EQ(maker.regions.made, 1) << "the splash's time ran out while the dialog ran";
    ASSERT_TRUE(RegionIsUp());
    ASSERT_NE(maker.dialog, nullptr);
    EXPECT_TRUE(maker.dialog->keptTheKeyboard) << "the new screen does not take the keyboard from the dialog";
    maker.dialog->Release();
    EXPECT_EQ(JN::WM()->KWGetFocus(), window->CurrentScreen());
}

// Counts the commands of one kind that the command server runs (each reaches message server 2 as a
// message of its own type).
class CommandCounter final : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2*) override { return ++heard, true; }
    int heard = 0;
};

// Control q pressed in each first screen runs the quit command once: the splash hands its keys to
// the game window, and a key that climbs from a screen meets the accelerators only once.
TEST_F(FirstScreens, TheQuitKeyRunsItsCommandOnceFromEveryScreen) {
    const struct {
        const char* commandLine;
        bool toRegion;
    } cases[] = {{"-AllowMultipleInstances", false},
                 {"-AllowMultipleInstances -intro:off", false},
                 {"-AllowMultipleInstances -intro:off", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + (c.toRegion ? ", on to the region" : ""));
        Start(c.commandLine);
        if (c.toRegion) {
            static_cast<cVX9WinSplashScreen*>(window->CurrentScreen())->KWOnMouseDownL(5, 5, 0);
            Frames();
            ASSERT_TRUE(RegionIsUp());
        }
        ASSERT_EQ(JN::WM()->KWGetFocus(), window->CurrentScreen());
        CommandCounter quits;
        ASSERT_TRUE(QP::spMS2->AddNotification(&quits, kVX9QuitGameCommand));
        cIKWCanvasPlatformInput* input = gfx2d::GetCanvasPlatformInput();
        ASSERT_NE(input, nullptr);
        constexpr uint32 kControl = 0x1000; // the platform's modifier bit
        input->OnKeyDown(nullptr, 'Q', 0, kControl);
        input->OnKeyUp(nullptr, 'Q', 0, kControl);
        Frames();
        EXPECT_EQ(quits.heard, 1);
        QP::spMS2->RemoveNotification(&quits, kVX9QuitGameCommand);
    }
}

// A region screen that puts a new region screen in its own place, once or more in one go, when it
// hears the player's R key or a message posted to it (as resetting the tutorial cities does).
class SelfReplacingRegion final : public cKWWin {
public:
    static constexpr uint32 kReplace = 0x7e570f02;
    explicit SelfReplacingRegion(int times) : mTimes(times) {}
    bool KWOnKeyDown(uint32 key, uint32) override {
        if (key != 'R')
            return false;
        Replace();
        return true;
    }
    bool DoMessage(cKWMessage& message) override {
        if (message.type != kReplace)
            return cKWWin::DoMessage(message);
        Replace();
        return true;
    }

private:
    void Replace() {
        cJNAutoRefCount<cIVX9GameWindow> game;
        cIKWWin* parent = GetParentWin();
        ASSERT_NE(parent, nullptr);
        ASSERT_TRUE(parent->QueryInterface(kIVX9GameWindowIID, game.AsPPVoidParam()));
        const int times = mTimes;
        for (int i = 0; i < times; ++i)
            EXPECT_TRUE(game->ShowRegionScreen());
    }
    int mTimes;
};

class SelfReplacingRegions final : public cIVX9ScreenMaker {
public:
    cIKWWin* CreateRegionScreen() override {
        ++made;
        auto* screen = new SelfReplacingRegion(times);
        screen->AddRef();
        return screen;
    }
    cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) override {
        view = nullptr;
        return nullptr;
    }
    cIKWWin* CreateCheatCodeEntryDialog() override { return nullptr; }
    bool ShowTimeDisplayMiniWindow() override { return false; }
    int made = 0;
    int times = 1;
};

// The region screen replaced by itself from inside its own key handler and its own message, once
// and twice in one go: the last one made is the screen, holds the keyboard and hears the next key;
// the ones before it are gone without being touched again. Asking for the splash while a screen is
// up changes nothing.
TEST_F(FirstScreens, AScreenReplacedFromItsOwnHandlerLeavesTheLastOneInCharge) {
    const auto pressR = [] {
        for (uint32 kind : {nKWWinMsg::kKeyDown, nKWWinMsg::kKeyUp}) {
            cKWMessage message{kind, 'R', 0, 0};
            JN::WM()->ProcessKeyboardMessage(message);
        }
    };
    const auto post = [this] {
        JN::WM()->PostMessageToTarget(window->CurrentScreen(), SelfReplacingRegion::kReplace, 0, 0, 0);
        Frames();
    };
    for (int times : {1, 2}) {
        for (bool byKey : {true, false}) {
            SCOPED_TRACE(std::to_string(times) + (byKey ? " by a key" : " by a message"));
            SelfReplacingRegions maker;
            maker.times = times;
            Start("-AllowMultipleInstances -intro:off");
            VX9SetScreenMaker(&maker);
            static_cast<cVX9WinSplashScreen*>(window->CurrentScreen())->KWOnMouseDownL(5, 5, 0);
            Frames();
            ASSERT_EQ(maker.made, 1);
            EXPECT_FALSE(window->CreateSplashScreen()) << "a screen is up";
            EXPECT_FALSE(window->CreateIntroVideoScreen());
            ASSERT_EQ(maker.made, 1);
            for (int round = 1; round <= 2; ++round) {
                if (byKey)
                    pressR();
                else
                    post();
                Frames();
                EXPECT_EQ(maker.made, 1 + round * times);
                EXPECT_TRUE(RegionIsUp());
                EXPECT_EQ(JN::WM()->KWGetFocus(), window->CurrentScreen()) << "round " << round;
            }
            VX9SetScreenMaker(&regions);
        }
    }
}

// A cheat-code entry dialog that leaves the game and comes back while it runs, as the player
// switching away and back does, and ends itself after a few frames.
class DialogWhileThePlayerLeaves final : public cKWWin {
public:
    static constexpr uint32 kFrame = 0x7e570f03;
    void ShowWindow() override {
        cKWWin::ShowWindow();
        GetWindowManager()->PostMessageToTarget(this, kFrame, 0, 0, 0);
    }
    bool DoMessage(cKWMessage& message) override {
        if (message.type != kFrame)
            return cKWWin::DoMessage(message);
        ++frames;
        auto* manager = dynamic_cast<cKWWinMgr*>(GetWindowManager());
        if (frames == leaveAt)
            manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
        if (frames == backAt)
            manager->OnCanvasEvent(cKWWinMgr::kCanvasActivated);
        if (frames == 3)
            pausedDuring = app->IsFullGamePaused();
        if (frames < 6)
            GetWindowManager()->PostMessageToTarget(this, kFrame, 0, 0, 0);
        else
            GetWindowManager()->EndModal(this, 1);
        return true;
    }
    cVX9App* app = nullptr;
    int leaveAt = 0, backAt = 0, frames = 0;
    bool pausedDuring = false;
};

class LeavingDialogs final : public cIVX9ScreenMaker {
public:
    cIKWWin* CreateRegionScreen() override { return regions.CreateRegionScreen(); }
    cIKWWin* CreateCityScreen(cIVX9View3DWin*& view) override { return regions.CreateCityScreen(view); }
    cIKWWin* CreateCheatCodeEntryDialog() override {
        dialog = new DialogWhileThePlayerLeaves();
        dialog->app = app;
        dialog->leaveAt = leaveAt;
        dialog->backAt = backAt;
        dialog->AddRef();
        dialog->AddRef(); // the test's
        return dialog;
    }
    bool ShowTimeDisplayMiniWindow() override { return false; }
    RegionScreens regions;
    cVX9App* app = nullptr;
    int leaveAt = 0, backAt = 0;
    DialogWhileThePlayerLeaves* dialog = nullptr;
};

// Leaving the game and coming back while a dialog runs, across its end, and across the intro
// handing over to the splash, the progress screen and the region: the game is paused while the
// player is away and resumed when they are back, once, and the drawing pause is given back.
TEST_F(FirstScreens, LeavingDuringADialogOrASwitchIsUndoneOnceOnComingBack) {
    const auto activation = [](bool active) {
        dynamic_cast<cKWWinMgr*>(JN::WM())->OnCanvasEvent(active ? cKWWinMgr::kCanvasActivated
                                                                 : cKWWinMgr::kCanvasDeactivated);
    };
    const auto drawPaused = [] {
        nJNSysServ::tGraphicSystem gs;
        return gs && gs->IsDrawPaused();
    };
    // In the dialog: away and back within it (frames 2 and 4), and away in it, back after it.
    for (int backAt : {4, 0}) {
        SCOPED_TRACE(backAt != 0 ? "back while the dialog runs" : "back after the dialog");
        Start("-AllowMultipleInstances -intro:off");
        app->EnableFullGamePauseOnAppFocusLoss(true);
        LeavingDialogs maker;
        maker.app = app;
        maker.leaveAt = 2;
        maker.backAt = backAt;
        VX9SetScreenMaker(&maker);
        cIKWWin* splash = window->CurrentScreen();
        window->ProcessCommand(kVX9CheatEntryCommand);
        ASSERT_NE(maker.dialog, nullptr);
        EXPECT_TRUE(maker.dialog->pausedDuring) << "the game pauses while the player is away";
        Frames();
        if (backAt == 0) {
            EXPECT_TRUE(app->IsFullGamePaused());
            activation(true);
            Frames();
        }
        EXPECT_FALSE(app->IsFullGamePaused());
        EXPECT_FALSE(drawPaused());
        EXPECT_EQ(JN::WM()->KWGetFocus(), splash) << "the keyboard goes back to the splash";
        maker.dialog->Release();
        VX9SetScreenMaker(&regions);
    }
    // Away and back posted in the same frames as the switches.
    VX9SetMoviePlayerFactory(
        []() -> std::unique_ptr<cIVX9MoviePlayer> { return std::make_unique<ScriptedMoviePlayer>(); });
    apptest::gMovieEnds = false;
    Start("-AllowMultipleInstances");
    app->EnableFullGamePauseOnAppFocusLoss(true);
    auto* intro = static_cast<cVX9WinIntroVideoScreen*>(window->CurrentScreen());
    Frames();
    intro->Player()->KWPaint();
    apptest::gMovieEnds = true;
    intro->Player()->KWPaint(); // the publisher's logo ends: the maker's, then the edition's movie
    Frames();
    PassTheLogo(intro);
    ASSERT_TRUE(intro->Player()->IsMovieOpen());
    activation(false);
    intro->KWOnKeyDown(27, 0); // the stop and the leaving in one frame
    activation(true);
    activation(false);
    Frames();
    ASSERT_TRUE(ScreenIs(kIVX9WinSplashScreenIID));
    EXPECT_TRUE(app->IsFullGamePaused());
    EXPECT_TRUE(nVX9GameUI::RunProgressScreenPreview(false, 0)) << "a load while the player is away";
    activation(true);
    static_cast<cVX9WinSplashScreen*>(window->CurrentScreen())->KWOnMouseDownL(5, 5, 0);
    activation(false);
    activation(true);
    Frames();
    ASSERT_TRUE(RegionIsUp());
    EXPECT_FALSE(app->IsFullGamePaused());
    EXPECT_FALSE(drawPaused());
    EXPECT_EQ(JN::WM()->KWGetFocus(), window->CurrentScreen());
}

} // namespace
