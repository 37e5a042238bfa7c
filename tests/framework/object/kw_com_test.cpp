#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "framework/object/kw_com.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_library.h"
#include "util/text/jn_cmd_line.h"

namespace {

constexpr uint32 kWidgetIID = 0x7100;
constexpr uint32 kWidgetCLSID = 0x7e570001;
constexpr uint32 kGadgetCLSID = 0x7e570002;

struct Widget : cJNUnknown {
    explicit Widget(int kind) : kind(kind) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kWidgetIID) {
            *out = this;
            AddRef();
            return true;
        }
        return cJNUnknown::QueryInterface(iid, out);
    }
    int kind;
};

struct ModuleDirector : cJNCOMDllDirector {
    explicit ModuleDirector(uint32 id) : id(id) {}
    uint32 GetDirectorID() const override { return id; }
    uint32 id;
};

// Module directors as modules build them: function-local statics, filled on the first call.
ModuleDirector* InnerDirector() {
    static ModuleDirector d(0x7e57d002);
    static bool built = [] {
        d.AddCls(kGadgetCLSID,
                 [] { return static_cast<cIKWUnknown*>(static_cast<cJNUnknown*>(new Widget(2))); });
        return true;
    }();
    (void)built;
    return &d;
}
ModuleDirector* OuterDirector() {
    static ModuleDirector d(0x7e57d001);
    static bool built = [] {
        d.AddDirector(InnerDirector());
        d.AddCls(kWidgetCLSID,
                 [] { return static_cast<cIKWUnknown*>(static_cast<cJNUnknown*>(new Widget(1))); });
        return true;
    }();
    (void)built;
    return &d;
}

class ComTest : public fwtest::FrameworkTest {};

} // namespace

TEST_F(ComTest, ObjectsByClassIdReachTheRightDirectorThroughKWCOM) {
    app.preFrameWorkInit = [] {
        JNGetCOMDllDirector()->AddDirector(OuterDirector());
        OuterDirector()->OnStart(KWCOM());
    };
    auto* quitter = new fwtest::FakeService("q", 0x7e5, 0, journal);
    fw->AddSystemService(quitter);
    fw->AddToTick(quitter);
    quitter->onTick = [this](uint32) {
        cIKWCOM* com = KWCOM();
        ASSERT_EQ(com, fw->GetCOMObject());
        EXPECT_EQ(InnerDirector()->KWCOM(), com) << "attached directors are connected";

        cJNAutoRefCount<Widget> w;
        ASSERT_TRUE(com->GetClassObject(kWidgetCLSID, kWidgetIID, w.AsPPVoidParam()));
        EXPECT_EQ(w->kind, 1);
        EXPECT_EQ(w->RefCount(), 1u) << "the caller holds the only reference";
        ASSERT_TRUE(com->GetClassObject(kGadgetCLSID, kWidgetIID, w.AsPPVoidParam()));
        EXPECT_EQ(w->kind, 2);

        void* out = nullptr;
        ASSERT_TRUE(com->GetClassObject(kKWFrameWorkCLSID, kIKWFrameWorkIID, &out));
        EXPECT_EQ(out, static_cast<cIKWFrameWork*>(fw));
        out = &journal;
        EXPECT_FALSE(com->GetClassObject(0x7e57ffff, kWidgetIID, &out));
        EXPECT_EQ(out, &journal);
        JNGetFramework()->Quit(0);
    };
    EXPECT_EQ(cKWFramework::Main(cJNCmdLine(), false), 0);
    EXPECT_FALSE(quitter->ticks.empty());
}

TEST(ComRegistry, AnswersItsFacesAndSurvivesRelease) {
    cKWCOM com;
    void* out = nullptr;
    ASSERT_TRUE(com.QueryInterface(kIKWCOMIID, &out));
    EXPECT_EQ(out, static_cast<cIKWCOM*>(&com));
    ASSERT_TRUE(com.QueryInterface(kIKWSystemServiceIID, &out));
    EXPECT_EQ(static_cast<cIKWSystemService*>(out)->GetServiceID(), kKWCOMServiceID);
    EXPECT_EQ(static_cast<cIKWSystemService*>(out)->GetServicePriority(), kKWCOMServicePriority);
    com.Release();
    com.Release();
    EXPECT_EQ(com.Release(), 0u);
}

