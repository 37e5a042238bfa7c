#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "framework/object/kw_com.h"
#include "framework_fixture.h"
#include "util/text/jn_cmd_line.h"

using namespace fwtest;

namespace {

// Registers a service the framework then owns, and returns it for inspection.
FakeService* AddService(cKWFramework* fw, const char* name, uint32 id, int32 priority, Journal& journal,
                        int* deaths = nullptr) {
    auto* s = new FakeService(name, id, priority, journal, deaths);
    EXPECT_TRUE(fw->AddSystemService(s));
    return s;
}

} // namespace

// The whole life of a small program: start-up in bands, the frame loop ticking and idling, quit
// with a code, shutdown in reverse order, and the code coming back from Main.
TEST_F(FrameworkTest, MainRunsStartupLoopAndShutdownAndReturnsTheQuitCode) {
    FakeService* early = AddService(fw, "early", 0x100, -1999999, journal);
    FakeService* first = AddService(fw, "equal-1", 0x101, 500, journal);
    FakeService* second = AddService(fw, "equal-2", 0x102, 500, journal);
    AddService(fw, "mid-top", 0x103, -2000000, journal);
    AddService(fw, "mid-bottom", 0x104, -2999999, journal);
    AddService(fw, "late", 0x105, -3000000, journal);
    fw->AddToTick(early);
    fw->AddToOnIdle(early);
    early->onTick = [](uint32 tick) {
        if (tick == 9)
            JNGetFramework()->Quit(5);
    };

    const int32 result = cKWFramework::Main(cJNCmdLine("-DebugLevel:none"), false);

    EXPECT_EQ(result, 5);
    const Journal expected = {
        "pre-framework init",
        // First band: highest priority first, equal priorities in reverse order of registration.
        "init equal-2", "init equal-1", "init early",
        // Second band: the application registered itself at -2,000,000 after mid-top.
        "init app", "init mid-top", "init mid-bottom",
        // Third band.
        "init late", "post-framework init",
        // Quit: the application first, then every service in exactly the reverse order of start.
        "pre-framework shutdown", "shutdown late", "shutdown mid-bottom", "shutdown mid-top", "shutdown app",
        "shutdown early", "shutdown equal-1", "shutdown equal-2"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(early->ticks, (std::vector<uint32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(early->idles, (std::vector<uint32>{1, 2})) << "idle on the 4th and 8th pass";
    EXPECT_TRUE(first->ticks.empty() && second->ticks.empty()) << "only services in the tick list tick";
    EXPECT_EQ(fw->GetState(), 7);
    EXPECT_FALSE(early->IsServiceRunning());
    ASSERT_NE(fw->CommandLine(), nullptr);
    EXPECT_STREQ(fw->CommandLine()->argv(0), "-DebugLevel:none") << "the framework keeps its own copy";
}

TEST_F(FrameworkTest, FailingApplicationInitStopsStartupAndMainReturnsNonZero) {
    FakeService* before = AddService(fw, "before", 0x200, 100, journal);
    AddService(fw, "late", 0x201, -3000000, journal);
    fw->AddToTick(before);
    app.initResult = false;

    EXPECT_NE(cKWFramework::Main(cJNCmdLine(), false), 0);

    EXPECT_TRUE(before->ticks.empty()) << "the run loop never ran";
    const Journal expected = {"pre-framework init", "init before", "init app",
                              // The app did not start, the third band never ran: only "before" has
                              // something to undo.
                              "pre-framework shutdown", "shutdown before"};
    EXPECT_EQ(journal, expected);
}

TEST_F(FrameworkTest, FailingPreFrameworkInitStartsNothing) {
    AddService(fw, "svc", 0x210, 100, journal);
    app.preFrameWorkInitResult = false;

    EXPECT_EQ(cKWFramework::Main(cJNCmdLine(), false), -1);
    EXPECT_EQ(journal, (Journal{"pre-framework init"}));
    EXPECT_FALSE(static_cast<cKWCOM*>(fw->GetCOMObject())->IsInitialised());
}

TEST_F(FrameworkTest, FailingOrdinaryServiceIsSkippedAndNotShutDown) {
    FakeService* broken = AddService(fw, "broken", 0x220, 100, journal);
    broken->initResult = false;
    FakeService* quitter = AddService(fw, "quitter", 0x221, 50, journal);
    fw->AddToTick(quitter);
    quitter->onTick = [](uint32) { JNGetFramework()->Quit(0); };

    EXPECT_EQ(cKWFramework::Main(cJNCmdLine(), false), 0);
    EXPECT_FALSE(broken->IsServiceRunning());
    const Journal expected = {"pre-framework init", "init broken",         "init quitter",
                              "init app",           "post-framework init", "pre-framework shutdown",
                              "shutdown app",       "shutdown quitter"};
    EXPECT_EQ(journal, expected);
}

TEST_F(FrameworkTest, ServiceRegistryRefusesNullAndDuplicateIds) {
    FakeService* first = AddService(fw, "first", 0x300, 0, journal);
    auto* twin = new FakeService("twin", 0x300, 5, journal);
    cJNAutoRefCount<FakeService> holdTwin(twin);
    EXPECT_FALSE(fw->AddSystemService(twin));
    EXPECT_FALSE(fw->AddSystemService(nullptr));

    cJNAutoRefCount<cIKWSystemService> found;
    ASSERT_TRUE(fw->GetSystemService(0x300, kIKWSystemServiceIID, found.AsPPVoidParam()));
    EXPECT_EQ(found.get(), static_cast<cIKWSystemService*>(first));
    void* untouched = &journal;
    EXPECT_FALSE(fw->GetSystemService(0x999, kIKWSystemServiceIID, &untouched));
    EXPECT_EQ(untouched, &journal);

    EXPECT_TRUE(fw->RemoveSystemService(first));
    found = nullptr;
    EXPECT_FALSE(fw->GetSystemService(0x300, kIKWSystemServiceIID, found.AsPPVoidParam()));
    EXPECT_TRUE(fw->AddSystemService(twin)) << "the id is free again";
}

// A service may take others out of the framework, or add one, from its own Init or Shutdown: the
// running phase works on held copies, so nothing it still has to visit is freed under it, and each
// service removed goes exactly once.
TEST_F(FrameworkTest, ServicesMayComeAndGoDuringTheBandsAndTheShutdownPhases) {
    struct Hooked : FakeService {
        using FakeService::FakeService;
        bool Init() override {
            const bool ok = FakeService::Init();
            if (onInit)
                onInit();
            return ok;
        }
        bool Shutdown() override {
            const bool ok = FakeService::Shutdown();
            if (onShutdown)
                onShutdown();
            return ok;
        }
        std::function<void()> onInit;
        std::function<void()> onShutdown;
    };
    int deaths = 0;
    auto* remover = new Hooked("remover", 0x700, 200, journal, &deaths);
    auto* sameBand = new Hooked("same-band", 0x701, 50, journal, &deaths);
    auto* laterBand = new Hooked("later-band", 0x702, -2500000, journal, &deaths);
    auto* leaver = new Hooked("leaver", 0x703, 100, journal, &deaths);
    for (Hooked* s : {remover, sameBand, laterBand, leaver})
        ASSERT_TRUE(fw->AddSystemService(s));
    bool added = false;
    remover->onInit = [&] {
        EXPECT_TRUE(fw->RemoveSystemService(sameBand));
        EXPECT_TRUE(fw->RemoveSystemService(laterBand));
        added = fw->AddSystemService(new Hooked("newcomer", 0x704, 10, journal));
    };

    EXPECT_TRUE(fw->PreAppInit());
    EXPECT_TRUE(added) << "registering is not refused while a band runs";
    EXPECT_EQ(deaths, 2) << "both removed services went once the band was over";
    EXPECT_TRUE(fw->AppInit());
    EXPECT_TRUE(fw->PostAppInit());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "init later-band"), 0) << "removed before its band";

    // The leaver takes itself and the remover out while the phase still has the remover to visit.
    leaver->onShutdown = [&] {
        EXPECT_TRUE(fw->RemoveSystemService(leaver));
        EXPECT_TRUE(fw->RemoveSystemService(remover));
    };
    journal.clear();
    EXPECT_TRUE(fw->PostAppShutdown());
    EXPECT_EQ(journal, (Journal{"shutdown leaver", "shutdown remover"}))
        << "ascending; the newcomer never started, so it has nothing to shut down";
    EXPECT_EQ(deaths, 4);
}

TEST_F(FrameworkTest, TickListKeepsAddOrderAndRefusesDuplicates) {
    Journal order;
    // Tick priorities differ; the order of adding decides all the same.
    FakeService a("A", 1, 0, journal, nullptr, -50), b("B", 2, 0, journal, nullptr, 900),
        c("C", 3, 0, journal, nullptr, 7);
    // Stack services: keep them from being destroyed when the lists let go.
    a.AddRef(), b.AddRef(), c.AddRef();
    for (FakeService* s : {&a, &b, &c})
        s->onTick = [&order, s](uint32) { order.push_back(s->name); };

    EXPECT_TRUE(fw->AddToTick(&a));
    EXPECT_TRUE(fw->AddToTick(&b));
    EXPECT_TRUE(fw->AddToTick(&c));
    EXPECT_TRUE(fw->AddToTick(&b)) << "same id: true, nothing added";
    fw->OnTick(0);
    EXPECT_EQ(order, (Journal{"A", "B", "C"}));

    EXPECT_TRUE(fw->AddToOnIdle(&a));
    EXPECT_FALSE(fw->AddToOnIdle(&a));
    EXPECT_TRUE(fw->RemoveFromTick(&b));
    EXPECT_FALSE(fw->RemoveFromTick(&b));
    EXPECT_TRUE(fw->RemoveFromOnIdle(&a));
    EXPECT_FALSE(fw->RemoveFromOnIdle(&a));
    fw->RemoveFromTick(&a);
    fw->RemoveFromTick(&c);
}

TEST_F(FrameworkTest, IdleIntervalDecidesWhichPassesRunIdleServices) {
    FakeService* s = AddService(fw, "s", 0x400, 0, journal);
    fw->AddToTick(s);
    fw->AddToOnIdle(s);
    for (int i = 0; i < 8; ++i)
        fw->OnIdle();
    EXPECT_EQ(s->ticks, (std::vector<uint32>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s->idles, (std::vector<uint32>{1, 2}));

    for (int32 n : {0, -5}) {
        fw->SetOnIdleInterval(n);
        EXPECT_EQ(fw->GetOnIdleInterval(), 1);
    }
    s->idles.clear();
    fw->OnIdle();
    fw->OnIdle();
    EXPECT_EQ(s->idles, (std::vector<uint32>{3, 4})) << "interval 1: every call";
}

// Services removed while a pass runs stay alive until the pass ends, then go.
TEST_F(FrameworkTest, ServicesRemovedDuringAPassSurviveUntilItEnds) {
    int deaths = 0;
    auto* self = new FakeService("self", 0x500, 0, journal, &deaths);
    auto* victim = new FakeService("victim", 0x501, 0, journal, &deaths);
    auto* remover = new FakeService("remover", 0x502, 0, journal, &deaths);
    fw->AddToTick(self);
    fw->AddToTick(remover);
    fw->AddToTick(victim);
    fw->AddSystemService(victim);
    victim->onTick = [this](uint32) { journal.push_back("victim ticked"); };
    self->onTick = [&, self](uint32) {
        fw->RemoveFromTick(self);
        EXPECT_EQ(deaths, 0) << "not destroyed inside its own OnTick";
    };
    remover->onTick = [&, victim](uint32 tick) {
        if (tick == 0)
            fw->RemoveSystemService(victim);
    };

    fw->OnTick(0);
    EXPECT_EQ(journal, (Journal{"victim ticked"})) << "removed earlier in the pass, still called safely";
    EXPECT_EQ(deaths, 2) << "self and victim go once the pass has ended";

    fw->OnTick(1);
    EXPECT_EQ(remover->ticks, (std::vector<uint32>{0, 1}));
    fw->RemoveFromTick(remover);
    EXPECT_EQ(deaths, 3);
}

// The same for the idle pass: a service that takes itself and a later one off the idle list keeps
// both alive, and the later one is still called, until the pass ends.
TEST_F(FrameworkTest, IdleServicesRemovedDuringAnIdlePassSurviveUntilItEnds) {
    int deaths = 0;
    auto* self = new FakeService("self", 0x600, 0, journal, &deaths);
    auto* later = new FakeService("later", 0x601, 0, journal, &deaths);
    fw->AddToOnIdle(self);
    fw->AddToOnIdle(later);
    fw->SetOnIdleInterval(1);
    self->onIdle = [&, self, later](uint32) {
        EXPECT_TRUE(fw->RemoveFromOnIdle(self));
        EXPECT_TRUE(fw->RemoveFromOnIdle(later));
        EXPECT_EQ(deaths, 0) << "not destroyed inside the pass";
    };
    later->onIdle = [this](uint32) { journal.push_back("later idled"); };
    fw->OnIdle();
    EXPECT_EQ(journal, (Journal{"later idled"}));
    EXPECT_EQ(deaths, 2) << "both go once the pass has ended";
    fw->OnIdle();
    EXPECT_EQ(journal.size(), 1u) << "off the list";
}

// A ticking service that, from its own tick, puts another on the tick and idle lists, takes a later
// one off, shuts itself down and leaves the framework, and runs a nested pass: nothing is destroyed
// while a pass runs, the nested pass already ticks the newcomer, the outer one does not, and the
// idle newcomer runs in the same idle entry.
TEST_F(FrameworkTest, TickClientsMayComeAndGoAndAServiceMayStopItselfFromItsOwnTick) {
    int deaths = 0;
    auto* self = new FakeService("self", 0x700, 0, journal, &deaths);
    auto* newcomer = new FakeService("newcomer", 0x701, 0, journal, &deaths);
    auto* later = new FakeService("later", 0x702, 0, journal, &deaths);
    auto* idler = new FakeService("idler", 0x703, 0, journal, &deaths);
    fw->AddSystemService(self);
    fw->AddToTick(self);
    fw->AddToTick(later);
    fw->SetOnIdleInterval(1);
    later->onTick = [this](uint32 tick) { journal.push_back("later " + std::to_string(tick)); };
    self->onTick = [&, self, newcomer, later, idler](uint32 tick) {
        if (tick != 0)
            return;
        EXPECT_TRUE(fw->AddToTick(newcomer));
        EXPECT_TRUE(fw->AddToOnIdle(idler));
        EXPECT_TRUE(fw->RemoveFromTick(later));
        self->Shutdown();
        EXPECT_TRUE(fw->RemoveFromTick(self));
        EXPECT_TRUE(fw->RemoveSystemService(self));
        fw->OnTick(100);
        EXPECT_EQ(deaths, 0);
    };
    fw->OnIdle();
    EXPECT_EQ(deaths, 2) << "self and later go once the outer pass has ended";
    // Taken off during the pass: still called in it, after the nested pass that no longer had it.
    EXPECT_EQ(journal, (Journal{"shutdown self", "later 0"}));
    EXPECT_EQ(newcomer->ticks, (std::vector<uint32>{100}));
    EXPECT_EQ(idler->idles, (std::vector<uint32>{1}));
    fw->OnIdle();
    EXPECT_EQ(newcomer->ticks, (std::vector<uint32>{100, 1}));
    fw->RemoveFromTick(newcomer);
    fw->RemoveFromOnIdle(idler);
    EXPECT_EQ(deaths, 4);
}

TEST_F(FrameworkTest, HooksAreToldAtEachPointInRegistrationOrder) {
    struct Hook : cIKWFrameWorkHooks {
        Hook(std::string name, Journal& j) : name(std::move(name)), j(j) {}
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return ++refs; }
        uint32 Release() override { return --refs; }
        bool Note(const char* what) {
            j.push_back(name + " " + what);
            return true;
        }
        bool PreFrameWorkInit() override { return Note("pre-framework"); }
        bool PreAppInit() override { return Note("pre-app"); }
        bool PostAppInit() override { return Note("post-app"); }
        bool PreAppShutdown() override { return Note("pre-shutdown"); }
        bool PostAppShutdown() override { return Note("post-shutdown"); }
        bool PostSystemServiceShutdown() override { return Note("post-services"); }
        bool AbortiveQuit() override { return true; }
        bool OnInstall() override { return true; }
        std::string name;
        Journal& j;
        uint32 refs = 0;
    };
    Hook h1("h1", journal), h2("h2", journal);
    EXPECT_TRUE(fw->AddHook(&h1));
    EXPECT_TRUE(fw->AddHook(&h2));
    EXPECT_FALSE(fw->AddHook(&h1));
    FakeService* quitter = AddService(fw, "quitter", 0x700, 100, journal);
    fw->AddToTick(quitter);
    quitter->onTick = [](uint32) { JNGetFramework()->Quit(3); };

    EXPECT_EQ(cKWFramework::Main(cJNCmdLine(), false), 3);
    const Journal expected = {"pre-framework init",
                              "h1 pre-framework",
                              "h2 pre-framework",
                              "init quitter",
                              "h1 pre-app",
                              "h2 pre-app",
                              "init app",
                              "post-framework init",
                              "h1 post-app",
                              "h2 post-app",
                              "pre-framework shutdown",
                              "h1 pre-shutdown",
                              "h2 pre-shutdown",
                              "shutdown app",
                              "h1 post-shutdown",
                              "h2 post-shutdown",
                              "shutdown quitter",
                              "h1 post-services",
                              "h2 post-services"};
    EXPECT_EQ(journal, expected);
    EXPECT_TRUE(fw->RemoveHook(&h1));
    EXPECT_FALSE(fw->RemoveHook(&h1));
    EXPECT_TRUE(fw->RemoveHook(&h2));
    EXPECT_EQ(h1.refs, 0u);
}

// A lookup on one thread must not make a registration from another thread fail.
TEST_F(FrameworkTest, RegistrationFromAnotherThreadWaitsForALookupInsteadOfFailing) {
    struct SlowAnswer : cJNSystemService {
        SlowAnswer() : cJNSystemService(0x600, 0) {}
        bool QueryInterface(uint32 iid, void** out) override {
            inLookup = true;
            while (!otherStarted)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return cJNSystemService::QueryInterface(iid, out);
        }
        std::atomic<bool> inLookup{false};
        std::atomic<bool> otherStarted{false};
    };
    auto* slow = new SlowAnswer;
    fw->AddSystemService(slow);
    auto* late = new FakeService("late", 0x601, 0, journal);
    cJNAutoRefCount<FakeService> holdLate(late);

    std::atomic<bool> added{false};
    std::thread other([&] {
        while (!slow->inLookup)
            std::this_thread::yield();
        slow->otherStarted = true;
        added = fw->AddSystemService(late);
    });
    cJNAutoRefCount<cIKWSystemService> found;
    EXPECT_TRUE(fw->GetSystemService(0x600, kIKWSystemServiceIID, found.AsPPVoidParam()));
    other.join();
    EXPECT_TRUE(added);

    // A registration made from inside the lookup itself, on the same thread, is still refused.
    struct Reentrant : cJNSystemService {
        Reentrant(cKWFramework* fw, FakeService* other) : cJNSystemService(0x602, 0), fw(fw), other(other) {}
        bool QueryInterface(uint32 iid, void** out) override {
            result = fw->AddSystemService(other);
            return cJNSystemService::QueryInterface(iid, out);
        }
        cKWFramework* fw;
        FakeService* other;
        bool result = true;
    };
    auto* reentrant = new Reentrant(fw, new FakeService("x", 0x603, 0, journal));
    cJNAutoRefCount<FakeService> holdX(reentrant->other);
    fw->AddSystemService(reentrant);
    found = nullptr;
    fw->GetSystemService(0x602, kIKWSystemServiceIID, found.AsPPVoidParam());
    EXPECT_FALSE(reentrant->result);
}

TEST_F(FrameworkTest, FrameworkAnswersItsFacesAndIsNeverDestroyedByRelease) {
    void* out = nullptr;
    ASSERT_TRUE(fw->QueryInterface(kIKWFrameWorkIID, &out));
    EXPECT_EQ(out, static_cast<cIKWFrameWork*>(fw));
    ASSERT_TRUE(fw->QueryInterface(kIKWFrameWorkW32IID, &out));
    EXPECT_EQ(static_cast<cIKWFrameWorkW32*>(out)->AsIKWFrameWork(), static_cast<cIKWFrameWork*>(fw));
    for (int i = 0; i < 10; ++i)
        fw->Release();
    EXPECT_EQ(fw->Release(), 0u);
    EXPECT_EQ(JNGetFramework(), static_cast<cIKWFrameWork*>(fw));
    EXPECT_NE(fw->ExceptionNotificationObj(), nullptr);
    EXPECT_EQ(fw->GetDebugStream(), nullptr);
    EXPECT_EQ(fw->GetDebugLevel(), 2);
    fw->SetDebugLevel(0);
    EXPECT_EQ(fw->GetDebugLevel(), 0);
    EXPECT_STREQ(std::getenv("KWFRAMEWORK_DEBUG_LEVEL"), "0");
}

TEST_F(FrameworkTest, ApplicationFacesAndReleaseThatNeverDestroys) {
    void* out = nullptr;
    ASSERT_TRUE(app.QueryInterface(kIKWAppIID, &out));
    EXPECT_EQ(out, static_cast<cIKWApp*>(&app));
    ASSERT_TRUE(app.QueryInterface(kIKWSystemServiceIID, &out));
    EXPECT_EQ(out, static_cast<cIKWSystemService*>(&app));
    while (app.RefCount() > 1)
        app.Release();
    EXPECT_EQ(app.Release(), 0u);
    EXPECT_EQ(app.RefCount(), 0u) << "still alive";
    EXPECT_EQ(app.FrameWork(), static_cast<cIKWFrameWork*>(fw));
    EXPECT_STREQ(app.ModuleName(), "FakeApp");
}

TEST(FrameworkDeathTest, AbortiveQuitEndsTheProcessWithItsCode) {
    EXPECT_EXIT(
        {
            cKWFramework fw;
            fw.AbortiveQuit(7);
        },
        ::testing::ExitedWithCode(7), "");
}
