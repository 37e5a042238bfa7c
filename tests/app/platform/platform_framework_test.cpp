#include "app/platform/platform_framework.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/kw_app.h"
#include "os/main_thread_timers.h"
#include "os/system_lock.h"
#include "util/text/jn_cmd_line.h"

namespace {

using Journal = std::vector<std::string>;

class JournalService : public cJNSystemService {
public:
    JournalService(const char* name, uint32 id, int32 priority, Journal& journal)
        : cJNSystemService(id, priority, 0), mName(name), mJournal(journal) {}
    bool Init() override {
        mJournal.push_back(std::string("init ") + mName);
        mFramework->AddToTick(this);
        return true;
    }
    bool Shutdown() override {
        mJournal.push_back(std::string("shutdown ") + mName);
        return true;
    }
    bool OnTick(uint32) override {
        ++ticks;
        return true;
    }
    bool OnIdle(uint32) override {
        ++idles;
        return true;
    }

    cIKWFrameWork* mFramework = nullptr;
    int ticks = 0;
    int idles = 0;

private:
    const char* mName;
    Journal& mJournal;
};

class JournalApp : public cKWApp {
public:
    JournalApp(Journal& journal, std::vector<JournalService*> services)
        : cKWApp("Veldrane 4"), mJournal(journal), mServices(std::move(services)) {}
    void AddApplicationServicesHere() override {
        for (JournalService* s : mServices) {
            s->mFramework = FrameWork();
            AddApplicationService(s);
        }
    }
    bool PreFrameWorkShutdown() override {
        mJournal.push_back("pre-framework shutdown");
        return true;
    }

private:
    Journal& mJournal;
    std::vector<JournalService*> mServices;
};

class PlatformFramework : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

// The platform's quit (a window close, SIGTERM) ends the frame loop, and the framework then shuts
// every service down in reverse order and returns the quit's code, 0.
TEST_F(PlatformFramework, APlatformQuitShutsEveryServiceDownAndReturnsZero) {
    Journal journal;
    JournalService first("first", 0x1001, 100, journal);
    JournalService second("second", 0x1002, 50, journal);
    first.AddRef();
    second.AddRef();
    JournalApp app(journal, {&first, &second});
    auto* framework = new cVX9PlatformFramework();
    cKWFramework::sSetFrameWork(framework);
    cKWFramework::sSetApplication(&app);

    // Three frames in (or, should the loop not tick, two seconds in), the player closes the window.
    bool closed = false;
    int passes = 0;
    second.mFramework = framework;
    const platform::TimerId timer = platform::AddMainThreadTimer(0, 1, [&] {
        if ((first.ticks >= 3 || ++passes == 2000) && !closed) {
            closed = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    const int32 code = cKWFramework::Main(cJNCmdLine("veldrane4"), false);
    platform::RemoveMainThreadTimer(timer);
    EXPECT_EQ(code, 0);
    EXPECT_GE(first.ticks, 3) << "the frame loop ticked the services";
    EXPECT_EQ(journal, (Journal{"init first", "init second", "pre-framework shutdown", "shutdown second",
                                "shutdown first"}));

    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete framework;
}

// The loop passes once a frame, and every pass runs the idle services too (the city view draws
// there): one in four passes, as the framework runs them by default, drew a city at a quarter of the
// frame rate.
TEST_F(PlatformFramework, EveryFrameRunsTheIdleServices) {
    Journal journal;
    JournalService service("service", 0x1001, 100, journal);
    service.AddRef();
    JournalApp app(journal, {&service});
    auto* framework = new cVX9PlatformFramework();
    cKWFramework::sSetFrameWork(framework);
    cKWFramework::sSetApplication(&app);
    bool idleListed = false;
    bool closed = false;
    int passes = 0;
    const platform::TimerId timer = platform::AddMainThreadTimer(0, 1, [&] {
        if (!idleListed && service.ticks > 0) {
            idleListed = true;
            framework->AddToOnIdle(&service);
        }
        if ((service.ticks >= 12 || ++passes == 4000) && !closed) {
            closed = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    const int32 interval = framework->GetOnIdleInterval();
    EXPECT_EQ(cKWFramework::Main(cJNCmdLine("veldrane4"), false), 0);
    platform::RemoveMainThreadTimer(timer);
    ASSERT_GE(service.ticks, 12);
    EXPECT_GE(service.idles, service.ticks - 2) << service.ticks << " frames";
    EXPECT_EQ(framework->GetOnIdleInterval(), interval) << "the framework's own interval is back";
    framework->RemoveFromOnIdle(&service);

    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete framework;
}

TEST_F(PlatformFramework, TheApplicationsQuitRequestTakesThePlatformQuit) {
    Journal journal;
    JournalApp app(journal, {});
    auto* framework = new cVX9PlatformFramework();
    cKWFramework::sSetFrameWork(framework);
    cKWFramework::sSetApplication(&app);
    int requests = 0;
    framework->SetQuitRequest([&] {
        ++requests; // the application asks "save first?" and quits later, with its own code
        return framework->Quit(3);
    });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(cKWFramework::Main(cJNCmdLine("veldrane4"), false), 3);
    EXPECT_EQ(requests, 1);
    cKWFramework::sSetApplication(nullptr);
    cKWFramework::sSetFrameWork(nullptr);
    delete framework;
}

} // namespace
