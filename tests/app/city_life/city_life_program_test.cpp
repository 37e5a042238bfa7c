// The real application object run by the platform framework's frame loop under SDL's dummy
// drivers, as the program runs it: a new city runs for thirty simulated days, is saved, closed,
// loaded and compared; it runs on, and a quit with save writes the file and ends the game with exit
// code 0. A fresh start then loads the city as it was at the quit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "app/game/game_delay_window.h"
#include "app/platform/platform_framework.h"
#include "app/settings/preferences_file.h"
#include "app/unowned_target2.h"
#include "app_interface/vx9_preferences.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "os/main_thread_timers.h"
#include "os/system_lock.h"
#include "ui/base/manager/kw_win_mgr_interface.h"
#include "ui/base/win/kw_win_interface.h"

using namespace citylife;

namespace {

// A window event of the platform's, as the display sends it to the running game.
void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

class CityLifeProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        AddStartingData(folder);
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // Runs the game through the framework's main routine; `frame` is called once per pass of the
    // frame loop, after the fake clock moved on by 100 ms. Returns the exit code. With
    // `asTheProgram`, the platform's quit asks the application, as the program's start sets it up.
    int32 RunGame(const std::function<void(cVX9App&)>& frame,
                  const char* commandLine = "-AllowMultipleInstances", bool asTheProgram = false) {
        auto* framework = new cVX9PlatformFramework();
        if (asTheProgram)
            framework->SetQuitRequest([framework] {
                return QP::spVX9 != nullptr ? QP::spVX9->RequestQuitFromRegion(true) : framework->Quit(0);
            });
        auto* app = new cVX9App("Veldrane 4");
        app->AddRef();
        app->SetStartupDataDirectory(cJNString(folder.DataDirectory().c_str()));
        cKWFramework::sSetFrameWork(framework);
        cKWFramework::sSetApplication(app);
        const platform::TimerId timer = platform::AddMainThreadTimer(0, 1, [&] {
            clock.AdvanceMs(100);
            frame(*app);
        });
        const int32 code = cKWFramework::Main(cJNCmdLine(commandLine), false);
        platform::RemoveMainThreadTimer(timer);
        cKWFramework::sSetApplication(nullptr);
        cKWFramework::sSetFrameWork(nullptr);
        delete framework;
        delete app;
        return code;
    }

    FakeMonotonicClock clock;
    OffscreenDisplay display; // the game's window opens on it
    GameFolder folder;
};

TEST_F(CityLifeProgram, ANewCityRunsIsSavedClosedLoadedAndAQuitWithSaveWritesItAndExitsZero) {
    enum { kStart, kRunning, kLoaded, kQuitting } stage = kStart;
    uint32 firstDay = 0;
    int frames = 0;
    CityState saved;
    CityState atQuit;
    std::string path;
    bool failed = false;

    const int32 code = RunGame([&](cVX9App& app) {
        if (++frames > 20000 || failed) {
            failed = true;
            app.Quit();
            return;
        }
        cIVX9City* city = app.GetCity();
        switch (stage) {
        case kStart:
            if (!app.NewCity() || (city = app.GetCity()) == nullptr) {
                failed = true;
                return;
            }
            city->SetCityName(cJNString("Riverton"));
            city->GetSimulator()->SetSimSpeed(2);
            firstDay = city->GetSimulator()->GetSimDateNumber();
            stage = kRunning;
            break;
        case kRunning: {
            if (city->GetSimulator()->GetSimDateNumber() < firstDay + 30)
                break;
            saved = StateOf(city);
            EXPECT_TRUE(app.RequestSaveCity(false, false));
            cJNString text;
            city->GetCitySaveFilePath(text);
            path = text.str();
            EXPECT_TRUE(app.CloseCity());
            EXPECT_EQ(app.GetCity(), nullptr);
            EXPECT_TRUE(app.LoadCity(text, nullptr));
            EXPECT_EQ(StateOf(app.GetCity()), saved);
            stage = kLoaded;
            break;
        }
        case kLoaded:
            if (city == nullptr || city->GetSimulator()->GetSimDateNumber() < saved.date + 5)
                break;
            atQuit = StateOf(city);
            EXPECT_TRUE(app.RequestQuit(false, true));
            stage = kQuitting;
            break;
        case kQuitting:
            break;
        }
    });

    ASSERT_FALSE(failed) << "stage " << stage << " after " << frames << " frames";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stage, kQuitting);
    EXPECT_EQ(saved.date, firstDay + 30);
    EXPECT_GE(atQuit.date, saved.date + 5) << "the loaded city ran on";
    ASSERT_EQ(path, folder.UserDirectory() + "Regions/City - Riverton.vx9");
    EXPECT_EQ(FilesIn(folder.UserDirectory() + "Regions"), std::vector<std::string>{"City - Riverton.vx9"});

    // The next start of the game loads the city as it was quit.
    CityState loaded;
    const int32 second = RunGame([&](cVX9App& app) {
        EXPECT_TRUE(app.LoadCity(cJNString(path.c_str()), nullptr));
        loaded = StateOf(app.GetCity());
        app.Quit();
    });
    EXPECT_EQ(second, 0);
    EXPECT_EQ(loaded, atQuit);
}