TEST(ComRegistry, LibrariesAreRecordedButNeverLoaded) {
    cKWCOM com;
    EXPECT_FALSE(com.AddLibrary(cJNString("plugins/b.so")));
    EXPECT_FALSE(com.AddLibrary(cJNString("plugins/b.so"))) << "recorded, still not loaded";
    EXPECT_FALSE(com.AddLibrary(cJNString("plugins/a.so")));
    uint32 n = 0;
    EXPECT_EQ(com.EnumerateLibraries(nullptr, n), 2u);
    cIKWCOMLibrary* libs[4] = {};
    n = 4;
    ASSERT_EQ(com.EnumerateLibraries(libs, n), 2u);
    cJNString path;
    libs[0]->GetPath(path);
    EXPECT_STREQ(path.ToChar(), "plugins/a.so") << "path order";
    EXPECT_FALSE(libs[1]->IsLoaded());
    libs[0]->Release();
    libs[1]->Release();
    com.FreeUnusedLibraries();
}

// Libraries built by the tests: one that loads, one whose director refuses to be initialised, two
// whose director throws (while being set up, and after offering its class), and one that needs a
// function no library has. Only the first is loaded and answers for its class; the others are
// refused, stay recorded as not loaded, and offer nothing.
TEST(ComRegistry, OnlyALibraryThatLoadsAndAcceptsItsInitOffersItsClasses) {
    constexpr uint32 kPluginMarkerCLSID = 0x7e570001; // the plug-in's class
    constexpr uint32 kPluginMarkerIID = 0x7e57c0de;
    const struct {
        const char* path;
        bool loads;
    } cases[] = {
        {VD_TEST_COM_PLUGIN_REFUSING, false},      {VD_TEST_COM_PLUGIN_THROWING_INIT, false},
        {VD_TEST_COM_PLUGIN_THROWING_ENUM, false}, {VD_TEST_COM_PLUGIN_UNRESOLVED, false},
        {VD_TEST_COM_PLUGIN_LOADING, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        cKWCOM com;
        EXPECT_EQ(com.AddLibrary(cJNString(c.path)), c.loads);
        cIKWCOMLibrary* library = nullptr;
        uint32 n = 1;
        ASSERT_EQ(com.EnumerateLibraries(&library, n), 1u);
        EXPECT_EQ(library->IsLoaded(), c.loads);
        library->Release();
        cIKWUnknown* object = nullptr;
        const bool made =
            com.GetClassObject(kPluginMarkerCLSID, kPluginMarkerIID, reinterpret_cast<void**>(&object));
        EXPECT_EQ(made, c.loads);
        if (made)
            object->Release();
        com.FreeUnusedLibraries();
    }
}

// A library added again is not loaded again; the answer is whether it loaded the first time, where
// it was true whatever had happened.
TEST(ComRegistry, ASecondAddOfALibraryAnswersWhetherItLoaded) {
    const struct {
        const char* path;
        bool loads;
    } cases[] = {{VD_TEST_COM_PLUGIN_REFUSING, false},
                 {VD_TEST_COM_PLUGIN_UNRESOLVED, false},
                 {VD_TEST_COM_PLUGIN_LOADING, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        cKWCOM com;
        EXPECT_EQ(com.AddLibrary(cJNString(c.path)), c.loads);
        EXPECT_EQ(com.AddLibrary(cJNString(c.path)), c.loads);
        com.FreeUnusedLibraries();
        EXPECT_EQ(com.AddLibrary(cJNString(c.path)), c.loads) << "after freeing what may be freed";
        uint32 n = 0;
        EXPECT_EQ(com.EnumerateLibraries(nullptr, n), 1u) << "recorded once";
    }
}

// A loaded library whose director throws when asked for an object, or whether it may be unloaded:
// the object is not made and the library stays loaded, where the throw went through the registry
// to its caller.
TEST(ComRegistry, ALibraryThatThrowsAsItIsUsedMakesNothingAndStaysLoaded) {
    constexpr uint32 kPluginMarkerCLSID = 0x7e570001;
    constexpr uint32 kPluginMarkerIID = 0x7e57c0de;
    cKWCOM com;
    ASSERT_TRUE(com.AddLibrary(cJNString(VD_TEST_COM_PLUGIN_THROWING_USE)));
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(com.GetClassObject(kPluginMarkerCLSID, kPluginMarkerIID, &object));
    EXPECT_EQ(object, reinterpret_cast<void*>(0x1)) << "nothing handed out";
    com.FreeUnusedLibraries();
    cIKWCOMLibrary* library = nullptr;
    uint32 n = 1;
    ASSERT_EQ(com.EnumerateLibraries(&library, n), 1u);
    EXPECT_TRUE(library->IsLoaded());
    library->Release();
    EXPECT_FALSE(com.GetClassObject(kPluginMarkerCLSID, kPluginMarkerIID, &object)) << "asked again";
}

// ---- Ids ----

namespace {

uint32 Seconds(uint32 id) {
    return id & 0x1fffffffu;
}
uint32 Top(uint32 id) {
    return id >> 29;
}

} // namespace

TEST(ComGuid, SecondsCountStartsOnSecondFebruary1997) {
    EXPECT_EQ(cKWCOM::GetGuidGenSeconds(854841600 + 86410), 86410);
}

TEST(ComGuid, BatchesUseEightIdsPerSecondAndEmptyBatchesWriteNothing) {
    cKWCOM com;
    const int64 now = 854841600 + 1000;
    com.SetWallClock([&] { return now; });
    uint32 ids[10] = {};
    EXPECT_TRUE(com.CreateGuids(ids, 0));
    EXPECT_EQ(ids[0], 0u);
    ASSERT_TRUE(com.CreateGuids(ids, 10));
    for (uint32 i = 0; i < 8; ++i) {
        EXPECT_EQ(Seconds(ids[i]), 1000u);
        EXPECT_EQ(Top(ids[i]), i);
    }
    EXPECT_EQ(Seconds(ids[8]), 1001u);
    EXPECT_EQ(Top(ids[8]), 0u);
    EXPECT_EQ(Seconds(ids[9]), 1001u);
    EXPECT_EQ(Top(ids[9]), 1u);
}

// Whatever the clock does, no id repeats, and nothing waits for the clock to move.
TEST(ComGuid, IdsNeverRepeatWhenTheClockStandsStillOrGoesBack) {
    struct Case {
        const char* name;
        int64 (*clock)(int step);
    };
    const Case cases[] = {
        {"stands still", [](int) -> int64 { return 854841600 + 5000; }},
        {"goes back", [](int step) -> int64 { return 854841600 + 100000 - step; }},
        {"jumps around", [](int step) -> int64 { return 854841600 + (step % 7) * 3600 - (step % 3) * 7200; }},
        {"before the epoch", [](int) -> int64 { return 0; }},
    };
    for (const Case& c : cases) {
        cKWCOM com;
        int step = 0;
        com.SetWallClock([&] { return c.clock(step); });
        std::set<uint32> seen;
        for (step = 0; step < 3000; ++step) {
            uint32 id = 0;
            ASSERT_TRUE(com.CreateGuid(&id));
            EXPECT_TRUE(seen.insert(id).second) << c.name << ": repeated at step " << step;
            if (step % 100 == 0) {
                uint32 batch[20];
                ASSERT_TRUE(com.CreateGuids(batch, 20));
                for (uint32 b : batch)
                    EXPECT_TRUE(seen.insert(b).second) << c.name << ": batch repeated at step " << step;
            }
        }
    }
}

// A later run, started at a later wall-clock second, does not meet the ids of an earlier run that
// asked for them at an ordinary pace (a few a second).
TEST(ComGuid, RunsAtDifferentTimesDoNotShareIds) {
    std::set<uint32> seen;
    int64 now = 854841600 + 700000000; // the seconds count wraps inside the 29 bits: still fine
    for (int run = 0; run < 3; ++run) {
        cKWCOM com;
        com.SetWallClock([&] { return now; });
        for (int i = 0; i < 50; ++i) {
            uint32 id = 0;
            com.CreateGuid(&id);
            EXPECT_TRUE(seen.insert(id).second) << "run " << run << " id " << i;
            if (i % 5 == 4)
                ++now; // five ids a second
        }
        now += 1; // the next run starts a second later
    }
}

TEST(ComGuid, DefaultClockGivesDistinctIdsAtOnce) {
    cKWCOM com;
    uint32 a = 0, b = 0;
    ASSERT_TRUE(com.CreateGuid(&a));
    ASSERT_TRUE(com.CreateGuid(&b));
    EXPECT_NE(a, b);
    EXPECT_FALSE(com.CreateGuid(nullptr));
}