// A quit that comes as the game starts straight into a new city, or while that city is being
// founded, ends the game without a city saved: the player never saw one. Before, the city was
// founded all the same and the quit saved it.
TEST_F(CityLifeProgram, AQuitBeforeTheNewCityIsSeenEndsTheGameWithoutSavingOne) {
    enum class When { kWindowClosedAtStart, kQuitKeyAtStart, kWindowClosedWhileFounding };
    struct Case {
        const char* what;
        When when;
        bool founded;
    } cases[] = {{"window closed as the game starts", When::kWindowClosedAtStart, false},
                 {"quit key as the game starts", When::kQuitKeyAtStart, false},
                 {"window closed while the city is founded", When::kWindowClosedWhileFounding, true}};
    // Closes the window as the city's parts start, in the middle of the founding.
    struct Closer : UnownedTarget2 {
        bool heard = false;
        bool DoMessage(cIKWMessage2*) override {
            heard = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return true;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.UserDirectory() + "Regions");
        Closer closer;
        bool founded = false;
        int frames = 0;
        const int32 code = RunGame(
            [&](cVX9App& app) {
                founded = founded || app.GetCity() != nullptr;
                if (++frames == 1) {
                    if (c.when == When::kWindowClosedAtStart) {
                        SDL_Event quit{};
                        quit.type = SDL_QUIT;
                        SDL_PushEvent(&quit);
                    } else if (c.when == When::kQuitKeyAtStart) {
                        // What the quit key does outside a city view.
                        EXPECT_TRUE(app.RequestQuitFromRegion(false));
                    } else {
                        QP::spMS2->AddNotification(&closer, kVX9MsgCityPreInit);
                    }
                } else if (frames == 2 && c.when == When::kWindowClosedWhileFounding) {
                    QP::spMS2->RemoveNotification(&closer, kVX9MsgCityPreInit);
                } else if (frames > 2000) {
                    app.Quit();
                }
            },
            "-AllowMultipleInstances -NewCity", true);
        EXPECT_EQ(code, 0);
        EXPECT_LT(frames, 2000) << "the quit came through";
        EXPECT_EQ(closer.heard || founded, c.founded) << "a city was founded";
        EXPECT_EQ(FilesIn(folder.UserDirectory() + "Regions"), std::vector<std::string>{}) << "no city was saved";
    }
}

// The same start with no quit founds the city, and a quit from it saves it.
TEST_F(CityLifeProgram, TheNewCityOfTheStartIsSavedByAQuitOnceSeen) {
    int frames = 0;
    bool founded = false;
    const int32 code = RunGame(
        [&](cVX9App& app) {
            ++frames;
            if (app.GetCity() != nullptr && !founded) {
                founded = true;
                app.GetCity()->SetCityName(cJNString("Firstlight"));
            } else if (founded && frames == 40) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            } else if (frames > 2000) {
                app.Quit();
            }
        },
        "-AllowMultipleInstances -NewCity", true);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(founded);
    EXPECT_EQ(FilesIn(folder.UserDirectory() + "Regions"), std::vector<std::string>{"City - Firstlight.vx9"});
}

// What the player changed in the game's preferences during a run is in the preferences file once
// the game has quit, however it quit: the deferred quit request or the platform's quit.
TEST_F(CityLifeProgram, APreferenceChangedDuringARunIsKeptAfterTheQuit) {
    for (bool platformQuit : {false, true}) {
        SCOPED_TRACE(platformQuit);
        std::filesystem::remove(folder.UserDirectory() + "Veldrane 4.cfg");
        int frames = 0;
        const int32 code = RunGame([&](cVX9App& app) {
            if (++frames == 2) {
                app.EnableFullGamePauseOnAppFocusLoss(true);
                app.GetPreferences()->region.viewX = 4321;
                if (platformQuit) {
                    SDL_Event quit{};
                    quit.type = SDL_QUIT;
                    SDL_PushEvent(&quit);
                } else {
                    EXPECT_TRUE(app.RequestQuitFromRegion(false));
                }
            } else if (frames > 2000) {
                app.Quit();
            }
        });
        EXPECT_EQ(code, 0);
        EXPECT_LT(frames, 2000) << "the quit came through";
        VX9Preferences read;
        std::string why;
        ASSERT_TRUE(ReadPreferencesFile(cJNString((folder.UserDirectory() + "Veldrane 4.cfg").c_str()), read, why))
            << why;
        EXPECT_EQ(read.app.pauseOnFocusLoss, 1);
        EXPECT_EQ(read.region.viewX, 4321);
    }
}

// A city in the background holds still and draws nothing but the repaint the display asks for:
// that one is drawn at the next frame, and no frame after it is asked for.
TEST_F(CityLifeProgram, ACityInTheBackgroundDrawsOnlyWhatIsUncovered) {
    int frames = 0;
    uint32 date = 0;
    std::vector<int> pending;
    const int32 code = RunGame([&](cVX9App& app) {
        auto* graphics = dynamic_cast<cKWGraphicSystem*>(JN::GS());
        ++frames;
        if (frames == 1) {
            ASSERT_TRUE(app.NewCity());
            app.GetCity()->GetSimulator()->SetSimSpeed(3);
        } else if (frames == 20) {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        } else if (frames == 22) {
            date = app.GetCity()->GetSimulator()->GetSimDateNumber();
            PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        } else if (frames > 22 && frames < 60) {
            pending.push_back(graphics != nullptr && graphics->IsFramePending() ? 1 : 0);
        } else if (frames == 60) {
            EXPECT_EQ(app.GetCity()->GetSimulator()->GetSimDateNumber(), date) << "the city held still";
            app.Quit();
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(MacGlobals::IsSystemLocked()) << "the background's lock goes with the loop that quit in it";
    // The repaint is asked for as the expose comes, and drawn in that frame; none follows it.
    std::vector<int> expected(37, 0);
    expected[0] = 1;
    EXPECT_EQ(pending, expected);
}

// The same inside a modal loop (a script's delay of the game): its frames draw the repaint of an
// expose in the background too, and ask for no frame after it.
TEST_F(CityLifeProgram, AModalLoopInTheBackgroundDrawsWhatIsUncovered) {
    int frames = 0;
    bool modal = false;
    std::vector<int> pending;
    const int32 code = RunGame([&](cVX9App& app) {
        auto* graphics = dynamic_cast<cKWGraphicSystem*>(JN::GS());
        const int frame = ++frames;
        if (frame == 2) {
            // The delay's modal loop runs inside this call, for longer than the test: the frames
            // below come from it, until its window goes.
            VX9RunGameDelay(0x7fffffffu, true);
        } else if (frame == 4) {
            modal = JN::WM() != nullptr && JN::WM()->IsModal();
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        } else if (frame == 6) {
            PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        } else if (frame > 6 && frame < 30) {
            pending.push_back(graphics != nullptr && graphics->IsFramePending() ? 1 : 0);
        } else if (frame == 30) {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
            cIKWWin* main = JN::WM()->GetMainWindow();
            cIKWWin* delay = main->GetChildWindowFromID(0);
            ASSERT_NE(delay, nullptr);
            main->ChildDelete(delay);
        } else if (frame > 40) {
            app.Quit();
        }
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(modal) << "the delay's loop ran";
    // The loop takes one event a pass: the focus change and the expose may come a few passes late,
    // but once drawn no frame is asked for again.
    ASSERT_EQ(pending.size(), 23u);
    const auto drawn = std::find(pending.begin(), pending.end(), 0);
    EXPECT_LE(drawn - pending.begin(), 5) << testing::PrintToString(pending);
    EXPECT_EQ(std::count(drawn, pending.end(), 1), 0) << testing::PrintToString(pending);
}

} // namespace
